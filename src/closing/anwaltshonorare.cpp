// Fee settlement: the month's lawyer's fees into a fee file and out of the box.
#include "base/dateinamen.h"
#include "closing/abschluss.h"
#include "store/wertschaden.h"

namespace qvt {

void Anwaltshonorare(const TAbschlussKontext& kontext, const std::string& Monat, TDateTime Datum) {
    // Released on every path.
    auto honorarIni = OeffneZumSchreiben(HonorarDateiName(Monat), kontext.tx, kontext.region);
    TIniStore& h = *honorarIni;
    TKassenKonto& k = kontext.dateien.Kasse();
    using B = TKassenKonto::TBereich;
    using S = TKassenKonto::TSeite;

    using W = TKassenKonto::TWert;
    // What it computes with, read before anything is written: a rate, a count or a total that
    // does not read stops it. Missing counts are no bookings.
    auto pruefe = [&](B b, std::string_view name, TZahlArt art, bool pflicht) {
        if (auto schaden = k.Schaden(b, name, art, pflicht)) Beschaedigt(*schaden);
    };
    auto satz = [&](S s, std::string_view name) {
        const double wert = k.Honorar(s);
        if (wert == Fehlwert) pruefe(B::Kopfdaten, name, TZahlArt::Real, true);
        return wert;
    };
    auto anzahl = [&](S s, std::string_view name) {
        const std::int32_t wert = k.Buchungen(s, Monat, 0);
        if (wert == 0) pruefe(B::Kasse, TVerbunden(name, Monat), TZahlArt::Ganz, false);
        return static_cast<long double>(wert);
    };
    // The rates the month was opened with, not the pact's current ones.
    const Currency rEin = RealZuCurrency(satz(S::Eingang, "HonorarEingangsbuchung"));
    const Currency rAus = RealZuCurrency(satz(S::Ausgang, "HonorarAusgangsbuchung"));
    const long double nEin = anzahl(S::Eingang, "Eingangsbuchungen");
    const long double nAus = anzahl(S::Ausgang, "Ausgangsbuchungen");
    const long double summe = k.GepruefterWert(W::Summe);
    const long double auszahlungen = k.GepruefterWert(W::Auszahlungen);

    h.WriteString("Honorarberechnung", "Buchungsmonat", Monat);
    h.WriteDateTime("Honorarberechnung", "berechnet am", Datum);

    h.WriteFloat("Honorare", "Honorare aus Einbuchungen",
                 static_cast<double>(nEin * static_cast<long double>(rEin.raw) / 10000.0L));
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

    const long double gesamt = gelesen("Honorare gesamt");
    k.SetzeWert(W::Summe, static_cast<double>(summe - gesamt));
    k.SetzeWert(W::Auszahlungen, static_cast<double>(gesamt + auszahlungen));
    k.SchreibeZeit(B::Kopfdaten, "ABGESCHLOSSEN", Datum);

    k.Speichern();
    h.UpdateFile();
}

} // namespace qvt
