#include "fs/lesedatei.h"

#include "fs/dateisystem.h"
#include "fs/ordner.h"
#include "fs/posix.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qvt {

TLesedatei::TLesedatei(const std::string& name, bool ohneVerweis, bool ohneWarten)
    : fd_(::open(name.c_str(), O_RDONLY | O_CLOEXEC | (ohneVerweis ? O_NOFOLLOW : 0) |
                                   (ohneWarten ? O_NONBLOCK : 0))) {
    if (fd_ < 0) fehler_ = errno;
}

TLesedatei::TLesedatei(const TOrdner& ordner, const char* name)
    : fd_(::openat(ordner.fd_, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)) {
    if (fd_ < 0) fehler_ = errno;
}

TLesedatei::~TLesedatei() {
    if (fd_ >= 0) ::close(fd_);
}

TEintrag TLesedatei::Eintrag() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Fehlgeschlagen();
    return AusStat(st);
}

int TLesedatei::LiesBisEnde(std::size_t grenze, std::string& inhalt) const {
    return qvt::LiesBisEnde(fd_, grenze, inhalt);
}

int TLesedatei::LiesAn(std::uint64_t von, std::size_t n, char* puffer) const {
    std::size_t gelesen = 0;
    while (gelesen < n) {
        const ssize_t r =
            ::pread(fd_, puffer + gelesen, n - gelesen, static_cast<off_t>(von + gelesen));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return errno;
        if (r == 0) return -1;
        gelesen += static_cast<std::size_t>(r);
    }
    return 0;
}

} // namespace qvt
