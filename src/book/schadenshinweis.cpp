// The notice after a start on a book whose values do not all read: the commands that would
// compute with such a value refuse, and the user learns of it at once, not at the next booking.
#include "book/buch.h"
#include "store/wertschaden.h"

namespace qvt {

std::optional<std::string> TBuch::SchadensHinweis() const {
    if (!paktIni_ || !PaktExistiert()) return std::nullopt;
    std::vector<TWertSchaden> schaeden;
    auto merke = [&](std::optional<TWertSchaden> s) {
        if (s) schaeden.push_back(std::move(*s));
    };
    if (startSchaden_) schaeden.push_back(*startSchaden_);
    constexpr const char* AktuelleDaten = "aktuelle Daten";
    for (const char* schluessel : {"Beitrag", "HonorarEingangsbuchung", "HonorarAusgangsbuchung",
                                   "SozVerhältnisregler", "Sozialanteil", "SozWichtung"})
        merke(WertSchaden(*paktIni_, AktuelleDaten, schluessel, TZahlArt::Real));
    if (kasse_) {
        using B = TKassenKonto::TBereich;
        for (const char* schluessel : {"HonorarEingangsbuchung", "HonorarAusgangsbuchung"})
            merke(kasse_->Schaden(B::Kopfdaten, schluessel, TZahlArt::Real));
        for (const char* schluessel : {"Summe", "Einzahlungen", "Eigenanteile", "Auszahlungen"})
            merke(kasse_->Schaden(B::Kasse, schluessel, TZahlArt::Real));
        for (const char* zaehler : {"Eingangsbuchungen", "Ausgangsbuchungen"})
            merke(kasse_->Schaden(B::Kasse, TVerbunden(zaehler, buchMonat_), TZahlArt::Ganz));
        merke(kasse_->Schaden(B::Kasse, "SummeVormonat", TZahlArt::Real, false));
    }
    if (schaeden.empty()) return std::nullopt;
    std::string text = "Das Buch ist beschädigt: ";
    for (std::size_t i = 0; i < schaeden.size(); ++i) {
        // The start's own finding may be one of those looked at again.
        bool doppelt = false;
        for (std::size_t j = 0; j < i; ++j)
            doppelt = doppelt || (schaeden[j].datei == schaeden[i].datei &&
                                  schaeden[j].sektion == schaeden[i].sektion &&
                                  schaeden[j].schluessel == schaeden[i].schluessel);
        if (!doppelt) text += (i ? ". " : "") + SchadenText(schaeden[i]);
    }
    return text + ". Einzahlungen, Auszahlungen und Monatsabschlüsse, die mit diesen Werten "
                  "rechnen müssten, werden abgelehnt. \"qvt pruefen\" (im Fenster \"Buch "
                  "prüfen …\") nennt, was im Buch beschädigt ist.";
}

} // namespace qvt
