#include "fs/schreibrecht.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qvt {

int OrdnerSchreibfehler(const std::string& ordner) {
    // The effective user, as the writes would be made.
    return ::faccessat(AT_FDCWD, ordner.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

} // namespace qvt
