#pragma once
// What a program that only reads checks around its reading, since it takes no lock: whether a
// commit was under way (its journal on disk) and which version of each data file was there.
// Every commit replaces the files it changes by renaming new ones over them while its journal
// exists; so a read that began and ended with no journal and found the same files both times
// saw one committed state of the book, whole.
#include <cstdint>
#include <string>
#include <vector>

namespace qvt {

class TLeseStand {
public:
    // The working directory's book now.
    static TLeseStand Aufnehmen();

    // No commit was under way while the state was taken.
    bool Ruhig() const { return !journal_; }
    // Both states were taken with no commit under way, and no data file changed in between.
    bool GleichUndRuhig(const TLeseStand& spaeter) const;

private:
    struct TDatei {
        std::string name;
        std::uint64_t geraet = 0, inode = 0;
        std::int64_t groesse = 0, mtimeNs = 0, ctimeNs = 0;
        bool operator==(const TDatei&) const = default;
    };
    bool journal_ = false;
    std::vector<TDatei> dateien_; // sorted by name
};

} // namespace qvt
