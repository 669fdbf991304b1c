#pragma once
// The bytes of a CSV table as a file or a pipe gets them, the same from the window and from qvt.
#include <optional>
#include <string>

namespace qvt {

// The UTF-8 byte-order mark: spreadsheet programs on Windows take a CSV file without it for
// the system's code page and garble every umlaut.
inline constexpr char CsvUtf8Marke[] = "\xEF\xBB\xBF";

// UTF-8 behind its mark, or Windows-1252 without one (that code page has no mark); nothing
// when the table holds a character Windows-1252 lacks.
std::optional<std::string> CsvDatei(const std::string& csvUtf8, bool cp1252);

} // namespace qvt
