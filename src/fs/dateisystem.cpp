/*
 * Reads whole files of a book, replaces them by way of a temporary file and appends lines to them.
 * A replacement runs from Speicherziel, which resolves and checks the target, through
 * SchreibeTemp, which writes beside it, and a flush, to Umbenennen and FlushVerzeichnisVon; the
 * caller keeps that order, and the old file stays whole until the rename. HaengeZeilenAn writes in
 * place instead and cuts the file back on failure. Stoerung can take the place of a system call's
 * result, Beobachter hears of finished changes, and dauerhaft_ switches the flushes on or off.
 */
#include "fs/dateisystem.h"

#include "fs/dateifehler.h"
#include "fs/posix.h"
#include "fs/tempname.h"

#include "base/dateinamen.h"
#include "base/fehler.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace qvt {

namespace {

// Whether a link's target (as realpath gives it) lies in the book folder, the working
// directory, or below it.
bool ImBuchordner(const std::string& echt) {
    // The working directory is resolved too, because echt has no links left in it and the two are
    // compared as text.
    char* ordner = ::realpath(".", nullptr);
    if (!ordner) return false;
    const std::string o = ordner;
    std::free(ordner);
    // The root already ends with the slash that the general test looks for after the prefix: in
    // "/a" the character at index 1 is "a", so that test would refuse it.
    if (o == "/") return echt.size() > 1 && echt.front() == '/';
    // With o = "/home/a/buch", "/home/a/buch/x.qvt" passes, while "/home/a/buch2/x.qvt" has a "2"
    // where the slash must be. The folder itself is no match, as echt must be longer.
    return echt.size() > o.size() && echt.compare(0, o.size(), o) == 0 && echt[o.size()] == '/';
}

std::string Verweistext(const std::string& name) {
    char puffer[4096];
    const ssize_t n = ::readlink(name.c_str(), puffer, sizeof puffer);
    // readlink writes no terminating null, so the length comes from n. The text serves messages
    // only: an error gives an empty string, and a target longer than the buffer is cut.
    return n > 0 ? std::string(puffer, static_cast<std::size_t>(n)) : std::string();
}

// Why a name that is a link may not be followed: its target lies outside the book folder.
std::string AusserhalbGrund(const std::string& ziel) {
    return "Sie ist ein Verweis auf \"" + ziel + "\" außerhalb des Buchungsverzeichnisses";
}

// Why what a name leads to is not read or replaced: a FIFO would block, a device never end.
// ziel: the target when the name is a link to it.
std::string SonderdateiGrund(mode_t modus, const std::string& ziel) {
    const char* art = S_ISFIFO(modus)                    ? "ein FIFO"
                      : S_ISCHR(modus) || S_ISBLK(modus) ? "ein Gerät"
                      : S_ISSOCK(modus)                  ? "ein Socket"
                                                         : "etwas anderes";
    const std::string was = "keine gewöhnliche Datei, sondern " + std::string(art);
    return ziel.empty() ? "Sie ist " + was
                        : "Sie ist ein Verweis auf \"" + ziel + "\", und das ist " + was;
}

std::string Verzeichnis(const std::string& name) {
    auto pos = name.rfind('/');
    // The slash stays, so that a file name can be appended directly: "a/b.qvt" gives "a/" and
    // "/b.qvt" gives "/". SchreibeTemp takes the "." of a bare name out again.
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
    // One state per thread, so no lock is needed. The process number, the clock and the address of
    // the variable make the start differ between processes and threads.
    thread_local std::uint64_t zustand =
        (static_cast<std::uint64_t>(::getpid()) << 32) ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        reinterpret_cast<std::uintptr_t>(&zustand);
    zustand = zustand * 6364136223846793005ull + 1442695040888963407ull;
    // The low bits of such a generator repeat after few steps, so the high ones are mixed into
    // them before the remainder is taken.
    std::uint64_t z = zustand ^ (zustand >> 29);
    // Takes one base-62 digit of z for each place. temp must be at least TempZufallsLaenge long,
    // or the start index would wrap around.
    for (std::size_t i = temp.size() - TempZufallsLaenge; i < temp.size(); ++i, z /= 62)
        temp[i] = Zeichen[z % 62];
}

int FlushVerzeichnis(const std::string& verzeichnis, bool ganzesDateisystem) {
    int fd = ::open(verzeichnis.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int rc = 0;
    // The first error is kept in rc, since the close below may change errno; after a failed syncfs
    // the folder is not flushed any more.
    if (ganzesDateisystem && ::syncfs(fd) != 0) rc = errno;
    if (rc == 0 && ::fsync(fd) != 0) rc = errno;
    ::close(fd);
    return rc;
}

} // namespace

std::string VollerName(const std::string& name) {
    std::error_code ec;
    auto p = std::filesystem::absolute(name, ec);
    // Works on the text alone and needs no existing file: "./a/../b.qvt" loses its detour, but
    // links are not resolved. If the working directory is unknown, the name is returned as given.
    return ec ? name : p.lexically_normal().string();
}

bool RaeumeTempDateienAuf(const std::string& verzeichnis, std::vector<std::string>* uebrig) {
    // Never in a folder behind a link: what it removes would lie outside the book.
    const int dfd = ::open(verzeichnis.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0) return false;
    // On success the stream owns dfd and closedir closes it; until then dfd still serves the
    // fstatat and unlinkat calls below. Only a failure leaves it to be closed here.
    DIR* d = ::fdopendir(dfd);
    if (!d) {
        ::close(dfd);
        return false;
    }
    // A listing cut short by an error is not the folder: a unit would take the files it lacks
    // as absent.
    bool ganz = true;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared in each round because the calls on the entries may have set it.
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e) {
            ganz = errno == 0;
            break;
        }
        const std::string_view n = e->d_name;
        if (IstTempDatei(n)) {
            struct stat st;
            // A link or a folder with a fitting name is left alone. It is then listed in uebrig
            // like any other entry, and so is a temporary file that could not be removed.
            if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
                ::unlinkat(dfd, e->d_name, 0) == 0)
                continue;
        }
        if (uebrig && n != "." && n != "..") uebrig->emplace_back(n);
    }
    ::closedir(d);
    return ganz;
}

