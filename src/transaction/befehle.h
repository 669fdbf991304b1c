#pragma once
// The records that make a command undoable. A command's unit keeps its journal, which holds
// the bytes of every file before the command and a checksum of each as the command left it,
// as the record "befehl-NUMMER" in the book's hidden folder. Taking the command back is a unit
// of its own whose journal then holds the bytes the command left: it replaces the record in
// one rename, and restoring the command does the same the other way round.
#include "fs/dateisystem.h"
#include "transaction/journal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

// What a record says of its command, in its journal's head.
struct TBefehlsKopf {
    std::uint64_t nummer = 0;
    bool zurueckgenommen = false;
    std::uint64_t abschluesse = 0; // month closings it made: the records are kept by them
    std::string zeit;              // when it ran, as the log writes it
    std::string aufruf;            // the command and its arguments, as the log names it
    std::string beschreibung;      // the command in the user's words
    // The records of commands taken back that it dropped: they go once it is in place, and
    // should any be left, they are never offered again.
    std::vector<std::uint64_t> verworfen;
    bool operator==(const TBefehlsKopf&) const = default;
};
std::string KopfText(const TBefehlsKopf& kopf);
std::optional<TBefehlsKopf> KopfLesen(std::string_view text);

// The highest number a record of the book can have. Numbers go up by one a command: a book
// that ran a thousand commands a day would reach it after 2,700 years. A record named with a
// higher number was not written by the book (one near 2^64 would make the next number wrap
// around to below every record) and is not taken for one.
inline constexpr std::uint64_t GroessteBefehlsnummer = 999'999'999;

// A record as its name tells it: "befehl-" + eight digits, "-a" + its closings when it has any.
struct TBefehlsDatei {
    std::uint64_t nummer = 0;
    std::uint64_t abschluesse = 0;
    std::string name; // within the book, ".quorvantel/befehl-…"
};
std::string BefehlsDateiName(std::uint64_t nummer, std::uint64_t abschluesse);
std::optional<TBefehlsDatei> BefehlsDateiAusName(std::string_view dateiname);
// The book's records, the oldest first.
std::vector<TBefehlsDatei> Befehlsdateien();

// A record's head alone (read whole, checked no further); nothing when it is not a record.
std::optional<TBefehlsKopf> LiesBefehlsKopf(const TDateisystem& fs, const TBefehlsDatei& datei,
                                            bool stoerbar = true);
// A whole record, checked; throws TQvtFehler naming it when it is damaged.
TJournal LiesBefehl(const TDateisystem& fs, const TBefehlsDatei& datei);

struct TBefehlsSatz {
    TBefehlsDatei datei;
    TBefehlsKopf kopf;
};
// What can be taken back and restored: the newest command in force, the command taken back
// last (while no other has run since), and every command taken back since the last new one,
// which a new command drops.
struct TKorrekturStand {
    std::optional<TBefehlsSatz> rueckgaengig, wiederherstellen;
    std::vector<TBefehlsDatei> zurueckgenommen;
    // Records a newer one dropped that are still there (a crash stopped their removal).
    std::vector<TBefehlsDatei> verworfen;
    std::uint64_t naechsteNummer = 1;
    // The record whose head could not be read where the search above ended, if any: what lies
    // below it cannot be reached.
    std::optional<TBefehlsDatei> beschaedigt;
};
TKorrekturStand Korrekturstand(const TDateisystem& fs, bool stoerbar = true);

// How many of the newest records are kept at least, besides all since the second-to-last
// closing.
inline constexpr std::size_t BefehleBehalten = 50;
// The records a book no longer keeps, of all it has (the oldest first).
std::vector<TBefehlsDatei> UeberzaehligeBefehle(const std::vector<TBefehlsDatei>& alle);

} // namespace qvt
