#pragma once
// Values that do not read. A read with the sentinel default gives -2147483648 for a key that is
// missing or whose text is not a number; a command that writes must not compute with that, nor
// carry it into another file. A text that reads as -2147483648 is a number like any other.
#include "base/fehler.h"
#include "store/ini.h"
#include "store/region.h"

#include <optional>
#include <string>
#include <string_view>

namespace qvt {

enum class TZahlArt { Real, Ganz };

struct TWertSchaden {
    std::string datei, sektion, schluessel;
    std::optional<std::string> text; // empty: the key is missing
    TZahlArt art = TZahlArt::Real;
};

// "Der Wert "77,2x5" von "Summe" in "A_Kassendaten202701.qvt" [Kasse] ist keine Zahl".
std::string SchadenText(const TWertSchaden& s);

// The error of a command that would compute with a damaged value; vorhaben names what was not
// done ("die Buchung").
class TWertFehler : public TQvtFehler {
public:
    explicit TWertFehler(TWertSchaden schaden, std::string_view vorhaben = "der Befehl");
    const TWertSchaden& Schaden() const { return schaden_; }

private:
    TWertSchaden schaden_;
};

[[noreturn]] void Beschaedigt(const TWertSchaden& s);

// Whether text reads as a number of that kind, as the store reads it.
bool LiestSichAlsZahl(std::string_view text, TZahlArt art, const TRegion& r);

// The damage of a value in a store, or none. A missing key is damage unless it may be absent
// (pflicht false).
std::optional<TWertSchaden> WertSchaden(const TIniStore& s, std::string_view sektion,
                                        std::string_view name, TZahlArt art, bool pflicht = true);

// A value read with the sentinel default, checked: only the sentinel itself needs a look at the
// key, so a read that gives a number costs one comparison more.
inline double GepruefterReal(const TIniStore& s, std::string_view sektion, std::string_view name) {
    const double wert = s.ReadFloat(sektion, name, Fehlwert);
    if (wert == Fehlwert) [[unlikely]]
        if (auto schaden = WertSchaden(s, sektion, name, TZahlArt::Real)) Beschaedigt(*schaden);
    return wert;
}

} // namespace qvt
