// The floor of a save: the least durable work any program must do to replace a set of data
// files as one transaction that a crash cannot leave half done. qvt_boden NACHHER BUCH
// NACHHER holds the final bytes of every data file the save writes; BUCH is the book folder,
// whose files of the same names are the state before (into an empty folder, as a replay saves,
// all were absent). Prints the seconds of the durable work alone, without reading the inputs.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct TDatei {
    std::string name, nachher;
    std::optional<std::string> vorher;
    std::string temp;
    int fd = -1;
};

std::optional<std::string> Lies(int dfd, const std::string& name) {
    int fd = ::openat(dfd, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string inhalt;
    char puffer[65536];
    for (ssize_t n; (n = ::read(fd, puffer, sizeof puffer)) > 0;)
        inhalt.append(puffer, static_cast<std::size_t>(n));
    ::close(fd);
    return inhalt;
}

bool SchreibeAlles(int fd, const std::string& bytes) {
    std::size_t geschrieben = 0;
    while (geschrieben < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + geschrieben, bytes.size() - geschrieben);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        geschrieben += static_cast<std::size_t>(n);
    }
    return true;
}

// A fresh temporary file "PRAEFIX" + six characters, as mkstemp makes it, but created with the
// mode a new file gets, so no fchmod is needed.
int NeueTemp(int dfd, const std::string& praefix, std::string& name) {
    static std::uint64_t zaehler = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull;
    static const char zeichen[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int versuch = 0; versuch < 100; ++versuch) {
        std::uint64_t z = ++zaehler * 0xBF58476D1CE4E5B9ull;
        name = praefix;
        for (int i = 0; i < 6; ++i, z /= 62)
            name += zeichen[z % 62];
        int fd = ::openat(dfd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void Haenge64(std::string& s, std::uint64_t wert) {
    for (int i = 0; i < 8; ++i)
        s += static_cast<char>(wert >> (8 * i));
}

// FNV-1a: cheap, and enough to tell a journal cut short from a whole one.
std::uint64_t Pruefsumme(const std::string& s) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : s)
        h = (h ^ c) * 0x100000001B3ull;
    return h;
}

// Header, then per file its name and its bytes before or the mark that it was absent, then the
// checksum of all that.
std::string Journal(const std::vector<TDatei>& dateien) {
    std::string j = "QVTJ0001";
    Haenge64(j, dateien.size());
    for (const TDatei& d : dateien) {
        Haenge64(j, d.name.size());
        j += d.name;
        j += d.vorher ? '\1' : '\0';
        if (d.vorher) {
            Haenge64(j, d.vorher->size());
            j += *d.vorher;
        }
    }
    Haenge64(j, Pruefsumme(j));
    return j;
}

bool Sichere(int buch, std::vector<TDatei>& dateien) {
    // 1. The journal's folder, durable as an entry of the book folder.
    if (::mkdirat(buch, ".quorvantel", 0777) == 0) {
        if (::fsync(buch) != 0) return false;
    } else if (errno != EEXIST) {
        return false;
    }
    int versteckt = ::openat(buch, ".quorvantel", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (versteckt < 0) return false;

    // 2. The journal and every data file as temporary files. With few files each is flushed on
    // its own, so they stay open; with many one flush of the file system is cheaper.
    const bool einzeln = dateien.size() + 1 <= 8;
    std::string journalTemp;
    int journalFd = NeueTemp(versteckt, ".journal.tmp-", journalTemp);
    if (journalFd < 0 || !SchreibeAlles(journalFd, Journal(dateien))) return false;
    if (!einzeln && ::close(journalFd) != 0) return false;
    for (TDatei& d : dateien) {
        d.fd = NeueTemp(buch, "." + d.name + ".tmp-", d.temp);
        if (d.fd < 0 || !SchreibeAlles(d.fd, d.nachher)) return false;
        if (!einzeln && ::close(d.fd) != 0) return false;
    }

    // 3. Flush them all.
    if (einzeln) {
        if (::fsync(journalFd) != 0 || ::close(journalFd) != 0) return false;
        for (TDatei& d : dateien)
            if (::fsync(d.fd) != 0 || ::close(d.fd) != 0) return false;
    } else if (::syncfs(buch) != 0) {
        return false;
    }

    // 4. The journal is in force: a crash from here on is undone from it.
    if (::renameat(versteckt, journalTemp.c_str(), versteckt, "journal") != 0 ||
        ::fsync(versteckt) != 0)
        return false;

    // 5. The new files in place.
    for (const TDatei& d : dateien)
        if (::renameat(buch, d.temp.c_str(), buch, d.name.c_str()) != 0) return false;
    if (::fsync(buch) != 0) return false;

    // 6. Done: the journal goes.
    if (::unlinkat(versteckt, "journal", 0) != 0 || ::fsync(versteckt) != 0) return false;
    return ::close(versteckt) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Aufruf: qvt_boden NACHHER BUCH\n");
        return 2;
    }
    int nachher = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int buch = ::open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = nachher < 0 ? nullptr : ::fdopendir(::dup(nachher));
    if (!d || buch < 0) {
        std::fprintf(stderr, "qvt_boden: %s\n", std::strerror(errno));
        return 1;
    }
    std::vector<TDatei> dateien;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".qvt") == 0) {
            TDatei datei;
            datei.name = n;
            datei.nachher = Lies(nachher, n).value_or(std::string());
            datei.vorher = Lies(buch, n);
            dateien.push_back(std::move(datei));
        }
    }
    ::closedir(d);

    const auto start = std::chrono::steady_clock::now();
    if (!Sichere(buch, dateien)) {
        std::fprintf(stderr, "qvt_boden: %s\n", std::strerror(errno));
        return 1;
    }
    const double sekunden =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.9f\n", sekunden);
    return 0;
}
