// Social-share adaptation: archive the month, then pull the share towards the month's target.
#include "closing/sozialanteil.h"

#include "base/fehler.h"
#include "closing/abschluss.h"
#include "store/wertschaden.h"

#include <iterator>

namespace qvt {

namespace {

constexpr const char* AktuelleDaten = "aktuelle Daten";

// Round half to even into a 64-bit integer; a value beyond it is an error, not a wrap.
std::int64_t Runde(long double v) {
    const long double r = RundeHalbGerade(v);
    // The upper bound is excluded because 2^63 itself does not fit the type. Negating the whole
    // test sends NaN, which fails both comparisons, into the error as well.
    if (!(r >= -9223372036854775808.0L && r < 9223372036854775808.0L))
        throw TQvtFehler("Der Sozialanteil kann nicht berechnet werden: Zwischenwert außerhalb "
                         "des Zahlenbereichs");
    return static_cast<std::int64_t>(r);
}

} // namespace

// Monatsabschluss calls this after Anwaltshonorare, so balance and payouts already include the
// month's fees, and before the booking month moves on. Ratios are held as whole ten-thousandths:
// 7500 is 0.75.
void SozialanteilAnpassen(const TAbschlussKontext& kontext, const std::string& Abschlussmonat) {
    TIniStore& p = kontext.dateien.Pakt();
    TKassenKonto& k = kontext.dateien.Kasse();
    using W = TKassenKonto::TWert;

    const std::string m = p.ReadString(AktuelleDaten, "Buchungsmonat", "FEHLER");
    // The section follows the pact's booking month, not Abschlussmonat: 202401 gives Monat202401.
    const std::string archiv = "Monat" + m;
    constexpr const char* Aktuelle[] = {"Beitrag",
                                        "HonorarEingangsbuchung",
                                        "HonorarAusgangsbuchung",
                                        "SozVerhältnisregler",
                                        "Sozialanteil",
                                        "SozWichtung"};
    // Checked before anything is written: the archive and the new share carry these forward.
    double aktuell[std::size(Aktuelle)];
    for (std::size_t i = 0; i < std::size(Aktuelle); ++i)
        aktuell[i] = GepruefterReal(p, AktuelleDaten, Aktuelle[i]);
    // The month named by the closing, which a script may give otherwise: read as a real. Only
    // the booking month's counter must be there; another month's has none.
    const TVerbunden zaehler("Eingangsbuchungen", Abschlussmonat);
    const double eingangsbuchungen = k.LiesReal(TKassenKonto::TBereich::Kasse, zaehler, Fehlwert);
    if (eingangsbuchungen == Fehlwert)
        if (auto schaden = k.Schaden(TKassenKonto::TBereich::Kasse, zaehler, TZahlArt::Real,
                                     Abschlussmonat == kontext.buchMonat))
            Beschaedigt(*schaden);
    const double summe = k.GepruefterWert(W::Summe);
    const long double e = k.GepruefterWert(W::Einzahlungen);
    const long double a = k.GepruefterWert(W::Auszahlungen);
    for (std::size_t i = 0; i < std::size(Aktuelle); ++i)
        p.WriteFloat(archiv, Aktuelle[i], aktuell[i]);
    p.WriteFloat(archiv, "Eingangsbuchungen", eingangsbuchungen);
    p.WriteFloat(archiv, "Summe", summe);

    std::int64_t r = SozialanteilOhneWert::R;
    if (e > 0) {
        // With e positive this takes negative payouts; going on would divide by zero or give a
        // negative ratio.
        if (a + e <= 0)
            throw TQvtFehler("Der Sozialanteil kann nicht berechnet werden: Auszahlungen und "
                             "Einzahlungen des Monats ergeben zusammen " +
                             RealText(static_cast<double>(a + e), kontext.region));
        // Deposits of 300 and payouts of 100 give 0.75, so r is 7500.
        r = RealZuCurrency(e / (a + e)).raw;
    }

    std::int64_t x = SozialanteilOhneWert::X;
    const long double c = p.ReadFloat(archiv, "Eingangsbuchungen", Fehlwert);
    if (c > 0) {
        const long double s = p.ReadFloat(archiv, "Summe", Fehlwert);
        // A balance of 10000 over 40 bookings is 250 each, and 250 / 500 gives x = 5000.
        x = RealZuCurrency(s / c / 500.0L).raw;
    }
    // A negative balance ends at 0 and more than 500 per booking at 10000, which keeps w between 0
    // and 1.
    if (x < 0) x = 0;
    if (x > 10000) x = 10000;

    const long double xl = static_cast<long double>(x);
    // The cube of x taken as a fraction: 5000 gives 0.125, so a small reserve hardly moves b away
    // from r.
    double w = static_cast<double>(xl * xl * xl / 1000000000000.0L);
    if (w < 0) w = 0;
    const long double wl = w;
    // With r = 7500 and x = 5000 this is 0.875 * 7500 + 0.125 * 5000 = 7187.5, rounded to the even
    // 7188.
    const std::int64_t b =
        Runde((1.0L - wl) * static_cast<long double>(r) + wl * static_cast<long double>(x));

    const long double wichtung = p.ReadFloat(AktuelleDaten, "SozWichtung", Fehlwert);
    const long double anteil = p.ReadFloat(AktuelleDaten, "Sozialanteil", Fehlwert);
    const std::int64_t wq = RealZuCurrency(1.0L - wichtung).raw;
    // Weighted mean of the old share and b. Both products carry the factor 10000 twice and the
    // division takes one off: weight 0.8, share 0.6 and b = 7188 give 6237.6, so 6238, stored as
    // 0.6238.
    const std::int64_t neu = Runde((wichtung * anteil * 100000000.0L +
                                    static_cast<long double>(b) * static_cast<long double>(wq)) /
                                   10000.0L);

    p.WriteFloat(AktuelleDaten, "Sozialanteil",
                 static_cast<double>(static_cast<long double>(neu) / 10000.0L));
    p.UpdateFile();
}

} // namespace qvt
