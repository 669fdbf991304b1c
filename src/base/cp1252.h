#pragma once
// Windows-1252 at the file boundary; UTF-8 inside the program.
#include <optional>
#include <string>
#include <string_view>

namespace qvt {

// Every byte maps to one code point (the five unassigned bytes to U+0081, U+008D, ...),
// so a file read and written back keeps its bytes.
std::string Cp1252ZuUtf8(std::string_view bytes);

// Empty when the text holds a character Windows-1252 cannot hold, or is not valid UTF-8.
std::optional<std::string> Utf8ZuCp1252(std::string_view utf8);
// The same into ziel, which has room for utf8.size() bytes: the end of what was written, or
// null.
char* Utf8ZuCp1252(std::string_view utf8, char* ziel);

// True when the bytes are valid UTF-8 (no overlong forms, surrogates or code points beyond
// U+10FFFF).
bool IstUtf8(std::string_view text);

// True when no byte is 80 or above: such a text is the same in UTF-8 and in Windows-1252.
bool NurAscii(std::string_view text);

} // namespace qvt
