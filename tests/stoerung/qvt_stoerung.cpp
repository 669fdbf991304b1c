// qvt_stoerung: an LD_PRELOAD library that counts a program's file-system calls on the book
// (the working directory) and, at the n-th counted call, kills the process or fails that call.
//
// Environment:
//   QVT_STOERUNG_ARTEN      kinds counted, comma-separated: open,write,flush,rename,unlink,mkdir
//                           (default: all)
//   QVT_STOERUNG_BEI        n, the counted call that is hit (unset or 0: none)
//   QVT_STOERUNG_AKTION     "kill" (SIGKILL before the call, the default) or an errno, by name
//                           (ENOSPC, EIO, EACCES, ENAMETOOLONG, EISDIR, ...) or number: the call
//                           then fails with it without being made
//   QVT_STOERUNG_ZAEHLUNG   file written at exit: the count of the chosen kinds on the first line,
//                           then one line "kind count" for every kind
//   QVT_STOERUNG_PROTOKOLL  file to which one line per counted call is appended:
//                           "n kind function what"
//
// A call concerns the book when a path argument is relative (and stays inside the working
// directory) or lies under the working directory, when it is made on a file descriptor that
// was opened through such a path, or when it flushes the whole file system (syncfs, sync).
// Standard output and error, /dev, /proc, /sys, /usr, /etc and /lib are never counted.
//
// glibc's mkstemp and fopen open their files through internal calls no preload can see, and
// remove unlinks internally; they are intercepted themselves.
#undef _FORTIFY_SOURCE
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Stands in for the C library's file calls and decides for each whether it concerns the book,
// whether it counts and whether it still takes place. A wrapper asks ImBuch about a path or
// VerfolgtesFd about a descriptor, passes a match to Zaehle, and then either returns the failure
// or goes on to the real function through ECHT. Opening, closing and duplicating calls keep the
// table of marked descriptors current, which is how later writes and flushes are recognised by
// number alone. Settings are read once, before the first count; the atomic counters are shared by
// all threads.
enum TArt { Oeffnen, Schreiben, Flush, Umbenennen, Loeschen, Verzeichnis, ArtenAnzahl };
const char* const ArtNamen[ArtenAnzahl] = {"open", "write", "flush", "rename", "unlink", "mkdir"};

struct TEinstellung {
    bool arten[ArtenAnzahl] = {true, true, true, true, true, true};
    long bei = 0;
    int fehler = 0; // 0: kill
    char zaehlung[PATH_MAX] = "";
    char protokoll[PATH_MAX] = "";
};

// The initialisers here are constants, so the values are in place before any constructor runs. A
// call from an early constructor can therefore run Einrichten without its results being
// overwritten later.
TEinstellung einstellung;
// Holds only the chosen kinds and supplies n, whereas jeArt counts book calls of every kind,
// chosen or not.
std::atomic<long> gezaehlt{0};
std::atomic<long> jeArt[ArtenAnzahl];
pthread_once_t einmal = PTHREAD_ONCE_INIT;
int protokollFd = -1;

// File descriptors opened through a book path, and the path (for the protocol).
constexpr int MaxFd = 4096;
constexpr int PfadLaenge = 200;
std::atomic<bool> verfolgt[MaxFd];
char fdPfad[MaxFd][PfadLaenge];

// RTLD_NEXT finds the next definition after this library in search order, not the wrapper of the
// same name, which would call itself forever. The pointer is kept for later calls.
template <typename F> F Echt(F& zeiger, const char* name) {
    if (!zeiger) zeiger = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    return zeiger;
}
#define ECHT(name) Echt(echt_##name, #name)

