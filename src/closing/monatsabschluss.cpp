// Month-end closing: fees, share adaptation, the month's result, and the next month opened.
#include "base/fehler.h"
#include "book/buch.h"
#include "store/monate.h"

namespace qvt {

TBefehlsErgebnis TBuch::BefehlMonatAbschliessen() {
    // After an error the unit shows the book as it was before the closing.
    const TBefehlsAufruf aufruf{"monat-abschliessen",
                                [&] { return "Monatsabschluß " + buchMonat_; }, 1,
                                "der Monatsabschluss"};
    TBefehlsErgebnis ergebnis = AlsEinheit(aufruf, [&] {
        TBefehlsErgebnis e;
        if (ui_.Frage("Den Monat " + buchMonat_ + " abschließen?", "Monatsabschluß"))
            Monatsabschluss(buchMonat_, Heute());
        else
            e.art = TBefehlsErgebnis::TArt::Abgebrochen;
        return e;
    });
    Anzeige();
    return ergebnis;
}

void TBuch::Monatsabschluss(const std::string& Abschlussmonat, TDateTime Datum) {
    Anwaltshonorare(buchMonat_, Datum);
    SozialanteilAnpassen(Abschlussmonat);

    TKassenKonto& alt = KassenKonto();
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
        const TVerbunden zaehler("Eingangsbuchungen", buchMonat_);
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

    buchMonat_ = FolgeMonat(buchMonat_);
    KassendateiAuf(buchMonat_, Heute());

    // Through the month's cash account: a replay keeps the new month in the file's own form.
    TKassenKonto& neu = KassenKonto();
    const double uebertrag = static_cast<double>(CurrencyZuReal(sn));
    neu.SetzeWert(TKassenKonto::TWert::SummeVormonat, uebertrag);
    neu.SetzeWert(TKassenKonto::TWert::Summe, uebertrag);
    neu.Speichern();

    Pakt().WriteString("aktuelle Daten", "Buchungsmonat", buchMonat_);
    Pakt().UpdateFile();
}

} // namespace qvt