std::vector<std::string> Verzeichnisinhalt(const std::string& verzeichnis) {
    std::vector<std::string> namen;
    DIR* d = ::opendir(verzeichnis.c_str());
    if (!d) return namen;
    // A read error ends the list just as the last entry does; RaeumeTempDateienAuf is the one that
    // reports the difference.
    while (dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") namen.emplace_back(name);
    }
    ::closedir(d);
    return namen;
}

TDateisystem::TDateisystem(bool dauerhaft) : dauerhaft_(dauerhaft) {
    // The umask can be read only by setting it, so it is put back at once. With 022 a new file
    // gets 0666 & ~022 = 0644; SchreibeTemp compares with this value to save an fchmod.
    const mode_t maske = ::umask(0);
    ::umask(maske);
    neuerModus_ = 0666 & ~maske;
}

bool TDateisystem::Existiert(const std::string& name) const {
    return Art(name) == TDateiArt::Datei;
}

bool TDateisystem::Fehlt(const std::string& name) const {
    struct stat st;
    // Any other error, such as a folder that may not be searched, does not prove that the name is
    // free, so the answer is false then.
    return ::lstat(name.c_str(), &st) != 0 && errno == ENOENT;
}

TDateiArt TDateisystem::Art(const std::string& name) const {
    // One call for the usual answers, a missing file or a plain one; a link is followed.
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0)
        return errno == ENOENT ? TDateiArt::Fehlt : TDateiArt::Anderes;
    // stat overwrites st, so the last line judges the target of a link and not the link.
    if (S_ISLNK(st.st_mode) && ::stat(name.c_str(), &st) != 0) return TDateiArt::Anderes;
    return S_ISREG(st.st_mode) ? TDateiArt::Datei : TDateiArt::Anderes;
}