// The real functions, looked up on first use.
int (*echt_open)(const char*, int, ...);
int (*echt_open64)(const char*, int, ...);
int (*echt_openat)(int, const char*, int, ...);
int (*echt_openat64)(int, const char*, int, ...);
int (*echt_creat)(const char*, mode_t);
int (*echt_creat64)(const char*, mode_t);
int (*echt_mkstemp)(char*);
int (*echt_mkstemp64)(char*);
int (*echt_mkostemp)(char*, int);
int (*echt_mkostemp64)(char*, int);
int (*echt_mkstemps)(char*, int);
int (*echt_mkstemps64)(char*, int);
int (*echt_mkostemps)(char*, int, int);
int (*echt_mkostemps64)(char*, int, int);
FILE* (*echt_fopen)(const char*, const char*);
FILE* (*echt_fopen64)(const char*, const char*);
int (*echt_fclose)(FILE*);
ssize_t (*echt_write)(int, const void*, size_t);
ssize_t (*echt_pwrite)(int, const void*, size_t, off_t);
ssize_t (*echt_pwrite64)(int, const void*, size_t, off64_t);
ssize_t (*echt_writev)(int, const struct iovec*, int);
ssize_t (*echt_pwritev)(int, const struct iovec*, int, off_t);
ssize_t (*echt_pwritev64)(int, const struct iovec*, int, off64_t);
ssize_t (*echt_pwritev2)(int, const struct iovec*, int, off_t, int);
ssize_t (*echt_pwritev64v2)(int, const struct iovec*, int, off64_t, int);
int (*echt_fsync)(int);
int (*echt_fdatasync)(int);
int (*echt_syncfs)(int);
void (*echt_sync)();
int (*echt_sync_file_range)(int, off64_t, off64_t, unsigned int);
int (*echt_rename)(const char*, const char*);
int (*echt_renameat)(int, const char*, int, const char*);
int (*echt_renameat2)(int, const char*, int, const char*, unsigned int);
int (*echt_unlink)(const char*);
int (*echt_unlinkat)(int, const char*, int);
int (*echt_rmdir)(const char*);
int (*echt_remove)(const char*);
int (*echt_mkdir)(const char*, mode_t);
int (*echt_mkdirat)(int, const char*, mode_t);
char* (*echt_mkdtemp)(char*);
int (*echt_close)(int);
int (*echt_dup)(int);
int (*echt_dup2)(int, int);
int (*echt_dup3)(int, int, int);

int FehlerAusText(const char* text) {
    static const struct {
        const char* name;
        int wert;
    } namen[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO},       {"EACCES", EACCES},
                 {"EPERM", EPERM},   {"EROFS", EROFS},   {"EISDIR", EISDIR},
                 {"ENOENT", ENOENT}, {"EEXIST", EEXIST}, {"ENAMETOOLONG", ENAMETOOLONG},
                 {"EDQUOT", EDQUOT}, {"EMFILE", EMFILE}, {"EINTR", EINTR},
                 {"EBADF", EBADF},   {"EXDEV", EXDEV},   {"ENOTDIR", ENOTDIR}};
    for (const auto& n : namen)
        if (std::strcmp(text, n.name) == 0) return n.wert;
    // Numbers come through here: "28" gives 28. Text that is neither a listed name nor starts with
    // a number gives 0, which Zaehle takes as kill.
    return std::atoi(text);
}

void Kopiere(char* ziel, const char* quelle, std::size_t groesse) {
    std::size_t n = std::strlen(quelle);
    if (n >= groesse) n = groesse - 1;
    std::memcpy(ziel, quelle, n);
    ziel[n] = '\0';
}

