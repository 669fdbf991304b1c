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

// The items of one line as KommaText splits it: views of the line where an item is a piece of
// it as it stands, which the usual line's all are, else of texts kept here. Valid while the
// line is and until the next split into the same object, which reuses the storage.
class TKommaTeile {
public:
    std::size_t Anzahl() const { return teile_.size(); }
    std::string_view operator[](std::size_t i) const { return teile_[i]; }

private:
    friend void KommaText(std::string_view zeile, TKommaTeile& teile);
    std::vector<std::string_view> teile_;
    std::vector<std::string> eigene_; // of a line that takes the general reading
};

// The comma-text split of one line (quoted items, blanks end unquoted items).
void KommaText(std::string_view zeile, TKommaTeile& teile);
std::vector<std::string> KommaText(std::string_view zeile);
// The same into teile, whose strings keep their capacity from line to line.
void KommaText(std::string_view zeile, std::vector<std::string>& teile);

} // namespace qvt
