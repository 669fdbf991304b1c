// The book's state, start-up, the display, pact creation and the cash file.
#include "book/buch.h"

#include "base/fehler.h"
#include "book/buchform.h"
#include "book/einheit.h"
#include "book/korrektur.h"
#include "store/wertschaden.h"
#include "transaction/protokoll.h"

namespace qvt {

namespace {
constexpr const char* AktuelleDaten = "aktuelle Daten";
constexpr const char* Startdaten = "Startdaten";
} // namespace

TBuch::TBuch(TOberflaeche& ui, TDateisystem& fs, TRegion region)
    : ui_(ui), tx_(fs), region_(region), einstellungen_(std::move(region)) {
    tx_.ProtokollHinweis = [this](const std::string& text) { ui_.Hinweis(text); };
}

TBuch::~TBuch() = default;

std::unique_ptr<TIniStore> TBuch::Oeffne(const std::string& name) const {
    // Every operation saves the stores it opens: one that would mangle its file stops first.
    return OeffneZumSchreiben(name, tx_, region_);
}

std::unique_ptr<TIniStore> TBuch::OeffneZumLesen(const std::string& name) {
    auto ini = std::make_unique<TIniStore>(name, tx_, region_);
    // Read as the store holds it; nothing is saved, so nothing is lost.
    if (auto hinweis = ini->Lesehinweis()) Hinweis(*hinweis);
    return ini;
}

void TBuch::TeilhaberStoresSchliessen() {
    teilhaber_.Schliessen();
    // Only after an error, which puts back the book's state anyway: a replay that ends well
    // hands its cash file over to a store first.
    if (kasse_ && !kasse_->Store()) kasse_.reset();
}

void TBuch::KasseOeffnen(std::string name) {
    kasse_.reset(); // one store of a file at a time
    kasse_ = std::make_unique<TKassenIni>(Oeffne(name));
}

TIniStore* TBuch::KassenIni() {
    if (!kasse_) return nullptr;
    // A replay's month in the file's own form, saved after every booking: the store reads what
    // that form last saved.
    if (!kasse_->Store()) KasseOeffnen(kasse_->Dateiname());
    return kasse_->Store();
}

bool TBuch::TeilhaberExistiert(const std::string& Teilhaber) const {
    return tx_.Existiert(TeilhaberDateiName(Teilhaber));
}

namespace {

// The notice after a start that put back an interrupted command: the files, a few by name.
std::string UnterbrochenText(const std::vector<std::string>& namen) {
    constexpr std::size_t Genannt = 5;
    std::string text = "Ein unterbrochener Befehl wurde zurückgenommen: ";
    for (std::size_t i = 0; i < namen.size() && i < Genannt; ++i)
        text += (i ? ", " : "") + namen[i];
    if (namen.size() > Genannt)
        text += " und " + std::to_string(namen.size() - Genannt) + " weitere Dateien";
    return text;
}

} // namespace

TDateTime TBuch::Heute() {
    return heute_ ? *heute_ : ui_.Heute();
}

void TBuch::Hinweis(const std::string& text) {
    meldungen_.Hinweis(text);
}

void TBuch::TBuchMeldungen::Zeigen(const std::string& text) {
    if (buch_.skriptZeile_)
        buch_.ui_.SkriptHinweis(buch_.skriptZeile_, text);
    else
        buch_.ui_.Hinweis(text);
}

void TBuch::TBuchMeldungen::Auffrischen() {
    buch_.ui_.Anzeige(buch_.AnzeigeDaten());
}

TBefehlsErgebnis TBuch::AlsEinheit(const TBefehlsAufruf& aufruf,
                                   const std::function<TBefehlsErgebnis()>& befehl) {
    TEinheit einheit(*this, TEinheit::TArt::Befehl(aufruf.vorhaben));
    try {
        if (einheit.Aussen()) {
            TAufzeichnung& a = einheit.Befehl().emplace();
            a.zeit = ProtokollZeit(ui_.Jetzt());
            a.aufruf = aufruf.aufruf;
            a.beschreibung = aufruf.beschreibung ? aufruf.beschreibung() : "";
            a.abschluesse = aufruf.abschluesse;
        }
        TBefehlsErgebnis ergebnis = befehl();
        if (auto& a = einheit.Befehl()) {
            a->ergebnis = ErgebnisText(ergebnis);
            // A command the user called off is no command: logged only should it have written.
            a->auchOhneDateien = ergebnis.art != TBefehlsErgebnis::TArt::Abgebrochen;
        }
        einheit.Festschreiben();
        return ergebnis;
    } catch (...) {
        std::rethrow_exception(einheit.Fehlgeschlagen(std::current_exception()));
    }
}

void TBuch::Zuruecksetzen(bool mitKasse) {
    TeilhaberStoresSchliessen();
    kasse_.reset();
    paktIni_.reset();
    tx_.Verwerfen();
    // The command's error is the one to report: what fails here shows at the next command.
    try {
        // A journal that a failed put-back left is dealt with while the error is fresh.
        const std::vector<std::string> zurueck = tx_.Wiederherstellen();
        if (!zurueck.empty()) {
            const auto* befehl = einheit_ ? &einheit_->Befehl() : nullptr;
            ProtokolliereOhneEinheit(
                tx_,
                Vermerk(ProtokollZeit(ui_.Jetzt()),
                        befehl && *befehl ? (*befehl)->aufruf : std::string("start"),
                        "ein unterbrochener Befehl wurde zurückgenommen"),
                std::nullopt, zurueck);
        }
        paktIni_ = Oeffne(PaktDateiName);
        buchMonat_ = paktIni_->ReadString(AktuelleDaten, "Buchungsmonat", "");
        if (mitKasse && PaktExistiert() && !startSchaden_)
            KasseOeffnen(KassenDateiName(buchMonat_));
    } catch (const std::exception&) {
    }
    Anzeige();
}

void TBuch::Zuruecklegen(bool befehlFolgt) {
    const std::vector<std::string> zurueck = tx_.Wiederherstellen();
    if (befehlFolgt) {
        // The clean-up reads the folder anyway: the command that follows needs it read once.
        std::vector<std::string> namen;
        if (RaeumeTempDateienAuf(".", &namen)) tx_.OrdnerGelesen(std::move(namen));
    } else {
        RaeumeTempDateienAuf();
    }
    if (!zurueck.empty()) {
        Hinweis(UnterbrochenText(zurueck));
        ProtokolliereOhneEinheit(tx_,
                                 Vermerk(ProtokollZeit(ui_.Jetzt()), "start",
                                         "ein unterbrochener Befehl wurde zurückgenommen"),
                                 std::nullopt, zurueck);
    }
    if (!tx_.Beiseitegelegt().empty())
        Hinweis("Ein unvollständiges Journal, das nie in Kraft war, wurde beiseitegelegt (als \"" +
                VollerName(tx_.Beiseitegelegt()) +
                "\"); der Befehl, der es schrieb, hat keine Datei geändert");
    for (const std::string& name : tx_.FremdeAufzeichnungen())
        Hinweis("Die Datei \"" + VollerName(name) +
                "\" ist keine Aufzeichnung dieses Buchs (Name oder Nummer ist keiner, den "
                "Quorvantel vergibt) und wird nicht beachtet; bitte sie entfernen");
}

void TBuch::Start(bool befehlFolgt) {
    Zuruecklegen(befehlFolgt); // before anything else of the book is read
    // Opening the month's cash file may initialise it: a command like any other. The stores of
    // an earlier start are closed before the unit begins, so that it reads the disk.
    kasse_.reset();
    paktIni_.reset();
    startSchaden_.reset();
    try {
        TEinheit einheit(*this, TEinheit::TArt::Start());
        try {
            if (OeffnePakt()) {
                // Without its month the start would open "A_Kassendaten.qvt".
                if (!paktIni_->ValueExists(AktuelleDaten, "Buchungsmonat"))
                    Beschaedigt({PaktDateiName, AktuelleDaten, "Buchungsmonat", std::nullopt});
                AussenGeaendertHinweis();
                KassendateiAuf(buchMonat_, Heute());
            }
            // Logged when it wrote anything (a cash file made or opened anew), but no command
            // to take back.
            TAufzeichnung& start = einheit.Befehl().emplace();
            start.zeit = ProtokollZeit(ui_.Jetzt());
            start.aufruf = "start";
            start.umkehrbar = start.auchOhneDateien = false;
            einheit.Festschreiben();
        } catch (...) {
            std::rethrow_exception(einheit.Fehlgeschlagen(std::current_exception(), false));
        }
    } catch (const TWertFehler& f) {
        // The month is not opened with a value that does not read: nothing is written, the
        // book can be read, and the commands that would compute with the value refuse.
        startSchaden_ = f.Schaden();
        return;
    }
    Anzeige();
}

// Once a session, before the start writes: a later line would state the changed bytes.
void TBuch::AussenGeaendertHinweis() {
    if (aussenGemeldet_) return;
    aussenGemeldet_ = true;
    if (auto text = AussenGeaendertText(tx_.Fs(), buchMonat_)) ui_.Hinweis(*text);
}

std::optional<std::string> AussenGeaendertText(const TDateisystem& fs,
                                               const std::string& buchMonat) {
    const std::vector<std::string> namen =
        AussenGeaendert(fs, {PaktDateiName, KassenDateiName(buchMonat)});
    if (namen.empty()) return std::nullopt;
    std::string liste;
    for (const std::string& n : namen)
        liste += (liste.empty() ? "" : ", ") + n;
    return "Seit dem letzten Befehl außerhalb des Programms geändert: " + liste +
           ". \"qvt pruefen\" (im Fenster \"Buch prüfen …\") nennt alles, was das "
           "Protokoll davon weiß.";
}

bool TBuch::OeffnePakt(bool nurLesen) {
    kasse_.reset();
    paktIni_.reset();
    const bool paktDa = tx_.Existiert(PaktDateiName);
    // A new book follows the user's settings, an existing one the form it was written in.
    region_ = einstellungen_;
    paktIni_ = nurLesen ? OeffneZumLesen(PaktDateiName) : Oeffne(PaktDateiName);
    if (paktDa)
        region_ = RegionDesBuchs(*paktIni_, einstellungen_,
                                 [this](const std::string& name) { return tx_.Fs().Lies(name); });
    tag_.Vergessen(); // written in the form just read
    buchMonat_ = paktIni_->ReadString(AktuelleDaten, "Buchungsmonat", buchMonat_);
    einBetragText_ = RealText(paktIni_->ReadFloat(AktuelleDaten, "Beitrag", 100), region_);
    return paktDa;
}

void TBuch::StartNurLesen() {
    if (OeffnePakt(true) && tx_.Existiert(KassenDateiName(buchMonat_))) {
        auto kasse = OeffneZumLesen(KassenDateiName(buchMonat_));
        if (!kasse->ValueExists("Kopfdaten", "ABGESCHLOSSEN"))
            kasse_ = std::make_unique<TKassenIni>(std::move(kasse));
    }
    Anzeige();
}

TAnzeigeDaten TBuch::AnzeigeDaten() const {
    TAnzeigeDaten d;
    d.paktExistiert = tx_.Existiert(PaktDateiName);
    d.buchMonat = buchMonat_;
    if (!d.paktExistiert) return d;
    TAnzeigeDaten::TWerte w;
    using S = TKassenKonto::TSeite;
    if (kasse_) {
        w.einBuchungen = IntegerText(kasse_->Buchungen(S::Eingang, buchMonat_, Fehlwert));
        w.ausBuchungen = IntegerText(kasse_->Buchungen(S::Ausgang, buchMonat_, Fehlwert));
        w.kasse = RealText(kasse_->Wert(TKassenKonto::TWert::Summe), region_);
    } else {
        // No cash file open: nothing to show, rather than a count of the default.
        w.einBuchungen = w.ausBuchungen = w.kasse = "---";
    }
    const double anteil = paktIni_ ? paktIni_->ReadFloat(AktuelleDaten, "Sozialanteil", Fehlwert)
                                   : static_cast<double>(Fehlwert);
    w.sozialanteil = RealText(anteil, region_);
    w.eigenanteil = RealText(static_cast<double>(1.0L - anteil), region_);
    d.werte = std::move(w);
    return d;
}

void TBuch::Anzeige() {
    meldungen_.Anzeige();
}

void TBuch::PaktNeu(TDateTime Datum) {
    int jahr, monat, tag;
    DekodiereDatum(Datum, jahr, monat, tag);
    std::string m = std::to_string(monat);
    if (m.size() == 1) m = "0" + m;
    buchMonat_ = std::to_string(jahr) + m;

    TIniStore& p = Pakt();
    p.WriteDateTime(Startdaten, "Quorvantel begonnen am", Datum);
    p.WriteString(Startdaten, "Buchungsmonat", buchMonat_);
    p.WriteFloat(Startdaten, "Beitrag", 100);
    p.WriteFloat(Startdaten, "HonorarEingangsbuchung", 0.5);
    p.WriteFloat(Startdaten, "HonorarAusgangsbuchung", 2);
    p.WriteFloat(Startdaten, "SozVerhältnisregler", 0.5);
    p.WriteFloat(Startdaten, "SozWichtung", 0.85);

    p.WriteString(AktuelleDaten, "Buchungsmonat", buchMonat_);
    p.WriteFloat(AktuelleDaten, "Beitrag", 100);
    p.WriteFloat(AktuelleDaten, "HonorarEingangsbuchung", 0.5);
    p.WriteFloat(AktuelleDaten, "HonorarAusgangsbuchung", 2);
    p.WriteFloat(AktuelleDaten, "SozVerhältnisregler", 0.5);
    p.WriteFloat(AktuelleDaten, "Sozialanteil", 0.5);
    p.WriteFloat(AktuelleDaten, "SozWichtung", 0.85);

    p.UpdateFile();

    if (tx_.Existiert(PaktDateiName)) {
        buchMonat_ = p.ReadString(AktuelleDaten, "Buchungsmonat", buchMonat_);
        KassendateiAuf(buchMonat_, Heute());
        Anzeige();
    }
}

} // namespace qvt

namespace qvt {

TBefehlsErgebnis TBuch::BefehlPaktAnlegen() {
    const TBefehlsAufruf aufruf{
        "pakt-anlegen", [&] { return "Anlegen des Pakts am " + DatumText(Heute(), region_); }};
    return AlsEinheit(aufruf, [&]() -> TBefehlsErgebnis {
        if (!ui_.Frage("Neue Buchungsdateien anlegen?", "neuer Pakt"))
            return {TBefehlsErgebnis::TArt::Abgebrochen, {}};
        // A pact made meanwhile (by a script, by another program) would lose its current values
        // and booking month: the command only ever starts a book.
        if (PaktExistiert()) {
            const std::string grund = "Es existiert bereits ein Pakt.";
            Hinweis(grund);
            return {TBefehlsErgebnis::TArt::Abgelehnt, grund};
        }
        PaktNeu(Heute());
        return {};
    });
}

} // namespace qvt
