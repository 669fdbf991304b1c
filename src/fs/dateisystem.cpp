#include "fs/dateisystem.h"

#include "store/fehler.h"

#include <cerrno>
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
static_assert(TempZusatz == 1 + TempMarke.size() + TempZufallsLaenge);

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
    if (name.size() < TempZusatz + 1 || name.front() != '.') return false;
    // mkstemp draws letters and digits only; a data file's name ends with ".qvt", so none of
    // them, whatever a partner is called, ends like this.
    for (char c : name.substr(name.size() - TempZufallsLaenge))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    const std::size_t marke = name.size() - TempZufallsLaenge - TempMarke.size();
    if (name.substr(marke, TempMarke.size()) != TempMarke) return false;
    // Only of the files the program writes: the data files and the journal.
    const std::string_view ziel = name.substr(1, marke - 1);
    return ziel == "journal" || (ziel.size() > 4 && ziel.substr(ziel.size() - 4) == ".qvt");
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

TDateisystem::TDateisystem(bool dauerhaft) : dauerhaft_(dauerhaft) {
    const mode_t maske = ::umask(0);
    ::umask(maske);
    neuerModus_ = 0666 & ~maske;
}

bool TDateisystem::Existiert(const std::string& name) const {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool TDateisystem::Fehlt(const std::string& name) const {
    struct stat st;
    return ::lstat(name.c_str(), &st) != 0 && errno == ENOENT;
}

std::optional<std::string> TDateisystem::Lies(const std::string& name, bool* fehlt,
                                              bool stoerbar) const {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) {
        if (fehlt) *fehlt = errno == ENOENT && Fehlt(name);
        return std::nullopt;
    }
    if (fehlt) *fehlt = false;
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
    // Named after the data file even where a link puts its target under another name, so that
    // the clean-up knows it for the program's own.
    std::string temp = (verzeichnis == "." ? std::string() : verzeichnis) + "." +
                       Basisname(fehlerName) + std::string(TempMarke) +
                       std::string(TempZufallsLaenge, 'X');
    if (int f = gestoert(TAufruf::Oeffnen)) ErstellenFehler(fehlerName, f);
    int fd = ::mkstemp(temp.data());
    if (fd < 0) ErstellenFehler(fehlerName, errno);
    auto scheitern = [&](int fehler) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        ErstellenFehler(fehlerName, fehler);
    };
    struct stat st;
    mode_t modus = static_cast<mode_t>(neuerModus_);
    if (!fehlt && ::stat(ziel.c_str(), &st) == 0) modus = st.st_mode & 07777;
    if (::fchmod(fd, modus) != 0) scheitern(errno);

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
                              const std::string& fehlerName) const {
    int f = Gestoert(TAufruf::Umbenennen, fehlerName);
    if (f == 0 && ::rename(von.c_str(), nach.c_str()) != 0) f = errno;
    if (f) {
        ::unlink(von.c_str());
        ErstellenFehler(fehlerName, f);
    }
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
