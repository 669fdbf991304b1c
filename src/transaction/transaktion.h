#pragma once
// One transaction per command: every save of the command stays in memory, and at its end the
// command's files are written as one unit (journal, temporary files, flush, renames, journal
// removed), so that a failure or a crash at any instant leaves the book wholly before or wholly
// after the command. A script replay uses the same transaction; it only holds it longer and
// lets a writer thread write the files of long closed months ahead.
// TTransaktion is the unit the stores and the book see; the commit (TFestschreibung), the
// writer ahead (TVorausSchreiber), the save targets (TSpeicherziele), the letter-case lists
// (TOhneFall), a start's folder (TOrdnerStand), the switch (TUmschaltung) and the recovery
// (TWiederherstellung) each do one part of it.
#include "fs/dateisystem.h"
#include "transaction/befehle.h"
#include "transaction/dateiinhalt.h"
#include "transaction/eintrag.h"
#include "transaction/festschreibung.h"
#include "transaction/ohnefall.h"
#include "transaction/ordnerstand.h"
#include "transaction/speicherziele.h"
#include "transaction/vorausschreiber.h"
#include "transaction/wiederherstellung.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvt {

class TTransaktion {
public:
    explicit TTransaktion(TDateisystem& fs);
    // What was not committed is dropped.
    ~TTransaktion();
    TTransaktion(const TTransaktion&) = delete;
    TTransaktion& operator=(const TTransaktion&) = delete;

    TDateisystem& Fs() const { return fs_; }

    // A unit lasts from Beginne to Festschreiben; an inner Beginne joins the outer unit.
    // Outside a unit every save is a unit of its own.
    void Beginne();
    // The outermost one writes what the unit saved. When that fails, every file is put back
    // as it was and the error is thrown; the saves of the unit are then dropped as by Verwerfen.
    void Festschreiben();
    // Drops everything saved since the outermost Beginne and ends the unit. The stores that
    // took part must be closed before; what they held no longer counts.
    void Verwerfen();
    bool InEinheit() const { return tiefe_ > 0; }

    // Puts back every file an interrupted unit changed, as its journal says; before anything
    // else of the book is read. Returns the names of the files it put back.
    // A journal that cannot have been in force (cut short, a wrong checksum: the commit makes
    // it durable before it renames a file) is moved aside instead (Beiseitegelegt). Throws
    // TVerborgenFehler when the hidden folder or its files are not the book's own, or when the
    // journal names a file that is not, or cannot be put back: naming it, the files' states
    // and what to do.
    std::vector<std::string> Wiederherstellen();
    // After Wiederherstellen: where a journal never in force was put (empty when none), and
    // the entries named like records that are not the book's (never read).
    const std::string& Beiseitegelegt() const { return wiederherstellung_.Beiseitegelegt(); }
    const std::vector<std::string>& FremdeAufzeichnungen() const {
        return wiederherstellung_.FremdeAufzeichnungen();
    }

    // What the running unit records when it is written (the last call counts; Verwerfen and the
    // end of the unit forget it). A record keeps the unit's journal: a command in force before
    // it that was taken back can then no longer be restored.
    void Aufzeichnen(TAufzeichnung aufzeichnung);
    // Within a unit that has saved nothing: the recorded command is taken back when it is in
    // force, and restored when it was taken back, once the unit is written; its record then
    // says so. When a file of it no longer holds what the command (or its taking back) left
    // there, nothing is prepared and that file's name is returned.
    std::optional<std::string> Umschalten(const TBefehlsDatei& datei);

    // Within a unit that has saved nothing of the file and where no store has it open: the
    // file gets bytes as they are, or is removed when there are none (a book put back from a
    // backup). Recorded like any save, so that taking the unit back restores the file.
    void Ersetze(const std::string& name, std::optional<std::string> bytes);

    // True for a regular file, as the unit saved it or as it is on disk.
    bool Existiert(const std::string& name);
    using TEintrag = TDateiEintrag;
    // The same for a file a store has open, by what it passes for it (see Oeffne).
    bool Existiert(const TEintrag* griff);
    // True when Existiert found nothing of the name on disk and the unit has not made it: a
    // save creates the file.
    bool FehltGanz(const std::string& name);
    // The entries of the book folder whose names are name's without letter case (NameOhneFall),
    // as the desktops' file systems match them: those on disk when the unit first asked (read
    // once a unit) and the files the unit made since.
    // Valid until the next call or the end of the unit.
    const std::vector<std::string>& GleichOhneFall(const std::string& name);
    // Changes whenever the lists GleichOhneFall gives are made anew; while it stays, a list
    // only grows (by the files the unit makes).
    std::uint64_t OhneFallStand() const { return ohneFall_.Stand(); }
    // Changes whenever a list GleichOhneFall gives may have changed: with the lists made anew,
    // and whenever one grows.
    std::uint64_t OhneFallVersion() const { return ohneFall_.Version(); }
    // The book folder's entries as a start just read them, for a program that runs its one
    // command right after, under the same lock: GleichOhneFall then takes them in place of
    // reading the folder again, and a file they lack is taken as absent without asking the
    // disk. Forgotten once a unit writes or a put-back changes the book.
    void OrdnerGelesen(std::vector<std::string> namen);