void Einrichten() {
    if (const char* arten = std::getenv("QVT_STOERUNG_ARTEN"); arten && *arten) {
        // A non-empty list replaces the default instead of adding to it.
        for (bool& a : einstellung.arten)
            a = false;
        for (int i = 0; i < ArtenAnzahl; ++i) {
            const std::size_t n = std::strlen(ArtNamen[i]);
            // A hit counts only as a whole list entry: in "write,flush" the word write starts the
            // text and is followed by a comma, whereas in "rewrite" the letter before it rules it
            // out. p moves on by n after each hit, so the search ends.
            for (const char* p = arten; (p = std::strstr(p, ArtNamen[i])); p += n)
                if ((p == arten || p[-1] == ',') && (p[n] == ',' || p[n] == '\0'))
                    einstellung.arten[i] = true;
        }
    }
    if (const char* bei = std::getenv("QVT_STOERUNG_BEI")) einstellung.bei = std::atol(bei);
    if (const char* aktion = std::getenv("QVT_STOERUNG_AKTION");
        aktion && *aktion && std::strcmp(aktion, "kill") != 0)
        einstellung.fehler = FehlerAusText(aktion);
    if (const char* z = std::getenv("QVT_STOERUNG_ZAEHLUNG"))
        Kopiere(einstellung.zaehlung, z, sizeof einstellung.zaehlung);
    if (const char* p = std::getenv("QVT_STOERUNG_PROTOKOLL"))
        Kopiere(einstellung.protokoll, p, sizeof einstellung.protokoll);
    // Opened with the real function: the wrapper could reach Zaehle and so Bereit again while
    // pthread_once is still running this function, and would wait for itself. O_APPEND puts each
    // line at the end of the file, also when several processes share it.
    if (einstellung.protokoll[0])
        protokollFd =
            ECHT(open)(einstellung.protokoll, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

void Bereit() {
    pthread_once(&einmal, Einrichten);
}

// Compares whole path components: "/dev/null" and "/dev" match, "/development" does not, since the
// character after the prefix must be a slash or the end.
bool Ausgeschlossen(const char* p) {
    static const char* const systempfade[] = {"/dev", "/proc", "/sys", "/usr", "/etc", "/lib"};
    for (const char* s : systempfade) {
        const std::size_t n = std::strlen(s);
        if (std::strncmp(p, s, n) == 0 && (p[n] == '/' || p[n] == '\0')) return true;
    }
    return false;
}

// A relative path that never climbs above its start ("a/../b" does not, "../b" does).
bool BleibtDrin(const char* p) {
    // Depth below the start. For "a/../../b" it goes 1, 0, -1 and the path is refused at the
    // second "..". Only the text is judged; symbolic links are not followed.
    int tiefe = 0;
    while (*p) {
        const char* ende = std::strchr(p, '/');
        const std::size_t n = ende ? static_cast<std::size_t>(ende - p) : std::strlen(p);
        if (n == 2 && p[0] == '.' && p[1] == '.') {
            if (--tiefe < 0) return false;
        } else if (n > 0 && !(n == 1 && p[0] == '.')) {
            ++tiefe;
        }
        p += n;
        if (*p == '/') ++p;
    }
    return true;
}

bool UnterArbeitsverzeichnis(const char* p) {
    char wd[PATH_MAX];
    // Asked anew on each check, so a chdir by the program moves the book with it.
    if (!getcwd(wd, sizeof wd)) return false;
    std::size_t n = std::strlen(wd);
    // "/" already ends in the slash that the test below looks for after the prefix, and every
    // absolute path lies under it.
    if (n == 1) return true; // working in "/"
    // With "/tmp/book" as directory, n is 9: "/tmp/book/a" has its slash there, "/tmp/bookkeeping"
    // a letter. The rest after the slash must not climb, which turns away "/tmp/book/../x".
    return std::strncmp(p, wd, n) == 0 && (p[n] == '/' || p[n] == '\0') &&
           BleibtDrin(p + n + (p[n] == '/'));
}

// Descriptors from 4096 up have no entry and count as outside the book, as do negative ones.
bool VerfolgtesFd(int fd) {
    return fd >= 0 && fd < MaxFd && verfolgt[fd].load();
}

// Whether a path, relative to dirfd (AT_FDCWD for the working directory), concerns the book.
bool ImBuch(int dirfd, const char* p) {
    if (!p) return false;
    // dirfd plays no part for an absolute path. The exclusions come first because a program
    // working in "/" would otherwise have "/dev/null" counted as its book.
    if (p[0] == '/') return !Ausgeschlossen(p) && UnterArbeitsverzeichnis(p);
    // A relative path belongs to the book only if its base does, so the base must itself be a
    // marked descriptor.
    if (dirfd != AT_FDCWD && !VerfolgtesFd(dirfd)) return false;
    return BleibtDrin(p);
}

void Verfolge(int fd, bool ja, const char* pfad) {
    if (fd < 0 || fd >= MaxFd) return;
    // Text before mark: a thread that sees a fresh mark finds the path already there.
    if (ja && pfad) Kopiere(fdPfad[fd], pfad, PfadLaenge);
    verfolgt[fd].store(ja);
}

void Protokolliere(long n, TArt art, const char* funktion, const char* was, const char* was2) {
    if (protokollFd < 0) return;
    char zeile[2 * PATH_MAX + 100];
    int laenge = std::snprintf(zeile, sizeof zeile, "%ld %s %s %s%s%s\n", n, ArtNamen[art],
                               funktion, was ? was : "", was2 ? " -> " : "", was2 ? was2 : "");
    if (laenge <= 0) return;
    // snprintf returns the length the full line would have had, not what it stored; without the
    // limit the write would read past the buffer.
    if (laenge >= static_cast<int>(sizeof zeile)) laenge = static_cast<int>(sizeof zeile) - 1;
    ECHT(write)(protokollFd, zeile, static_cast<std::size_t>(laenge));
}

// Counts a call on the book. True when the call is to fail: errno is then set.
bool Zaehle(TArt art, const char* funktion, const char* was, const char* was2 = nullptr) {
    // Constructors of other libraries may make calls before Start has run.
    Bereit();
    jeArt[art].fetch_add(1);
    if (!einstellung.arten[art]) return false;
    // fetch_add returns the old value, so the first counted call is number 1 and a
    // QVT_STOERUNG_BEI of 0 never matches. Concurrent calls each get their own number, so at most
    // one is hit.
    const long n = gezaehlt.fetch_add(1) + 1;
    // Written before the hit takes effect, so the call that was hit has its line even after a
    // kill.
    Protokolliere(n, art, funktion, was, was2);
    if (n != einstellung.bei) return false;
    if (einstellung.fehler == 0) {
        kill(getpid(), SIGKILL);
        // Keeps this thread from returning to the wrapper, which could otherwise make the call
        // before the process is gone.
        for (;;)
            pause();
    }
    // Set last, since the protocol write may change errno.
    errno = einstellung.fehler;
    return true;
}

bool ZaehleFd(TArt art, const char* funktion, int fd) {
    if (!VerfolgtesFd(fd)) return false;
    return Zaehle(art, funktion, fdPfad[fd]);
}

// A caller need pass a mode only when a file may be created; reading an absent one would be
// undefined. O_TMPFILE shares a bit with O_DIRECTORY, so all its bits are compared: O_RDONLY |
// O_DIRECTORY gives 0.
mode_t Modus(int flags, va_list& args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

// Also runs for paths outside the book: the kernel reuses descriptor numbers, and a mark left from
// an earlier file must go.
int NachOeffnen(int fd, bool imBuch, const char* pfad) {
    Verfolge(fd, imBuch, pfad);
    return fd;
}

template <typename F, typename... A>
int TempDatei(F echt, const char* funktion, char* muster, A... a) {
    const bool imBuch = ImBuch(AT_FDCWD, muster);
    // The count shows the template with its X's, as nothing has been created yet. After the real
    // call the same buffer holds the final name, and later writes are listed under that.
    if (imBuch && Zaehle(Oeffnen, funktion, muster)) return -1;
    return NachOeffnen(echt(muster, a...), imBuch, muster);
}

// A process ended by SIGKILL runs no destructors and so does not get here. With only write chosen,
// two opens and three writes give "3" on the first line, but still "open 2" and "write 3" below
// it.
void SchreibeZaehlung() {
    if (!einstellung.zaehlung[0]) return;
    const int fd = ECHT(open)(einstellung.zaehlung, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char text[512];
    int laenge = std::snprintf(text, sizeof text, "%ld\n", gezaehlt.load());
    for (int i = 0; i < ArtenAnzahl; ++i)
        laenge += std::snprintf(text + laenge, sizeof text - static_cast<std::size_t>(laenge),
                                "%s %ld\n", ArtNamen[i], jeArt[i].load());
    ECHT(write)(fd, text, static_cast<std::size_t>(laenge));
    ECHT(close)(fd);
}

__attribute__((constructor)) void Start() {
    Bereit();
}
__attribute__((destructor)) void Ende() {
    SchreibeZaehlung();
}

} // namespace

extern "C" {

// The path is judged before the call, and a hit returns before the real function, so O_CREAT or
// O_TRUNC has no effect then. The mode is passed on in any case; the real function ignores it when
// the flags need none.
#define OEFFNEN(name, funktion)                                                                    \
    int name(const char* pfad, int flags, ...) {                                                   \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        const mode_t modus = Modus(flags, args);                                                   \
        va_end(args);                                                                              \
        const bool imBuch = ImBuch(AT_FDCWD, pfad);                                                \
        if (imBuch && Zaehle(Oeffnen, funktion, pfad)) return -1;                                  \
        return NachOeffnen(ECHT(name)(pfad, flags, modus), imBuch, pfad);                          \
    }
OEFFNEN(open, "open")
OEFFNEN(open64, "open64")

#define OEFFNEN_AT(name, funktion)                                                                 \
    int name(int dirfd, const char* pfad, int flags, ...) {                                        \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        const mode_t modus = Modus(flags, args);                                                   \
        va_end(args);                                                                              \
        const bool imBuch = ImBuch(dirfd, pfad);                                                   \
        if (imBuch && Zaehle(Oeffnen, funktion, pfad)) return -1;                                  \
        return NachOeffnen(ECHT(name)(dirfd, pfad, flags, modus), imBuch, pfad);                   \
    }
OEFFNEN_AT(openat, "openat")
OEFFNEN_AT(openat64, "openat64")

int creat(const char* pfad, mode_t modus) {
    const bool imBuch = ImBuch(AT_FDCWD, pfad);
    if (imBuch && Zaehle(Oeffnen, "creat", pfad)) return -1;
    return NachOeffnen(ECHT(creat)(pfad, modus), imBuch, pfad);
}
int creat64(const char* pfad, mode_t modus) {
    const bool imBuch = ImBuch(AT_FDCWD, pfad);
    if (imBuch && Zaehle(Oeffnen, "creat64", pfad)) return -1;
    return NachOeffnen(ECHT(creat64)(pfad, modus), imBuch, pfad);
}

int mkstemp(char* m) {
    return TempDatei(ECHT(mkstemp), "mkstemp", m);
}
int mkstemp64(char* m) {
    return TempDatei(ECHT(mkstemp64), "mkstemp64", m);
}
int mkostemp(char* m, int f) {
    return TempDatei(ECHT(mkostemp), "mkostemp", m, f);
}
int mkostemp64(char* m, int f) {
    return TempDatei(ECHT(mkostemp64), "mkostemp64", m, f);
}
int mkstemps(char* m, int s) {
    return TempDatei(ECHT(mkstemps), "mkstemps", m, s);
}
int mkstemps64(char* m, int s) {
    return TempDatei(ECHT(mkstemps64), "mkstemps64", m, s);
}
int mkostemps(char* m, int s, int f) {
    return TempDatei(ECHT(mkostemps), "mkostemps", m, s, f);
}
int mkostemps64(char* m, int s, int f) {
    return TempDatei(ECHT(mkostemps64), "mkostemps64", m, s, f);
}

FILE* fopen(const char* pfad, const char* modus) {
    const bool imBuch = ImBuch(AT_FDCWD, pfad);
    if (imBuch && Zaehle(Oeffnen, "fopen", pfad)) return nullptr;
    FILE* f = ECHT(fopen)(pfad, modus);
    // Marks the stream's descriptor, so that calls made on fileno(f), such as fsync, are counted.
    if (f) Verfolge(fileno(f), imBuch, pfad);
    return f;
}
FILE* fopen64(const char* pfad, const char* modus) {
    const bool imBuch = ImBuch(AT_FDCWD, pfad);
    if (imBuch && Zaehle(Oeffnen, "fopen64", pfad)) return nullptr;
    FILE* f = ECHT(fopen64)(pfad, modus);
    if (f) Verfolge(fileno(f), imBuch, pfad);
    return f;
}
int fclose(FILE* f) {
    // Has to come first: after the real fclose, f may no longer be passed to fileno.
    if (f) Verfolge(fileno(f), false, nullptr);
    return ECHT(fclose)(f);
}

ssize_t write(int fd, const void* b, size_t n) {
    if (ZaehleFd(Schreiben, "write", fd)) return -1;
    return ECHT(write)(fd, b, n);
}
ssize_t pwrite(int fd, const void* b, size_t n, off_t o) {
    if (ZaehleFd(Schreiben, "pwrite", fd)) return -1;
    return ECHT(pwrite)(fd, b, n, o);
}
ssize_t pwrite64(int fd, const void* b, size_t n, off64_t o) {
    if (ZaehleFd(Schreiben, "pwrite64", fd)) return -1;
    return ECHT(pwrite64)(fd, b, n, o);
}
ssize_t writev(int fd, const struct iovec* v, int n) {
    if (ZaehleFd(Schreiben, "writev", fd)) return -1;
    return ECHT(writev)(fd, v, n);
}
ssize_t pwritev(int fd, const struct iovec* v, int n, off_t o) {
    if (ZaehleFd(Schreiben, "pwritev", fd)) return -1;
    return ECHT(pwritev)(fd, v, n, o);
}
ssize_t pwritev64(int fd, const struct iovec* v, int n, off64_t o) {
    if (ZaehleFd(Schreiben, "pwritev64", fd)) return -1;
    return ECHT(pwritev64)(fd, v, n, o);
}
ssize_t pwritev2(int fd, const struct iovec* v, int n, off_t o, int f) {
    if (ZaehleFd(Schreiben, "pwritev2", fd)) return -1;
    return ECHT(pwritev2)(fd, v, n, o, f);
}
ssize_t pwritev64v2(int fd, const struct iovec* v, int n, off64_t o, int f) {
    if (ZaehleFd(Schreiben, "pwritev64v2", fd)) return -1;
    return ECHT(pwritev64v2)(fd, v, n, o, f);
}

// Directories opened through a book path are marked too, so flushing one counts as well.
int fsync(int fd) {
    if (ZaehleFd(Flush, "fsync", fd)) return -1;
    return ECHT(fsync)(fd);
}
int fdatasync(int fd) {
    if (ZaehleFd(Flush, "fdatasync", fd)) return -1;
    return ECHT(fdatasync)(fd);
}
int sync_file_range(int fd, off64_t o, off64_t n, unsigned int f) {
    if (ZaehleFd(Flush, "sync_file_range", fd)) return -1;
    return ECHT(sync_file_range)(fd, o, n, f);
}
// The whole file system, the book's included.
int syncfs(int fd) {
    // Goes to Zaehle directly because ZaehleFd would pass over an unmarked descriptor; for such a
    // one the protocol's last field stays empty.
    if (Zaehle(Flush, "syncfs", VerfolgtesFd(fd) ? fdPfad[fd] : "")) return -1;
    return ECHT(syncfs)(fd);
}
// Cannot fail: a hit skips it.
void sync() {
    if (Zaehle(Flush, "sync", "")) return;
    ECHT(sync)();
}

int rename(const char* alt, const char* neu) {
    // One end in the book is enough, so moves into and out of it count, once each. Zaehle runs
    // only if that holds, as && stops early.
    if ((ImBuch(AT_FDCWD, alt) || ImBuch(AT_FDCWD, neu)) && Zaehle(Umbenennen, "rename", alt, neu))
        return -1;
    return ECHT(rename)(alt, neu);
}
int renameat(int altfd, const char* alt, int neufd, const char* neu) {
    if ((ImBuch(altfd, alt) || ImBuch(neufd, neu)) && Zaehle(Umbenennen, "renameat", alt, neu))
        return -1;
    return ECHT(renameat)(altfd, alt, neufd, neu);
}
int renameat2(int altfd, const char* alt, int neufd, const char* neu, unsigned int f) {
    if ((ImBuch(altfd, alt) || ImBuch(neufd, neu)) && Zaehle(Umbenennen, "renameat2", alt, neu))
        return -1;
    return ECHT(renameat2)(altfd, alt, neufd, neu, f);
}

int unlink(const char* p) {
    if (ImBuch(AT_FDCWD, p) && Zaehle(Loeschen, "unlink", p)) return -1;
    return ECHT(unlink)(p);
}
// With AT_REMOVEDIR this removes a directory and still counts as unlink, like rmdir; the kind
// mkdir covers creation only.
int unlinkat(int dirfd, const char* p, int f) {
    if (ImBuch(dirfd, p) && Zaehle(Loeschen, "unlinkat", p)) return -1;
    return ECHT(unlinkat)(dirfd, p, f);
}
int rmdir(const char* p) {
    if (ImBuch(AT_FDCWD, p) && Zaehle(Loeschen, "rmdir", p)) return -1;
    return ECHT(rmdir)(p);
}
int remove(const char* p) {
    if (ImBuch(AT_FDCWD, p) && Zaehle(Loeschen, "remove", p)) return -1;
    return ECHT(remove)(p);
}

int mkdir(const char* p, mode_t m) {
    if (ImBuch(AT_FDCWD, p) && Zaehle(Verzeichnis, "mkdir", p)) return -1;
    return ECHT(mkdir)(p, m);
}
int mkdirat(int dirfd, const char* p, mode_t m) {
    if (ImBuch(dirfd, p) && Zaehle(Verzeichnis, "mkdirat", p)) return -1;
    return ECHT(mkdirat)(dirfd, p, m);
}
char* mkdtemp(char* m) {
    // Failure is a null pointer here, not -1. The directory has no name yet, so the protocol shows
    // the template.
    if (ImBuch(AT_FDCWD, m) && Zaehle(Verzeichnis, "mkdtemp", m)) return nullptr;
    return ECHT(mkdtemp)(m);
}

int close(int fd) {
    // Cleared before the real close: once the number is free, another thread may open a book file
    // under it, and clearing afterwards would wipe out that new mark.
    Verfolge(fd, false, nullptr);
    return ECHT(close)(fd);
}
int dup(int fd) {
    const int neu = ECHT(dup)(fd);
    // The copy inherits mark and path; a copy of an unmarked descriptor clears whatever mark the
    // number had.
    if (neu >= 0) Verfolge(neu, VerfolgtesFd(fd), VerfolgtesFd(fd) ? fdPfad[fd] : nullptr);
    return neu;
}
int dup2(int fd, int neu) {
    const int r = ECHT(dup2)(fd, neu);
    // Only on success, as a dup2 refused for a bad fd leaves neu open on its old file, whose mark
    // must stay.
    if (r >= 0) Verfolge(r, VerfolgtesFd(fd), VerfolgtesFd(fd) ? fdPfad[fd] : nullptr);
    return r;
}
int dup3(int fd, int neu, int f) {
    const int r = ECHT(dup3)(fd, neu, f);
    if (r >= 0) Verfolge(r, VerfolgtesFd(fd), VerfolgtesFd(fd) ? fdPfad[fd] : nullptr);
    return r;
}

} // extern "C"
