#include "kommatext.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace qvt {

namespace {

constexpr char Dateiende = '\x1A';

bool IstLeerzeichen(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

// What a character is to the usual line: part of an item, the comma between items, or what
// only the general reading takes (blanks, control characters, NUL, quotes).
constexpr std::uint8_t Teil = 0, Komma = 1, Anders = 2;
constexpr std::array<std::uint8_t, 256> Klassen = [] {
    std::array<std::uint8_t, 256> k{};
    for (int c = 0; c <= 32; ++c)
        k[static_cast<std::size_t>(c)] = Anders;
    k['"'] = Anders;
    k[','] = Komma;
    return k;
}();

} // namespace

bool TSkriptZeilen::Naechste(std::string_view& zeile) {
    const char* const bytes = text_.data();
    const std::size_t n = text_.size();
    std::size_t i = pos_;
    if (i >= n || bytes[i] == Dateiende) {
        pos_ = n;
        return false;
    }
    // The usual line, without a lone CR or a Ctrl-Z, is taken in one piece.
    const std::size_t lf = text_.find('\n', i);
    const std::size_t ende = lf == std::string_view::npos ? n : lf;
    std::size_t inhalt = ende;
    if (inhalt > i && bytes[inhalt - 1] == '\r') --inhalt;
    const std::string_view kern(bytes + i, inhalt - i);
    // Two scans for single bytes: find_first_of would test every byte against the set.
    if (kern.find('\r') == std::string_view::npos &&
        kern.find(Dateiende) == std::string_view::npos) {
        zeile = kern;
        pos_ = ende == n ? n : ende + 1;
        return true;
    }
    puffer_.clear();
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
        puffer_ += c;
    }
    pos_ = i;
    zeile = puffer_;
    return true;
}

std::size_t TSkriptZeilen::Anzahl() const {
    // Lines end at LF (a CR before it belongs to the line), and Ctrl-Z at a line's start ends
    // the file: what Naechste gives, without its copies.
    std::size_t anzahl = 0;
    for (std::size_t i = 0; i < text_.size() && text_[i] != Dateiende; ++anzahl) {
        const std::size_t lf = text_.find('\n', i);
        if (lf == std::string_view::npos) return anzahl + 1;
        i = lf + 1;
    }
    return anzahl;
}

std::vector<std::string> SkriptZeilen(std::string_view bytes) {
    std::vector<std::string> zeilen;
    TSkriptZeilen z(bytes);
    for (std::string_view zeile; z.Naechste(zeile);)
        zeilen.emplace_back(zeile);
    return zeilen;
}

std::vector<std::string> KommaText(std::string_view zeile) {
    std::vector<std::string> teile;
    KommaText(zeile, teile);
    return teile;
}

void KommaText(std::string_view zeile, std::vector<std::string>& teile) {
    TKommaTeile t;
    KommaText(zeile, t);
    teile.resize(t.Anzahl());
    for (std::size_t i = 0; i < t.Anzahl(); ++i)
        teile[i].assign(t[i]);
}

void KommaText(std::string_view zeile, TKommaTeile& ergebnis) {
    std::vector<std::string_view>& sichten = ergebnis.teile_;
    sichten.clear();
    // The usual line in one pass: items between commas, without blanks, each plain or all in
    // quotes that hold no quote or NUL, each a piece of the line as it stands. Anything else
    // goes the general way below.
    {
        const char* const text = zeile.data();
        const std::size_t n = zeile.size();
        if (n == 0) return;
        std::size_t i = 0;
        bool fertig = false;
        while (true) {
            if (i < n && text[i] == '"') {
                const auto* zu =
                    static_cast<const char*>(std::memchr(text + i + 1, '"', n - i - 1));
                if (!zu) break;
                const auto ende = static_cast<std::size_t>(zu - text);
                if ((ende + 1 < n && text[ende + 1] != ',') ||
                    std::memchr(text + i + 1, '\0', ende - i - 1))
                    break;
                sichten.push_back(zeile.substr(i + 1, ende - i - 1));
                i = ende + 1;
            } else {
                const std::size_t anfang = i;
                while (i < n && Klassen[static_cast<unsigned char>(text[i])] == Teil)
                    ++i;
                if (i < n && Klassen[static_cast<unsigned char>(text[i])] != Komma) break;
                sichten.push_back(zeile.substr(anfang, i - anfang));
            }
            if (i == n) {
                fertig = true;
                break;
            }
            ++i; // the comma; a final one is followed by an empty item
        }
        if (fertig) return;
        sichten.clear();
    }
    // A NUL ends the text; going on past it would never leave the loop below.
    zeile = zeile.substr(0, zeile.find('\0'));
    std::vector<std::string>& teile = ergebnis.eigene_;
    const std::size_t n = zeile.size();
    std::size_t anzahl = 0;
    auto neuesTeil = [&]() -> std::string& {
        if (anzahl == teile.size()) teile.emplace_back();
        std::string& t = teile[anzahl++];
        t.clear();
        return t;
    };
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
    // The views once all are made: making one may move the others' texts.
    for (std::size_t k = 0; k < anzahl; ++k)
        sichten.push_back(teile[k]);
}

} // namespace qvt