std::optional<std::string> TDateisystem::Lies(const std::string& name, bool* fehlt, bool stoerbar,
                                              std::size_t grenze) const {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0) {
        if (fehlt) *fehlt = errno == ENOENT;
        return std::nullopt;
    }
    if (fehlt) *fehlt = false;
    // Stays empty unless name is a link. The messages tell the two cases apart by it, and the open
    // below uses the resolved path, which was checked, instead of following the link anew.
    std::string ziel;
    if (S_ISLNK(st.st_mode)) {
        char* echt = ::realpath(name.c_str(), nullptr);
        if (!echt) return std::nullopt; // leads nowhere: no file, and a save refuses it
        ziel = echt;
        std::free(echt);
        if (!ImBuchordner(ziel)) OeffnenFehler(name, AusserhalbGrund(ziel));
        if (::stat(ziel.c_str(), &st) != 0) return std::nullopt;
    }
    if (S_ISDIR(st.st_mode)) return std::nullopt;
    if (!S_ISREG(st.st_mode)) OeffnenFehler(name, SonderdateiGrund(st.st_mode, ziel));
    if (int f = stoerbar ? Gestoert(TAufruf::Oeffnen, name) : 0) OeffnenFehler(name, f);
    // Not blocking, should a FIFO have taken the file's place since.
    int fd = ::open(ziel.empty() ? name.c_str() : ziel.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // The name was there a moment ago, so it vanished meanwhile. Fehlt asks again, since a link
    // may still stand although its target is gone.
    if (fd < 0) {
        if (errno == ENOENT) {
            if (fehlt) *fehlt = Fehlt(name);
            return std::nullopt;
        }
        OeffnenFehler(name, errno);
    }
    // The descriptor is checked again, as another file may have taken the name since the first
    // look. When fstat itself fails, st still holds the regular mode from before, and the saved
    // errno is reported.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int f = errno;
        ::close(fd);
        if (!S_ISREG(st.st_mode)) OeffnenFehler(name, SonderdateiGrund(st.st_mode, ziel));
        OeffnenFehler(name, f);
    }
    if (static_cast<unsigned long long>(st.st_size) > grenze) {
        ::close(fd);
        OeffnenFehler(name, "Sie ist " + ZuGrossGrund(static_cast<unsigned long long>(st.st_size)));
    }
    std::string inhalt;
    // The size is just a hint for the memory; LiesBisEnde reads on to the real end.
    if (st.st_size > 0) inhalt.reserve(static_cast<std::size_t>(st.st_size));
    const int f = LiesBisEnde(fd, grenze, inhalt);
    ::close(fd);
    // Negative means more than grenze bytes, positive is an errno, so the two tests cannot be
    // swapped for one.
    if (f < 0) OeffnenFehler(name, "Sie ist " + ZuGrossGrund(inhalt.size())); // it grew
    if (f != 0) OeffnenFehler(name, f);
    return inhalt;
}

bool TDateisystem::LiesInPuffer(const std::string& name, std::string& puffer) const {
    // A regular file that is no link, read to its end at once: four calls. Whatever else is
    // there, or a file that changed its size meanwhile, is read as Lies reads it.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd >= 0) {
        struct stat st;
        ssize_t n = -1;
        std::size_t groesse = 0;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<unsigned long long>(st.st_size) <= GroessteDatei) {
            groesse = static_cast<std::size_t>(st.st_size);
            // Room for one byte more than the size shows in a single read whether the file still
            // has it: of 100 bytes, 101 are asked for, and just an answer of 100 is accepted. 101
            // means it grew, 40 that the read fell short; both go to Lies.
            puffer.resize(groesse + 1);
            n = ::read(fd, puffer.data(), groesse + 1);
        }
        ::close(fd);
        if (n >= 0 && static_cast<std::size_t>(n) == groesse) {
            puffer.resize(groesse);
            return true;
        }
    }
    // Lies throws for a file that is there but may not be read, so false is left for the cases
    // where it returns nothing. puffer may hold parts of the first attempt then.
    auto bytes = Lies(name, nullptr, false);
    if (!bytes) return false;
    puffer = std::move(*bytes);
    return true;
}

