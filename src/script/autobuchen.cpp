// Booking script replay: pact creation, dates, deposits, withdrawals and closings, line by line.
#include "script/autobuchen.h"

#include "base/cp1252.h"
#include "base/fehler.h"
#include "base/teilhabername.h"
#include "fs/dateisystem.h"
#include "script/zeilenlauf.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvt {

namespace {

[[noreturn]] void SkriptFehler(const std::string& name, int fehler) {
    switch (fehler) {
    case ENOENT: {
        // A missing folder on the way is an invalid name, a missing file in it is not found.
        auto pos = name.rfind('/');
        struct stat st;
        if (pos != std::string::npos && pos > 0 &&
            !(::stat(name.substr(0, pos).c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
            throw TQvtFehler("Ungültiger Dateiname");
        throw TQvtFehler("Datei nicht gefunden");
    }
    case ENOTDIR:
    case ENAMETOOLONG:
        throw TQvtFehler("Ungültiger Dateiname");
    case EACCES:
    case EPERM:
    case EISDIR: // a folder opens, but cannot be read as a file
        throw TQvtFehler("Dateizugriff verweigert");
    default:
        throw TQvtFehler("E/A-Fehler " + std::to_string(fehler));
    }
}

// A FIFO would block the replay for ever while it holds the book, a device never end.
[[noreturn]] void KeineSkriptdatei(const std::string& name, mode_t modus) {
    const char* art = S_ISFIFO(modus)                    ? "ein FIFO"
                      : S_ISCHR(modus) || S_ISBLK(modus) ? "ein Gerät"
                      : S_ISSOCK(modus)                  ? "ein Socket"
                                                         : "etwas anderes";
    throw TQvtFehler("Das Buchungsskript \"" + VollerName(name) +
                     "\" ist keine gewöhnliche Datei, sondern " + art);
}

} // namespace

std::string LiesSkript(const std::string& name) {
    if (name.empty()) SkriptFehler(name, ENOENT);
    struct stat st;
    if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        KeineSkriptdatei(name, st.st_mode);
    // Not blocking, should a FIFO have taken the file's place since.
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) SkriptFehler(name, errno);
    std::string inhalt;
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        ::close(fd);
        KeineSkriptdatei(name, st.st_mode);
    }
    auto zuGross = [&](unsigned long long bytes) {
        ::close(fd);
        throw TQvtFehler("Das Buchungsskript \"" + VollerName(name) + "\" ist " +
                         ZuGrossGrund(bytes));
    };
    if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > GroessteDatei)
        zuGross(static_cast<unsigned long long>(st.st_size));
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        inhalt.reserve(static_cast<std::size_t>(st.st_size)); // read in place of growing
    const int f = LiesBisEnde(fd, GroessteDatei, inhalt);
    if (f < 0) zuGross(inhalt.size()); // it grew while it was read
    ::close(fd);
    if (f != 0) SkriptFehler(name, f);
    return inhalt;
}

// Editors on these desktops save a script as UTF-8, with or without a byte-order mark: a
// script that is valid UTF-8 and has a byte from 80 on is read as UTF-8 (without its mark),
// any other as Windows-1252, which every byte is.
TSkriptZeilen SkriptZeilenAus(std::string_view bytes) {
    // A script of ASCII alone reads the same either way: as UTF-8 its lines need no conversion.
    if (NurAscii(bytes)) return TSkriptZeilen(bytes, true);
    const bool utf8 = IstUtf8(bytes);
    if (utf8 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return TSkriptZeilen(bytes, utf8);
}

TAutobuchenBilanz SpieleZeilen(TSkriptZeilen& zeilen, std::size_t bis, TSkriptBuch& buch,
                               std::size_t& zeile) {
    return SpieleZeilenAuf(zeilen, bis, buch, zeile);
}

} // namespace qvt
