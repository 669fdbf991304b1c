// The book's state, start-up, the display, pact creation and the cash file.
#include "book/buch.h"

#include "base/fehler.h"
#include "book/buchform.h"
#include "book/korrektur.h"
#include "store/wertschaden.h"
#include "transaction/protokoll.h"

#include <bit>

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
    auto ini = std::make_unique<TIniStore>(name, tx_, region_);
    // Every operation saves the stores it opens: one that would mangle its file stops first.
    if (auto fehler = ini->Verlustfehler()) throw TQvtFehler(*fehler);
    return ini;
}

std::unique_ptr<TIniStore> TBuch::OeffneZumLesen(const std::string& name) {
    auto ini = std::make_unique<TIniStore>(name, tx_, region_);
    // Read as the store holds it; nothing is saved, so nothing is lost.
    if (auto hinweis = ini->Lesehinweis()) Hinweis(*hinweis);
    return ini;
}

TBuch::TTeilhaberStore TBuch::TeilhaberStore(const std::string& datei) {
    if (!wiedergabe_) return {std::make_unique<TTeilhaberIni>(Oeffne(datei)), nullptr};
    auto [it, neu] = offeneTeilhaber_.try_emplace(datei);
    if (neu) {
        try {
            // A file the replay makes needs no store: nothing else is in it.
            if (tx_.FehltGanz(datei)) it->second = TTeilhaberAkte::Oeffne(datei, tx_, region_);
            if (!it->second) it->second = std::make_unique<TTeilhaberIni>(Oeffne(datei));
        } catch (...) {
            offeneTeilhaber_.erase(it);
            throw;
        }
    }
    return {nullptr, it->second.get()};
}

TBuch::TTeilhaberStore TBuch::TeilhaberStore(TTeilhaberZiel& ziel) {
    if (ziel.konto) return {nullptr, ziel.konto};
    TTeilhaberStore store = TeilhaberStore(ziel.datei);
    if (wiedergabe_) ziel.konto = &*store; // open until the replay's stores close
    return store;
}

void TBuch::TeilhaberStoresSchliessen() {
    wiedergabe_ = false;
    aufgeloest_.Leeren();
    ziel_ = {};
    offeneTeilhaber_.clear();
    // Only after an error, which puts back the book's state anyway: a replay that ends well
    // hands its cash file over to a store first.
    if (kasse_ && !kasse_->Store()) kasse_.reset();
}

void TBuch::KasseOeffnen(std::string name) {
    kasse_.reset(); // one store of a file at a time
    kasse_ = std::make_unique<TKassenIni>(Oeffne(name));
}

TKassenKonto& TBuch::KassenKonto() {
    if (!kasse_) {
        // The start left the month unopened rather than open it with a damaged value.
        if (startSchaden_) Beschaedigt(*startSchaden_);
        throw TQvtFehler("Es ist keine Kassendatei geöffnet");
    }
    return *kasse_;
}

TIniStore* TBuch::KassenIni() {
    if (!kasse_) return nullptr;
    // A replay's month in the file's own form, saved after every booking: the store reads what
    // that form last saved.
    if (!kasse_->Store()) KasseOeffnen(kasse_->Dateiname());
    return kasse_->Store();
}

