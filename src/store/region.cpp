/*
 * Supplies two fixed sets of regional settings and derives a third from the C library's locale.
 * For the derived one, strftime formats are walked byte by byte: conversions become format tokens,
 * and other text goes through Literal, which quotes what would be read as a token. It starts from
 * the fallback set and replaces a format only once it has translated completely. The date comes
 * before the time, because the separator found there decides how a '/' in the time format is
 * quoted.
 */
#include "region.h"

#include "fs/region.h"

#include <cctype>
#include <optional>
#include <string_view>

namespace qvt {

TRegion TRegion::Deutsch() {
    TRegion r;
    r.DezimalTrenner = ',';
    r.DatumTrenner = '.';
    r.KurzesDatum = "dd.MM.yyyy";
    r.LangeZeit = "hh:nn:ss";
    // German systems have no AM/PM strings; matches what de_DE reports.
    r.Vormittag = "";
    r.Nachmittag = "";
    return r;
}

TRegion TRegion::Rueckfall() {
    TRegion r;
    r.DezimalTrenner = '.';
    r.DatumTrenner = '/';
    r.KurzesDatum = "m/d/yy";
    r.LangeZeit = "h:nn:ss AMPM";
    r.Vormittag = "AM";
    r.Nachmittag = "PM";
    return r;
}

namespace {

// Filled across the nested calls for %D, %T and %R, so that their fields and literals count as if
// written out.
struct TFormat {
    std::string Text;
    int Felder = 0;             // date or time conversions seen
    std::string ErsterTrenner;  // literal text between the first two fields
    bool Zwoelfstunden = false; // %I seen
    bool Vierundzwanzig = false;
    bool Marke = false; // %p seen
};

void Literal(TFormat& f, char c, char datumTrenner) {
    // For "%d. %m. %Y" this gathers ". ", from which DatumTrennerAus gets '.'.
    if (f.Felder == 1) f.ErsterTrenner += c;
    unsigned char u = static_cast<unsigned char>(c);
    // A '/' stands for the date separator in the token format, so it stays bare only where it is
    // that separator. Bytes from 0x80 are never quoted, even if the locale calls them letters,
    // which keeps a UTF-8 character in one piece.
    bool istToken = std::isalpha(u) || c == '"' || c == '\'' || (c == '/' && c != datumTrenner);
    if (!istToken || u >= 0x80) {
        f.Text += c;
    } else if (c == '"') {
        f.Text += "'\"'";
    } else {
        f.Text += '"';
        f.Text += c;
        f.Text += '"';
    }
}

// strftime format to the format tokens; nullopt for a conversion that has no token.
bool Uebersetze(std::string_view quelle, bool datum, char datumTrenner, TFormat& f) {
    for (std::size_t i = 0; i < quelle.size(); ++i) {
        char c = quelle[i];
        if (c != '%') {
            Literal(f, c, datumTrenner);
            continue;
        }
        // A lone '%' at the end fails the whole format; f is then half filled, and the callers
        // drop it.
        if (++i >= quelle.size()) return false;
        char k = quelle[i];
        const char* token = nullptr;
        if (k == '%') {
            Literal(f, '%', datumTrenner);
            continue;
        }
        if (datum) {
            switch (k) {
            case 'd':
                token = "dd";
                break;
            case 'e':
                token = "d";
                break;
            case 'm':
                token = "MM";
                break;
            case 'Y':
                token = "yyyy";
                break;
            case 'y':
                token = "yy";
                break;
            case 'D':
                if (!Uebersetze("%m/%d/%y", datum, datumTrenner, f)) return false;
                continue;
            default:
                return false;
            }
        } else {
            switch (k) {
            case 'H':
                token = "hh";
                f.Vierundzwanzig = true;
                break;
            case 'I':
                token = "hh";
                f.Zwoelfstunden = true;
                break;
            case 'M':
                token = "nn";
                break;
            case 'S':
                token = "ss";
                break;
            case 'p':
                f.Marke = true;
                // The marker is no field: a format of %p alone leaves Felder at 0 and is refused
                // by AusLocale.
                f.Text += "AMPM";
                continue;
            case 'T':
                if (!Uebersetze("%H:%M:%S", datum, datumTrenner, f)) return false;
                continue;
            case 'R':
                if (!Uebersetze("%H:%M", datum, datumTrenner, f)) return false;
                continue;
            default:
                return false;
            }
        }
        f.Text += token;
        ++f.Felder;
    }
    return true;
}

std::optional<char> DatumTrennerAus(const TFormat& f) {
    if (f.Felder < 2) return std::nullopt;
    std::string_view t = f.ErsterTrenner;
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    // The separator is kept in one char, so a longer text or a multi-byte character between the
    // fields gives none.
    if (t.size() != 1) return std::nullopt;
    unsigned char c = static_cast<unsigned char>(t[0]);
    if (c >= 0x80 || c <= ' ' || std::isalnum(c) || c == '"' || c == '\'') return std::nullopt;
    return t[0];
}

} // namespace

// Under C/POSIX this gives what that locale reports (MM/dd/yy, '/', '.', hh:nn:ss, AM/PM),
// not the fallback settings.
TRegion TRegion::AusLocale() {
    TRegion r = Rueckfall();

    if (auto radix = Regionsangabe(TRegionsAngabe::Dezimaltrenner);
        radix && radix->size() == 1 && static_cast<unsigned char>((*radix)[0]) < 0x80)
        r.DezimalTrenner = (*radix)[0];

    if (auto dfmt = Regionsangabe(TRegionsAngabe::Datumsformat); dfmt && !dfmt->empty()) {
        TFormat probe;
        // The first pass only finds the separator, since the quoting of '/' depends on it.
        // "%d.%m.%Y" yields '.', and the second pass then writes "dd.MM.yyyy". That pass cannot
        // fail where this one succeeded: the separator affects quoting alone.
        if (Uebersetze(*dfmt, true, '/', probe)) {
            if (auto trenner = DatumTrennerAus(probe)) {
                TFormat f;
                Uebersetze(*dfmt, true, *trenner, f);
                r.DatumTrenner = *trenner;
                r.KurzesDatum = f.Text;
            } else {
                // Without a separator of its own, '/' would put the fallback one in.
                TFormat f;
                Uebersetze(*dfmt, true, '\0', f);
                r.KurzesDatum = f.Text;
            }
        }
    }

    if (auto tfmt = Regionsangabe(TRegionsAngabe::Zeitformat); tfmt && !tfmt->empty()) {
        TFormat f;
        // The token format has a 12-hour clock exactly when a marker is present.
        if (Uebersetze(*tfmt, false, r.DatumTrenner, f) && f.Felder > 0 &&
            !(f.Zwoelfstunden && f.Vierundzwanzig) && f.Zwoelfstunden == f.Marke)
            r.LangeZeit = f.Text;
    }

    // Unlike the formats, an empty marker is taken over as well, since a locale may have none.
    if (auto am = Regionsangabe(TRegionsAngabe::Vormittag)) r.Vormittag = *am;
    if (auto pm = Regionsangabe(TRegionsAngabe::Nachmittag)) r.Nachmittag = *pm;
    return r;
}

} // namespace qvt
