#pragma once
// The reader of the whole book: the months in order and every booking, from the pact file's
// archive, the cash files, the fee files and the partner files. It reads only: no lock, no
// write, no store. A value that a hand-edited file lacks or holds unreadably is a gap, named
// in a warning; it never enters a figure as the sentinel.
#include "store/currency.h"
#include "store/ini_inhalt.h"
#include "store/region.h"
#include "store/werte.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qvt {

struct TWarnung {
    std::string datei, sektion, schluessel; // sektion and schluessel empty for a whole file
    std::string text;
};
// "DATEI [SEKTION] SCHLÜSSEL: TEXT"
std::string WarnungText(const TWarnung& w);

struct TMonatsZahlen {
    std::string monat;  // JJJJMM
    bool offen = false; // the booking month, not yet closed
    std::optional<Currency> einzahlungen;
    std::optional<std::int32_t> einAnzahl;
    std::optional<Currency> auszahlungen; // without the fees
    std::optional<std::int32_t> ausAnzahl;
    std::optional<Currency> eigenanteile, honorare;
    std::optional<Currency> kasse;      // the closing balance after the fees; open: the balance now
    std::optional<Currency> uebertrag;  // the balance carried in
    std::optional<double> anteil;       // the social share in force during the month
    std::optional<double> anteilDanach; // the share the closing set
    std::optional<double> wichtung;     // "SozWichtung" of the closing
    std::optional<double> ziel;         // the target the closing pulled the share towards
};

struct TBuchung {
    enum class TArt { Einzahlung, Auszahlung };
    std::optional<TDateTime> datum; // empty when the day text does not read as a date
    std::string tag;                // the day as the file names it
    std::string monat, teilhaber;
    TArt art = TArt::Einzahlung;
    std::optional<Currency> betrag;
    std::optional<Currency> sozial, eigen; // withdrawals only
};

// A partner's file: its totals and the bookings it lists.
struct TTeilhaberDatei {
    std::string name, datei;
    std::optional<Currency> summeEinz, summeEigen, summeAusz;
    std::optional<std::int32_t> anzahlEinz, anzahlAusz;
};

struct TBuchStand {
    bool paktDa = false;
    std::string buchMonat;
    std::vector<TMonatsZahlen> monate;      // ascending; the open month last
    std::vector<TBuchung> buchungen;        // by date, then as the cash files list them
    std::vector<TTeilhaberDatei> teilhaber; // by name
    std::vector<TWarnung> warnungen;
    // Everything the check needs beyond the figures: the parsed files by name, and the names
    // in the folder that are no data file of the book.
    std::map<std::string, TIniInhalt> dateien;
    std::vector<std::string> fremde;
    std::vector<std::string> tempDateien;

    const TTeilhaberDatei* Teilhaber(const std::string& name) const;
};

// Reads the book in verzeichnis as one committed state: a command that is committing while it
// reads makes it read again (see StillLesen), and a book that stays busy for seconds is a
// TQvtFehler. An interrupted command's journal makes it read the state before that command, as
// the next start would put it back; temporary files are named only while no program holds the
// book.
TBuchStand LiesBuch(const std::string& verzeichnis, const TRegion& region);

// File names of the book's kinds.
bool IstMonatsText(std::string_view text); // JJJJMM with a month 01..12
// A booking month as the program names it: the year in decimal without leading zeros, then the
// month in two digits; a year before 1000 gives fewer than six characters, one after 9999 more.
bool IstBuchMonat(std::string_view text);
// Whether booking month a comes before b.
bool MonatVor(std::string_view a, std::string_view b);
struct TMonatsFolge {
    bool operator()(std::string_view a, std::string_view b) const { return MonatVor(a, b); }
};

} // namespace qvt
