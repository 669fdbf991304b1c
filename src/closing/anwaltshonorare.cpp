// Fee settlement: the month's lawyer's fees into a fee file and out of the box.
#include "book/buch.h"

namespace qvt {

void TBuch::Anwaltshonorare(const std::string& Monat, TDateTime Datum) {
    auto honorarIni = Oeffne(HonorarDateiName(Monat)); // released on every path
    TIniStore& h = *honorarIni;
    TKassenKonto& k = KassenKonto();
    using B = TKassenKonto::TBereich;
    using S = TKassenKonto::TSeite;

    // The rates the month was opened with, not the pact's current ones.
    const Currency rEin = RealZuCurrency(k.Honorar(S::Eingang));
    const Currency rAus = RealZuCurrency(k.Honorar(S::Ausgang));

    h.WriteString("Honorarberechnung", "Buchungsmonat", Monat);
    h.WriteDateTime("Honorarberechnung", "berechnet am", Datum);

    const long double nEin = k.Buchungen(S::Eingang, Monat, 0);
    h.WriteFloat("Honorare", "Honorare aus Einbuchungen",
                 static_cast<double>(nEin * static_cast<long double>(rEin.raw) / 10000.0L));
    const long double nAus = k.Buchungen(S::Ausgang, Monat, 0);
    h.WriteFloat("Honorare", "Honorare aus Ausbuchungen",
                 static_cast<double>(nAus * static_cast<long double>(rAus.raw) / 10000.0L));

    // Read back through their text form, as the fee file holds them.
    auto gelesen = [&](const char* schluessel) {
        return static_cast<long double>(h.ReadFloat("Honorare", schluessel, Fehlwert));
    };
    h.WriteFloat("Honorare", "Honorare gesamt",
                 static_cast<double>(gelesen("Honorare aus Ausbuchungen") +
                                     gelesen("Honorare aus Einbuchungen")));

    k.SchreibeZeit(B::Honorarbuchung, "Datum", Datum);
    for (const char* schluessel :
         {"Honorare aus Einbuchungen", "Honorare aus Ausbuchungen", "Honorare gesamt"})
        k.SchreibeReal(B::Honorarbuchung, schluessel, static_cast<double>(gelesen(schluessel)));

    using W = TKassenKonto::TWert;
    const long double gesamt = gelesen("Honorare gesamt");
    k.SetzeWert(W::Summe,
                static_cast<double>(static_cast<long double>(k.Wert(W::Summe)) - gesamt));
    k.SetzeWert(W::Auszahlungen, static_cast<double>(
                                     gesamt + static_cast<long double>(k.Wert(W::Auszahlungen))));
    k.SchreibeZeit(B::Kopfdaten, "ABGESCHLOSSEN", Datum);

    k.Speichern();
    h.UpdateFile();
}

} // namespace qvt
