// Whether the book may be written at all, asked of the system before a command tries.
#include "fs/dateisystem.h"

#include "fs/buchordner.h"
#include "fs/eintrag.h"
#include "fs/win32.h"

#include <cerrno>

namespace qvt {

namespace {

// The folder's error number for writing in it; 0 when it may be written as far as the system
// tells beforehand: a volume that takes no writes. Rights a write finds out and names itself.
int Schreibfehler(const std::string& ordner, const TDateisystem& fs) {
    if (fs.SchreibschutzStoerung)
        if (const int fehler = fs.SchreibschutzStoerung(ordner)) return fehler;
    const HANDLE h = OeffneEintrag(ordner, true);
    if (h == INVALID_HANDLE_VALUE) return 0; // not there: the write names why
    DWORD merkmale = 0;
    const bool gut =
        ::GetVolumeInformationByHandleW(h, nullptr, 0, nullptr, nullptr, &merkmale, nullptr, 0);
    ::CloseHandle(h);
    if (!gut) return 0;
    return (merkmale & FILE_READ_ONLY_VOLUME) ? EROFS : 0;
}

std::optional<std::string> Grund(int fehler) {
    switch (fehler) {
    case EROFS:
        return "es liegt auf einem Datenträger, der nur zum Lesen eingehängt ist";
    case EACCES:
    case EPERM:
        return "dieser Benutzer hat dort kein Schreibrecht";
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string> TDateisystem::Schreibschutz(const std::string& verborgen) const {
    const std::string buch = Arbeitsverzeichnis();
    if (auto grund = Grund(Schreibfehler(".", *this)))
        return "Das Buchungsverzeichnis \"" + buch + "\" ist schreibgeschützt: " + *grund;
    const TEintrag e = Eintrag(verborgen, false);
    if (!e.Da() || e.art != TEintragsArt::Ordner) return std::nullopt;
    if (auto grund = Grund(Schreibfehler(verborgen, *this)))
        return "Der Ordner \"" + VollerName(verborgen) +
               "\" des Buchs ist schreibgeschützt: " + *grund;
    return std::nullopt;
}

} // namespace qvt
