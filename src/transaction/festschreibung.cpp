#include "transaction/festschreibung.h"

#include "base/fehler.h"
#include "transaction/ordnerstand.h"
#include "transaction/protokoll.h"
#include "transaction/speicherziele.h"
#include "transaction/vorausschreiber.h"

#include <algorithm>

namespace qvt {

TFestschreibung::TFestschreibung(const TDateisystem& fs, TEintraege& eintraege,
                                 TVorausSchreiber& voraus, TSpeicherziele& ziele,
                                 TOrdnerStand& ordner,
                                 const std::optional<TAufzeichnung>& aufzeichnung,
                                 const std::optional<TBefehlsSatz>& umschalten)
    : fs_(fs), eintraege_(eintraege), voraus_(voraus), ziele_(ziele), ordner_(ordner),
      aufzeichnung_(aufzeichnung), umgeschaltet_(umschalten.has_value()), satz_(umschalten) {}

std::optional<std::string> TFestschreibung::Schreibe() {
    Vorbereiten();
    try {
        // A journal left by a unit that could not be put back must be dealt with first.
        if (anzahl_ > 0 || satz_) PruefeJournal();
        // Each file's temporary file at once, so that only one file's bytes are composed at a
        // time; until the journal is in place, temporary files are all a failure leaves.
        for (auto& [name, e] : eintraege_)
            if (e->geaendert) Aufnehmen(*e);
        voraus_.WarteAlle(); // idle from here on
        if (dateien_.empty() && !satz_) {
            const std::vector<TProtokollStand> keine;
            if (aufzeichnung_ && aufzeichnung_->auchOhneDateien)
                hinweis_ = qvt::Protokolliere(fs_, Protokollzeile(std::nullopt), ProtokollGrenze(),
                                              &keine);
            return hinweis_;
        }
        ordner_.Vergiss(); // the folder changes from here on
        fs_.LegeVerzeichnisAn(BuchOrdner);
        if (!satz_ && aufzeichnung_ && aufzeichnung_->umkehrbar) NeuerSatz();
        SchreibeJournal();
    } catch (...) {
        RaeumeVorJournalAuf();
        throw;
    }
    Einsetzen();
    Abschliessen();
    return hinweis_;
}

void TFestschreibung::Vorbereiten() {
    for (const auto& [name, e] : eintraege_)
        anzahl_ += e->geaendert;
    // Few files are flushed one by one; many at once, by a flush of the whole file system, as
    // are those a writer wrote ahead (it flushes none of its own).
    vieleDateien_ = voraus_.Aktiv() || anzahl_ > 8;
    // The writer, once done with what it has, takes every second of the files still without a
    // temporary file while this thread writes the others: two threads create a folder's files
    // in about two thirds of the time one takes. Where handing over fails, this thread
    // writes them all.
    if (voraus_.Aktiv()) {
        try {
            voraus_.TempsTeilen(eintraege_);
        } catch (...) {
        }
    }
}

void TFestschreibung::PruefeJournal() const {
    if (!fs_.Fehlt(JournalName))
        throw TQvtFehler("Ein unterbrochener Befehl ist noch nicht zurückgenommen (\"" +
                         VollerName(JournalName) +
                         "\"). Der nächste Start nimmt ihn zurück: bitte das Fenster "
                         "schließen und wieder öffnen oder einen Befehl mit qvt geben; "
                         "gelingt das nicht, nennt die Meldung die Dateien und was zu "
                         "tun ist");
}

void TFestschreibung::Aufnehmen(TDateiEintrag& e) {
    ziele_.Pruefe(e, [&e] { return e.inhalt->Bytes(e.name); });
    if (!e.vorherBekannt) {
        e.vorher = fs_.Lies(e.ziel, nullptr, false, OhneGrenze);
        e.vorherBekannt = true;
    }
    std::optional<TDateiSumme> nachher;
    voraus_.Abwarten(e); // a file the writer has may still be in its hands
    if (e.entfernen) {
        if (!e.vorher) {
            e.geaendert = false;
            return;
        }
        dateien_.push_back({&e, {}, {}, {}});
    } else if (e.voraus && !e.voraus->temp.empty()) {
        // Written ahead and not saved since: its temporary file is ready.
        nachher = e.voraus->summe;
        dateien_.push_back({&e, std::move(e.voraus->temp), {}, {}});
        e.voraus.reset();
    } else if (!SchreibeTemp(e, nachher)) {
        return;
    }
    dateien_.back().nachher = nachher;
    journal_.push_back({e.name, e.vorher, nachher});
}

bool TFestschreibung::SchreibeTemp(TDateiEintrag& e, std::optional<TDateiSumme>& nachher) {
    e.voraus.reset();
    const std::string neu = (e.roh ? *e.roh : *e.inhalt).Bytes(e.name);
    // A save that gives the file the bytes it holds leaves it alone: a start-up that only
    // reads writes nothing.
    if (e.vorher && *e.vorher == neu) {
        e.geaendert = false;
        return false;
    }
    nachher = DateiSumme(neu);
    dateien_.push_back({&e, {}, {}, {}});
    TDatei& d = dateien_.back();
    d.temp = fs_.SchreibeTemp(e.ziel, neu, e.fehlt, false, e.name, true,
                              vieleDateien_ ? nullptr : &d.offen);
    return true;
}

void TFestschreibung::NeuerSatz() {
    const TKorrekturStand stand = Korrekturstand(fs_);
    verfallen_ = stand.zurueckgenommen;
    verfallen_.insert(verfallen_.end(), stand.verworfen.begin(), stand.verworfen.end());
    const TAufzeichnung& a = *aufzeichnung_;
    const std::uint64_t nummer = stand.naechsteNummer;
    satz_ = TBefehlsSatz{{nummer, a.abschluesse, BefehlsDateiName(nummer, a.abschluesse)},
                         {nummer, false, a.abschluesse, a.zeit, a.aufruf, a.beschreibung, {}}};
    // Named in its head, they are never offered again once it is in place, whether or not
    // their removal after it reaches the disk.
    for (const TBefehlsDatei& d : verfallen_)
        satz_->kopf.verworfen.push_back(d.nummer);
    std::sort(satz_->kopf.verworfen.begin(), satz_->kopf.verworfen.end());
}

void TFestschreibung::SchreibeJournal() {
    std::vector<const TJournalEintrag*> sicht;
    for (const TJournalEintrag& j : journal_)
        sicht.push_back(&j);
    TOffeneDatei journalOffen;
    journalTemp_ =
        fs_.SchreibeTemp(JournalName, JournalText(satz_ ? KopfText(satz_->kopf) : "", sicht), true,
                         false, JournalName, true, vieleDateien_ ? nullptr : &journalOffen);
    if (vieleDateien_) {
        fs_.FlushAlles(JournalName);
    } else {
        // Flushed once all are written, not each after its own write: the first flush then
        // commits the file system's journal for all of them.
        for (TDatei& d : dateien_)
            if (d.offen.Offen()) fs_.FlushUndSchliesse(d.offen, d.e->name);
        fs_.FlushUndSchliesse(journalOffen, JournalName);
    }
    fs_.Umbenennen(journalTemp_, JournalName, JournalName);
    journalTemp_.clear();
    journalDa_ = true;
    fs_.FlushVerzeichnisVon(JournalName);
}

void TFestschreibung::RaeumeVorJournalAuf() {
    if (!journalTemp_.empty()) fs_.Wegraeumen(journalTemp_);
    for (const TDatei& d : dateien_)
        if (!d.temp.empty()) fs_.Wegraeumen(d.temp);
    // A journal renamed but not flushed would only put back files that never changed.
    if (journalDa_) fs_.Wegraeumen(JournalName);
}

// The journal is on disk: from here on a failure puts the files back.
void TFestschreibung::Einsetzen() {
    std::size_t umbenannt = 0;
    try {
        for (TDatei& d : dateien_) {
            if (d.e->entfernen)
                fs_.Entferne(d.e->ziel);
            else
                fs_.Umbenennen(d.temp, d.e->ziel, d.e->name);
            d.temp.clear();
            ++umbenannt;
        }
        FlusheZielordner();
        if (aufzeichnung_) Protokolliere();
        if (satz_) {
            // The journal becomes the record in one rename: the unit is complete exactly when
            // the journal is gone, as without a record.
            fs_.Umbenennen(JournalName, satz_->datei.name, satz_->datei.name, true);
        } else {
            fs_.Entferne(JournalName);
        }
    } catch (...) {
        for (const TDatei& d : dateien_)
            if (!d.temp.empty()) fs_.Wegraeumen(d.temp);
        Zuruecklegen(umbenannt);
        throw;
    }
}

void TFestschreibung::FlusheZielordner() {
    std::vector<std::string> ordner; // a link's target may lie in another folder
    for (const TDatei& d : dateien_) {
        const auto pos = d.e->ziel.rfind('/');
        std::string o = pos == std::string::npos ? std::string(".") : d.e->ziel.substr(0, pos);
        if (std::find(ordner.begin(), ordner.end(), o) == ordner.end()) {
            fs_.FlushVerzeichnisVon(d.e->ziel);
            ordner.push_back(std::move(o));
        }
    }
}

// The log line before the unit is complete (before the journal goes or becomes the record),
// flushed: a command that is done is in the log, and should a crash stop the unit yet, the
// start puts it back and its line after this one says so. A line that cannot be written is
// only told (the log changes no data file, and its append leaves the log as it was): the unit
// goes on, complete as without a log.
void TFestschreibung::Protokolliere() {
    // The sums the journal holds already: the chain costs no reading of a file.
    std::vector<TProtokollStand> staende;
    for (const TDatei& d : dateien_)
        staende.push_back({d.e->name, d.nachher});
    std::sort(staende.begin(), staende.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    const auto nummer = satz_ ? std::optional<std::uint64_t>(satz_->kopf.nummer) : std::nullopt;
    hinweis_ = qvt::Protokolliere(fs_, Protokollzeile(nummer), ProtokollGrenze(), &staende);
}

// The unit is complete: its files are in place and flushed. Should the removal of the journal
// not reach the disk, the next start puts the whole unit back: still never mixed.
void TFestschreibung::Abschliessen() {
    bool satzFest = false;
    try {
        fs_.FlushVerzeichnisVon(JournalName);
        satzFest = true;
    } catch (const TQvtFehler&) {
    }
    // The records the new one dropped go only once it is on the disk: until then the start may
    // still put the command back, and they are restorable again. What is left here, the next
    // command finds in this record's head and removes.
    if (satzFest && !verfallen_.empty()) {
        for (const TBefehlsDatei& d : verfallen_) {
            try {
                fs_.Entferne(d.name);
            } catch (const TQvtFehler&) {
            }
        }
        try {
            fs_.FlushVerzeichnisVon(JournalName);
        } catch (const TQvtFehler&) {
        }
    }
    for (TDatei& d : dateien_) {
        d.e->geaendert = d.e->fehlt = d.e->vorherBekannt = false;
        d.e->vorher.reset();
    }
    // Records the book no longer keeps; what fails here is tried again after the next command.
    if (satz_ && !umgeschaltet_) {
        try {
            for (const TBefehlsDatei& d : UeberzaehligeBefehle(Befehlsdateien()))
                fs_.Entferne(d.name);
        } catch (const TQvtFehler&) {
        }
    }
}

std::string TFestschreibung::Protokollzeile(std::optional<std::uint64_t> nummer) const {
    std::vector<std::string> namen;
    for (const TDatei& d : dateien_)
        namen.push_back(d.e->name);
    const TAufzeichnung& a = *aufzeichnung_;
    return ProtokollZeile(a.zeit, nummer, a.aufruf, a.ergebnis, std::move(namen));
}

// After a failure once the journal is on disk: the first n files back as they were. Best
// effort: where this fails too, the journal stays and the next start does it.
void TFestschreibung::Zuruecklegen(std::size_t n) {
    try {
        for (std::size_t i = 0; i < n; ++i) {
            const TDateiEintrag& e = *dateien_[i].e;
            if (!e.vorher) {
                fs_.Entferne(e.ziel);
            } else {
                const std::string temp = fs_.SchreibeTemp(e.ziel, *e.vorher, false, true, e.name);
                fs_.Umbenennen(temp, e.ziel, e.name);
            }
        }
        if (n > 0) fs_.FlushVerzeichnisVon(dateien_.front().e->ziel);
        fs_.Entferne(JournalName);
        fs_.FlushVerzeichnisVon(JournalName);
    } catch (...) {
    }
}

} // namespace qvt
