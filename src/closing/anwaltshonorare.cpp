// Fee settlement: the month's lawyer's fees into a fee file and out of the box.
#include "book/buch.h"

namespace qvt {

void TBuch::Anwaltshonorare(const std::string& Monat, TDateTime Datum) {
    auto honorarIni = Oeffne(HonorarDateiName(Monat)); // released on every path
    TIniStore& h = *honorarIni;
    TIniStore& k = Kasse();

    // The rates the month was opened with, not the pact's current ones.
    const Currency rEin =
        RealZuCurrency(k.ReadFloat("Kopfdaten", "HonorarEingangsbuchung", Fehlwert));
    const Currency rAus =
        RealZuCurrency(k.ReadFloat("Kopfdaten", "HonorarAusgangsbuchung", Fehlwert));

    h.WriteString("Honorarberechnung", "Buchungsmonat", Monat);
    h.WriteDateTime("Honorarberechnung", "berechnet am", Datum);

    const long double nEin = k.ReadInteger("Kasse", "Eingangsbuchungen" + Monat, 0);
    h.WriteFloat("Honorare", "Honorare aus Einbuchungen",
                 static_cast<double>(nEin * static_cast<long double>(rEin.raw) / 10000.0L));
    const long double nAus = k.ReadInteger("Kasse", "Ausgangsbuchungen" + Monat, 0);
    h.WriteFloat("Honorare", "Honorare aus Ausbuchungen",
                 static_cast<double>(nAus * static_cast<long double>(rAus.raw) / 10000.0L));

    // Read back through their text form, as the fee file holds them.
    auto gelesen = [&](const char* schluessel) {
        return static_cast<long double>(h.ReadFloat("Honorare", schluessel, Fehlwert));
    };
    h.WriteFloat("Honorare", "Honorare gesamt",
                 static_cast<double>(gelesen("Honorare aus Ausbuchungen") +
                                     gelesen("Honorare aus Einbuchungen")));

    k.WriteDateTime("Honorarbuchung", "Datum", Datum);
    for (const char* schluessel :
         {"Honorare aus Einbuchungen", "Honorare aus Ausbuchungen", "Honorare gesamt"})
        k.WriteFloat("Honorarbuchung", schluessel, static_cast<double>(gelesen(schluessel)));

    const long double gesamt = gelesen("Honorare gesamt");
    k.WriteFloat("Kasse", "Summe",
                 static_cast<double>(
                     static_cast<long double>(k.ReadFloat("Kasse", "Summe", Fehlwert)) - gesamt));
    k.WriteFloat("Kasse", "Auszahlungen",
                 static_cast<double>(gesamt + static_cast<long double>(
                                                  k.ReadFloat("Kasse", "Auszahlungen", Fehlwert))));
    k.WriteDateTime("Kopfdaten", "ABGESCHLOSSEN", Datum);

    k.UpdateFile();
    h.UpdateFile();
}

} // namespace qvt
