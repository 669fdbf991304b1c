// The range of Currency: a booking that would take the book beyond it is refused before it
// writes, since every closing from then on would fail converting the balance.
#include "book/buch.h"

namespace qvt {

std::optional<std::string> Bereichsfehler(const std::vector<TBuchungswert>& werte,
                                          const TRegion& r) {
    for (const TBuchungswert& w : werte) {
        // The value as the file holds it: a double.
        const double gespeichert = static_cast<double>(w.wert);
        if (ImWaehrungsbereich(gespeichert)) continue;
        return "Die Buchung wird nicht ausgeführt: \"" + std::string(w.schluessel) + "\" in \"" +
               w.datei + "\" käme" + (w.imAbschluss ? " beim nächsten Monatsabschluss" : "") +
               " auf " + RealText(gespeichert, r) +
               " und läge außerhalb des Währungsbereichs (±922337203685477" + r.DezimalTrenner +
               "5807).";
    }
    return std::nullopt;
}

void AbschlussWerte(const TIniStore& kasse, std::int64_t nEin, std::int64_t nAus, long double summe,
                    long double auszahlungen, std::vector<TBuchungswert>& werte) {
    // As the fee settlement computes them: the rates the month was opened with.
    const long double rEin = kasse.ReadFloat("Kopfdaten", "HonorarEingangsbuchung", Fehlwert);
    const long double rAus = kasse.ReadFloat("Kopfdaten", "HonorarAusgangsbuchung", Fehlwert);
    if (!ImWaehrungsbereich(rEin) || !ImWaehrungsbereich(rAus)) return;
    const double ein =
        static_cast<double>(static_cast<long double>(nEin) *
                            static_cast<long double>(RealZuCurrency(rEin).raw) / 10000.0L);
    const double aus =
        static_cast<double>(static_cast<long double>(nAus) *
                            static_cast<long double>(RealZuCurrency(rAus).raw) / 10000.0L);
    const double gesamt = static_cast<double>(static_cast<long double>(aus) + ein);
    const std::string& datei = kasse.Dateiname();
    werte.push_back({datei, "Honorare gesamt", gesamt, true});
    werte.push_back(
        {datei, "Summe", static_cast<double>(summe) - static_cast<long double>(gesamt), true});
    werte.push_back({datei, "Auszahlungen",
                     static_cast<long double>(gesamt) + static_cast<double>(auszahlungen), true});
}

} // namespace qvt
