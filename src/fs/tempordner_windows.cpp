/*
 * Makes the temporary folder by trying random names until the system creates one, since
 * CreateDirectoryW has no name pattern to fill in. Schreibe and the destructor then work from
 * name_, which is set only once the folder exists. Names are kept as UTF-8 and widened for each
 * call.
 */
#include "fs/tempordner.h"

#include "fs/win32.h"

#include "base/fehler.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace qvt {

namespace {

std::string TempOrdnerDesSystems() {
    wchar_t puffer[MAX_PATH + 2];
    // On success n is the length without the terminator; 0 means failure and a larger n the size
    // needed, and both fall back to the current folder.
    const DWORD n = ::GetTempPathW(MAX_PATH + 2, puffer);
    return n > 0 && n <= MAX_PATH + 1 ? Schmal(puffer, n) : std::string(".\\");
}

} // namespace

TTempOrdner::TTempOrdner(const std::string& vorn) {
    static constexpr char Zeichen[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uint64_t z =
        (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32) ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const std::string basis = TempOrdnerDesSystems() + vorn;
    for (int versuch = 0;; ++versuch) {
        z = z * 6364136223846793005ull + 1442695040888963407ull;
        std::string name = basis;
        // Six digits in base 62, the lowest first: r = 63 gives "bbaaaa".
        for (std::uint64_t r = z ^ (z >> 29), i = 0; i < 6; ++i, r /= 62)
            name += Zeichen[r % 62];
        if (::CreateDirectoryW(Breit(name).c_str(), nullptr)) {
            name_ = name;
            return;
        }
        // Only a taken name is worth another round; any other error, or the 101st taken name,
        // throws.
        if (::GetLastError() != ERROR_ALREADY_EXISTS || versuch >= 100)
            throw TQvtFehler("Kein temporärer Ordner für die Prüfung. " +
                             std::string(std::strerror(LetzterFehler())));
    }
}

TTempOrdner::~TTempOrdner() {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(Breit(name_)), ec);
}

TTempOrdner::TGeschrieben TTempOrdner::Schreibe(const std::string& name,
                                                std::string_view bytes) const {
    std::FILE* f = ::_wfopen(Breit(name_ + "\\" + name).c_str(), L"wb");
    const bool gut = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0) return TGeschrieben::NichtGeschlossen;
    return gut ? TGeschrieben::Ja : TGeschrieben::Nein;
}

} // namespace qvt