std::optional<std::string> TDateisystem::LiesEigene(const std::string& name, bool stoerbar,
                                                    std::size_t grenze) const {
    if (int f = stoerbar ? Gestoert(TAufruf::Oeffnen, name) : 0) OeffnenFehler(name, f);
    // Not blocking, should a FIFO be there.
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        // With O_NOFOLLOW the system answers ELOOP when the last part of the name is a link.
        if (errno == ELOOP)
            OeffnenFehler(name, "Sie ist ein Verweis auf \"" + Verweistext(name) +
                                    "\"; im Ordner .quorvantel folgt Quorvantel keinem Verweis. "
                                    "Bitte den Verweis entfernen");
        OeffnenFehler(name, errno);
    }
    struct stat st;
    std::string grund;
    if (::fstat(fd, &st) != 0)
        grund = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        grund = (S_ISDIR(st.st_mode) ? std::string("Sie ist keine gewöhnliche Datei, sondern ein "
                                                   "Ordner")
                                     : SonderdateiGrund(st.st_mode, {})) +
                ". Bitte sie entfernen oder umbenennen";
    else if (st.st_nlink > 1)
        grund = "Sie hat " + std::to_string(st.st_nlink) +
                " Namen (harte Verknüpfung), Quorvantel könnte so eine Datei außerhalb des Buchs "
                "ändern. Bitte sie durch eine Kopie ersetzen";
    else if (static_cast<unsigned long long>(st.st_size) > grenze)
        grund = "Sie ist " + ZuGrossGrund(static_cast<unsigned long long>(st.st_size));
    // The checks above only collect the reason, so that the descriptor is closed in one place
    // before the exception leaves.
    if (!grund.empty()) {
        ::close(fd);
        OeffnenFehler(name, grund);
    }
    std::string inhalt;
    if (st.st_size > 0) inhalt.reserve(static_cast<std::size_t>(st.st_size));
    const int f = LiesBisEnde(fd, grenze, inhalt);
    ::close(fd);
    if (f < 0) OeffnenFehler(name, "Sie ist " + ZuGrossGrund(inhalt.size()));
    if (f != 0) OeffnenFehler(name, f);
    return inhalt;
}

// Appends to inhalt and returns 0 at the end of the file, the errno of a failed read, or -1 once
// there are more than grenze bytes. Exactly grenze bytes are accepted; beyond that at most one
// buffer of 64 KiB is taken in before it stops.
int LiesBisEnde(int fd, std::size_t grenze, std::string& inhalt) {
    char puffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, puffer, sizeof puffer);
        if (n < 0) {
            // A signal before the first byte is no error; the read is repeated.
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        inhalt.append(puffer, static_cast<std::size_t>(n));
        if (inhalt.size() > grenze) return -1;
    }
}

std::string TDateisystem::Speicherziel(const std::string& name, bool fehlt) const {
    if (fehlt) {
        // No link, and no file to protect: only the folder must take the temporary file.
        if (::access(Verzeichnis(name).c_str(), W_OK | X_OK) != 0) ErstellenFehler(name, errno);
        return name;
    }
    std::string ziel = name;
    struct stat st;
    // When lstat fails, verweis is false and ziel stays name. A file that does not exist yet thus
    // passes, and just its folder is checked at the end.
    const bool verweis = ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    if (verweis) {
        char* echt = ::realpath(name.c_str(), nullptr);
        if (!echt)
            ErstellenFehler(name, "Sie ist ein Verweis auf \"" + Verweistext(name) +
                                      "\", und dieses Ziel gibt es nicht");
        ziel = echt;
        std::free(echt);
        // Never written outside the book folder, wherever a link leads.
        if (!ImBuchordner(ziel)) ErstellenFehler(name, AusserhalbGrund(ziel));
    }
    if (::stat(ziel.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) ErstellenFehler(name, EISDIR);
        if (!S_ISREG(st.st_mode))
            ErstellenFehler(name, SonderdateiGrund(st.st_mode, verweis ? ziel : std::string()));
        // A rename needs rights on the folder alone and would replace even a write-protected file,
        // so the right to write the file is asked for explicitly.
        if (::access(ziel.c_str(), W_OK) != 0) ErstellenFehler(name, errno);
    }
    // This is the folder of the resolved target, not of the link: the temporary file is made
    // there, so that the rename stays within one folder.
    if (::access(Verzeichnis(ziel).c_str(), W_OK | X_OK) != 0) ErstellenFehler(name, errno);
    return ziel;
}

