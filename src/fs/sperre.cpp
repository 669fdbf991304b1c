#include "fs/sperre.h"

#include "base/fehler.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvt {

TVerzeichnisSperre::TVerzeichnisSperre() {
    // The lock sits on the directory, so no lock file is added to the book.
    fd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        throw TQvtFehler(std::string("Das Buchungsverzeichnis kann nicht geöffnet werden. ") +
                         std::strerror(errno));
    // With LOCK_NB a lock held elsewhere fails at once with EWOULDBLOCK instead of waiting.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close may change errno. The destructor does not run when the
        // constructor throws.
        const int fehler = errno;
        ::close(fd_);
        fd_ = -1;
        if (fehler == EWOULDBLOCK)
            throw TQvtFehler("Das Buchungsverzeichnis wird bereits von einem anderen "
                             "Quorvantel-Programm benutzt.");
        throw TQvtFehler(std::string("Das Buchungsverzeichnis kann nicht gesperrt werden. ") +
                         std::strerror(fehler));
    }
}

TVerzeichnisSperre::~TVerzeichnisSperre() {
    if (fd_ >= 0) ::close(fd_);
}

bool SperreEinesAnderen(const std::string& verzeichnis) {
    struct stat st;
    if (::stat(verzeichnis.c_str(), &st) != 0) return true;
    // The kernel's table of locks names the locked file by device and inode. The inode alone is
    // matched: some file systems show a device there that stat does not; a lock on another
    // file system's file of the same number only makes a reader wait.
    std::ifstream locks("/proc/locks");
    if (locks) {
        const std::string inode = ":" + std::to_string(st.st_ino);
        const std::string selbst = std::to_string(::getpid());
        for (std::string zeile; std::getline(locks, zeile);) {
            std::istringstream felder(zeile);
            std::string nr, art, beratend, modus, wer, datei;
            felder >> nr >> art >> beratend >> modus >> wer >> datei;
            if (art == "FLOCK" && wer != selbst && datei.size() > inode.size() &&
                datei.compare(datei.size() - inode.size(), inode.size(), inode) == 0)
                return true;
        }
        return false;
    }
    // Without the table, a shared lock for a moment: it fails while a writer holds the book.
    const int fd = ::open(verzeichnis.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool gehalten = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return gehalten;
}

} // namespace qvt
