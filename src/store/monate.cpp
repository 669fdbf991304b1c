/*
 * Computes the following booking month: year and month are cut out of the text by character,
 * converted strictly, and December carries into the next year.
 */
#include "store/monate.h"

#include "base/fehler.h"
#include "store/werte.h"

namespace qvt {

namespace {

// The first n characters (not bytes) of a UTF-8 text, from character position 'ab'.
std::string Zeichen(const std::string& text, std::size_t ab, std::size_t n) {
    std::size_t pos = 0, zeichen = 0, start = std::string::npos;
    for (; pos <= text.size(); ++pos) {
        // The end of the text counts as a boundary too, so that its last character is closed.
        const bool grenze =
            pos == text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
        if (!grenze) continue;
        if (zeichen == ab) start = pos;
        if (zeichen == ab + n || pos == text.size()) break;
        ++zeichen;
    }
    if (start == std::string::npos) return {};
    return text.substr(start, pos - start);
}

std::int32_t AlsInteger(const std::string& text) {
    auto wert = TextZuInteger(text);
    if (!wert) throw TQvtFehler("'" + text + "' ist kein gültiger Integerwert");
    return *wert;
}

} // namespace

std::string FolgeMonat(const std::string& Monat) {
    std::int32_t y = AlsInteger(Zeichen(Monat, 0, 4));
    std::int32_t m = AlsInteger(Zeichen(Monat, 4, 2));
    // "202412" becomes 2025 and 1, joined with a padded month to "202501"; a month above 12 also
    // turns into January.
    if (m >= 12) {
        y += 1;
        m = 1;
    } else {
        m += 1;
    }
    std::string mm = std::to_string(m);
    if (mm.size() == 1) mm = "0" + mm;
    return std::to_string(y) + mm;
}

} // namespace qvt
