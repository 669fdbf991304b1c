#include "fs/ordner.h"

#include "fs/posix.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace qvt {

namespace {

DIR* Liste(void* liste) {
    return static_cast<DIR*>(liste);
}

} // namespace

TOrdner::TOrdner(const std::string& name, bool ohneVerweis, bool liste) {
    if (liste && !ohneVerweis) {
        DIR* d = ::opendir(name.c_str());
        if (!d) {
            fehler_ = errno;
            return;
        }
        liste_ = d;
        fd_ = ::dirfd(d);
        return;
    }
    fd_ = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (ohneVerweis ? O_NOFOLLOW : 0));
    if (fd_ < 0) {
        fehler_ = errno;
        return;
    }
    if (!liste) return;
    liste_ = ::fdopendir(fd_);
    if (!liste_) {
        fehler_ = errno;
        ::close(fd_);
        fd_ = -1;
    }
}

TOrdner::~TOrdner() {
    if (liste_)
        ::closedir(Liste(liste_));
    else if (fd_ >= 0)
        ::close(fd_);
}

const char* TOrdner::Naechster() {
    if (!liste_) return nullptr;
    errno = 0;
    const dirent* e = ::readdir(Liste(liste_));
    if (!e) {
        fehler_ = errno;
        return nullptr;
    }
    return e->d_name;
}

TEintrag TOrdner::Eintrag(const char* name) const {
    struct stat st;
    if (::fstatat(fd_, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Fehlgeschlagen();
    return AusStat(st);
}

std::string ElternOrdner(const std::string& pfad) {
    return std::filesystem::path(pfad).parent_path().string();
}

} // namespace qvt