TOffeneDatei& TOffeneDatei::operator=(TOffeneDatei&& o) noexcept {
    if (this != &o) {
        // The file held so far is closed before the new descriptor is taken over; without the test
        // above, a move to itself would close the file it should keep.
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

TOffeneDatei::~TOffeneDatei() {
    if (fd_ >= 0) ::close(fd_);
}

std::string TDateisystem::SchreibeTemp(const std::string& ziel, std::string_view bytes, bool fehlt,
                                       bool flush, const std::string& fehlerName, bool stoerbar,
                                       TOffeneDatei* offen) const {
    auto gestoert = [&](TAufruf a) { return stoerbar ? Gestoert(a, fehlerName) : 0; };
    const std::string verzeichnis = Verzeichnis(ziel);
    // Named after the data file even where a link puts its target under another name, so that
    // the clean-up knows it for the program's own.
    std::string temp = (verzeichnis == "." ? std::string() : verzeichnis) + "." +
                       Basisname(fehlerName) + std::string(TempMarke) +
                       std::string(TempZufallsLaenge, 'X');
    if (int f = gestoert(TAufruf::Oeffnen)) ErstellenFehler(fehlerName, f);
    // Created with the permission bits the umask gives a new file, so that a file new to the
    // book needs no fchmod; a name that is taken gets another ending.
    int fd = -1;
    // O_EXCL refuses a name that exists, even as a link, so no foreign file is opened. Only a
    // taken name leads to another try, and after 101 tries the error is reported.
    for (int versuch = 0; fd < 0; ++versuch) {
        ZufallsEnde(temp);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || versuch >= 100)) ErstellenFehler(fehlerName, errno);
    }
    Melde(TVorgang::Geoeffnet, fd, temp);
    // Does not return, because ErstellenFehler throws; the steps below rely on that. The error
    // code comes in as an argument, so close and unlink cannot spoil it.
    auto scheitern = [&](int fehler) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        ErstellenFehler(fehlerName, fehler);
    };
    // The new file keeps the permission bits of the one it replaces.
    struct stat st;
    // An old file with 0600 differs from a new one with 0644 and needs the fchmod; equal bits save
    // the call. If the target has vanished, the bits from the umask stay.
    if (!fehlt && ::stat(ziel.c_str(), &st) == 0 &&
        (st.st_mode & 07777) != static_cast<mode_t>(neuerModus_) &&
        ::fchmod(fd, st.st_mode & 07777) != 0)
        scheitern(errno);

    std::size_t geschrieben = 0;
    while (geschrieben < bytes.size()) {
        if (int f = gestoert(TAufruf::Schreiben)) scheitern(f);
        // write may take fewer bytes than offered, so the loop goes on from the count reached.
        // Empty content makes no write at all and leaves an empty file.
        ssize_t n = ::write(fd, bytes.data() + geschrieben, bytes.size() - geschrieben);
        if (n < 0) {
            if (errno == EINTR) continue;
            scheitern(errno);
        }
        Melde(TVorgang::Geschrieben, fd, {},
              {bytes.data() + geschrieben, static_cast<std::size_t>(n)});
        geschrieben += static_cast<std::size_t>(n);
    }
    if (flush && dauerhaft_) {
        if (int f = gestoert(TAufruf::Flush)) scheitern(f);
        if (::fsync(fd) != 0) scheitern(errno);
        Melde(TVorgang::Geflusht, fd);
    }
    // The descriptor passes to offen, and a file it still held is closed first. From here the
    // caller must finish with FlushUndSchliesse, and must remove the temporary file itself if the
    // save is dropped.
    if (offen) {
        *offen = TOffeneDatei();
        offen->fd_ = fd;
        return temp;
    }
    int rc = ::close(fd);
    // The descriptor is given up even when close fails, so scheitern must not close it a second
    // time.
    fd = -1;
    if (rc != 0) scheitern(errno);
    return temp;
}

void TDateisystem::FlushUndSchliesse(TOffeneDatei& datei, const std::string& fehlerName) const {
    const int fd = datei.fd_;
    // Taken out of datei before anything can throw, so that its destructor does not close the same
    // number again.
    datei.fd_ = -1;
    if (fd < 0) throw std::logic_error("a flush of a file that is not open");
    int f = dauerhaft_ ? Gestoert(TAufruf::Flush, fehlerName) : 0;
    if (f == 0 && dauerhaft_ && ::fsync(fd) != 0) f = errno;
    if (f == 0 && dauerhaft_) Melde(TVorgang::Geflusht, fd);
    // Closes whatever happened before, but the first error wins. The temporary file is not removed
    // here, because its name is not known.
    if (::close(fd) != 0 && f == 0) f = errno;
    if (f) ErstellenFehler(fehlerName, f);
}

void TDateisystem::Umbenennen(const std::string& von, const std::string& nach,
                              const std::string& fehlerName, bool vonBehalten) const {
    int f = Gestoert(TAufruf::Umbenennen, fehlerName);
    if (f == 0 && ::rename(von.c_str(), nach.c_str()) != 0) f = errno;
    if (f) {
        // f already holds the error, so the unlink may change errno. An error of the unlink itself
        // is ignored.
        if (!vonBehalten) ::unlink(von.c_str());
        ErstellenFehler(fehlerName, f);
    }
    Melde(TVorgang::Umbenannt, -1, von, nach);
}

