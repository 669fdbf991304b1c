#include "store/dateisystem.h"

#include "store/fehler.h"

#include <cerrno>
#include <cstdio>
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

std::string Systemtext(int fehler) { return std::strerror(fehler); }

[[noreturn]] void OeffnenFehler(const std::string& name, int fehler) {
    throw TQvtFehler("Datei " + VollerName(name) + " kann nicht geöffnet werden. " +
                     Systemtext(fehler));
}

[[noreturn]] void ErstellenFehler(const std::string& name, int fehler) {
    throw TQvtFehler("Datei \"" + VollerName(name) + "\" kann nicht erstellt werden. " +
                     Systemtext(fehler));
}

std::string Verzeichnis(const std::string& name) {
    auto pos = name.rfind('/');
    return pos == std::string::npos ? std::string(".") : name.substr(0, pos + 1);
}

std::string Basisname(const std::string& name) {
    auto pos = name.rfind('/');
    return pos == std::string::npos ? name : name.substr(pos + 1);
}

int SyncVerzeichnis(const std::string& verzeichnis) {
    int fd = ::open(verzeichnis.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int rc = ::fsync(fd) == 0 ? 0 : errno;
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

void RaeumeTempDateienAuf() {
    DIR* d = ::opendir(".");
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        struct stat st;
        if (IstTempDatei(n) && ::lstat(e->d_name, &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(e->d_name);
    }
    ::closedir(d);
}

bool TPosixDateisystem::Existiert(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> TPosixDateisystem::Lies(const std::string& name) {
    if (!Existiert(name)) return std::nullopt;
    if (int f = Gestoert(TAufruf::Oeffnen, name)) OeffnenFehler(name, f);
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        OeffnenFehler(name, errno);
    }
    std::string inhalt;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) inhalt.reserve(static_cast<std::size_t>(st.st_size));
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

void TPosixDateisystem::Schreibe(const std::string& name, std::string_view bytes) {
    const std::string verzeichnis = Verzeichnis(name);
    std::string temp = (verzeichnis == "." ? std::string() : verzeichnis) + "." + Basisname(name) +
                       std::string(TempMarke) + std::string(TempZufallsLaenge, 'X');
    int fd = -1;
    auto scheitern = [&](int fehler) {
        if (fd >= 0) ::close(fd);
        if (!temp.empty()) ::unlink(temp.c_str());
        ErstellenFehler(name, fehler);
    };

    if (int f = Gestoert(TAufruf::Oeffnen, name)) {
        temp.clear();
        scheitern(f);
    }
    fd = ::mkstemp(temp.data());
    if (fd < 0) {
        int f = errno;
        temp.clear();
        scheitern(f);
    }
    // The new file keeps the permission bits of the one it replaces.
    struct stat st;
    mode_t modus;
    if (::stat(name.c_str(), &st) == 0) {
        modus = st.st_mode & 07777;
    } else {
        mode_t maske = ::umask(0);
        ::umask(maske);
        modus = 0666 & ~maske;
    }
    ::fchmod(fd, modus);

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
        if (::fsync(fd) != 0) scheitern(errno);
    }
    if (::close(fd) != 0) {
        fd = -1;
        scheitern(errno);
    }
    fd = -1;
    if (int f = Gestoert(TAufruf::Umbenennen, name)) scheitern(f);
    if (::rename(temp.c_str(), name.c_str()) != 0) scheitern(errno);
    temp.clear();
    if (dauerhaft_) {
        if (int f = Gestoert(TAufruf::Flush, name)) ErstellenFehler(name, f);
        if (int f = SyncVerzeichnis(verzeichnis)) ErstellenFehler(name, f);
    } else {
        ungesichert_ = true;
    }
}

void TPosixDateisystem::Sichern() {
    if (!ungesichert_) return;
    // syncfs covers the files renamed without a flush since the last one.
    int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::fsync(fd);
        ::close(fd);
    }
    ungesichert_ = false;
}

} // namespace qvt
