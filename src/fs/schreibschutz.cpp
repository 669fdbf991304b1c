// Whether the book may be written at all, asked of the system before a command tries.
#include "fs/dateisystem.h"

#include "fs/buchordner.h"
#include "fs/eintrag.h"
#include "fs/schreibrecht.h"

#include <cerrno>

namespace qvt {

namespace {

int Schreibfehler(const std::string& ordner, const TDateisystem& fs) {
    if (fs.SchreibschutzStoerung)
        if (const int fehler = fs.SchreibschutzStoerung(ordner)) return fehler;
    return OrdnerSchreibfehler(ordner);
}

std::optional<std::string> Grund(int fehler) {
    switch (fehler) {
    case EROFS:
        return "es liegt auf einem Datenträger, der nur zum Lesen eingehängt ist";
    case EACCES:
    case EPERM:
        return "dieser Benutzer hat dort kein Schreibrecht";
    default: // not there, or a fault a write would name better
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string> TDateisystem::Schreibschutz(const std::string& verborgen) const {
    std::string buch = ".";
    try {
        buch = Arbeitsverzeichnis();
    } catch (const std::exception&) {
    }
    if (auto grund = Grund(Schreibfehler(".", *this)))
        return "Das Buchungsverzeichnis \"" + buch + "\" ist schreibgeschützt: " + *grund;
    // A hidden folder not yet there is made in the book's, which may be written; anything else
    // in its place is the start's to refuse, with its own message.
    const TEintrag e = Eintrag(verborgen, false);
    if (!e.Da() || e.art != TEintragsArt::Ordner) return std::nullopt;
    if (auto grund = Grund(Schreibfehler(verborgen, *this)))
        return "Der Ordner \"" + VollerName(verborgen) +
               "\" des Buchs ist schreibgeschützt: " + *grund;
    return std::nullopt;
}

} // namespace qvt
