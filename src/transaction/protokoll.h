#pragma once
// The log: one line per command, per taking back and per restoring, appended to a text file in
// the book's hidden folder and never shortened. A line holds, separated by tabs: the date and
// time, the number of the command's record ("-" where there is none), the command with its
// arguments, the outcome, and each file the command changed. UTF-8, LF.
#include "fs/dateisystem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

inline constexpr const char* ProtokollName = ".quorvantel/protokoll";

// A field as the log writes it: backslash, tab, line ends, other control characters and bytes
// that are not UTF-8 as escapes (\\, \t, \n, \r, \xHH), so that one line stays one entry.
std::string ProtokollFeld(std::string_view text);
// The text of such a field.
std::string ProtokollFeldText(std::string_view feld);

// One line of the log, with its LF; the files in the order of their names.
std::string ProtokollZeile(std::string_view zeit, std::optional<std::uint64_t> nummer,
                           std::string_view befehl, std::string_view ergebnis,
                           std::vector<std::string> dateien);
// The texts of a line's fields.
std::vector<std::string> ProtokollFelder(std::string_view zeile);

// Appends a line (the hidden folder is made where it is missing); throws TQvtFehler.
void Protokolliere(const TDateisystem& fs, std::string_view zeile);
// The log's whole lines, the oldest first, without their LF.
std::vector<std::string> ProtokollZeilen(const TDateisystem& fs);

} // namespace qvt
