/*
 * Finds the book folder on Windows and moves the working directory of the process there.
 * InDenBuchordner takes the documents folder from Dokumente, makes the folder Quorvantel in it and
 * enters it through InOrdnerWechseln, which TOrdnerWechsel also uses for a change that is undone
 * when the object ends. The working directory belongs to the whole process, so nested
 * TOrdnerWechsel objects must end in the reverse order of their start, and relative names in other
 * threads move with it.
 */
#include "fs/buchordner.h"

#include "fs/win32.h"

#include "base/fehler.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <direct.h>
#include <fcntl.h>
#include <initguid.h>
#include <io.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <stdlib.h>

namespace qvt {

namespace {

std::string Umgebung(const wchar_t* name) {
    const wchar_t* wert = ::_wgetenv(name);
    return wert ? Schmal(wert, std::wcslen(wert)) : std::string();
}

// Where a Windows user keeps documents, and looks for the book: the Documents folder, else the
// user's own.
std::string Dokumente() {
    PWSTR pfad = nullptr;
    std::string ordner;
    if (::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &pfad) == S_OK && pfad)
        ordner = Schmal(pfad, std::wcslen(pfad));
    ::CoTaskMemFree(pfad);
    // Umgebung gives an empty string for an unset variable, so each source is tried just when the
    // one before gave nothing.
    if (ordner.empty()) ordner = Umgebung(L"USERPROFILE");
    if (ordner.empty()) ordner = Umgebung(L"HOMEDRIVE") + Umgebung(L"HOMEPATH");
    return ordner;
}

} // namespace

std::string InDenBuchordner() {
    const std::string heim = Dokumente();
    if (heim.empty())
        return "Der Buchordner kann nicht bestimmt werden: USERPROFILE ist nicht gesetzt.";
    const std::string ordner = heim + "\\Quorvantel";
    // A folder already there counts as success. So does a plain file of that name at this point;
    // entering it below then fails and gives the message.
    if (!::CreateDirectoryW(Breit(ordner).c_str(), nullptr) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS) {
        const int fehler = LetzterFehler();
        return "Der Buchordner \"" + ordner + "\" kann nicht angelegt werden. " +
               std::strerror(fehler);
    }
    if (const int fehler = InOrdnerWechseln(ordner))
        return "Das Verzeichnis \"" + ordner + "\" kann nicht geöffnet werden. " +
               std::strerror(fehler);
    return {};
}

std::string BuchAusUmgebung() {
    return Umgebung(L"QUORVANTEL_BUCH");
}

int InOrdnerWechseln(const std::string& ordner) {
    return ::SetCurrentDirectoryW(Breit(ordner).c_str()) ? 0 : LetzterFehler();
}

std::string Arbeitsverzeichnis() {
    const DWORD n = ::GetCurrentDirectoryW(0, nullptr);
    // The first call counts the terminating null, the second does not when the path fits: for
    // "C:\Buch" n is 8 and m is 7. If the path grew in between, m is not below n and the result is
    // empty.
    std::wstring ordner(n, L'\0');
    const DWORD m = ::GetCurrentDirectoryW(n, ordner.data());
    ordner.resize(m < n ? m : 0);
    return Schmal(ordner);
}

std::optional<std::string> AbsoluterName(const std::string& name, std::string& grund) {
    const std::wstring breit = Breit(name);
    const DWORD n = ::GetFullPathNameW(breit.c_str(), 0, nullptr, nullptr);
    std::wstring voll(n, L'\0');
    const DWORD m = n ? ::GetFullPathNameW(breit.c_str(), n, voll.data(), nullptr) : 0;
    if (m == 0 || m >= n) {
        grund = std::strerror(LetzterFehler());
        return std::nullopt;
    }
    voll.resize(m);
    return Schmal(voll);
}

// The folder it was in is held open: it is found again under its name then, wherever it went.
TOrdnerWechsel::TOrdnerWechsel(const std::string& ordner) : alt_(-1) {
    const HANDLE h = OeffneEintrag(".", true);
    int fehler = h == INVALID_HANDLE_VALUE ? LetzterFehler() : 0;
    if (h != INVALID_HANDLE_VALUE) {
        alt_ = AlsDeskriptor(h, _O_RDONLY);
        if (alt_ < 0) fehler = EMFILE;
    }
    if (fehler == 0) fehler = InOrdnerWechseln(ordner);
    if (fehler == 0) return;
    // The destructor does not run for an object whose constructor throws, so the descriptor is
    // closed here.
    if (alt_ >= 0) ::_close(alt_);
    throw TQvtFehler("Der Ordner \"" + ordner + "\" kann nicht geöffnet werden. " +
                     std::strerror(fehler));
}

TOrdnerWechsel::~TOrdnerWechsel() {
    if (alt_ < 0) return;
    const std::wstring ordner = EndgueltigerName(AlsHandle(alt_));
    if (!ordner.empty()) ::SetCurrentDirectoryW(ordner.c_str());
    ::_close(alt_);
}

} // namespace qvt
