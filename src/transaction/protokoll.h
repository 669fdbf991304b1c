#pragma once
// The log: one line per command, per taking back and per restoring, appended to a text file in
// the book's hidden folder and never shortened. A line holds, separated by tabs: the date and
// time, the number of the command's record ("-" where there is none), the command with its
// arguments, the outcome, and each file the command changed. UTF-8, LF.
#include "fs/dateisystem.h"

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

// Past this size the log is set aside and begun anew: 16 MiB, some 100,000 lines or decades of
// a pact. The variable QVT_PROTOKOLL_GRENZE (bytes) sets another, for tests.
inline constexpr std::uint64_t ProtokollGrenzeVorgabe = std::uint64_t{16} << 20;
std::uint64_t ProtokollGrenze();

// Appends a line (the hidden folder is made where it is missing). When it would take the log
// past grenze, the log is first renamed for good to "protokoll-JJJJMMTT-hhmmss" (the time of
// the line; "-2", "-3" … where that name is taken), and a new one begun whose first line names
// it. Nothing is ever thrown: what keeps the line from the log comes back as a notice for the
// user that names the file and says what to do, since a command that is otherwise complete is
// neither undone nor failed for its line.
std::optional<std::string> Protokolliere(const TDateisystem& fs, std::string_view zeile,
                                         std::uint64_t grenze = ProtokollGrenze());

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
