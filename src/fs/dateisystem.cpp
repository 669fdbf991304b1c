#include "fs/dateisystem.h"

#include "store/fehler.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace qvt {

namespace {

constexpr std::string_view TempMarke = ".tmp-";
constexpr std::size_t TempZufallsLaenge = 6; // the XXXXXX of mkstemp

[[noreturn]] void OeffnenFehler(const std::string& name, int fehler) {
    throw TQvtFehler("Datei " + VollerName(name) + " kann nicht geöffnet werden. " +
                     std::strerror(fehler));
}

[[noreturn]] void ErstellenFehler(const std::string& name, int fehler) {
    throw TQvtFehler("Datei \"" + VollerName(name) + "\" kann nicht erstellt werden. " +
                     std::strerror(fehler));
}

std::string Verzeichnis(const std::string& name) {
    auto pos = name.rfind('/');
    return pos == std::string::npos ? std::string(".") : name.substr(0, pos + 1);
}

std::string Basisname(const std::string& name) {
    auto pos = name.rfind('/');
    return pos == std::string::npos ? name : name.substr(pos + 1);
}

// Replaces the last six characters of temp by random letters and digits. Not for secrecy:
// only so that two saves, also of two processes, do not pick the same name.
void ZufallsEnde(std::string& temp) {
    static constexpr char Zeichen[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::uint64_t zustand =
        (static_cast<std::uint64_t>(::getpid()) << 32) ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        reinterpret_cast<std::uintptr_t>(&zustand);
    zustand = zustand * 6364136223846793005ull + 1442695040888963407ull;
    std::uint64_t z = zustand ^ (zustand >> 29);
    for (std::size_t i = temp.size() - TempZufallsLaenge; i < temp.size(); ++i, z /= 62)
        temp[i] = Zeichen[z % 62];
}

int FlushVerzeichnis(const std::string& verzeichnis, bool ganzesDateisystem) {
    int fd = ::open(verzeichnis.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int rc = 0;
    if (ganzesDateisystem && ::syncfs(fd) != 0) rc = errno;
    if (rc == 0 && ::fsync(fd) != 0) rc = errno;
    ::close(fd);
    return rc;
}

} // namespace

std::string VollerName(const std::string& name) {
    std::error_code ec;
    auto p = std::filesystem::absolute(name, ec);
    return ec ? name : p.lexically_normal().string();
}

bool IstTempDatei(std::string_view name) {
    if (name.size() < 1 + TempMarke.size() + TempZufallsLaenge || name.front() != '.') return false;
    return name.substr(name.size() - TempZufallsLaenge - TempMarke.size(), TempMarke.size()) ==
           TempMarke;
}

void RaeumeTempDateienAuf(const std::string& verzeichnis) {
    DIR* d = ::opendir(verzeichnis.c_str());
    if (!d) return;
    const std::string vorn = verzeichnis == "." ? std::string() : verzeichnis + "/";
    while (dirent* e = ::readdir(d)) {
        struct stat st;
        const std::string name = vorn + e->d_name;
        if (IstTempDatei(e->d_name) && ::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(name.c_str());
    }
    ::closedir(d);
}

std::vector<std::string> Verzeichnisinhalt(const std::string& verzeichnis) {
    std::vector<std::string> namen;
    DIR* d = ::opendir(verzeichnis.c_str());
    if (!d) return namen;
    while (dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") namen.emplace_back(name);
    }
    ::closedir(d);
    return namen;
}

TDateisystem::TDateisystem(bool dauerhaft) : dauerhaft_(dauerhaft) {
    const mode_t maske = ::umask(0);
    ::umask(maske);
    neuerModus_ = 0666 & ~maske;
}

bool TDateisystem::Existiert(const std::string& name) const {
    return Art(name) == TDateiArt::Datei;
}

bool TDateisystem::Fehlt(const std::string& name) const {
    struct stat st;
    return ::lstat(name.c_str(), &st) != 0 && errno == ENOENT;
}

TDateiArt TDateisystem::Art(const std::string& name) const {
    // One call for the usual answers, a missing file or a plain one; a link is followed.
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0)
        return errno == ENOENT ? TDateiArt::Fehlt : TDateiArt::Anderes;
    if (S_ISLNK(st.st_mode) && ::stat(name.c_str(), &st) != 0) return TDateiArt::Anderes;
    return S_ISREG(st.st_mode) ? TDateiArt::Datei : TDateiArt::Anderes;
}

std::optional<std::string> TDateisystem::Lies(const std::string& name, bool* fehlt,
                                              bool stoerbar) const {
    // lstat first: a missing file, the usual case in a replay, costs one call.
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0) {
        if (fehlt) *fehlt = errno == ENOENT;
        return std::nullopt;
    }
    if (fehlt) *fehlt = false;
    if (S_ISLNK(st.st_mode) && ::stat(name.c_str(), &st) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    if (int f = stoerbar ? Gestoert(TAufruf::Oeffnen, name) : 0) OeffnenFehler(name, f);
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            if (fehlt) *fehlt = Fehlt(name);
            return std::nullopt;
        }
        OeffnenFehler(name, errno);
    }
    std::string inhalt;
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        inhalt.reserve(static_cast<std::size_t>(st.st_size));
    char puffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, puffer, sizeof puffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int f = errno;
            ::close(fd);
            OeffnenFehler(name, f);
        }
        if (n == 0) break;
        inhalt.append(puffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return inhalt;
}

