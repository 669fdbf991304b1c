#include "fs/lesedatei.h"

#include "fs/ordner.h"
#include "fs/win32.h"

#include <cerrno>
#include <fcntl.h>

namespace qvt {

namespace {

// Opens a file for reading, shared with everyone, so that a save may replace it meanwhile.
int Oeffne(const std::wstring& name, bool ohneVerweis, int& fehler) {
    const HANDLE h = ::CreateFileW(
        name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (ohneVerweis ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        fehler = LetzterFehler();
        return -1;
    }
    if (ohneVerweis && AusHandle(h).art == TEintragsArt::Verweis) {
        ::CloseHandle(h);
        fehler = ELOOP;
        return -1;
    }
    const int fd = AlsDeskriptor(h, _O_RDONLY);
    if (fd < 0) fehler = EMFILE;
    return fd;
}

} // namespace

// A device or a pipe is not waited for on Windows: the opening does not block.
TLesedatei::TLesedatei(const std::string& name, bool ohneVerweis, bool) {
    fd_ = Oeffne(Breit(name), ohneVerweis, fehler_);
}

TLesedatei::TLesedatei(const TOrdner& ordner, const char* name) {
    const auto pfad = ordner.Offen() ? EndgueltigerName(AlsHandle(ordner.fd_)) : std::wstring();
    if (pfad.empty()) {
        fehler_ = EBADF;
        return;
    }
    fd_ = Oeffne(pfad + L"\\" + Breit(name), true, fehler_);
}

TLesedatei::~TLesedatei() {
    if (fd_ >= 0) ::_close(fd_);
}

TEintrag TLesedatei::Eintrag() const {
    return AusHandle(AlsHandle(fd_));
}

int TLesedatei::LiesBisEnde(std::size_t grenze, std::string& inhalt) const {
    return qvt::LiesBisEnde(fd_, grenze, inhalt);
}

int TLesedatei::LiesAn(std::uint64_t von, std::size_t n, char* puffer) const {
    const HANDLE h = AlsHandle(fd_);
    // A read at a place moves the handle's position on Windows: it is put back, as pread
    // leaves it.
    LARGE_INTEGER null{}, stand{};
    if (!::SetFilePointerEx(h, null, &stand, FILE_CURRENT)) return LetzterFehler();
    int ergebnis = 0;
    std::size_t gelesen = 0;
    while (gelesen < n) {
        OVERLAPPED ort{};
        const std::uint64_t an = von + gelesen;
        ort.Offset = static_cast<DWORD>(an);
        ort.OffsetHigh = static_cast<DWORD>(an >> 32);
        DWORD r = 0;
        const DWORD stueck = static_cast<DWORD>(std::min<std::size_t>(n - gelesen, 1u << 30));
        if (!::ReadFile(h, puffer + gelesen, stueck, &r, &ort)) {
            const DWORD f = ::GetLastError();
            ergebnis = f == ERROR_HANDLE_EOF ? -1 : Fehlernummer(f);
            break;
        }
        if (r == 0) {
            ergebnis = -1;
            break;
        }
        gelesen += r;
    }
    ::SetFilePointerEx(h, stand, nullptr, FILE_BEGIN);
    return ergebnis;
}

} // namespace qvt