    // A store's file: the content the unit holds for it, or lesen's content of the bytes on
    // disk (empty when there is no file). One store at a time; throws when another has it.
    // griff, when given, is what the store passes to the calls below in place of the name:
    // valid until it closes the file, since an open file's entry stays where it is.
    using TLeser = TDateiLeser;
    std::shared_ptr<TDateiInhalt> Oeffne(const std::string& name, TLeser lesen,
                                         TEintrag** griff = nullptr);
    // Before a store saves: throws TQvtFehler when the file could not be written (a folder in
    // the way, a protected file, a read-only folder), so that the save fails where it is made;
    // not when neu, the bytes the save gives the file (asked only then), are those the disk
    // holds, since such a save writes nothing. Changes nothing.
    void PruefeSpeichern(const std::string& name, const std::function<std::string()>& neu = {});
    void PruefeSpeichern(TEintrag* griff, const std::function<std::string()>& neu = {});
    // The store saved, after PruefeSpeichern: the content's state is the file's new state in
    // the unit.
    void Gespeichert(const std::string& name);
    void Gespeichert(TEintrag* griff);
    void Geschlossen(const std::string& name);
    void Geschlossen(TEintrag* griff);

    // Told what keeps a unit's line from the log, once the unit is written: the log never
    // fails a unit.
    std::function<void(const std::string&)> ProtokollHinweis;

    // A point in a replay (a month's closing) after which a file saved only before the previous
    // such point is not expected to change again: it may be written ahead, off the replay's path.
    void Ruhepunkt();

private:
    TEintrag* Eintrag(const std::string& name);
    // Within a unit, by the folder's entries a start just read (OrdnerGelesen).
    bool NichtImOrdner(const std::string& name) { return tiefe_ > 0 && ordner_.Fehlt(name); }
    TEintrag& Neu(const std::string& name);
    // Drops what the unit holds of name, which no store has open.
    void Weg(const std::string& name);
    // The unit writes bytes to name as they are, or removes it when there are none; jetzt and
    // fehlt: what the disk holds of it now.
    void Roh(const std::string& name, std::optional<std::string> bytes,
             std::optional<std::string> jetzt, bool fehlt);
    // Entries no store has open are dropped after a unit: the next one reads the disk afresh.
    void Vergiss();
    // The state of one unit back to that of none begun.
    void NeueEinheit();
    // Writes the unit; when that fails the files are back and its saves count no more.
    void SchreibeEinheit();

    TDateisystem& fs_;
    int tiefe_ = 0;
    TEintraege eintraege_;
    // What the last unit held and no store has open: freed when the next unit begins, not
    // right after a commit, so that a program that ends after its command (a replay) does not
    // spend its last milliseconds taking the book apart.
    std::vector<std::unique_ptr<TEintrag>> abgelegt_;
    // An operation asks for the same one or two files again and again.
    struct TZuletzt {
        const std::string* name = nullptr;
        TEintrag* eintrag = nullptr;
    };
    TZuletzt zuletzt_[2];
    std::size_t naechster_ = 0;
    TVorausSchreiber voraus_;
    TSpeicherziele ziele_;
    TOrdnerStand ordner_;
    TOhneFall ohneFall_;
    TWiederherstellung wiederherstellung_;
    std::optional<TAufzeichnung> aufzeichnung_;
    std::optional<TBefehlsSatz> umschalten_; // the record a switch writes, as it will read
};

// The log's line of what wrote no unit: a command refused or failed before or after its unit was
// dropped (nummer: the record it names), or a put-back of an interrupted unit (dateien: the files
// put back, stated as they are now on disk). Outside a unit. As with a unit's line, what keeps it
// from the log goes to tx.ProtokollHinweis and nothing is thrown.
void ProtokolliereOhneEinheit(TTransaktion& tx, const TAufzeichnung& a,
                              std::optional<std::uint64_t> nummer = std::nullopt,
                              std::vector<std::string> dateien = {});

} // namespace qvt
