/*
 * Holds a command's files in memory, one entry per name, and writes the changed ones together at
 * the end of the outermost unit. A store opens a file through Oeffne, has its target checked by
 * PruefeSpeichern, reports the save with Gespeichert and lets go with Geschlossen. The depth
 * tiefe_ decides what these calls mean: above zero the entries answer and collect saves, while at
 * zero a save is written at once and closing drops the entry. Umschalten and Ersetze put raw bytes
 * into the same entries, so they reach the disk by the same commit.
 */
#include "transaction/transaktion.h"

#include "base/fehler.h"
#include "transaction/protokoll.h"
#include "transaction/umschaltung.h"

#include <stdexcept>

namespace qvt {

TTransaktion::TTransaktion(TDateisystem& fs)
    : fs_(fs), voraus_(fs), ziele_(fs), wiederherstellung_(fs) {}

// The cleanup needs the entries, so it runs here, before the members are destroyed.
TTransaktion::~TTransaktion() {
    voraus_.Aufraeumen(eintraege_);
}

// Looks first in two slots, filled in turn, then in the map. A miss is not remembered, so an entry
// made later by Neu is found at once.
TTransaktion::TEintrag* TTransaktion::Eintrag(const std::string& name) {
    for (const TZuletzt& z : zuletzt_)
        if (z.eintrag && *z.name == name) return z.eintrag;
    auto it = eintraege_.find(name);
    if (it == eintraege_.end()) return nullptr;
    // The slot points at the entry's own name, not at the caller's string, which may be gone by
    // the next call.
    zuletzt_[naechster_] = {&it->second->name, it->second.get()};
    naechster_ = (naechster_ + 1) % 2;
    return it->second.get();
}

// The caller must know that no entry of this name exists: emplace would not replace one, and the
// reference returned would not belong to the map's entry.
TTransaktion::TEintrag& TTransaktion::Neu(const std::string& name) {
    auto e = std::make_unique<TEintrag>();
    e->name = name;
    TEintrag& neu = *e;
    eintraege_.emplace(name, std::move(e));
    return neu;
}

void TTransaktion::Weg(const std::string& name) {
    // Both slots may point into the entry about to be freed, so they are emptied first.
    zuletzt_[0] = zuletzt_[1] = {};
    eintraege_.erase(name);
}

void TTransaktion::Vergiss() {
    voraus_.Aufraeumen(eintraege_);
    abgelegt_.clear();
    for (auto it = eintraege_.begin(); it != eintraege_.end();) {
        TEintrag& e = *it->second;
        if (!e.offen) {
            // Only the owner moves to abgelegt_, which the next call of Vergiss clears. Entries
            // still open stay in the map, so the handles of their stores remain valid.
            abgelegt_.push_back(std::move(it->second));
            it = eintraege_.erase(it);
            continue;
        }
        // Still open: its content is what the disk holds now, but the next unit looks again.
        e.geaendert = e.fehlt = e.geprueft = e.vorherBekannt = e.kandidat = e.entfernen = false;
        e.roh.reset();
        e.existiert = fs_.Existiert(e.name);
        e.vorher.reset();
        ++it;
    }
    NeueEinheit();
}

// Leaves tiefe_ and ordner_ alone: a folder listing handed over before Beginne must still serve
// the unit that Beginne opens.
void TTransaktion::NeueEinheit() {
    voraus_.NeueEinheit();
    zuletzt_[0] = zuletzt_[1] = {};
    ziele_.NeueEinheit();
    aufzeichnung_.reset();
    umschalten_.reset();
    ohneFall_.NeueEinheit();
}

void TTransaktion::SchreibeEinheit() {
    std::optional<std::string> hinweis;
    try {
        hinweis =
            TFestschreibung(fs_, eintraege_, voraus_, ziele_, ordner_, aufzeichnung_, umschalten_)
                .Schreibe();
    } catch (...) {
        // The files are back as they were; what the unit saved no longer counts.
        for (auto& [name, e] : eintraege_)
            e->geaendert = false;
        Vergiss();
        throw;
    }
    Vergiss();
    // Told once the unit is complete, not while its journal is on disk.
    if (hinweis && ProtokollHinweis) ProtokollHinweis(*hinweis);
}

void TTransaktion::Beginne() {
    if (tiefe_++ == 0) Vergiss();
}

void TTransaktion::Festschreiben() {
    if (tiefe_ == 0) throw std::logic_error("commit without a unit");
    // With two nested calls of Beginne the depth is 2: the first commit lowers it to 1 and writes
    // nothing, the second reaches 0 and writes. The depth is already 0 when writing fails, so no
    // unit stays open.
    if (--tiefe_ > 0) return;
    SchreibeEinheit();
}

void TTransaktion::Verwerfen() {
    // Ends the unit at whatever depth. An outer Festschreiben that still follows finds no unit and
    // throws.
    tiefe_ = 0;
    voraus_.Aufraeumen(eintraege_);
    eintraege_.clear();
    NeueEinheit();
}

void TTransaktion::Aufzeichnen(TAufzeichnung aufzeichnung) {
    aufzeichnung_ = std::move(aufzeichnung);
}

std::optional<std::string> TTransaktion::Umschalten(const TBefehlsDatei& datei) {
    if (tiefe_ == 0) throw std::logic_error("a switch outside a unit");
    TUmschaltung umschaltung(fs_, datei);
    // Every file is checked before the first Roh below, so that a refused switch leaves no entry
    // half prepared.
    for (const TJournalEintrag& j : umschaltung.Eintraege()) {
        const TEintrag* e = Eintrag(j.name);
        if (e && e->geaendert) throw std::logic_error("a switch in a unit that saved");
        if (e && e->offen) throw std::logic_error("a switch of a file a store has open");
    }
    if (auto anders = umschaltung.Pruefe()) return anders;
    for (TUmschaltung::TDatei& d : umschaltung.Dateien())
        Roh(d.name, std::move(d.neu), std::move(d.jetzt), d.fehlt);
    umschalten_ = umschaltung.Satz();
    return std::nullopt;
}

void TTransaktion::Ersetze(const std::string& name, std::optional<std::string> bytes) {
    if (tiefe_ == 0) throw std::logic_error("a replacement outside a unit");
    // An entry that is neither open nor changed is no obstacle; Roh replaces it.
    if (const TEintrag* alt = Eintrag(name); alt && (alt->offen || alt->geaendert))
        throw std::logic_error("a replacement of a file a store has open or saved");
    bool fehlt = false;
    std::optional<std::string> jetzt = fs_.Lies(name, &fehlt);
    Roh(name, std::move(bytes), std::move(jetzt), fehlt);
}

void TTransaktion::Roh(const std::string& name, std::optional<std::string> bytes,
                       std::optional<std::string> jetzt, bool fehlt) {
    if (Eintrag(name)) Weg(name);
    TEintrag& e = Neu(name);
    e.existiert = bytes.has_value();
    e.entfernen = !bytes;
    // A removal also holds empty bytes; entfernen and existiert tell it from a file that is to be
    // empty.
    e.roh = std::make_shared<TRohInhalt>(bytes ? std::move(*bytes) : std::string());
    e.inhalt = std::const_pointer_cast<TDateiInhalt>(e.roh); // what a store opens
    e.fehlt = fehlt;
    e.vorher = std::move(jetzt);
    e.vorherBekannt = true;
    e.geaendert = true;
    if (e.entfernen) {
        // The name itself goes, never what a link there would point to.
        e.ziel = e.name;
        // Marked as checked, so that TSpeicherziele does not look up another target for the name.
        e.geprueft = true;
    }
}

void TTransaktion::OrdnerGelesen(std::vector<std::string> namen) {
    ordner_.Gelesen(std::move(namen));
}

bool TTransaktion::Existiert(const std::string& name) {
    // Outside a unit the disk answers: another program may have made the file meanwhile.
    if (TEintrag* e = Eintrag(name); e && tiefe_ > 0) return e->existiert;
    const TDateiArt art = NichtImOrdner(name) ? TDateiArt::Fehlt : fs_.Art(name);
    if (art == TDateiArt::Datei) return true;
    // A folder or link also answers false but is not remembered, since an entry with fehlt would
    // make FehltGanz claim that the name is free.
    if (tiefe_ > 0 && art == TDateiArt::Fehlt) {
        // Asked again and again (a month's files before they are made): remembered.
        TEintrag& e = Neu(name);
        e.fehlt = e.vorherBekannt = true;
    }
    return false;
}

bool TTransaktion::Existiert(const TEintrag* griff) {
    if (!griff) throw std::logic_error("a question for a file that is not open");
    return tiefe_ > 0 ? griff->existiert : Existiert(griff->name);
}

// Answers from the entry alone without asking the disk, so a name not looked up before in this
// unit gives false.
bool TTransaktion::FehltGanz(const std::string& name) {
    const TEintrag* e = Eintrag(name);
    return tiefe_ > 0 && e && e->fehlt && !e->existiert;
}

const std::vector<std::string>& TTransaktion::GleichOhneFall(const std::string& name) {
    return ohneFall_.Gleich(name, tiefe_ > 0, ordner_, eintraege_);
}

std::shared_ptr<TDateiInhalt> TTransaktion::Oeffne(const std::string& name, TLeser lesen,
                                                   TEintrag** griff) {
    TEintrag* e = Eintrag(name);
    if (!e) {
        bool fehlt = NichtImOrdner(name);
        std::optional<std::string> bytes;
        if (!fehlt) bytes = fs_.Lies(name, &fehlt);
        TEintrag& neu = Neu(name);
        neu.fehlt = fehlt;
        neu.existiert = bytes.has_value();
        // The reader sees a view into bytes, so it must run before they are moved into vorher.
        neu.inhalt = lesen(bytes ? std::string_view(*bytes) : std::string_view());
        neu.leser = lesen;
        neu.vorher = std::move(bytes);
        neu.vorherBekannt = true;
        e = &neu;
    } else {
        if (e->offen)
            throw TQvtFehler("Die Datei \"" + VollerName(name) + "\" ist bereits geöffnet");
        voraus_.Abwarten(*e); // the store changes the state the writer reads
        // An entry may have no content, or content made by another reader. The new reader then
        // gets the bytes of the unit's state, not the disk's: from the content, else from the
        // temporary file written ahead, else none, as for a file Existiert remembered as absent.
        if (!e->inhalt || e->leser != lesen) {
            std::string bytes;
            if (e->inhalt && e->existiert)
                bytes = e->inhalt->Bytes(name);
            else if (e->voraus && !e->voraus->temp.empty()) // its content went with the write
                bytes = fs_.Lies(e->voraus->temp, nullptr, false).value_or("");
            e->inhalt = lesen(bytes);
            e->leser = lesen;
        }
    }
    e->offen = true;
    if (griff) *griff = e;
    return e->inhalt;
}

void TTransaktion::PruefeSpeichern(const std::string& name,
                                   const std::function<std::string()>& neu) {
    PruefeSpeichern(Eintrag(name), neu);
}

// With an empty neu, a target that cannot be written is an error even if the save would change
// nothing.
void TTransaktion::PruefeSpeichern(TEintrag* e, const std::function<std::string()>& neu) {
    if (!e) throw std::logic_error("a save of a file that is not open");
    ziele_.Pruefe(*e, neu);
}

void TTransaktion::Gespeichert(const std::string& name) {
    Gespeichert(Eintrag(name));
}

void TTransaktion::Gespeichert(TEintrag* griff) {
    if (!griff) throw std::logic_error("a save of a file that is not open");
    TEintrag& e = *griff;
    voraus_.Gespeichert(e);
    // Asked before existiert is set below, so that only a file the save creates joins the
    // letter-case lists, and not again at its next save.
    if (!e.existiert) ohneFall_.Gemacht(e.name);
    e.geaendert = e.existiert = true;
    e.entfernen = false;
    // From here the store's content is the file's new state, no longer the raw bytes of a switch
    // or replacement.
    e.roh.reset();
    if (tiefe_ > 0) return;
    SchreibeEinheit(); // outside a unit the save is a unit of its own
}

void TTransaktion::Geschlossen(const std::string& name) {
    Geschlossen(Eintrag(name));
}

// Within a unit the entry stays after closing: its saves still await the commit, and a later
// Oeffne continues from them.
void TTransaktion::Geschlossen(TEintrag* e) {
    if (!e) return;
    e->offen = false;
    if (tiefe_ > 0) return;
    // Outside a unit nothing is kept: the next store reads the disk.
    voraus_.Verwerfen(*e);
    Weg(std::string(e->name)); // the key, not the name the erase frees
}

void TTransaktion::Ruhepunkt() {
    if (tiefe_ > 0) voraus_.Ruhepunkt();
}

std::vector<std::string> TTransaktion::Wiederherstellen() {
    ordner_.Vergiss(); // what it puts back is not in what a start read before
    return wiederherstellung_.Ausfuehren();
}

void ProtokolliereOhneEinheit(TTransaktion& tx, const TAufzeichnung& a,
                              std::optional<std::uint64_t> nummer,
                              std::vector<std::string> dateien) {
    const std::string zeile =
        ProtokollZeile(a.zeit, nummer, a.aufruf, a.ergebnis, std::move(dateien));
    // No states are passed, so they are read from disk at this moment; the files must already be
    // as the line is to state them.
    if (auto hinweis = Protokolliere(tx.Fs(), zeile))
        if (tx.ProtokollHinweis) tx.ProtokollHinweis(*hinweis);
}

} // namespace qvt
