#pragma once
// The log: one line per command, per taking back and per restoring, appended to a text file in
// the book's hidden folder and never shortened. A line holds, separated by tabs: the date and
// time, the number of the command's record ("-" where there is none), the command with its
// arguments, the outcome, and each file the command changed. UTF-8, LF.
//
// Behind these, the line carries the chain: a field "#S:GRÖSSE:SUMME:NAME" for each file the
// command left ("#S:-:NAME" for one it removed), "#V:SUMME" with the checksum of the line before
// ("#V:-" on the line that begins a chain, which lists every data file of the book), and last
// "#Z:SUMME" over the line's own bytes before it. The sums are 16 hex digits.
#include "fs/dateisystem.h"
#include "transaction/journal.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

inline constexpr const char* ProtokollName = ".quorvantel/protokoll";

// A field as the log writes it: backslash, tab, line ends, other control characters and bytes
// that are not UTF-8 as escapes (\\, \t, \n, \r, \xHH), so that one line stays one entry and
// shows as one: the characters beyond ASCII that end or turn a line where it is shown (the C1
// controls with U+0085, U+2028, U+2029, the marks that reorder text) as \xHH of each byte.
std::string ProtokollFeld(std::string_view text);
// The text of such a field.
std::string ProtokollFeldText(std::string_view feld);
// Whether a command's argument stands in the log as it is typed (AufrufText): a text of
// letters, digits, + , - . / : = @ _ % and characters beyond ASCII that are neither blanks nor
// controls. Any other argument, and an empty one, is quoted.
bool ProtokollSchlicht(std::string_view text);

// One line of the log, with its LF; the files in the order of their names.
std::string ProtokollZeile(std::string_view zeit, std::optional<std::uint64_t> nummer,
                           std::string_view befehl, std::string_view ergebnis,
                           std::vector<std::string> dateien);
// The texts of a line's fields.
std::vector<std::string> ProtokollFelder(std::string_view zeile);

// A file as the command left it: its size and checksum, or nothing when it removed it.
struct TProtokollStand {
    std::string name;
    std::optional<TDateiSumme> summe;
};
// Every data file of the book as it is on disk but those named in ausser (sorted), in the order
// of their names.
std::vector<TProtokollStand> DatendateiStaende(const TDateisystem& fs,
                                               const std::vector<std::string>& ausser = {});

// The chain read back from a line's fields.
struct TKettenZeile {
    std::vector<TProtokollStand> staende;
    bool anfang = false;                // "#V:-": a chain begins here
    std::optional<std::uint64_t> vor;   // the line before's sum it names
    std::optional<std::uint64_t> summe; // its "#Z" field
    bool stimmt = false;                // "#Z" is the sum of the bytes before it
};
// Nothing for a line without chain fields (written before the chain).
std::optional<TKettenZeile> KettenZeile(std::string_view zeile);

// Past this size the log is set aside and begun anew: 16 MiB, some 100,000 lines or decades of
// a pact. The variable QVT_PROTOKOLL_GRENZE (bytes) sets another, for tests.
inline constexpr std::uint64_t ProtokollGrenzeVorgabe = std::uint64_t{16} << 20;
std::uint64_t ProtokollGrenze();

// Appends a line (the hidden folder is made where it is missing), chained to the last: its
// files' states are staende where given, else read from disk for the files the line names.
// Where the log has no chain yet (a new book, a log written before the chain), a line that
// begins one comes first. When it would take the log
// past grenze, the log is first renamed for good to "protokoll-JJJJMMTT-hhmmss" (the time of
// the line; "-2", "-3" … where that name is taken), and a new one begun whose first line names
// it. Nothing is ever thrown: what keeps the line from the log comes back as a notice for the
// user that names the file and says what to do, since a command that is otherwise complete is
// neither undone nor failed for its line.
std::optional<std::string> Protokolliere(const TDateisystem& fs, std::string_view zeile,
                                         std::uint64_t grenze = ProtokollGrenze(),
                                         const std::vector<TProtokollStand>* staende = nullptr);

// Those of namen whose bytes on disk are not what the chain's last line stating them says:
// changed outside the program since. Only the log's last 256 KiB are read; a file not stated
// there, and a log without a chain, give nothing.
std::vector<std::string> AussenGeaendert(const TDateisystem& fs,
                                         const std::vector<std::string>& namen);

// The log as it stands: its whole lines, from the n-th last on (all when letzte is nothing),
// handed to aus in pieces as they are read. The lines are found from the end of the file, and
// neither way holds more than a block in memory, whatever the log's size. Nothing when there is
// no log; throws TQvtFehler naming it and what to do when a link, a folder or anything but a
// regular file with no other name is in its place, or it cannot be read.
void ProtokollAusgeben(std::optional<std::size_t> letzte,
                       const std::function<void(std::string_view)>& aus);
// A line longer than this is cut there by ProtokollZeilen (the program writes none so long).
inline constexpr std::size_t ProtokollZeileHoechstens = 64 * 1024;
// The last hoechstens whole lines, without their LF, the oldest first.
std::vector<std::string> ProtokollZeilen(std::size_t hoechstens = SIZE_MAX);

} // namespace qvt
