// The date-time parser of booking scripts on arbitrary text, under several regional settings.
#include "fuzzhilfen.h"
#include "store/werte.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

using namespace qvt;

// The first byte picks the settings and today's date; the rest is the text.
struct TEinstellung {
    TRegion region;
    bool vierstelligesJahr; // the short date format writes the year with four digits
};

const TEinstellung& Einstellung(std::uint8_t wahl) {
    static const TEinstellung tabelle[] = {
        {TRegion::Deutsch(), true},
        {TRegion::Rueckfall(), false},
        {[] {
             TRegion r = TRegion::Deutsch();
             r.DatumTrenner = '-';
             r.KurzesDatum = "yyyy-mm-dd";
             return r;
         }(),
         true},
        {[] {
             TRegion r = TRegion::Rueckfall();
             r.KurzesDatum = "dd/mm/yy";
             r.LangeZeit = "hh:nn:ss am/pm";
             return r;
         }(),
         false},
    };
    return tabelle[wahl % 4];
}

TDateTime Heute(std::uint8_t wahl) {
    // Days a clock can show: the century window of two-digit years starts 50 years back.
    static const TDateTime tabelle[] = {KodiereDatum(2006, 3, 15), KodiereDatum(2000, 2, 29),
                                        KodiereDatum(1970, 1, 1), KodiereDatum(2099, 12, 31)};
    return tabelle[(wahl / 4) % 4];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    if (groesse == 0) return 0;
    const TEinstellung& e = Einstellung(daten[0]);
    const TRegion& r = e.region;
    const TDateTime heute = Heute(daten[0]);
    const std::string_view text(reinterpret_cast<const char*>(daten + 1), groesse - 1);

    const auto d = TextZuDatumZeit(text, r, heute);
    if (!d) return 0;
    fuzz::Pruefe(std::isfinite(*d), "TextZuDatumZeit gibt eine endliche Zahl", text);
    int jahr, monat, tag;
    DekodiereDatum(*d, jahr, monat, tag);
    fuzz::Pruefe(IstGueltigerTag(jahr, monat, tag), "ein gültiger Kalendertag", text);

    // The written date reads back as the same day (and as the same text where the year is
    // written with two digits and so lands in today's century window).
    const std::string datumText = DatumText(*d, r);
    const auto tagZurueck = TextZuDatumZeit(datumText, r, heute);
    // A 29 February written with two digits may land on a century year that has none.
    if (!tagZurueck && !e.vierstelligesJahr) return 0;
    fuzz::Pruefe(tagZurueck.has_value(), "DatumText liest sich zurück", text, datumText);
    fuzz::Pruefe(DatumText(*tagZurueck, r) == datumText, "DatumText ist ein Fixpunkt", datumText,
                 DatumText(*tagZurueck, r));
    if (e.vierstelligesJahr)
        fuzz::Pruefe(std::trunc(*tagZurueck) == std::trunc(*d), "DatumText gibt denselben Tag",
                     text, datumText);

    // The same for the date-time text of the data files (which drops the milliseconds).
    const std::string zeitText = DatumZeitText(*d, r);
    const auto zeitZurueck = TextZuDatumZeit(zeitText, r, heute);
    if (!zeitZurueck && !e.vierstelligesJahr) return 0;
    fuzz::Pruefe(zeitZurueck.has_value(), "DatumZeitText liest sich zurück", text, zeitText);
    fuzz::Pruefe(DatumZeitText(*zeitZurueck, r) == zeitText, "DatumZeitText ist ein Fixpunkt",
                 zeitText, DatumZeitText(*zeitZurueck, r));
    return 0;
}
