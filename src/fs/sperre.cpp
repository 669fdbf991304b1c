#include "fs/sperre.h"

#include "base/fehler.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace qvt {

TVerzeichnisSperre::TVerzeichnisSperre() {
    // The lock sits on the directory, so no lock file is added to the book.
    fd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        throw TQvtFehler(std::string("Das Buchungsverzeichnis kann nicht geöffnet werden. ") +
                         std::strerror(errno));
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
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

} // namespace qvt
