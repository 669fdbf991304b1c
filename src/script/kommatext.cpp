#include "kommatext.h"

#include <algorithm>

namespace qvt {

namespace {

constexpr char Dateiende = '\x1A';

bool IstLeerzeichen(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

} // namespace

std::vector<std::string_view> SkriptZeilenIn(std::string& text) {
    std::vector<std::string_view> zeilen;
    char* const bytes = text.data();
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && bytes[i] != Dateiende) {
        // The usual line, without a lone CR or a Ctrl-Z, is taken in one piece.
        const std::string_view rest(bytes + i, n - i);
        const std::size_t lf = rest.find('\n');
        const std::size_t ende = lf == std::string_view::npos ? n : i + lf;
        std::size_t inhalt = ende;
        if (inhalt > i && bytes[inhalt - 1] == '\r') --inhalt;
        const std::string_view kern(bytes + i, inhalt - i);
        // Two scans for single bytes: find_first_of would test every byte against the set.
        if (kern.find('\r') == std::string_view::npos &&
            kern.find(Dateiende) == std::string_view::npos) {
            zeilen.push_back(kern);
            i = ende == n ? n : ende + 1;
            continue;
        }
        // What stays of the line moves up within its own bytes.
        const std::size_t anfang = i;
        std::size_t w = i;
        bool abgeschnitten = false;
        while (i < n) {
            char c = bytes[i++];
            if (c == '\n') break;
            if (abgeschnitten) continue;
            if (c == '\r') {
                if (i < n && bytes[i] == '\n') {
                    ++i;
                    break;
                }
                continue;
            }
            if (c == Dateiende) {
                abgeschnitten = true;
                continue;
            }
            bytes[w++] = c;
        }
        zeilen.emplace_back(bytes + anfang, w - anfang);
    }
    return zeilen;
}

std::vector<std::string> SkriptZeilen(std::string_view bytes) {
    std::string text(bytes);
    const auto zeilen = SkriptZeilenIn(text);
    return {zeilen.begin(), zeilen.end()};
}

std::vector<std::string> KommaText(std::string_view zeile) {
    std::vector<std::string> teile;
    KommaText(zeile, teile);
    return teile;
}

void KommaText(std::string_view zeile, std::vector<std::string>& teile) {
    // A NUL ends the text; going on past it would never leave the loop below.
    zeile = zeile.substr(0, zeile.find('\0'));
    std::size_t anzahl = 0;
    auto neuesTeil = [&]() -> std::string& {
        if (anzahl == teile.size()) teile.emplace_back();
        std::string& t = teile[anzahl++];
        t.clear();
        return t;
    };
    const std::size_t n = zeile.size();
    std::size_t i = 0;
    auto ueberspringe = [&] {
        while (i < n && IstLeerzeichen(zeile[i]))
            ++i;
    };
    ueberspringe();
    while (i < n) {
        std::string& teil = neuesTeil();
        if (zeile[i] == '"') {
            ++i;
            bool geschlossen = false;
            while (i < n) {
                // Up to the next quote in one piece.
                const std::size_t quote = std::min(zeile.find('"', i), n);
                teil.append(zeile.substr(i, quote - i));
                i = quote;
                if (i == n) break;
                if (i + 1 < n && zeile[i + 1] == '"') {
                    teil += '"';
                    i += 2;
                    continue;
                }
                ++i;
                geschlossen = true;
                break;
            }
            // An unclosed quote runs to the end of the line and loses its last character.
            if (!geschlossen && !teil.empty()) teil.pop_back();
        } else {
            const std::size_t anfang = i;
            while (i < n && zeile[i] != ',' && static_cast<unsigned char>(zeile[i]) > 32)
                ++i;
            teil.assign(zeile.substr(anfang, i - anfang));
        }
        ueberspringe();
        if (i < n && zeile[i] == ',') {
            if (i + 1 == n) neuesTeil();
            ++i;
            ueberspringe();
        }
    }
    teile.resize(anzahl);
}

} // namespace qvt