TIniStore& TBuch::Pakt() const {
    if (!paktIni_)
        throw TQvtFehler("Die Paktdatei \"" + VollerName(PaktDateiName) + "\" ist nicht geöffnet");
    return *paktIni_;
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

const std::string& TBuch::TagText(TDateTime datum) {
    const auto bits = std::bit_cast<std::uint64_t>(datum);
    if (tagBits_ != bits) {
        tagText_ = DatumText(datum, region_);
        tagBits_ = bits;
    }
    return tagText_;
}

void TBuch::Hinweis(const std::string& text) {
    if (stumm_) return;
    if (skriptZeile_)
        ui_.SkriptHinweis(skriptZeile_, text);
    else
        ui_.Hinweis(text);
}

TBefehlsErgebnis TBuch::AlsEinheit(const TBefehlsAufruf& aufruf,
                                   const std::function<TBefehlsErgebnis()>& befehl) {
    const bool aussen = !tx_.InEinheit();
    tx_.Beginne();
    if (aussen) heute_ = ui_.Heute();
    try {
        if (aussen) {
            laufend_ = TAufzeichnung{};
            laufend_->zeit = ProtokollZeit(ui_.Jetzt());
            laufend_->aufruf = aufruf.aufruf;
            laufend_->beschreibung = aufruf.beschreibung ? aufruf.beschreibung() : "";
            laufend_->abschluesse = aufruf.abschluesse;
        }
        TBefehlsErgebnis ergebnis = befehl();
        if (aussen) {
            laufend_->ergebnis = ErgebnisText(ergebnis);
            // A command the user called off is no command: logged only should it have written.
            laufend_->auchOhneDateien = ergebnis.art != TBefehlsErgebnis::TArt::Abgebrochen;
            tx_.Aufzeichnen(*laufend_);
        }
        tx_.Festschreiben();
        if (aussen) {
            heute_.reset();
            laufend_.reset();
        }
        return ergebnis;
    } catch (const TWertFehler& f) {
        // Named as the command calls what it did not do; nothing of it is written.
        const TWertFehler fehler(f.Schaden(), aufruf.vorhaben);
        if (aussen) {
            heute_.reset();
            Zuruecksetzen(true);
            ProtokolliereLaufendenFehler(std::make_exception_ptr(fehler));
        }
        throw fehler;
    } catch (...) {
        // An inner unit leaves this to the outer one, which ends with the same error.
        if (aussen) {
            heute_.reset();
            Zuruecksetzen(true);
            ProtokolliereLaufendenFehler(std::current_exception());
        }
        throw;
    }
}

void TBuch::ProtokolliereLaufendenFehler(std::exception_ptr fehler) {
    if (laufend_)
        ProtokollEintrag(laufend_->zeit, std::nullopt, laufend_->aufruf, FehlerText(fehler), {});
    laufend_.reset();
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
        if (!zurueck.empty())
            ProtokollEintrag(ProtokollZeit(ui_.Jetzt()), std::nullopt,
                             laufend_ ? laufend_->aufruf : std::string("start"),
                             "ein unterbrochener Befehl wurde zurückgenommen", zurueck);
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
        ProtokollEintrag(ProtokollZeit(ui_.Jetzt()), std::nullopt, "start",
                         "ein unterbrochener Befehl wurde zurückgenommen", zurueck);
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
    tx_.Beginne();
    heute_ = ui_.Heute();
    try {
        if (OeffnePakt()) {
            // Without its month the start would open "A_Kassendaten.qvt".
            if (!paktIni_->ValueExists(AktuelleDaten, "Buchungsmonat"))
                Beschaedigt({PaktDateiName, AktuelleDaten, "Buchungsmonat", std::nullopt});
            AussenGeaendertHinweis();
            KassendateiAuf(buchMonat_, Heute());
        }
        // Logged when it wrote anything (a cash file made or opened anew), but no command to
        // take back.
        TAufzeichnung start;
        start.zeit = ProtokollZeit(ui_.Jetzt());
        start.aufruf = "start";
        start.umkehrbar = start.auchOhneDateien = false;
        tx_.Aufzeichnen(std::move(start));
        tx_.Festschreiben();
    } catch (const TWertFehler& f) {
        // The month is not opened with a value that does not read: nothing is written, the
        // book can be read, and the commands that would compute with the value refuse.
        heute_.reset();
        TWertSchaden schaden = f.Schaden();
        Zuruecksetzen(false);
        startSchaden_ = std::move(schaden);
        return;
    } catch (...) {
        heute_.reset();
        Zuruecksetzen(false);
        throw;
    }
    heute_.reset();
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
    tagBits_.reset(); // written in the form just read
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
    if (!anzeigeAus_) ui_.Anzeige(AnzeigeDaten());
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

void TBuch::KassendateiAuf(const std::string& Monat, TDateTime Datum) {
    const std::string name = KassenDateiName(Monat);
    const bool existierte = tx_.Existiert(name);
    // A replay's months are much alike: the next gets room for as much as the last held.
    auto* vormonat = dynamic_cast<TKassenAkte*>(kasse_.get());
    const TKassenAkte::TUmfang umfang = vormonat ? vormonat->Umfang() : TKassenAkte::TUmfang{};
    // Released without saving: every operation saved its changes. The same file before it is
    // opened again; the month before once the new one has taken over the room of its indexes.
    if (kasse_ && kasse_->Dateiname() == name) {
        kasse_.reset();
        vormonat = nullptr;
    }
    // A month a replay opens anew is held in the cash file's own form until its closing.
    std::unique_ptr<TKassenKonto> neu;
    try {
        if (wiedergabe_ && tx_.FehltGanz(name))
            neu = TKassenAkte::Oeffne(name, tx_, region_, umfang, vormonat);
    } catch (...) {
        kasse_.reset(); // no month open, as when the month before was let go first
        throw;
    }
    kasse_ = std::move(neu);
    Currency uebertrag{0};
    bool initialisieren = !existierte;
    if (!kasse_) {
        auto k = Oeffne(name);
        if (k->ValueExists("Kopfdaten", "ABGESCHLOSSEN")) {
            // Carried over: a missing balance is 0, one that does not read is no balance.
            const double summe = k->ReadFloat("Kasse", "Summe", 0);
            if (summe == 0)
                if (auto schaden = WertSchaden(*k, "Kasse", "Summe", TZahlArt::Real, false))
                    Beschaedigt(*schaden);
            uebertrag = RealZuCurrency(summe);
            initialisieren = true;
        }
        kasse_ = std::make_unique<TKassenIni>(std::move(k));
    }
    if (initialisieren) {
        const TIniStore& p = Pakt();
        auto satz = [&](const char* schluessel) {
            return GepruefterReal(p, AktuelleDaten, schluessel);
        };
        kasse_->Eroeffnen(Monat, Datum, satz("Beitrag"), satz("HonorarEingangsbuchung"),
                          satz("HonorarAusgangsbuchung"),
                          static_cast<double>(CurrencyZuReal(uebertrag)));
    }
    kasse_->Speichern();
    Anzeige();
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
