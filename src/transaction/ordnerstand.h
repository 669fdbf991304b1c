#pragma once
// The book folder's entries as a start just read them under the book's lock, for the one
// command a program runs right after: a name they lack is not there, without asking the disk.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qvt {

class TOrdnerStand {
public:
    void Gelesen(std::vector<std::string> namen) {
        namen_ = std::move(namen);
        sortiert_ = false;
        fragen_ = 0;
    }
    // The folder changes (a commit, a put-back): what was read no longer holds.
    void Vergiss() { namen_.reset(); }
    // Nothing when none were read.
    const std::vector<std::string>* Namen() const { return namen_ ? &*namen_ : nullptr; }
    // Within a unit: name is known to be absent.
    bool Fehlt(const std::string& name) { return namen_ && NichtDabei(name); }

private:
    bool NichtDabei(const std::string& name);

    std::optional<std::vector<std::string>> namen_;
    bool sortiert_ = false;
    std::size_t fragen_ = 0; // while namen_ is unsorted
};

} // namespace qvt
