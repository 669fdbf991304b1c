#pragma once
// Splitting a booking script into lines and a line into its comma-separated items.
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

// Lines of a single-byte script text: LF or CR LF end a line, a lone CR is dropped,
// Ctrl-Z at a line start ends the file and inside a line ends that line.
std::vector<std::string> SkriptZeilen(std::string_view bytes);
// The same as views into text, whose lines are shortened where they lose bytes: a replay
// keeps the script's bytes once.
std::vector<std::string_view> SkriptZeilenIn(std::string& text);

// The comma-text split of one line (quoted items, blanks end unquoted items).
std::vector<std::string> KommaText(std::string_view zeile);
// The same into teile, whose strings keep their capacity from line to line.
void KommaText(std::string_view zeile, std::vector<std::string>& teile);

} // namespace qvt
