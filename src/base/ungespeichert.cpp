#include "base/ungespeichert.h"

namespace qvt {

namespace {

// The bytes a load trims: blanks and control characters. Windows-1252 puts none above 7F, so
// the raw bytes trim as the text converted to UTF-8 does.
bool IstLeer(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view Getrimmt(std::string_view s) {
    while (!s.empty() && IstLeer(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IstLeer(s.back()))
        s.remove_suffix(1);
    return s;
}

// The next line of rest, split as the load splits lines: at CR, LF or CR LF.
std::string_view NaechsteZeile(std::string_view& rest) {
    const std::size_t ende = rest.find_first_of("\r\n");
    const std::string_view zeile = rest.substr(0, ende);
    if (ende == std::string_view::npos) {
        rest = {};
    } else {
        std::size_t weiter = ende + 1;
        if (rest[ende] == '\r' && weiter < rest.size() && rest[weiter] == '\n') ++weiter;
        rest.remove_prefix(weiter);
    }
    return zeile;
}

std::string Zeile(std::size_t nummer, const char* was) {
    return "Zeile " + std::to_string(nummer) + " " + was;
}

} // namespace

std::optional<std::string> UngespeichertGrund(std::string_view bytes) {
    // An editor that writes UTF-8 puts this first; the line it starts would be dropped.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return Zeile(1, "beginnt mit einer Byte-Reihenfolge-Markierung (BOM)");
    // The load's text ends at a NUL byte.
    const std::size_t nul = bytes.find('\0');
    const std::string_view text = bytes.substr(0, nul);
    std::size_t nummer = 0; // of the line
    bool abschnitt = false;
    for (std::string_view rest = text; !rest.empty();) {
        ++nummer;
        const std::string_view zeile = Getrimmt(NaechsteZeile(rest));
        if (abschnitt || zeile.empty() || zeile.front() == ';') continue;
        if (zeile.size() >= 2 && zeile.front() == '[' && zeile.back() == ']') {
            if (nul == std::string_view::npos) return std::nullopt;
            abschnitt = true; // the lines are counted on to the NUL's
            continue;
        }
        return Zeile(nummer, "steht vor dem ersten Abschnitt");
    }
    if (nul == std::string_view::npos) return std::nullopt;
    // The line it is in, counted as the load counts lines.
    const bool amZeilenende = !text.empty() && (text.back() == '\r' || text.back() == '\n');
    return Zeile(nummer + (amZeilenende || nummer == 0 ? 1 : 0), "enthält ein NUL-Byte");
}

} // namespace qvt
