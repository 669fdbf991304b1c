/*
 * Builds, splits, appends and reads the lines of the log. ProtokollZeile escapes its texts with
 * ProtokollFeld, so a raw tab or LF in a line is a separator; ProtokollFelder therefore splits at
 * the tabs first and unescapes afterwards, an order that must stay. ProtokollZeilen returns its
 * lines still escaped, ready for ProtokollFelder. The two field functions also serve the head of a
 * command's record, so a change to the escapes affects both formats.
 */
#include "transaction/protokoll.h"

#include "transaction/journal.h"

#include <algorithm>
#include <cstdio>

namespace qvt {

namespace {

// The length of the well-formed UTF-8 sequence at t[i], or 0.
std::size_t Utf8Laenge(std::string_view t, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[i + k]); };
    const unsigned char c = b(0);
    // The lead byte fixes the length. Continuation bytes (80 to BF) cannot start a sequence, C0
    // and C1 would only begin overlong forms, and F5 upwards lies beyond Unicode.
    std::size_t n = c < 0x80                 ? 1
                    : c >= 0xC2 && c <= 0xDF ? 2
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    // Must come before the first b(1), which would otherwise read past the end of a sequence cut
    // short.
    if (n == 0 || t.size() - i < n) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((b(k) & 0xC0) != 0x80) return 0;
    // No overlong forms, no surrogates, nothing beyond U+10FFFF.
    if (n == 3 && ((c == 0xE0 && b(1) < 0xA0) || (c == 0xED && b(1) >= 0xA0))) return 0;
    // The second byte decides: F0 8F could only encode what fits in three bytes, and F4 90 would
    // begin U+110000.
    if (n == 4 && ((c == 0xF0 && b(1) < 0x90) || (c == 0xF4 && b(1) >= 0x90))) return 0;
    return n;
}

// Returns -1 for anything else, so a caller can test a character before using its value. Capitals
// are read too, though ProtokollFeld writes small letters.
int HexWert(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string ProtokollFeld(std::string_view text) {
    std::string feld;
    feld.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t n = Utf8Laenge(text, i);
        // Escaping the backslash itself keeps the field reversible: a literal "\x41" in the text
        // is written "\\x41" and does not come back as "A".
        if (c == '\\') {
            feld += "\\\\";
        } else if (c == '\t') {
            feld += "\\t";
        } else if (c == '\n') {
            feld += "\\n";
        } else if (c == '\r') {
            feld += "\\r";
        } else if (n == 0 || c < 0x20 || c == 0x7F) {
            // Only this one byte is escaped and the scan resumes at the next, so a stray C3 before
            // "A" becomes "\xc3A" and the letter survives.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            feld += hex;
            ++i;
            continue;
        } else {
            feld.append(text.substr(i, n));
            i += n;
            continue;
        }
        ++i;
    }
    return feld;
}

std::string ProtokollFeldText(std::string_view feld) {
    std::string text;
    text.reserve(feld.size());
    for (std::size_t i = 0; i < feld.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (feld[i] != '\\' || i + 1 == feld.size()) {
            text += feld[i];
            continue;
        }
        const char art = feld[++i];
        if (art == 't') {
            text += '\t';
        } else if (art == 'n') {
            text += '\n';
        } else if (art == 'r') {
            text += '\r';
        } else if (art == 'x' && i + 2 < feld.size() && HexWert(feld[i + 1]) >= 0 &&
                   HexWert(feld[i + 2]) >= 0) {
            // "\x0b" gives 0 * 16 + 11 = 11. Adding 2 leaves i on the second digit, and the loop's
            // own step moves past it.
            text += static_cast<char>(HexWert(feld[i + 1]) * 16 + HexWert(feld[i + 2]));
            i += 2;
        } else {
            // An "x" without two hex digits also lands here: "\xg1" loses its backslash and reads
            // "xg1".
            text += art; // "\\", and whatever else follows a backslash
        }
    }
    return text;
}

std::string ProtokollZeile(std::string_view zeit, std::optional<std::uint64_t> nummer,
                           std::string_view befehl, std::string_view ergebnis,
                           std::vector<std::string> dateien) {
    std::sort(dateien.begin(), dateien.end());
    std::string zeile = ProtokollFeld(zeit);
    zeile += '\t';
    zeile += nummer ? std::to_string(*nummer) : std::string("-");
    zeile += '\t';
    zeile += ProtokollFeld(befehl);
    zeile += '\t';
    zeile += ProtokollFeld(ergebnis);
    for (const std::string& d : dateien) {
        zeile += '\t';
        zeile += ProtokollFeld(d);
    }
    zeile += '\n';
    return zeile;
}

std::vector<std::string> ProtokollFelder(std::string_view zeile) {
    std::vector<std::string> felder;
    for (std::size_t anfang = 0;;) {
        const std::size_t tab = zeile.find('\t', anfang);
        // At the last field tab is npos and the huge length is cut to what remains. An empty line
        // thus gives one empty field, and "a" followed by a tab gives two.
        felder.push_back(ProtokollFeldText(zeile.substr(anfang, tab - anfang)));
        if (tab == std::string_view::npos) break;
        anfang = tab + 1;
    }
    return felder;
}

void Protokolliere(const TDateisystem& fs, std::string_view zeile) {
    fs.LegeVerzeichnisAn(BuchOrdner);
    fs.HaengeZeilenAn(ProtokollName, zeile);
}

std::vector<std::string> ProtokollZeilen(const TDateisystem& fs) {
    std::vector<std::string> zeilen;
    const auto text = fs.Lies(ProtokollName, nullptr, false);
    // A log that yields no text gives an empty list, so a caller cannot tell it from a log without
    // lines.
    if (!text) return zeilen;
    std::size_t anfang = 0;
    // A last line without its LF is one an append did not finish.
    for (std::size_t ende; (ende = text->find('\n', anfang)) != std::string::npos;
         anfang = ende + 1)
        zeilen.emplace_back(text->substr(anfang, ende - anfang));
    return zeilen;
}

} // namespace qvt
