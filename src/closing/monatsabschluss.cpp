// Month-end closing: fees, share adaptation, the month's result, and the next month opened.
#include "base/fehler.h"
#include "closing/abschluss.h"
#include "store/monate.h"

namespace qvt {

void Monatsabschluss(const TAbschlussKontext& k, const std::string& Abschlussmonat,
                     TDateTime Datum) {
    Anwaltshonorare(k, k.buchMonat, Datum);
    SozialanteilAnpassen(k, Abschlussmonat);

    TKassenKonto& alt = k.dateien.Kasse();
    using W = TKassenKonto::TWert;
    using B = TKassenKonto::TBereich;
    const Currency sn = RealZuCurrency(alt.GepruefterWert(W::Summe));
    // Absent in a pact's first month; there but not a number, it is no balance to compare.
    const double vormonat = alt.GepruefterWert(W::SummeVormonat, false);
    if (vormonat != Fehlwert) {
        alt.SchreibeReal(B::Kasse, "Kassengewinn",
                         static_cast<double>((static_cast<long double>(sn.raw) -
                                              static_cast<long double>(vormonat) * 10000.0L) /
                                             10000.0L));
        const TVerbunden zaehler("Eingangsbuchungen", k.buchMonat);
        const double einBuchungen = alt.LiesReal(B::Kasse, zaehler, 0);
        if (einBuchungen == 0)
            if (auto schaden = alt.Schaden(B::Kasse, zaehler, TZahlArt::Real, false))
                Beschaedigt(*schaden);
        if (einBuchungen > 0)
            alt.SchreibeReal(B::Kasse, "MittlererKassengewinn",
                             static_cast<double>(static_cast<long double>(vormonat) /
                                                 static_cast<long double>(einBuchungen)));
    }
    alt.Speichern();

    k.buchMonat = FolgeMonat(k.buchMonat);
    KassendateiAuf(k, k.buchMonat, k.heute);

    // Through the month's cash account: a replay keeps the new month in the file's own form.
    TKassenKonto& neu = k.dateien.Kasse();
    const double uebertrag = static_cast<double>(CurrencyZuReal(sn));
    neu.SetzeWert(TKassenKonto::TWert::SummeVormonat, uebertrag);
    neu.SetzeWert(TKassenKonto::TWert::Summe, uebertrag);
    neu.Speichern();

    TIniStore& pakt = k.dateien.Pakt();
    pakt.WriteString("aktuelle Daten", "Buchungsmonat", k.buchMonat);
    pakt.UpdateFile();
}

} // namespace qvt
