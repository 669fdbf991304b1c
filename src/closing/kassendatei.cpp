// The month's cash file opened: made and initialised from the pact, or carried over from a
// closed month.
#include "base/dateinamen.h"
#include "closing/abschluss.h"
#include "store/wertschaden.h"

namespace qvt {

void KassendateiAuf(const TAbschlussKontext& k, const std::string& Monat, TDateTime Datum) {
    const std::string name = KassenDateiName(Monat);
    std::unique_ptr<TKassenKonto>& kasse = k.dateien.kasse;
    const bool existierte = k.tx.Existiert(name);
    // A replay's months are much alike: the next gets room for as much as the last held.
    auto* vormonat = dynamic_cast<TKassenAkte*>(kasse.get());
    const TKassenAkte::TUmfang umfang = vormonat ? vormonat->Umfang() : TKassenAkte::TUmfang{};
    // Released without saving: every operation saved its changes. The same file before it is
    // opened again; the month before once the new one has taken over the room of its indexes.
    if (kasse && kasse->Dateiname() == name) {
        kasse.reset();
        vormonat = nullptr;
    }
    // A month a replay opens anew is held in the cash file's own form until its closing.
    std::unique_ptr<TKassenKonto> neu;
    try {
        if (k.wiedergabe && k.tx.FehltGanz(name))
            neu = TKassenAkte::Oeffne(name, k.tx, k.region, umfang, vormonat);
    } catch (...) {
        kasse.reset(); // no month open, as when the month before was let go first
        throw;
    }
    kasse = std::move(neu);
    Currency uebertrag{0};
    bool initialisieren = !existierte;
    if (!kasse) {
        auto ini = OeffneZumSchreiben(name, k.tx, k.region);
        if (ini->ValueExists("Kopfdaten", "ABGESCHLOSSEN")) {
            // Carried over: a missing balance is 0, one that does not read is no balance.
            const double summe = ini->ReadFloat("Kasse", "Summe", 0);
            if (summe == 0)
                if (auto schaden = WertSchaden(*ini, "Kasse", "Summe", TZahlArt::Real, false))
                    Beschaedigt(*schaden);
            uebertrag = RealZuCurrency(summe);
            initialisieren = true;
        }
        kasse = std::make_unique<TKassenIni>(std::move(ini));
    }
    if (initialisieren) {
        const TIniStore& p = k.dateien.Pakt();
        auto satz = [&](const char* schluessel) {
            return GepruefterReal(p, "aktuelle Daten", schluessel);
        };
        kasse->Eroeffnen(Monat, Datum, satz("Beitrag"), satz("HonorarEingangsbuchung"),
                         satz("HonorarAusgangsbuchung"),
                         static_cast<double>(CurrencyZuReal(uebertrag)));
    }
    kasse->Speichern();
    k.meldungen.Anzeige();
}

} // namespace qvt
