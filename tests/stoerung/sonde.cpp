// qvt_stoerung_sonde DIR: makes each call qvt_stoerung intercepts once, in DIR, and prints a line
// "step result errno" per step (unbuffered, so a kill leaves the steps done so far). A few
// steps use paths outside the book, which the library must not count.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs a fixed table of file-system calls in order and prints how each one ended. The steps share
// the descriptors, templates and stream held here, so many depend on what earlier ones left behind
// and their order must stay. A failed step does not stop the run: a failed open leaves -1 in its
// descriptor, and the writes and flushes that use it then fail in turn. The exit code is 2 when
// the setup fails and otherwise 0, whatever the steps returned.
int fd = -1, dirfd = -1, draussen = -1;
// Writable arrays, not literals: mkstemp puts the final name into them, and the later rename takes
// it from there.
char temp1[] = ".c.tmp-XXXXXX";
char temp2[] = ".d.tmp-XXXXXX";
FILE* datei = nullptr;
std::string absolut;

// Reduces descriptors and byte counts to success or failure, so the output does not depend on
// which number a descriptor got: 3 from open and 1 from write both give 0.
int Ergebnis(long r) {
    return r < 0 ? -1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || ::chdir(argv[1]) != 0) return 2;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    char wd[4096];
    if (!::getcwd(wd, sizeof wd)) return 2;
    // An absolute path inside the working directory, which the library can only recognise by
    // comparing it with that directory.
    absolut = std::string(wd) + "/h";
    iovec teile[1] = {{const_cast<char*>("v"), 1}};

    // close is not counted, so with all kinds chosen the steps from the first open to fdatasync
    // are calls 1 to 6 and the openat after the close is 7. Inserting a counted step shifts the
    // numbers after it.
    const std::vector<std::pair<const char*, std::function<int()>>> schritte = {
        {"open", [] { return Ergebnis(fd = ::open("a", O_WRONLY | O_CREAT, 0644)); }},
        {"write", [] { return Ergebnis(::write(fd, "x", 1)); }},
        {"pwrite", [] { return Ergebnis(::pwrite(fd, "y", 1, 1)); }},
        {"writev", [&] { return Ergebnis(::writev(fd, teile, 1)); }},
        {"fsync", [] { return Ergebnis(::fsync(fd)); }},
        {"fdatasync", [] { return Ergebnis(::fdatasync(fd)); }},
        {"close", [] { return Ergebnis(::close(fd)); }},
        {"openat", [] { return Ergebnis(fd = ::openat(AT_FDCWD, "a", O_RDONLY)); }},
        {"close", [] { return Ergebnis(::close(fd)); }},
        {"creat", [] { return Ergebnis(fd = ::creat("b", 0644)); }},
        {"close", [] { return Ergebnis(::close(fd)); }},
        {"mkstemp", [] { return Ergebnis(fd = ::mkstemp(temp1)); }},
        {"close", [] { return Ergebnis(::close(fd)); }},
        {"rename", [] { return Ergebnis(::rename(temp1, "c")); }},
        {"mkostemp", [] { return Ergebnis(fd = ::mkostemp(temp2, O_CLOEXEC)); }},
        {"close", [] { return Ergebnis(::close(fd)); }},
        {"renameat", [] { return Ergebnis(::renameat(AT_FDCWD, temp2, AT_FDCWD, "d")); }},
        {"fopen", [] { return (datei = std::fopen("e", "w")) ? 0 : -1; }},
        {"fclose", [] { return datei ? std::fclose(datei) : -1; }},
        {"mkdir", [] { return ::mkdir("m", 0755); }},
        {"mkdirat", [] { return ::mkdirat(AT_FDCWD, "m/n", 0755); }},
        {"open", [] { return Ergebnis(dirfd = ::open("m", O_RDONLY | O_DIRECTORY)); }},
        {"openat", [] { return Ergebnis(fd = ::openat(dirfd, "f", O_WRONLY | O_CREAT, 0644)); }},
        {"write", [] { return Ergebnis(::write(fd, "z", 1)); }},
        {"close", [] { return Ergebnis(::close(fd)); }},
        {"renameat2", [] { return ::renameat2(dirfd, "f", dirfd, "g", 0); }},
        {"unlinkat", [] { return ::unlinkat(dirfd, "g", 0); }},
        {"fsync", [] { return ::fsync(dirfd); }},
        {"syncfs", [] { return ::syncfs(dirfd); }},
        {"close", [] { return ::close(dirfd); }},
        {"rmdir", [] { return ::rmdir("m/n"); }},
        {"open", [] { return Ergebnis(fd = ::open(absolut.c_str(), O_WRONLY | O_CREAT, 0644)); }},
        {"write", [] { return Ergebnis(::write(fd, "w", 1)); }},
        {"close", [] { return ::close(fd); }},
        {"unlink", [] { return ::unlink(absolut.c_str()); }},
        {"unlink", [] { return ::unlink("a"); }},
        {"remove", [] { return std::remove("b"); }},
        {"rmdir", [] { return ::rmdir("m"); }},
        // Outside the book.
        {"open",
         [] { return Ergebnis(draussen = ::open("../draussen", O_WRONLY | O_CREAT, 0644)); }},
        {"write", [] { return Ergebnis(::write(draussen, "o", 1)); }},
        {"fsync", [] { return ::fsync(draussen); }},
        {"close", [] { return ::close(draussen); }},
        {"unlink", [] { return ::unlink("../draussen"); }},
        {"open", [] { return Ergebnis(draussen = ::open("/dev/null", O_WRONLY)); }},
        {"write", [] { return Ergebnis(::write(draussen, "n", 1)); }},
        {"close", [] { return ::close(draussen); }},
    };
    for (const auto& [name, schritt] : schritte) {
        // A step can fail without a system call, as fclose does when datei is null; its line then
        // shows 0 instead of an older error.
        errno = 0;
        const int r = schritt();
        std::printf("%s %d %d\n", name, r, r < 0 ? errno : 0);
    }
    return 0;
}
