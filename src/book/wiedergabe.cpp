// A booking script replayed on the book: the command, its unit, and what a script line does to
// the book (the lines themselves are read and run in script/).
#include "base/teilhabername.h"
#include "book/buch.h"
#include "book/einheit.h"
#include "book/korrektur.h"
#include "script/autobuchen.h"
#include "script/zeilenlauf.h"

namespace qvt {

// The partner stores stay open through the lines: closed once they are done, whichever way,
// before the unit is written or dropped. Not so line by line, where every line is written.
class TBuch::TSkriptSeite final : public TSkriptBuch {
public:
    TSkriptSeite(TBuch& buch, bool zeilenweise) : buch_(buch), zeilenweise_(zeilenweise) {
        buch_.teilhaber_.Wiedergabe(!zeilenweise);
    }
    ~TSkriptSeite() override {
        buch_.skriptZeile_ = 0;
        buch_.TeilhaberStoresSchliessen();
    }
    TSkriptSeite(const TSkriptSeite&) = delete;
    TSkriptSeite& operator=(const TSkriptSeite&) = delete;

    void Zeile(std::size_t nr, std::size_t anzahl) override {
        if (zeilenweise_ && nr > 1 && buch_.einheit_) buch_.einheit_->Zwischenstand();
        if (!buch_.meldungen_.Stumm()) buch_.ui_.Fortschritt(nr - 1, anzahl);
        buch_.skriptZeile_ = nr;
    }
    void Ende(std::size_t anzahl) override {
        buch_.skriptZeile_ = 0;
        if (!buch_.meldungen_.Stumm()) buch_.ui_.Fortschritt(anzahl, anzahl);
        // The month still open goes back to a store, which the book keeps after the replay.
        buch_.KassenIni();
    }
    void Uebersprungen(std::size_t nr, const std::string& grund) override {
        if (!buch_.meldungen_.Stumm()) buch_.ui_.Uebersprungen(nr, grund);
    }
    TDateTime Heute() override { return buch_.Heute(); }
    const TRegion& Region() override { return buch_.region_; }

