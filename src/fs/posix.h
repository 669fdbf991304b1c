#pragma once
// What the files of fs/ share on POSIX, and no room above sees: a struct stat as the rooms
// above are told it, and reading by a file descriptor.
#include "fs/eintrag.h"

#include <cstddef>
#include <string>
#include <sys/stat.h>

namespace qvt {

TEintrag AusStat(const struct stat& st);
// The entry of a failed call: errno taken now.
TEintrag Fehlgeschlagen();

// Reads fd from where it stands to its end (a read cut short by a signal goes on), appending to
// inhalt and holding no more than grenze bytes: 0, the errno of a failed read, or -1 once the
// text grew past grenze (its size then inhalt.size()). The caller closes fd.
int LiesBisEnde(int fd, std::size_t grenze, std::string& inhalt);

} // namespace qvt
