#include "fs/sperre.h"

#include "fs/win32.h"

#include "base/fehler.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace qvt {

namespace {

// The folder's lock is a named mutex of the whole computer, named by the folder's volume and
// file number: no file is added to the book, every name of the folder gives the same lock,
// and the system lets it go when the program ends, however it ends. A byte-range lock would
// need a file; Windows locks no folder.
std::wstring SperrName(const std::string& verzeichnis, int& fehler) {
    const HANDLE h = OeffneEintrag(verzeichnis, true);
    if (h == INVALID_HANDLE_VALUE) {
        fehler = LetzterFehler();
        return {};
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool gut = ::GetFileInformationByHandle(h, &info);
    if (!gut) fehler = LetzterFehler();
    ::CloseHandle(h);
    if (!gut) return {};
    return L"Global\\Quorvantel-Buch-" + std::to_wstring(info.dwVolumeSerialNumber) + L"-" +
           std::to_wstring((static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                           info.nFileIndexLow);
}

// The locks this program holds, by name, which SperreEinesAnderen does not count.
std::mutex gehaltenSperre;
std::map<std::wstring, HANDLE> gehalten;

} // namespace

TVerzeichnisSperre::TVerzeichnisSperre() {
    int fehler = 0;
    const std::wstring name = SperrName(".", fehler);
    if (name.empty())
        throw TQvtFehler(std::string("Das Buchungsverzeichnis kann nicht geöffnet werden. ") +
                         std::strerror(fehler));
    const HANDLE m = ::CreateMutexW(nullptr, FALSE, name.c_str());
    // Another user's program holds it: its mutex is shared with none but its own user.
    if (!m && ::GetLastError() == ERROR_ACCESS_DENIED)
        throw TQvtFehler("Das Buchungsverzeichnis wird bereits von einem anderen "
                         "Quorvantel-Programm benutzt.");
    if (!m)
        throw TQvtFehler(std::string("Das Buchungsverzeichnis kann nicht gesperrt werden. ") +
                         std::strerror(LetzterFehler()));
    const DWORD warten = ::WaitForSingleObject(m, 0);
    if (warten != WAIT_OBJECT_0 && warten != WAIT_ABANDONED) {
        ::CloseHandle(m);
        throw TQvtFehler("Das Buchungsverzeichnis wird bereits von einem anderen "
                         "Quorvantel-Programm benutzt.");
    }
    {
        const std::lock_guard<std::mutex> halten(gehaltenSperre);
        if (!gehalten.emplace(name, m).second) { // the lock is this program's already
            ::ReleaseMutex(m);
            ::CloseHandle(m);
            throw TQvtFehler("Das Buchungsverzeichnis wird bereits von einem anderen "
                             "Quorvantel-Programm benutzt.");
        }
    }
    // The handle is kept in fd_'s place, as a number the header's type holds.
    fd_ = static_cast<int>(reinterpret_cast<std::intptr_t>(m));
}

TVerzeichnisSperre::~TVerzeichnisSperre() {
    if (fd_ == -1) return;
    const HANDLE m = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd_));
    {
        const std::lock_guard<std::mutex> halten(gehaltenSperre);
        for (auto i = gehalten.begin(); i != gehalten.end(); ++i)
            if (i->second == m) {
                gehalten.erase(i);
                break;
            }
    }
    ::ReleaseMutex(m);
    ::CloseHandle(m);
}

bool SperreEinesAnderen(const std::string& verzeichnis) {
    int fehler = 0;
    const std::wstring name = SperrName(verzeichnis, fehler);
    if (name.empty()) return true;
    {
        const std::lock_guard<std::mutex> halten(gehaltenSperre);
        if (gehalten.count(name)) return false;
    }
    const HANDLE m = ::OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    if (!m) return ::GetLastError() == ERROR_ACCESS_DENIED; // another user's, or nobody's
    const DWORD warten = ::WaitForSingleObject(m, 0);
    if (warten == WAIT_OBJECT_0 || warten == WAIT_ABANDONED) ::ReleaseMutex(m);
    ::CloseHandle(m);
    return warten == WAIT_TIMEOUT;
}

} // namespace qvt
