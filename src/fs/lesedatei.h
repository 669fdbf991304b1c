#pragma once
// A file opened for reading and read by that handle: what it is, all of it, or a piece at a
// place. Closed with the object.
#include "fs/eintrag.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvt {

class TOrdner;

class TLesedatei {
public:
    // ohneVerweis: not opened through a link (Fehler() is then ELOOP). ohneWarten: the opening
    // does not wait, should a FIFO be in its place.
    explicit TLesedatei(const std::string& name, bool ohneVerweis = false, bool ohneWarten = true);
    // The entry name of ordner, never through a link and never waiting.
    TLesedatei(const TOrdner& ordner, const char* name);
    ~TLesedatei();
    TLesedatei(const TLesedatei&) = delete;
    TLesedatei& operator=(const TLesedatei&) = delete;

    bool Offen() const { return fd_ >= 0; }
    // The error number of the opening; 0 when it is open.
    int Fehler() const { return fehler_; }
    // What is open, looked at by the handle.
    TEintrag Eintrag() const;
    // As LiesBisEnde (fs/dateisystem.h) from where it stands.
    int LiesBisEnde(std::size_t grenze, std::string& inhalt) const;
    // Reads [von, von + n) into puffer: 0, the error number of a failed read, or -1 when the
    // file ended before.
    int LiesAn(std::uint64_t von, std::size_t n, char* puffer) const;

private:
    int fd_ = -1;
    int fehler_ = 0;
};

} // namespace qvt
