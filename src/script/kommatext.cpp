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
    // A NUL ends the text; going on past it would never leave the loop below.
    zeile = zeile.substr(0, zeile.find('\0'));
    const std::size_t n = zeile.size();
    // The usual line, items between commas without quotes or blanks, in one pass.
    {
        std::size_t i = 0;
        std::size_t anzahl = 0;
        std::size_t anfang = 0;
        for (; i < n; ++i) {
            const auto c = static_cast<unsigned char>(zeile[i]);
            if (c <= 32 || c == '"') break;
            if (c != ',') continue;
            if (anzahl == teile.size()) teile.emplace_back();
            teile[anzahl++].assign(zeile.data() + anfang, i - anfang);
            anfang = i + 1;
        }
        if (i == n) {
            if (n > 0) {
                // The last item, empty after a final comma.
                if (anzahl == teile.size()) teile.emplace_back();
                teile[anzahl++].assign(zeile.data() + anfang, n - anfang);
            }
            teile.resize(anzahl);
            return;
        }
    }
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
    teile.resize(anzahl);
}

} // namespace qvt
