/*
 * Reads, writes, renames, removes and lists files through the Win32 API, and refuses what a link,
 * a device or a second name could lead to outside the book folder. A save goes in steps:
 * Speicherziel resolves the name to write, SchreibeTemp writes a temporary file in the same
 * folder, and Umbenennen puts it in place. Temporary files left unflushed are noted in one list
 * for the whole process, which FlushAlles works off later. Gestoert can hand a step an error
 * number that counts like a failed system call, and Melde reports steps that are done. Without
 * dauerhaft_ nothing is flushed.
 */
#include "fs/dateisystem.h"

#include "fs/dateifehler.h"
#include "fs/tempname.h"
#include "fs/win32.h"

#include "base/fehler.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace qvt {

namespace {

// Others may read, write, rename or delete the file while it is open here, so a handle opened this
// way does not stand in another program's way.
constexpr DWORD AlleTeilen = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool GleicherName(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether a link's target (its full name) lies in the book folder, the working directory, or
// below it; names compared as the system compares them, without letter case.
bool ImBuchordner(const std::wstring& echt) {
    const HANDLE h = OeffneEintrag(".", true);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::wstring ordner = EndgueltigerName(h);
    ::CloseHandle(h);
    if (ordner.empty()) return false;
    // The closing backslash keeps a neighbour with the same beginning out: "C:\Buch2\a" does not
    // start with "C:\Buch\", though it does start with "C:\Buch". A drive's root already ends in
    // one.
    if (ordner.back() != L'\\') ordner += L'\\';
    // The target must be longer than the folder's name, so the folder itself does not count as
    // lying within it, and substr stays in range.
    return echt.size() > ordner.size() && GleicherName(echt.substr(0, ordner.size()), ordner);
}

std::string AusserhalbGrund(const std::string& ziel) {
    return "Sie ist ein Verweis auf \"" + ziel + "\" außerhalb des Buchungsverzeichnisses";
}

// With an empty ziel the entry itself is the special file; otherwise the text says that a link
// leads to one.
std::string SonderdateiGrund(TEintragsArt art, const std::string& ziel) {
    const std::string was = "keine gewöhnliche Datei, sondern " + std::string(ArtText(art));
    return ziel.empty() ? "Sie ist " + was
                        : "Sie ist ein Verweis auf \"" + ziel + "\", und das ist " + was;
}

std::size_t LetzterTrenner(const std::string& name) {
    return name.find_last_of("/\\");
}

// Keeps the separator, so that a file name can be put straight behind it: "a/b.txt" gives "a/",
// and a name without a folder gives ".".
std::string Verzeichnis(const std::string& name) {
    auto pos = LetzterTrenner(name);
    return pos == std::string::npos ? std::string(".") : name.substr(0, pos + 1);
}

std::string Basisname(const std::string& name) {
    auto pos = LetzterTrenner(name);
    return pos == std::string::npos ? name : name.substr(pos + 1);
}

// Overwrites the last TempZufallsLaenge characters of temp, which must be at least that long, or
// the start index would wrap around. Each call moves the state on, so a name already taken is
// followed by another try.
void ZufallsEnde(std::string& temp) {
    static constexpr char Zeichen[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // One state for each thread, so no lock is needed. Process number, clock and the variable's
    // own address go into the start value, to keep processes and threads from running through the
    // same names.
    thread_local std::uint64_t zustand =
        (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32) ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        reinterpret_cast<std::uintptr_t>(&zustand);
    zustand = zustand * 6364136223846793005ull + 1442695040888963407ull;
    // The low bits of such a generator repeat after short periods, so higher bits are mixed into
    // them before the remainders are taken.
    std::uint64_t z = zustand ^ (zustand >> 29);
    // Takes the digits of z to base 62, lowest first: z = 64 gives index 2, 'c', then z = 1 gives
    // index 1, 'b'.
    for (std::size_t i = temp.size() - TempZufallsLaenge; i < temp.size(); ++i, z /= 62)
        temp[i] = Zeichen[z % 62];
}

// The temporary files written but not flushed, which a flush of all must reach: Windows
// flushes a whole volume only for its administrators.
std::mutex ungeflushtSperre;
// Filled by SchreibeTemp and emptied by FlusheUngeflushte, for all TDateisystem objects together;
// touch it only while holding ungeflushtSperre.
std::vector<std::wstring> ungeflusht;

// Returns 0 or the first error number, but goes on to the remaining files after an error.
int FlusheUngeflushte() {
    std::vector<std::wstring> namen;
    {
        // The list is only swapped out under the lock, so that other threads can note files while
        // the slow flushes run; what they add waits for the next call.
        const std::lock_guard<std::mutex> halten(ungeflushtSperre);
        namen.swap(ungeflusht);
    }
    int fehler = 0;
    for (const std::wstring& n : namen) {
        const HANDLE h = ::CreateFileW(n.c_str(), GENERIC_WRITE, AlleTeilen, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue; // renamed, or removed: then it needs none
        if (!::FlushFileBuffers(h) && fehler == 0) fehler = LetzterFehler();
        ::CloseHandle(h);
    }
    return fehler;
}

// Writes all of bytes at the handle's place (or at an offset): 0 or the error number.
int SchreibeAlles(HANDLE h, std::string_view bytes, const std::function<int()>& stoerung,
                  const std::function<void(std::string_view)>& gemeldet) {
    std::size_t geschrieben = 0;
    while (geschrieben < bytes.size()) {
        // Asked before each piece, so with empty bytes it is not asked at all.
        if (int f = stoerung()) return f;
        DWORD n = 0;
        // WriteFile takes a 32-bit count, so a piece is at most 1 GiB: 2.5 GiB go out as 1, 1 and
        // 0.5 GiB.
        const DWORD stueck =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - geschrieben, 1u << 30));
        if (!::WriteFile(h, bytes.data() + geschrieben, stueck, &n, nullptr))
            return LetzterFehler();
        // Reports only the n bytes this call really wrote; the next round carries on behind them.
        gemeldet(bytes.substr(geschrieben, n));
        geschrieben += n;
    }
    return 0;
}

// Read-only files, which Windows marks so, are not written.
bool Schreibgeschuetzt(const std::string& name) {
    const DWORD a = ::GetFileAttributesW(Breit(name).c_str());
    // On a folder the attribute does not mean write protection, so folders are left out. A file
    // whose attributes cannot be read does not count as protected.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) &&
           !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// "." becomes empty, because a separator is missing behind it: the temporary name begins with a
// dot, and "." before it would make "..name".
std::string OrdnerFuerTemp(const std::string& verzeichnis) {
    return verzeichnis == "." ? std::string() : verzeichnis;
}

} // namespace

std::string VollerName(const std::string& name) {
    const std::wstring breit = Breit(name);
    // Asked without a buffer, the call returns the length with the closing null character, while
    // the second call returns it without: for "C:\a" n is 5 and m is 4.
    const DWORD n = ::GetFullPathNameW(breit.c_str(), 0, nullptr, nullptr);
    if (n == 0) return name;
    std::wstring voll(n, L'\0');
    const DWORD m = ::GetFullPathNameW(breit.c_str(), n, voll.data(), nullptr);
    // m >= n means the name no longer fits, for instance after a change of the working directory
    // between the two calls. The name then comes back as it was given, as after any other failure.
    if (m == 0 || m >= n) return name;
    voll.resize(m);
    return Schmal(voll);
}

// Deletes the temporary files directly in the folder and puts the names of all other entries into
// uebrig, along with temporary files that could not be deleted. True means only that the listing
// ran to its end, not that each deletion worked.
bool RaeumeTempDateienAuf(const std::string& verzeichnis, std::vector<std::string>* uebrig) {
    // Never in a folder behind a link: what it removes would lie outside the book.
    if (Eintrag(verzeichnis, false).art != TEintragsArt::Ordner) return false;
    std::wstring pfad = Breit(verzeichnis);
    if (pfad.back() != L'/' && pfad.back() != L'\\') pfad += L'\\';
    WIN32_FIND_DATAW d;
    const HANDLE suche = ::FindFirstFileExW((pfad + L"*").c_str(), FindExInfoBasic, &d,
                                            FindExSearchNameMatch, nullptr, 0);
    if (suche == INVALID_HANDLE_VALUE) return false;
    bool ganz = true;
    do {
        const std::string n = Schmal(d.cFileName, wcslen(d.cFileName));
        // Folders and links stay even if their name looks like that of a temporary file.
        if (IstTempDatei(n) &&
            !(d.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
            ::DeleteFileW((pfad + d.cFileName).c_str()))
            continue;
        if (uebrig && n != "." && n != "..") uebrig->push_back(n);
    } while (::FindNextFileW(suche, &d));
    // FindNextFileW returns zero at the end as well as on an error; only the error code tells them
    // apart, and it must be read before FindClose can change it.
    ganz = ::GetLastError() == ERROR_NO_MORE_FILES;
    ::FindClose(suche);
    return ganz;
}

// Lists links and folders too, without "." and "..", in the order the system gives them. An empty
// list can also mean that the folder could not be opened.
std::vector<std::string> Verzeichnisinhalt(const std::string& verzeichnis) {
    std::vector<std::string> namen;
    std::wstring pfad = Breit(verzeichnis);
    if (pfad.empty()) return namen;
    if (pfad.back() != L'/' && pfad.back() != L'\\') pfad += L'\\';
    WIN32_FIND_DATAW d;
    const HANDLE suche = ::FindFirstFileExW((pfad + L"*").c_str(), FindExInfoBasic, &d,
                                            FindExSearchNameMatch, nullptr, 0);
    if (suche == INVALID_HANDLE_VALUE) return namen;
    do {
        const std::string n = Schmal(d.cFileName, wcslen(d.cFileName));
        if (n != "." && n != "..") namen.push_back(n);
    } while (::FindNextFileW(suche, &d));
    ::FindClose(suche);
    return namen;
}

// Windows has no permission bits to keep: a new file gets its folder's rights.
TDateisystem::TDateisystem(bool dauerhaft) : dauerhaft_(dauerhaft), neuerModus_(0) {}

// Also true for a link that leads to a regular file. For a folder both this and Fehlt are false.
bool TDateisystem::Existiert(const std::string& name) const {
    return Art(name) == TDateiArt::Datei;
}

// Looks at the entry itself, so a link whose target is gone does not count as missing. Errors
// other than ENOENT do not count as missing either.
bool TDateisystem::Fehlt(const std::string& name) const {
    return Eintrag(name, false).fehler == ENOENT;
}

// Follows a link only once it is known to be there. A link that leads nowhere is therefore Anderes
// and not Fehlt, and so is an entry that cannot be examined.
TDateiArt TDateisystem::Art(const std::string& name) const {
    TEintrag e = Eintrag(name, false);
    if (!e.Da()) return e.fehler == ENOENT ? TDateiArt::Fehlt : TDateiArt::Anderes;
    if (e.art == TEintragsArt::Verweis) e = Eintrag(name, true);
    return e.Da() && e.art == TEintragsArt::Datei ? TDateiArt::Datei : TDateiArt::Anderes;
}

// Returns nothing for a missing entry, a folder or a link that leads nowhere, and sets fehlt to
// true only for the first. Other obstacles go to OeffnenFehler, which must not return, as the code
// behind it counts on having a usable file.
std::optional<std::string> TDateisystem::Lies(const std::string& name, bool* fehlt, bool stoerbar,
                                              std::size_t grenze) const {
    TEintrag e = Eintrag(name, false);
    if (!e.Da()) {
        if (fehlt) *fehlt = e.fehler == ENOENT;
        return std::nullopt;
    }
    if (fehlt) *fehlt = false;
    std::wstring ziel;
    std::string zielText;
    if (e.art == TEintragsArt::Verweis) {
        const HANDLE h = OeffneEintrag(name, true);
        if (h == INVALID_HANDLE_VALUE) return std::nullopt; // leads nowhere
        // Name and kind come from the same open handle, so both describe the same target.
        ziel = EndgueltigerName(h);
        e = AusHandle(h);
        ::CloseHandle(h);
        zielText = Schmal(ziel);
        if (!ImBuchordner(ziel)) OeffnenFehler(name, AusserhalbGrund(zielText));
        if (!e.Da()) return std::nullopt;
    }
    if (e.art == TEintragsArt::Ordner) return std::nullopt;
    // Checked before the file is opened for reading, because merely opening a device or pipe can
    // block or have effects.
    if (e.art != TEintragsArt::Datei) OeffnenFehler(name, SonderdateiGrund(e.art, zielText));
    if (int f = stoerbar ? Gestoert(TAufruf::Oeffnen, name) : 0) OeffnenFehler(name, f);
    // For a link the resolved target is opened, the very name that passed the folder check, and
    // not the link once more.
    const HANDLE h =
        ::CreateFileW(ziel.empty() ? Breit(name).c_str() : ziel.c_str(), GENERIC_READ, AlleTeilen,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const int f = LetzterFehler();
        if (f == ENOENT) {
            // The file vanished after the first look. The entry is looked up again: if only a
            // link's target went away, the link still stands and fehlt stays false.
            if (fehlt) *fehlt = Fehlt(name);
            return std::nullopt;
        }
        OeffnenFehler(name, f);
    }
    // Another entry may have taken the name since the first look, so kind and size are taken again
    // from the handle that is read.
    e = AusHandle(h);
    if (!e.Da() || e.art != TEintragsArt::Datei) {
        ::CloseHandle(h);
        if (e.Da()) OeffnenFehler(name, SonderdateiGrund(e.art, zielText));
        OeffnenFehler(name, e.fehler);
    }
    // Tested before reserve, so that an oversized file does not first claim memory of its size.
    if (e.groesse > grenze) {
        ::CloseHandle(h);
        OeffnenFehler(name, "Sie ist " + ZuGrossGrund(e.groesse));
    }
    const int fd = AlsDeskriptor(h, _O_RDONLY);
    if (fd < 0) OeffnenFehler(name, EMFILE);
    std::string inhalt;
    inhalt.reserve(static_cast<std::size_t>(e.groesse));
    // The file can grow after its size was taken, so the limit holds during reading too: a
    // negative result means too large, a positive one is an error number.
    const int f = LiesBisEnde(fd, grenze, inhalt);
    ::_close(fd);
    if (f < 0) OeffnenFehler(name, "Sie ist " + ZuGrossGrund(inhalt.size()));
    if (f != 0) OeffnenFehler(name, f);
    return inhalt;
}

// The short way for the common case, which reuses the memory of puffer. When false comes back,
// puffer may already have been changed.
bool TDateisystem::LiesInPuffer(const std::string& name, std::string& puffer) const {
    // A regular file that is no link, read to its end at once; anything else as Lies reads it.
    const HANDLE h = IstGeraetename(name)
                         ? INVALID_HANDLE_VALUE
                         : ::CreateFileW(Breit(name).c_str(), GENERIC_READ, AlleTeilen, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        const TEintrag e = AusHandle(h);
        bool gut = false;
        if (e.Da() && e.art == TEintragsArt::Datei && e.groesse <= GroessteDatei) {
            const auto groesse = static_cast<std::size_t>(e.groesse);
            // One byte more than the size is asked for, to notice growth: with 100 bytes, n = 100
            // shows that the file ended there, while n = 101 sends the call on to Lies.
            puffer.resize(groesse + 1);
            DWORD n = 0;
            gut = ::ReadFile(h, puffer.data(), static_cast<DWORD>(groesse + 1), &n, nullptr) &&
                  n == groesse;
            if (gut) puffer.resize(groesse);
        }
        ::CloseHandle(h);
        if (gut) return true;
    }
    auto bytes = Lies(name, nullptr, false);
    if (!bytes) return false;
    puffer = std::move(*bytes);
    return true;
}

// Stricter than Lies: it follows no link, even within the book folder, and refuses a file with
// more than one name. Only a missing file gives an empty result; a folder is an error here.
std::optional<std::string> TDateisystem::LiesEigene(const std::string& name, bool stoerbar,
                                                    std::size_t grenze) const {
    if (int f = stoerbar ? Gestoert(TAufruf::Oeffnen, name) : 0) OeffnenFehler(name, f);
    // The flags open a link itself and let a folder be opened too, so that both reach the checks
    // below and get a message of their own instead of a bare access error.
    const HANDLE h =
        ::CreateFileW(Breit(name).c_str(), GENERIC_READ, AlleTeilen, nullptr, OPEN_EXISTING,
                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const int f = LetzterFehler();
        if (f == ENOENT) return std::nullopt;
        OeffnenFehler(name, f);
    }
    const TEintrag e = AusHandle(h);
    // The first reason that applies wins. Da() comes first, since the other fields mean something
    // only when the entry could be examined.
    std::string grund;
    if (!e.Da())
        grund = std::strerror(e.fehler);
    else if (e.art == TEintragsArt::Verweis)
        grund = "Sie ist ein Verweis auf \"" + VerweisZiel(name) +
                "\"; im Ordner .quorvantel folgt Quorvantel keinem Verweis. Bitte den Verweis "
                "entfernen";
    else if (e.art != TEintragsArt::Datei)
        grund = (e.art == TEintragsArt::Ordner
                     ? std::string("Sie ist keine gewöhnliche Datei, sondern ein Ordner")
                     : SonderdateiGrund(e.art, {})) +
                ". Bitte sie entfernen oder umbenennen";
    else if (e.namen > 1)
        grund = "Sie hat " + std::to_string(e.namen) +
                " Namen (harte Verknüpfung), Quorvantel könnte so eine Datei außerhalb des Buchs "
                "ändern. Bitte sie durch eine Kopie ersetzen";
    else if (e.groesse > grenze)
        grund = "Sie ist " + ZuGrossGrund(e.groesse);
    if (!grund.empty()) {
        ::CloseHandle(h);
        OeffnenFehler(name, grund);
    }
    const int fd = AlsDeskriptor(h, _O_RDONLY);
    if (fd < 0) OeffnenFehler(name, EMFILE);
    std::string inhalt;
    inhalt.reserve(static_cast<std::size_t>(e.groesse));
    const int f = LiesBisEnde(fd, grenze, inhalt);
    ::_close(fd);
    if (f < 0) OeffnenFehler(name, "Sie ist " + ZuGrossGrund(inhalt.size()));
    if (f != 0) OeffnenFehler(name, f);
    return inhalt;
}

// Returns the name to be replaced: for a link its resolved target, so that a later rename replaces
// the file and leaves the link standing. It only examines and writes nothing. With fehlt the
// caller vouches that the entry is missing, and only the folder is checked.
std::string TDateisystem::Speicherziel(const std::string& name, bool fehlt) const {
    // The folder may be reached through a link here. Errors name the file the caller asked for,
    // not the resolved target.
    auto ordnerDa = [&](const std::string& ziel) {
        const TEintrag o = Eintrag(Verzeichnis(ziel), true);
        if (!o.Da()) ErstellenFehler(name, o.fehler);
        if (o.art != TEintragsArt::Ordner) ErstellenFehler(name, ENOTDIR);
    };
    if (fehlt) {
        ordnerDa(name);
        return name;
    }
    std::string ziel = name;
    const TEintrag e = Eintrag(name, false);
    const bool verweis = e.Da() && e.art == TEintragsArt::Verweis;
    if (verweis) {
        const HANDLE h = OeffneEintrag(name, true);
        if (h == INVALID_HANDLE_VALUE)
            ErstellenFehler(name, "Sie ist ein Verweis auf \"" + VerweisZiel(name) +
                                      "\", und dieses Ziel gibt es nicht");
        const std::wstring echt = EndgueltigerName(h);
        ::CloseHandle(h);
        ziel = Schmal(echt);
        // Never written outside the book folder, wherever a link leads.
        if (!ImBuchordner(echt)) ErstellenFehler(name, AusserhalbGrund(ziel));
    }
    const TEintrag z = Eintrag(ziel, true);
    // A target that is not there is no error, as long as its folder exists.
    if (z.Da()) {
        if (z.art == TEintragsArt::Ordner) ErstellenFehler(name, EISDIR);
        if (z.art != TEintragsArt::Datei)
            ErstellenFehler(name, SonderdateiGrund(z.art, verweis ? ziel : std::string()));
        if (Schreibgeschuetzt(ziel)) ErstellenFehler(name, EACCES);
    }
    ordnerDa(ziel);
    return ziel;
}

TOffeneDatei& TOffeneDatei::operator=(TOffeneDatei&& o) noexcept {
    // Without this test an assignment to itself would close the descriptor and lose it.
    if (this != &o) {
        if (fd_ >= 0) ::_close(fd_);
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

// Catches a file that was never handed to FlushUndSchliesse. An error on closing goes unnoticed
// here, so success must not be read from it.
TOffeneDatei::~TOffeneDatei() {
    if (fd_ >= 0) ::_close(fd_);
}

// Returns the name of the finished temporary file. With offen the file stays open and belongs to
// that object, and FlushUndSchliesse is to end it; without, it is already closed. On failure the
// file is removed before the error is raised.
std::string TDateisystem::SchreibeTemp(const std::string& ziel, std::string_view bytes, bool,
                                       bool flush, const std::string& fehlerName, bool stoerbar,
                                       TOffeneDatei* offen) const {
    auto gestoert = [&](TAufruf a) { return stoerbar ? Gestoert(a, fehlerName) : 0; };
    // The folder comes from ziel, so that the rename stays on one volume; the base name comes from
    // fehlerName, which can differ when a link was resolved. The X characters only hold the place
    // for ZufallsEnde.
    std::string temp = OrdnerFuerTemp(Verzeichnis(ziel)) + "." + Basisname(fehlerName) +
                       std::string(TempMarke) + std::string(TempZufallsLaenge, 'X');
    if (int f = gestoert(TAufruf::Oeffnen)) ErstellenFehler(fehlerName, f);
    HANDLE h = INVALID_HANDLE_VALUE;
    std::wstring breit;
    // CREATE_NEW never takes over an existing file. Only a name already taken leads to another
    // try, 101 in all; other errors end the loop at once.
    for (int versuch = 0; h == INVALID_HANDLE_VALUE; ++versuch) {
        ZufallsEnde(temp);
        breit = Breit(temp);
        // Shared for removing and renaming, so that the open file can take its place.
        h = ::CreateFileW(breit.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD f = ::GetLastError();
            if ((f != ERROR_FILE_EXISTS && f != ERROR_ALREADY_EXISTS) || versuch >= 100)
                ErstellenFehler(fehlerName, Fehlernummer(f));
        }
    }
    // From here the descriptor owns the handle: h stays usable for writing and flushing until
    // _close(fd), and must not be closed by itself.
    int fd = AlsDeskriptor(h, _O_WRONLY);
    if (fd < 0) {
        ::DeleteFileW(breit.c_str());
        ErstellenFehler(fehlerName, EMFILE);
    }
    Melde(TVorgang::Geoeffnet, fd, temp);
    auto scheitern = [&](int fehler) {
        if (fd >= 0) ::_close(fd);
        ::DeleteFileW(breit.c_str());
        ErstellenFehler(fehlerName, fehler);
    };
    if (int f = SchreibeAlles(
            h, bytes, [&] { return gestoert(TAufruf::Schreiben); },
            [&](std::string_view teil) { Melde(TVorgang::Geschrieben, fd, {}, teil); }))
        scheitern(f);
    if (flush && dauerhaft_) {
        if (int f = gestoert(TAufruf::Flush)) scheitern(f);
        if (!::FlushFileBuffers(h)) scheitern(LetzterFehler());
        Melde(TVorgang::Geflusht, fd);
    }
    // Such a file is not noted in ungeflusht even when flush is false, because its flush is left
    // to FlushUndSchliesse. The empty object assigned first closes whatever offen held before.
    if (offen) {
        *offen = TOffeneDatei();
        offen->fd_ = fd;
        return temp;
    }
    // Noted before closing. Should closing fail, the file is deleted, and FlusheUngeflushte passes
    // over a name it cannot open.
    if (!flush && dauerhaft_) {
        const std::lock_guard<std::mutex> halten(ungeflushtSperre);
        ungeflusht.push_back(breit);
    }
    const int rc = ::_close(fd);
    // Keeps scheitern from closing the same descriptor a second time.
    fd = -1;
    if (rc != 0) scheitern(errno);
    return temp;
}

// Takes the descriptor out of datei first, so that its destructor does not close it again, and
// closes it whatever the flush gives. The first error counts. The temporary file itself stays
// where it is, also on failure.
void TDateisystem::FlushUndSchliesse(TOffeneDatei& datei, const std::string& fehlerName) const {
    const int fd = datei.fd_;
    datei.fd_ = -1;
    if (fd < 0) throw std::logic_error("a flush of a file that is not open");
    int f = dauerhaft_ ? Gestoert(TAufruf::Flush, fehlerName) : 0;
    if (f == 0 && dauerhaft_ && !::FlushFileBuffers(AlsHandle(fd))) f = LetzterFehler();
    if (f == 0 && dauerhaft_) Melde(TVorgang::Geflusht, fd);
    if (::_close(fd) != 0 && f == 0) f = errno;
    if (f) ErstellenFehler(fehlerName, f);
}

// Replaces nach if it exists. If the rename fails, von is deleted unless vonBehalten is set, so
// that no temporary file is left lying about.
void TDateisystem::Umbenennen(const std::string& von, const std::string& nach,
                              const std::string& fehlerName, bool vonBehalten) const {
    int f = Gestoert(TAufruf::Umbenennen, fehlerName);
    if (f == 0) {
        const std::wstring v = Breit(von), n = Breit(nach);
        // A reader, a virus scanner or the search index may hold the file a moment without
        // sharing it: tried again for a while before it counts as failed.
        for (int versuch = 0;; ++versuch) {
            if (::MoveFileExW(v.c_str(), n.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                break;
            const DWORD fehler = ::GetLastError();
            // Only these two errors can pass by themselves. 41 tries with 40 pauses of 25 ms make
            // about one second, which a lasting refusal of access costs as well.
            if ((fehler != ERROR_ACCESS_DENIED && fehler != ERROR_SHARING_VIOLATION) ||
                versuch >= 40) {
                f = Fehlernummer(fehler);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    if (f) {
        if (!vonBehalten) ::DeleteFileW(Breit(von).c_str());
        ErstellenFehler(fehlerName, f);
    }
    Melde(TVorgang::Umbenannt, -1, von, nach);
}

// Returns false, with the file unchanged, if the lines would take it past grenze. The limit
// applies only to a file that already has content: a new or empty one takes the lines whatever
// their length.
bool TDateisystem::HaengeZeilenAn(const std::string& name, std::string_view zeilen,
                                  std::uint64_t grenze) const {
    // Neither the folder nor the file is followed where it is a link, and only a regular file
    // with no other name is written.
    const auto trenner = LetzterTrenner(name);
    const std::string ordner = trenner == std::string::npos ? "." : name.substr(0, trenner);
    if (int f = Gestoert(TAufruf::Oeffnen, name)) ErstellenFehler(name, f);
    const TEintrag o = Eintrag(ordner, false);
    if (!o.Da() || o.art != TEintragsArt::Ordner)
        ErstellenFehler(name, o.Da() || o.fehler == ENOTDIR
                                  ? "Der Ordner \"" + VollerName(ordner) +
                                        "\" ist ein Verweis oder kein Ordner"
                                  : std::string(std::strerror(o.fehler)));
    const std::wstring breit = Breit(name);
    bool neu = true;
    // Creating comes first, because its success is what shows that the file is new; neu decides at
    // the end whether the new name is reported too.
    HANDLE h = ::CreateFileW(breit.c_str(), GENERIC_READ | GENERIC_WRITE, AlleTeilen, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE &&
        (::GetLastError() == ERROR_FILE_EXISTS || ::GetLastError() == ERROR_ALREADY_EXISTS)) {
        neu = false;
        // Opens a link itself instead of its target, so that the check on the handle below can
        // recognise and refuse it.
        h = ::CreateFileW(breit.c_str(), GENERIC_READ | GENERIC_WRITE, AlleTeilen, nullptr,
                          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    }
    if (h == INVALID_HANDLE_VALUE) {
        // Saved at once, since the lookup that follows makes system calls which can replace the
        // last error.
        const int f = LetzterFehler();
        const TEintrag e = Eintrag(name, false);
        if (e.Da() && e.art == TEintragsArt::Verweis)
            ErstellenFehler(name, "Sie ist ein Verweis auf \"" + VerweisZiel(name) +
                                      "\"; geschrieben wird nur in eine gewöhnliche Datei");
        if (e.Da() && e.art == TEintragsArt::Ordner)
            ErstellenFehler(name, "Sie ist keine gewöhnliche Datei, sondern ein Ordner");
        if (e.Da() && e.art != TEintragsArt::Datei)
            ErstellenFehler(name, SonderdateiGrund(e.art, ""));
        ErstellenFehler(name, f);
    }
    const int fd = AlsDeskriptor(h, _O_RDWR);
    if (fd < 0) ErstellenFehler(name, EMFILE);
    Melde(TVorgang::Geoeffnet, fd, name);
    std::int64_t alt = -1; // the size before, once known
    // Undoes a half-finished append by cutting the file back to its old size. Before alt is set
    // nothing has been written, so nothing is cut.
    auto scheitern = [&](int fehler, const std::string& grund = {}) {
        if (alt >= 0) {
            // Best effort: the lines already there stay whole either way.
            LARGE_INTEGER ende;
            ende.QuadPart = alt;
            if (::SetFilePointerEx(h, ende, nullptr, FILE_BEGIN)) ::SetEndOfFile(h);
        }
        ::_close(fd);
        if (grund.empty()) ErstellenFehler(name, fehler);
        ErstellenFehler(name, grund);
    };
    // Judged by the open handle, so that the checks hold for the very file that is written,
    // whatever happens to its name meanwhile.
    const TEintrag e = AusHandle(h);
    if (!e.Da()) scheitern(e.fehler);
    if (e.art == TEintragsArt::Verweis)
        scheitern(0, "Sie ist ein Verweis auf \"" + VerweisZiel(name) +
                         "\"; geschrieben wird nur in eine gewöhnliche Datei");
    if (e.art != TEintragsArt::Datei) scheitern(0, SonderdateiGrund(e.art, ""));
    if (e.namen > 1)
        scheitern(0, "Sie hat " + std::to_string(e.namen) +
                         " Namen (harte Verknüpfung) und kann so auch außerhalb des "
                         "Buchungsverzeichnisses liegen");
    const auto groesse = static_cast<std::int64_t>(e.groesse);
    std::string bytes;
    // Preset to a line end, so that an empty file gets no blank line at its start.
    char letztes = '\n';
    if (groesse > 0) {
        // Reads the last byte at a given place, with the 64-bit position split in two: for a size
        // of 4294967297 the position is 4294967296, so Offset is 0 and OffsetHigh is 1.
        OVERLAPPED ort{};
        ort.Offset = static_cast<DWORD>(groesse - 1);
        ort.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(groesse - 1) >> 32);
        DWORD n = 0;
        if (!::ReadFile(h, &letztes, 1, &n, &ort)) scheitern(LetzterFehler());
        if (n != 1) scheitern(EIO);
    }
    // Completes a last line without an end, so that the new lines do not run into it: "a" and
    // "b\n" become "a\nb\n".
    if (letztes != '\n') bytes += '\n';
    bytes.append(zeilen);
    // The added line end counts too. With 90 bytes present and a limit of 100, 10 more are
    // written, while 11 give false.
    if (groesse > 0 && static_cast<std::uint64_t>(groesse) + bytes.size() > grenze) {
        ::_close(fd);
        return false;
    }
    alt = groesse;
    LARGE_INTEGER ende;
    ende.QuadPart = groesse;
    // Needed because a new handle stands at the start and the read above moved it; without this
    // step old lines would be overwritten.
    if (!::SetFilePointerEx(h, ende, nullptr, FILE_BEGIN)) scheitern(LetzterFehler());
    if (int f = SchreibeAlles(
            h, bytes, [&] { return Gestoert(TAufruf::Schreiben, name); },
            [&](std::string_view teil) { Melde(TVorgang::Geschrieben, fd, {}, teil); }))
        scheitern(f);
    if (dauerhaft_) {
        if (int f = Gestoert(TAufruf::Flush, name)) scheitern(f);
        if (!::FlushFileBuffers(h)) scheitern(LetzterFehler());
        Melde(TVorgang::Geflusht, fd);
    }
    alt = -1; // written and flushed: a failed close takes nothing back
    if (::_close(fd) != 0) ErstellenFehler(name, errno);
    // The new file's name lasts with the file system's journal, which the file's flush
    // committed: a folder cannot be flushed on Windows.
    if (neu && dauerhaft_) {
        if (int f = Gestoert(TAufruf::Flush, name)) ErstellenFehler(name, f);
        Melde(TVorgang::OrdnerGeflusht, -1, name);
    }
    return true;
}

// A file that is already missing counts as removed and is reported as such. Other errors are
// raised, whereas Wegraeumen only returns false for them.
void TDateisystem::Entferne(const std::string& name) const {
    int f = Gestoert(TAufruf::Entfernen, name);
    if (f == 0 && !::DeleteFileW(Breit(name).c_str())) {
        const int fehler = LetzterFehler();
        if (fehler != ENOENT) f = fehler;
    }
    if (f) ErstellenFehler(name, f);
    Melde(TVorgang::Entfernt, -1, name);
}

// Only asks for a disturbance and reports, so that the order of steps can still be followed from
// outside.
void TDateisystem::FlushVerzeichnisVon(const std::string& name) const {
    if (!dauerhaft_) return;
    // Renames are written through, new names with the journal of the file system: nothing is
    // left to flush of a folder, which Windows does not flush by its handle.
    if (int f = Gestoert(TAufruf::Flush, name)) ErstellenFehler(name, f);
    Melde(TVorgang::OrdnerGeflusht, -1, name);
}

// Reaches the files that SchreibeTemp noted, whichever object wrote them. name serves only for the
// error and the report.
void TDateisystem::FlushAlles(const std::string& name, bool stoerbar) const {
    if (!dauerhaft_) return;
    int f = stoerbar ? Gestoert(TAufruf::Flush, name) : 0;
    if (f == 0) f = FlusheUngeflushte();
    if (f) ErstellenFehler(name, f);
    Melde(TVorgang::AllesGeflusht, -1, name);
}

// Creates only the last folder of the path; its parent must exist. A link to a folder does not
// pass for a folder here, so creating is tried and fails on the name already taken.
void TDateisystem::LegeVerzeichnisAn(const std::string& name) const {
    const TEintrag e = Eintrag(name, false);
    if (e.Da() && e.art == TEintragsArt::Ordner) return;
    int f = Gestoert(TAufruf::Oeffnen, name);
    if (f == 0 && !::CreateDirectoryW(Breit(name).c_str(), nullptr)) f = LetzterFehler();
    if (f) ErstellenFehler(name, f);
    Melde(TVorgang::OrdnerAngelegt, -1, name);
    FlushVerzeichnisVon(name);
}

// For clearing up where a failure must not stop the caller: errors give false, and a missing file
// gives true.
bool TDateisystem::Wegraeumen(const std::string& name) const {
    int f = Gestoert(TAufruf::Entfernen, name);
    if (f == 0 && !::DeleteFileW(Breit(name).c_str())) {
        const int fehler = LetzterFehler();
        if (fehler != ENOENT) f = fehler;
    }
    if (f == 0) Melde(TVorgang::Entfernt, -1, name);
    return f == 0;
}

// Does not follow links: a link gives no size, even if it leads to a regular file, and neither
// does a folder or a missing entry.
std::optional<std::uint64_t> TDateisystem::Groesse(const std::string& name) const {
    const TEintrag e = Eintrag(name, false);
    if (!e.Da() || e.art != TEintragsArt::Datei) return std::nullopt;
    return e.groesse;
}

} // namespace qvt