bool TDateisystem::HaengeZeilenAn(const std::string& name, std::string_view zeilen,
                                  std::uint64_t grenze) const {
    // Opened by its folder and without following a link in either place: a link, a folder, a
    // FIFO or a file with other names would carry the lines to a place outside the book.
    const auto schraeg = name.rfind('/');
    // Without the trailing slash, unlike Verzeichnis: with it the system would follow a link to
    // the folder in spite of O_NOFOLLOW.
    const std::string ordner = schraeg == std::string::npos ? "." : name.substr(0, schraeg);
    const std::string basis = schraeg == std::string::npos ? name : name.substr(schraeg + 1);
    if (int f = Gestoert(TAufruf::Oeffnen, name)) ErstellenFehler(name, f);
    const int ofd = ::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (ofd < 0) {
        const int f = errno;
        // Depending on the system, a link opened with both O_DIRECTORY and O_NOFOLLOW gives ELOOP
        // or ENOTDIR, so both lead to the same message.
        ErstellenFehler(name, f == ELOOP || f == ENOTDIR ? "Der Ordner \"" + VollerName(ordner) +
                                                               "\" ist ein Verweis oder kein Ordner"
                                                         : std::string(std::strerror(f)));
    }
    // Reading is needed for the last byte of the file, and O_APPEND puts each write at its current
    // end.
    constexpr int Art = O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    bool neu = true;
    // The exclusive attempt comes first because its success tells that the file is new, which
    // decides at the end whether the folder has to be flushed as well.
    int fd = ::openat(ofd, basis.c_str(), Art | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) {
        neu = false;
        fd = ::openat(ofd, basis.c_str(), Art);
    }
    if (fd < 0) {
        const int f = errno;
        struct stat st;
        // Looks at the entry just to word the message; the open has already failed, and its errno
        // is kept in f in case nothing better is found.
        const bool da = ::fstatat(ofd, basis.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        ::close(ofd);
        if (da && S_ISLNK(st.st_mode))
            ErstellenFehler(name, "Sie ist ein Verweis auf \"" + Verweistext(name) +
                                      "\"; geschrieben wird nur in eine gewöhnliche Datei");
        if (da && S_ISDIR(st.st_mode))
            ErstellenFehler(name, "Sie ist keine gewöhnliche Datei, sondern ein Ordner");
        if (da && !S_ISREG(st.st_mode)) ErstellenFehler(name, SonderdateiGrund(st.st_mode, ""));
        ErstellenFehler(name, f);
    }
    Melde(TVorgang::Geoeffnet, fd, name);
    struct stat st;
    off_t alt = -1; // the size before, once known
    // alt is the switch for the undo: while it is -1 nothing has been written and the file is left
    // alone, otherwise it is cut back to that size. Like its namesake in SchreibeTemp it does not
    // return.
    auto scheitern = [&](int fehler, const std::string& grund = {}) {
        if (alt >= 0) {
            // Best effort: the lines already there stay whole either way.
            const int gekuerzt = ::ftruncate(fd, alt);
            (void)gekuerzt;
        }
        ::close(fd);
        ::close(ofd);
        if (grund.empty()) ErstellenFehler(name, fehler);
        ErstellenFehler(name, grund);
    };
    if (::fstat(fd, &st) != 0) scheitern(errno);
    if (!S_ISREG(st.st_mode)) scheitern(0, SonderdateiGrund(st.st_mode, ""));
    if (st.st_nlink > 1)
        scheitern(0, "Sie hat " + std::to_string(st.st_nlink) +
                         " Namen (harte Verknüpfung) und kann so auch außerhalb des "
                         "Buchungsverzeichnisses liegen");
    const off_t groesse = st.st_size;
    std::string bytes;
    char letztes = '\n';
    // A file "a\nb" has size 3, and the byte at offset 2 is "b", so a line end is put before the
    // new lines. For an empty file the preset line end stays and nothing is added.
    if (groesse > 0 && ::pread(fd, &letztes, 1, groesse - 1) != 1) scheitern(errno);
    if (letztes != '\n') bytes += '\n';
    bytes.append(zeilen);
    // The added line end counts too: 90 bytes and 10 new ones fit a limit of 100, 11 do not. An
    // empty file takes the lines whatever their size; otherwise a block above the limit could not
    // be written anywhere.
    if (groesse > 0 && static_cast<std::uint64_t>(groesse) + bytes.size() > grenze) {
        ::close(fd);
        ::close(ofd);
        return false;
    }
    // From here on a failure takes the appended bytes back.
    alt = groesse;
    std::size_t geschrieben = 0;
    while (geschrieben < bytes.size()) {
        if (int f = Gestoert(TAufruf::Schreiben, name)) scheitern(f);
        ssize_t n = ::write(fd, bytes.data() + geschrieben, bytes.size() - geschrieben);
        if (n < 0) {
            if (errno == EINTR) continue;
            scheitern(errno);
        }
        Melde(TVorgang::Geschrieben, fd, {},
              {bytes.data() + geschrieben, static_cast<std::size_t>(n)});
        geschrieben += static_cast<std::size_t>(n);
    }
    if (dauerhaft_) {
        if (int f = Gestoert(TAufruf::Flush, name)) scheitern(f);
        // fdatasync is enough here: it also writes the new size, without which the added bytes
        // could not be read, but may leave out the times.
        if (::fdatasync(fd) != 0) scheitern(errno);
        Melde(TVorgang::Geflusht, fd);
    }
    alt = -1; // written and flushed: a failed close takes nothing back
    if (::close(fd) != 0) {
        const int f = errno;
        ::close(ofd);
        ErstellenFehler(name, f);
    }
    // The new file's name must last as well.
    int f = neu && dauerhaft_ ? Gestoert(TAufruf::Flush, name) : 0;
    // The content was flushed above, but the entry in the folder is separate data. An error here
    // is reported although the lines are already in the file.
    if (f == 0 && neu && dauerhaft_ && ::fsync(ofd) != 0) f = errno;
    ::close(ofd);
    if (f) ErstellenFehler(name, f);
    if (neu && dauerhaft_) Melde(TVorgang::OrdnerGeflusht, -1, name);
    return true;
}

void TDateisystem::Entferne(const std::string& name) const {
    int f = Gestoert(TAufruf::Entfernen, name);
    // A name that is already gone counts as removed, and Entfernt is reported then too.
    if (f == 0 && ::unlink(name.c_str()) != 0 && errno != ENOENT) f = errno;
    if (f) ErstellenFehler(name, f);
    Melde(TVorgang::Entfernt, -1, name);
}

void TDateisystem::FlushVerzeichnisVon(const std::string& name) const {
    if (!dauerhaft_) return;
    int f = Gestoert(TAufruf::Flush, name);
    if (f == 0) f = FlushVerzeichnis(Verzeichnis(name), false);
    if (f) ErstellenFehler(name, f);
    Melde(TVorgang::OrdnerGeflusht, -1, name);
}

void TDateisystem::FlushAlles(const std::string& name, bool stoerbar) const {
    if (!dauerhaft_) return;
    int f = stoerbar ? Gestoert(TAufruf::Flush, name) : 0;
    // syncfs covers the whole file system of that folder, files of other programs included, so
    // this can take longer than the flush of one folder.
    if (f == 0) f = FlushVerzeichnis(Verzeichnis(name), true);
    if (f) ErstellenFehler(name, f);
    Melde(TVorgang::AllesGeflusht, -1, name);
}

void TDateisystem::LegeVerzeichnisAn(const std::string& name) const {
    struct stat st;
    // lstat does not follow a link, so a link to a folder does not count as the folder; mkdir then
    // fails with EEXIST and the error is thrown. A folder already there costs no flush.
    if (::lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    int f = Gestoert(TAufruf::Oeffnen, name);
    if (f == 0 && ::mkdir(name.c_str(), 0777) != 0) f = errno;
    if (f) ErstellenFehler(name, f);
    Melde(TVorgang::OrdnerAngelegt, -1, name);
    // Verzeichnis cuts off the last part of the name, so this flushes the parent, where the new
    // entry stands.
    FlushVerzeichnisVon(name);
}

bool TDateisystem::Wegraeumen(const std::string& name) const {
    int f = Gestoert(TAufruf::Entfernen, name);
    if (f == 0 && ::unlink(name.c_str()) != 0 && errno != ENOENT) f = errno;
    if (f == 0) Melde(TVorgang::Entfernt, -1, name);
    // The cause of a failure is dropped here; the caller learns just that the file stayed.
    return f == 0;
}

std::optional<std::uint64_t> TDateisystem::Groesse(const std::string& name) const {
    struct stat st;
    // lstat looks at the entry itself, so a link gives nothing even when it leads to a regular
    // file.
    if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

} // namespace qvt
