#pragma once
// Splitting a booking script into lines and a line into its comma-separated items.
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

// Lines of a script text: LF or CR LF end a line, a lone CR is dropped,
// Ctrl-Z at a line start ends the file and inside a line ends that line.
std::vector<std::string> SkriptZeilen(std::string_view bytes);

// The same lines one after the other, so that a replay holds the script's bytes and nothing
// per line: a script of blank lines costs no more than its text.
class TSkriptZeilen {
public:
    // utf8: the text is UTF-8, else single-byte (Windows-1252).
    explicit TSkriptZeilen(std::string_view text, bool utf8 = false) : text_(text), utf8_(utf8) {}
    bool Utf8() const { return utf8_; }
    // The next line, valid until the next call; false at the end.
    bool Naechste(std::string_view& zeile);
    // Back to the first line.
    void VonVorn() { pos_ = 0; }
    // All lines, counted without keeping them.
    std::size_t Anzahl() const;

private:
    std::string_view text_;
    bool utf8_;
    std::size_t pos_ = 0;
    std::string puffer_; // a line without its lone CRs and what follows a Ctrl-Z
};

// The comma-text split of one line (quoted items, blanks end unquoted items).
std::vector<std::string> KommaText(std::string_view zeile);
// The same into teile, whose strings keep their capacity from line to line.
void KommaText(std::string_view zeile, std::vector<std::string>& teile);

} // namespace qvt
