/*
 * Finds values in a store that are missing or do not read as their kind of number, and words the
 * error for them: WertSchaden fills the record, SchadenText phrases it and TWertFehler carries
 * both to the catcher.
 */
#include "store/wertschaden.h"

namespace qvt {

std::string SchadenText(const TWertSchaden& s) {
    const std::string wo = "in \"" + s.datei + "\" [" + s.sektion + "]";
    if (!s.text) return "Der Wert \"" + s.schluessel + "\" fehlt " + wo;
    const std::string von = " von \"" + s.schluessel + "\" " + wo;
    if (s.text->empty()) return "Der Wert" + von + " ist leer";
    return "Der Wert \"" + *s.text + "\"" + von +
           (s.art == TZahlArt::Ganz ? " ist keine ganze Zahl" : " ist keine Zahl");
}

// The base is built before schaden_, so SchadenText still reads the whole schaden; the move may
// only come after it.
TWertFehler::TWertFehler(TWertSchaden schaden, std::string_view vorhaben)
    : TQvtFehler(SchadenText(schaden) + "; " + std::string(vorhaben) +
                 " wurde nicht ausgeführt. \"qvt pruefen\" (im Fenster \"Buch prüfen …\") "
                 "nennt, was im Buch beschädigt ist."),
      schaden_(std::move(schaden)) {}

void Beschaedigt(const TWertSchaden& s) {
    throw TWertFehler(s);
}

bool LiestSichAlsZahl(std::string_view text, TZahlArt art, const TRegion& r) {
    return art == TZahlArt::Ganz ? TextZuInteger(text).has_value()
                                 : TextZuReal(text, r).has_value();
}

std::optional<TWertSchaden> WertSchaden(const TIniStore& s, std::string_view sektion,
                                        std::string_view name, TZahlArt art, bool pflicht) {
    // The text starts as nullopt, which SchadenText words as a missing key; a key that exists gets
    // its text below, even an empty one.
    TWertSchaden schaden{s.Dateiname(), std::string(sektion), std::string(name), std::nullopt, art};
    if (!s.ValueExists(sektion, name)) {
        if (!pflicht) return std::nullopt;
        return schaden;
    }
    schaden.text = s.ReadString(sektion, name, "");
    if (LiestSichAlsZahl(*schaden.text, art, s.Region())) return std::nullopt;
    return schaden;
}

} // namespace qvt