std::string TDateisystem::Speicherziel(const std::string& name, bool fehlt) const {
    if (fehlt) {
        // No link, and no file to protect: only the folder must take the temporary file.
        if (::access(Verzeichnis(name).c_str(), W_OK | X_OK) != 0) ErstellenFehler(name, errno);
        return name;
    }
    std::string ziel = name;
    struct stat st;
    if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* echt = ::realpath(name.c_str(), nullptr)) {
            ziel = echt;
            std::free(echt);
        } // a dangling link is replaced like a missing file
    }
    if (::stat(ziel.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) ErstellenFehler(name, EISDIR);
        if (S_ISREG(st.st_mode) && ::access(ziel.c_str(), W_OK) != 0) ErstellenFehler(name, errno);
    }
    if (::access(Verzeichnis(ziel).c_str(), W_OK | X_OK) != 0) ErstellenFehler(name, errno);
    return ziel;
}

std::string TDateisystem::SchreibeTemp(const std::string& ziel, std::string_view bytes, bool fehlt,
                                       bool flush, const std::string& fehlerName,
                                       bool stoerbar) const {
    auto gestoert = [&](TAufruf a) { return stoerbar ? Gestoert(a, fehlerName) : 0; };
    const std::string verzeichnis = Verzeichnis(ziel);
    std::string temp = (verzeichnis == "." ? std::string() : verzeichnis) + "." + Basisname(ziel) +
                       std::string(TempMarke) + std::string(TempZufallsLaenge, 'X');
    if (int f = gestoert(TAufruf::Oeffnen)) ErstellenFehler(fehlerName, f);
    // Created with the permission bits the umask gives a new file, so that a file new to the
    // book needs no fchmod; a name that is taken gets another ending.
    int fd = -1;
    for (int versuch = 0; fd < 0; ++versuch) {
        ZufallsEnde(temp);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || versuch >= 100)) ErstellenFehler(fehlerName, errno);
    }
    auto scheitern = [&](int fehler) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        ErstellenFehler(fehlerName, fehler);
    };
    // The new file keeps the permission bits of the one it replaces.
    struct stat st;
    if (!fehlt && ::stat(ziel.c_str(), &st) == 0 &&
        (st.st_mode & 07777) != static_cast<mode_t>(neuerModus_) &&
        ::fchmod(fd, st.st_mode & 07777) != 0)
        scheitern(errno);

    std::size_t geschrieben = 0;
    while (geschrieben < bytes.size()) {
        if (int f = gestoert(TAufruf::Schreiben)) scheitern(f);
        ssize_t n = ::write(fd, bytes.data() + geschrieben, bytes.size() - geschrieben);
        if (n < 0) {
            if (errno == EINTR) continue;
            scheitern(errno);
        }
        geschrieben += static_cast<std::size_t>(n);
    }
    if (flush && dauerhaft_) {
        if (int f = gestoert(TAufruf::Flush)) scheitern(f);
        if (::fsync(fd) != 0) scheitern(errno);
    }
    int rc = ::close(fd);
    fd = -1;
    if (rc != 0) scheitern(errno);
    return temp;
}

