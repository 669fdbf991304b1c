#pragma once
// A struct stat as the rooms above see it, for the files of fs/ that call stat themselves.
#include "fs/eintrag.h"

#include <sys/stat.h>

namespace qvt {

TEintrag AusStat(const struct stat& st);
// The entry of a failed call: errno taken now.
TEintrag Fehlgeschlagen();

} // namespace qvt
