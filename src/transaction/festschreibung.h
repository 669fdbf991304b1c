#pragma once
// The commit of a unit: journal, temporary files, flush, renames, journal removed (or kept as
// the record of its command), so that a failure or a crash at any instant leaves the book
// wholly before or wholly after the unit.
#include "fs/dateisystem.h"
#include "transaction/befehle.h"
#include "transaction/eintrag.h"
#include "transaction/journal.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvt {

class TOrdnerStand;
class TSpeicherziele;
class TVorausSchreiber;

// What a unit records of itself when it is written: its line in the log and, for a command the
// user may take back, the record that makes that possible.
struct TAufzeichnung {
    std::string zeit;         // as the log writes it
    std::string aufruf;       // the command and its arguments
    std::string beschreibung; // the command in the user's words
    std::string ergebnis = "ausgeführt";
    std::uint64_t abschluesse = 0;
    bool umkehrbar = true;       // keeps a record (not so the start's unit)
    bool auchOhneDateien = true; // logged when the unit changed no file as well
};

// One commit: made for it, with the unit's parts, and used once.
class TFestschreibung {
public:
    // umschalten: the record a switch writes, as it will read (see TTransaktion::Umschalten).
    TFestschreibung(const TDateisystem& fs, TEintraege& eintraege, TVorausSchreiber& voraus,
                    TSpeicherziele& ziele, TOrdnerStand& ordner,
                    const std::optional<TAufzeichnung>& aufzeichnung,
                    const std::optional<TBefehlsSatz>& umschalten);

    // Writes every file the unit saved. When that fails, every file is as it was and the error
    // is thrown. Returns what kept the unit's line from the log, if anything did.
    std::optional<std::string> Schreibe();

private:
    // One file of the commit.
    struct TDatei {
        TDateiEintrag* e;
        std::string temp;
        TOffeneDatei offen;                 // written, for the flush once all are
        std::optional<TDateiSumme> nachher; // for the log's chain; nothing for a removed file
    };

    void Vorbereiten();
    void PruefeJournal() const;
    void Aufnehmen(TDateiEintrag& e);
    bool SchreibeTemp(TDateiEintrag& e, std::optional<TDateiSumme>& nachher);
    void NeuerSatz();
    void SchreibeJournal();
    void RaeumeVorJournalAuf();
    void Einsetzen();
    void FlusheZielordner();
    void Protokolliere();
    void Abschliessen();
    void Zuruecklegen(std::size_t n);
    std::string Protokollzeile(std::optional<std::uint64_t> nummer) const;

    const TDateisystem& fs_;
    TEintraege& eintraege_;
    TVorausSchreiber& voraus_;
    TSpeicherziele& ziele_;
    TOrdnerStand& ordner_;
    const std::optional<TAufzeichnung>& aufzeichnung_;
    const bool umgeschaltet_;
    std::optional<TBefehlsSatz> satz_;     // the command's record: its journal, kept at the end
    std::vector<TBefehlsDatei> verfallen_; // taken back before a new command: never restored
    std::size_t anzahl_ = 0;               // files the unit saved
    bool vieleDateien_ = false;
    std::vector<TDatei> dateien_;
    std::vector<TJournalEintrag> journal_;
    std::string journalTemp_;
    bool journalDa_ = false;
    std::optional<std::string> hinweis_;
};

} // namespace qvt