void TDateisystem::Umbenennen(const std::string& von, const std::string& nach,
                              const std::string& fehlerName, bool vonBehalten) const {
    int f = Gestoert(TAufruf::Umbenennen, fehlerName);
    if (f == 0 && ::rename(von.c_str(), nach.c_str()) != 0) f = errno;
    if (f) {
        if (!vonBehalten) ::unlink(von.c_str());
        ErstellenFehler(fehlerName, f);
    }
}

void TDateisystem::HaengeZeilenAn(const std::string& name, std::string_view zeilen) const {
    const bool neu = Fehlt(name);
    if (int f = Gestoert(TAufruf::Oeffnen, name)) ErstellenFehler(name, f);
    int fd = ::open(name.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) ErstellenFehler(name, errno);
    struct stat st;
    off_t alt = -1; // the size before, once known
    auto scheitern = [&](int fehler) {
        if (alt >= 0) {
            // Best effort: the lines already there stay whole either way.
            const int gekuerzt = ::ftruncate(fd, alt);
            (void)gekuerzt;
        }
        ::close(fd);
        ErstellenFehler(name, fehler);
    };
    if (::fstat(fd, &st) != 0) scheitern(errno);
    const off_t groesse = st.st_size;
    std::string bytes;
    char letztes = '\n';
    if (groesse > 0 && ::pread(fd, &letztes, 1, groesse - 1) != 1) scheitern(errno);
    alt = groesse;
    if (letztes != '\n') bytes += '\n';
    bytes.append(zeilen);
    std::size_t geschrieben = 0;
    while (geschrieben < bytes.size()) {
        if (int f = Gestoert(TAufruf::Schreiben, name)) scheitern(f);
        ssize_t n = ::write(fd, bytes.data() + geschrieben, bytes.size() - geschrieben);
        if (n < 0) {
            if (errno == EINTR) continue;
            scheitern(errno);
        }
        geschrieben += static_cast<std::size_t>(n);
    }
    if (dauerhaft_) {
        if (int f = Gestoert(TAufruf::Flush, name)) scheitern(f);
        if (::fdatasync(fd) != 0) scheitern(errno);
    }
    if (::close(fd) != 0) ErstellenFehler(name, errno);
    if (neu) FlushVerzeichnisVon(name); // the new file's name must last as well
}

void TDateisystem::Entferne(const std::string& name) const {
    int f = Gestoert(TAufruf::Entfernen, name);
    if (f == 0 && ::unlink(name.c_str()) != 0 && errno != ENOENT) f = errno;
    if (f) ErstellenFehler(name, f);
}

void TDateisystem::FlushVerzeichnisVon(const std::string& name) const {
    if (!dauerhaft_) return;
    int f = Gestoert(TAufruf::Flush, name);
    if (f == 0) f = FlushVerzeichnis(Verzeichnis(name), false);
    if (f) ErstellenFehler(name, f);
}

void TDateisystem::FlushAlles(const std::string& name, bool stoerbar) const {
    if (!dauerhaft_) return;
    int f = stoerbar ? Gestoert(TAufruf::Flush, name) : 0;
    if (f == 0) f = FlushVerzeichnis(Verzeichnis(name), true);
    if (f) ErstellenFehler(name, f);
}

void TDateisystem::LegeVerzeichnisAn(const std::string& name) const {
    struct stat st;
    if (::lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    int f = Gestoert(TAufruf::Oeffnen, name);
    if (f == 0 && ::mkdir(name.c_str(), 0777) != 0) f = errno;
    if (f) ErstellenFehler(name, f);
    FlushVerzeichnisVon(name);
}

} // namespace qvt
