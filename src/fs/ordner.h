#pragma once
// A folder opened once and read by that handle: its names one by one and what each entry is,
// so that a folder replaced meanwhile (by a link, say) is not mixed with the one opened.
#include "fs/eintrag.h"

#include <string>
#include <string_view>

namespace qvt {

class TOrdner {
public:
    // ohneVerweis: not opened when a link is in its place (Fehler() is then ELOOP or ENOTDIR).
    // liste: for Naechster; else only for looking at its entries.
    TOrdner(const std::string& name, bool ohneVerweis, bool liste);
    ~TOrdner();
    TOrdner(const TOrdner&) = delete;
    TOrdner& operator=(const TOrdner&) = delete;

    bool Offen() const { return fd_ >= 0; }
    // The error number of the opening, or of the listing cut short; 0 when neither failed.
    int Fehler() const { return fehler_; }
    // The next name, "." and ".." among them; nothing at the end of the listing or on an error.
    const char* Naechster();
    // The entry name of this folder itself, never what a link there leads to.
    TEintrag Eintrag(const char* name) const;

private:
    friend class TLesedatei;
    int fd_ = -1;
    void* liste_ = nullptr; // the system's listing, once asked for
    int fehler_ = 0;
};

// The folder of a path as a backup names it: "a/b.zip" gives "a", "b.zip" nothing.
std::string ElternOrdner(const std::string& pfad);

} // namespace qvt
