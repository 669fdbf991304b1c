#pragma once
// What a program that only reads checks around its reading, since it takes no lock: whether a
// commit was under way (its journal on disk while a program holds the book) and which version
// of each data file and of each file in the hidden folder (journal, records, log) was there.
// Every commit replaces the files it changes by renaming new ones over them while its journal
// exists; so a read that began and ended with no commit under way and found the same files both
// times saw one committed state of the book, whole.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qvt {

struct TEintrag;

class TLeseStand {
public:
    // The book in verzeichnis now.
    static TLeseStand Aufnehmen(const std::string& verzeichnis = ".");

    // No commit was under way while the state was taken: no journal, or one that no program
    // holding the book is working on, which a crash left.
    bool Ruhig() const { return !journal_ || !gehalten_; }
    // A journal a crash left lies in the book.
    bool Unterbrochen() const { return journal_ && !gehalten_; }
    // Both states were taken with no commit under way, and neither a data file nor the journal
    // changed in between.
    bool GleichUndRuhig(const TLeseStand& spaeter) const;

private:
    struct TDatei {
        std::string name;
        std::uint64_t geraet = 0, inode = 0;
        std::int64_t groesse = 0, mtimeNs = 0, ctimeNs = 0;
        bool operator==(const TDatei&) const = default;
    };
    static TDatei Datei(const std::string& name, const TEintrag& e);
    std::optional<TDatei> journal_;
    bool gehalten_ = false;
    std::vector<TDatei> dateien_; // sorted by name
};

// Whether a program other than this one holds the lock of the book in verzeichnis; told
// without taking the lock, which would make a writer starting in that moment give up.
bool AnderesProgrammHaeltBuch(const std::string& verzeichnis);

// Runs lesen until one run began and ended with no commit under way and nothing changed
// meanwhile, pausing a little longer after each try. An exception from that run is passed on;
// one from a run beside a commit counts as that run's failure. A journal that a crash left
// counts as quiet only for readers that show the state before it (mitUnterbrochenem). After
// geduld without a quiet run it throws TQvtFehler: the book is busy.
void StillLesen(const std::string& verzeichnis, const std::function<void()>& lesen,
                bool mitUnterbrochenem = true,
                std::chrono::milliseconds geduld = std::chrono::seconds(5));

} // namespace qvt
