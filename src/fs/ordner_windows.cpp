#include "fs/ordner.h"

#include "fs/win32.h"

#include <cerrno>
#include <fcntl.h>

namespace qvt {

namespace {

// What a folder opened on Windows holds: its name for the listing and for its entries (the
// open handle, shared for neither renaming nor removing, keeps that name this folder's).
struct TListe {
    std::wstring pfad; // ending with '\'
    HANDLE suche = INVALID_HANDLE_VALUE;
    bool liste = false, begonnen = false;
    WIN32_FIND_DATAW daten;
    std::string name;
};

TListe* Liste(void* liste) {
    return static_cast<TListe*>(liste);
}

} // namespace

TOrdner::TOrdner(const std::string& name, bool ohneVerweis, bool liste) {
    const HANDLE h = ::CreateFileW(
        Breit(name).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (ohneVerweis ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        fehler_ = LetzterFehler();
        return;
    }
    const TEintrag e = AusHandle(h);
    if (e.art != TEintragsArt::Ordner) {
        fehler_ = e.art == TEintragsArt::Verweis ? ELOOP : e.fehler ? e.fehler : ENOTDIR;
        ::CloseHandle(h);
        return;
    }
    fd_ = AlsDeskriptor(h, _O_RDONLY);
    if (fd_ < 0) {
        fehler_ = EMFILE;
        return;
    }
    auto* l = new TListe;
    l->pfad = Breit(name);
    if (!l->pfad.empty() && l->pfad.back() != L'/' && l->pfad.back() != L'\\') l->pfad += L'\\';
    l->liste = liste;
    liste_ = l;
}

TOrdner::~TOrdner() {
    if (auto* l = Liste(liste_)) {
        if (l->suche != INVALID_HANDLE_VALUE) ::FindClose(l->suche);
        delete l;
    }
    if (fd_ >= 0) ::_close(fd_);
}

const char* TOrdner::Naechster() {
    TListe* l = Liste(liste_);
    if (!l || !l->liste) return nullptr;
    if (!l->begonnen) {
        l->begonnen = true;
        l->suche = ::FindFirstFileExW((l->pfad + L"*").c_str(), FindExInfoBasic, &l->daten,
                                      FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (l->suche == INVALID_HANDLE_VALUE) {
            fehler_ = LetzterFehler();
            return nullptr;
        }
    } else if (l->suche == INVALID_HANDLE_VALUE) {
        return nullptr;
    } else if (!::FindNextFileW(l->suche, &l->daten)) {
        const DWORD f = ::GetLastError();
        if (f != ERROR_NO_MORE_FILES) fehler_ = Fehlernummer(f);
        ::FindClose(l->suche);
        l->suche = INVALID_HANDLE_VALUE;
        return nullptr;
    }
    l->name = Schmal(l->daten.cFileName, wcslen(l->daten.cFileName));
    return l->name.c_str();
}

TEintrag TOrdner::Eintrag(const char* name) const {
    const TListe* l = Liste(liste_);
    if (!l) {
        TEintrag e;
        e.fehler = EBADF;
        return e;
    }
    const HANDLE h = ::CreateFileW(
        (l->pfad + Breit(name)).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fehlgeschlagen();
    TEintrag e = AusHandle(h);
    ::CloseHandle(h);
    return e;
}

std::string ElternOrdner(const std::string& pfad) {
    const auto pos = pfad.find_last_of("/\\");
    if (pos == std::string::npos) return {};
    // The root of a drive or of the file system stays itself.
    if (pos == 0 || (pos == 2 && pfad[1] == ':')) return pfad.substr(0, pos + 1);
    return pfad.substr(0, pos);
}

} // namespace qvt