    void NeuPakt(TDateTime datum) override { buch_.PaktNeu(datum); }
    // A name a replay has resolved before passed its check then.
    std::optional<std::string> Teilhaber(std::string_view name, bool mitDatei) override {
        ziel_ = buch_.BekanntesZiel(name);
        if (!ziel_) {
            if (auto fehler = TeilhaberNameFehler(name)) return fehler;
            ziel_ = buch_.ZielAufloesen(std::string(name));
            if (!ziel_) return std::string(); // a notice says why not
        }
        if (mitDatei && !buch_.TeilhaberExistiert(*ziel_))
            return "Teilhaber \"" + ziel_->name + "\" hat keine Datei";
        return std::nullopt;
    }
    TFolge Einzahlung(Currency betrag, TDateTime datum) override {
        return buch_.TeilhaberEinzahlung(*ziel_, buch_.buchMonat_, betrag, datum)
                   ? TFolge::Gebucht
                   : TFolge::Gemeldet;
    }
    TFolge Auszahlung(Currency betrag, TDateTime datum) override {
        if (buch_.TeilhaberAuszahlung(*ziel_, betrag, datum)) return TFolge::Gebucht;
        return buch_.ablehnung_.empty() ? TFolge::Abgelehnt : TFolge::Gemeldet;
    }
    void Monatsabschluss(const std::string& monat, TDateTime datum) override {
        buch_.Monatsabschluss(monat, datum);
    }
    void Ruhepunkt() override { buch_.tx_.Ruhepunkt(); }

private:
    TBuch& buch_;
    const bool zeilenweise_;
    TTeilhaberZiel* ziel_ = nullptr; // of the line running
};

TBefehlsErgebnis TBuch::BefehlAutobuchen(const std::string& dateiname, TAutobuchenBilanz* bilanz) {
    TAufzeichnung a;
    a.zeit = ProtokollZeit(ui_.Jetzt());
    a.aufruf = AufrufText({"autobuchen", dateiname});
    if (PaktExistiert()) {
        const TBefehlsErgebnis e{
            TBefehlsErgebnis::TArt::Still,
            "Ein Buchungsskript kann nur ausgeführt werden, solange kein Pakt existiert."};
        ProtokolliereOhneEinheit(tx_, Vermerk(a.zeit, a.aufruf, ErgebnisText(e)));
        return e;
    }
    const auto schraeg = dateiname.rfind('/');
    a.beschreibung = "Buchungsskript \"" +
                     (schraeg == std::string::npos ? dateiname : dateiname.substr(schraeg + 1)) +
                     "\"";
    const TAutobuchenBilanz b = Wiedergabe(dateiname, std::move(a), false);
    if (bilanz) *bilanz = b;
    return {};
}

TAutobuchenBilanz TBuch::Autobuchen(const std::string& FileName, bool zeilenweise) {
    return Wiedergabe(FileName, std::nullopt, zeilenweise);
}

TAutobuchenBilanz TBuch::Wiedergabe(const std::string& datei, std::optional<TAufzeichnung> befehl,
                                    bool zeilenweise) {
    // One unit for the whole script: every line saves into memory, and the book's files are
    // written once at the end. An error in a line leaves the lines before it booked and
    // nothing of its own: the unit is dropped and those lines run again into a fresh one.
    std::string bytes;
    std::optional<TSkriptZeilen> zeilen;
    std::size_t zeile = 0;
    bool gespielt = false;
    TAutobuchenBilanz bilanz;
    TEinheit einheit(*this, TEinheit::TArt::Wiedergabe());
    if (einheit.Aussen()) einheit.Befehl() = befehl;
    try {
        bytes = LiesSkript(datei);
        zeilen.emplace(SkriptZeilenAus(bytes));
        bilanz = AutobuchenZeilen(*zeilen, SIZE_MAX, zeilenweise, zeile);
        gespielt = true;
        if (auto& b = einheit.Befehl()) b->abschluesse = bilanz.abschluesse;
        einheit.Festschreiben();
    } catch (...) {
        const bool nachholen = zeilen && !gespielt && zeile > 0 && einheit.Aussen() && !zeilenweise;
        const TDateTime heute = Heute();
        const std::exception_ptr fehler =
            einheit.Fehlgeschlagen(std::current_exception(), !nachholen);
        if (nachholen) Nachholen(*zeilen, zeile, befehl, fehler, heute);
        std::rethrow_exception(fehler);
    }
    Anzeige();
    return bilanz;
}

TAutobuchenBilanz TBuch::AutobuchenZeilen(TSkriptZeilen& zeilen, std::size_t bis, bool zeilenweise,
                                          std::size_t& zeile) {
    TSkriptSeite seite(*this, zeilenweise);
    return SpieleZeilenAuf(zeilen, bis, seite, zeile); // called directly, the side being final
}

void TBuch::Nachholen(TSkriptZeilen& zeilen, std::size_t bis,
                      const std::optional<TAufzeichnung>& befehl, std::exception_ptr fehler,
                      TDateTime heute) {
    meldungen_.Stumm(true);
    bool gebucht = false;
    try {
        TEinheit einheit(*this, TEinheit::TArt::Wiedergabe(heute));
        einheit.Befehl() = befehl;
        std::size_t wieder = 0;
        const TAutobuchenBilanz davor = AutobuchenZeilen(zeilen, bis, false, wieder);
        if (auto& b = einheit.Befehl()) {
            // One line for the whole replay: what it booked, and where it ended.
            b->abschluesse = davor.abschluesse;
            b->ergebnis = FehlerText(fehler) + " (Zeile " + std::to_string(bis + 1) +
                          "; die Zeilen davor sind gebucht)";
        }
        einheit.Festschreiben();
        gebucht = true;
    } catch (...) {
        // Dropped as the unit ends: the first error is the one to report.
    }
    meldungen_.Stumm(false);
    if (!gebucht && befehl)
        ProtokolliereOhneEinheit(tx_, Vermerk(befehl->zeit, befehl->aufruf, FehlerText(fehler)));
}

} // namespace qvt
