#include "fs/schreibrecht.h"

#include "fs/win32.h"

#include <cerrno>

namespace qvt {

// Only a volume that takes no writes; rights a write finds out and names itself.
int OrdnerSchreibfehler(const std::string& ordner) {
    const HANDLE h = OeffneEintrag(ordner, true);
    if (h == INVALID_HANDLE_VALUE) return 0; // not there: the write names why
    DWORD merkmale = 0;
    const bool gut =
        ::GetVolumeInformationByHandleW(h, nullptr, 0, nullptr, nullptr, &merkmale, nullptr, 0);
    ::CloseHandle(h);
    if (!gut) return 0;
    return (merkmale & FILE_READ_ONLY_VOLUME) ? EROFS : 0;
}

} // namespace qvt
