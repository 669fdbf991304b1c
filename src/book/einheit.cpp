// The book's unit: beginning, recording, writing and dropping a command's changes.
#include "book/einheit.h"

#include "base/dateinamen.h"
#include "book/korrektur.h"
#include "store/wertschaden.h"

namespace qvt {

TBuch::TEinheit::TEinheit(TBuch& buch, TArt art) : buch_(buch), art_(std::move(art)) {
    if (art_.roh) {
        // The stores let go of their files: the unit writes them as it puts them.
        buch_.kasse_.reset();
        buch_.paktIni_.reset();
        buch_.tx_.Verwerfen();
    }
    aussen_ = !buch_.tx_.InEinheit();
    buch_.tx_.Beginne();
    if (!aussen_) return;
    buch_.heute_ = art_.heute ? *art_.heute : buch_.ui_.Heute();
    buch_.einheit_ = this;
    if (art_.anzeigeDanach) buch_.meldungen_.AnzeigeAus(true);
}

TBuch::TEinheit::~TEinheit() {
    if (!offen_) return;
    try {
        Verwerfen();
    } catch (...) {
    }
}

void TBuch::TEinheit::Ende() {
    offen_ = false;
    if (!aussen_) return;
    buch_.heute_.reset();
    buch_.einheit_ = nullptr;
    if (art_.anzeigeDanach) buch_.meldungen_.AnzeigeAus(false);
}

void TBuch::TEinheit::Zwischenstand() {
    buch_.tx_.Festschreiben();
    buch_.tx_.Beginne();
}

void TBuch::TEinheit::Festschreiben() {
    if (art_.roh) {
        buch_.paktIni_ = buch_.Oeffne(PaktDateiName);
        buch_.buchMonat_ = buch_.paktIni_->ReadString("aktuelle Daten", "Buchungsmonat", "");
        if (buch_.tx_.Existiert(PaktDateiName))
            buch_.KasseOeffnen(KassenDateiName(buch_.buchMonat_));
    }
    if (aussen_ && befehl_) buch_.tx_.Aufzeichnen(*befehl_);
    buch_.tx_.Festschreiben();
    Ende();
}

void TBuch::TEinheit::Verwerfen() {
    if (aussen_) {
        buch_.heute_.reset();
        // Still the running unit: a replay's display stays back, and a put-back names its command.
        buch_.Zuruecksetzen(art_.mitKasse);
    }
    Ende();
}

std::exception_ptr TBuch::TEinheit::Fehlgeschlagen(std::exception_ptr fehler, bool protokollieren) {
    if (art_.vorhaben) {
        // Named as the command calls what it did not do.
        try {
            std::rethrow_exception(fehler);
        } catch (const TWertFehler& f) {
            fehler = std::make_exception_ptr(TWertFehler(f.Schaden(), art_.vorhaben));
        } catch (...) {
        }
    }
    const bool aussen = aussen_;
    Verwerfen();
    // An inner unit leaves this to the outer one, which ends with the same error.
    if (aussen && protokollieren && befehl_)
        ProtokolliereOhneEinheit(
            buch_.tx_, Vermerk(befehl_->zeit, befehl_->aufruf, FehlerText(fehler)), art_.nummer);
    return fehler;
}

} // namespace qvt
