#include "fs/eintrag.h"

#include "fs/posix.h"

#include <cerrno>
#include <unistd.h>

namespace qvt {

namespace {

std::int64_t Nanosekunden(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

TEintragsArt Art(mode_t modus) {
    if (S_ISREG(modus)) return TEintragsArt::Datei;
    if (S_ISDIR(modus)) return TEintragsArt::Ordner;
    if (S_ISLNK(modus)) return TEintragsArt::Verweis;
    if (S_ISFIFO(modus)) return TEintragsArt::Fifo;
    if (S_ISCHR(modus) || S_ISBLK(modus)) return TEintragsArt::Geraet;
    if (S_ISSOCK(modus)) return TEintragsArt::Socket;
    return TEintragsArt::Anderes;
}

} // namespace

TEintrag AusStat(const struct stat& st) {
    TEintrag e;
    e.art = Art(st.st_mode);
    e.namen = static_cast<std::uint64_t>(st.st_nlink);
    e.groesse = static_cast<std::uint64_t>(st.st_size);
    e.geraet = static_cast<std::uint64_t>(st.st_dev);
    e.nummer = static_cast<std::uint64_t>(st.st_ino);
    e.geaendertNs = Nanosekunden(st.st_mtim);
    e.umgestelltNs = Nanosekunden(st.st_ctim);
    return e;
}

TEintrag Fehlgeschlagen() {
    TEintrag e;
    e.fehler = errno;
    return e;
}

TEintrag Eintrag(const std::string& name, bool folgen) {
    struct stat st;
    const int rc = folgen ? ::stat(name.c_str(), &st) : ::lstat(name.c_str(), &st);
    return rc == 0 ? AusStat(st) : Fehlgeschlagen();
}

std::string VerweisZiel(const std::string& name) {
    char puffer[4096];
    const ssize_t n = ::readlink(name.c_str(), puffer, sizeof puffer);
    return n > 0 ? std::string(puffer, static_cast<std::size_t>(n)) : std::string();
}

} // namespace qvt
