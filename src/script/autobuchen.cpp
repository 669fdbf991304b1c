// Booking script replay: pact creation, dates, deposits, withdrawals and closings, line by line.
#include "script/autobuchen.h"

#include "base/cp1252.h"
#include "base/fehler.h"
#include "base/teilhabername.h"
#include "fs/dateisystem.h"
#include "fs/eintrag.h"
#include "fs/lesedatei.h"
#include "script/zeilenlauf.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <exception>

namespace qvt {

namespace {

[[noreturn]] void SkriptFehler(const std::string& name, int fehler) {
    switch (fehler) {
    case ENOENT: {
        // A missing folder on the way is an invalid name, a missing file in it is not found.
        auto pos = name.rfind('/');
        if (pos != std::string::npos && pos > 0 &&
            Eintrag(name.substr(0, pos), true).art != TEintragsArt::Ordner)
            throw TQvtFehler("Ungültiger Dateiname");
        throw TQvtFehler("Datei nicht gefunden");
    }
    case ENOTDIR:
    case ENAMETOOLONG:
        throw TQvtFehler("Ungültiger Dateiname");
    case EACCES:
    case EPERM:
    case EISDIR: // a folder opens, but cannot be read as a file
        throw TQvtFehler("Dateizugriff verweigert");
    default:
        throw TQvtFehler("E/A-Fehler " + std::to_string(fehler));
    }
}

// A FIFO would block the replay for ever while it holds the book, a device never end.
[[noreturn]] void KeineSkriptdatei(const std::string& name, TEintragsArt art) {
    throw TQvtFehler("Das Buchungsskript \"" + VollerName(name) +
                     "\" ist keine gewöhnliche Datei, sondern " + ArtText(art));
}

bool Lesbar(const TEintrag& e) {
    return e.art == TEintragsArt::Datei || e.art == TEintragsArt::Ordner;
}

} // namespace

std::string LiesSkript(const std::string& name) {
    if (name.empty()) SkriptFehler(name, ENOENT);
    if (const TEintrag e = Eintrag(name, true); e.Da() && !Lesbar(e)) KeineSkriptdatei(name, e.art);
    // Not blocking, should a FIFO have taken the file's place since.
    const TLesedatei datei(name);
    if (!datei.Offen()) SkriptFehler(name, datei.Fehler());
    std::string inhalt;
    const TEintrag e = datei.Eintrag();
    if (e.Da() && !Lesbar(e)) KeineSkriptdatei(name, e.art);
    auto zuGross = [&](unsigned long long bytes) {
        throw TQvtFehler("Das Buchungsskript \"" + VollerName(name) + "\" ist " +
                         ZuGrossGrund(bytes));
    };
    const bool gewoehnlich = e.Da() && e.art == TEintragsArt::Datei;
    if (gewoehnlich && e.groesse > GroessteDatei) zuGross(e.groesse);
    if (gewoehnlich && e.groesse > 0)
        inhalt.reserve(static_cast<std::size_t>(e.groesse)); // read in place of growing
    const int f = datei.LiesBisEnde(GroessteDatei, inhalt);
    if (f < 0) zuGross(inhalt.size()); // it grew while it was read
    if (f != 0) SkriptFehler(name, f);
    return inhalt;
}

// Editors on these desktops save a script as UTF-8, with or without a byte-order mark: a
// script that is valid UTF-8 and has a byte from 80 on is read as UTF-8 (without its mark),
// any other as Windows-1252, which every byte is.
TSkriptZeilen SkriptZeilenAus(std::string_view bytes) {
    // A script of ASCII alone reads the same either way: as UTF-8 its lines need no conversion.
    if (NurAscii(bytes)) return TSkriptZeilen(bytes, true);
    const bool utf8 = IstUtf8(bytes);
    if (utf8 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return TSkriptZeilen(bytes, utf8);
}

TAutobuchenBilanz SpieleZeilen(TSkriptZeilen& zeilen, std::size_t bis, TSkriptBuch& buch,
                               std::size_t& zeile) {
    return SpieleZeilenAuf(zeilen, bis, buch, zeile);
}

} // namespace qvt
