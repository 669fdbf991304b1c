#include "fs/region.h"

#include "fs/win32.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <string_view>

namespace qvt {

namespace {

std::optional<std::string> LocaleAngabe(LCTYPE art) {
    wchar_t puffer[128];
    const int n = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, art, puffer, 128);
    if (n <= 0) return std::nullopt;
    return Schmal(puffer, static_cast<std::size_t>(n - 1));
}

// A picture of the regional settings ("dd.MM.yyyy", "HH:mm:ss") as the strftime format the
// rooms above read on every system. A month or day without its leading zero has no such
// conversion: it is taken with it; names of days and months make a conversion none reads.
std::string AlsStrftime(std::string_view bild, bool datum) {
    std::string f;
    for (std::size_t i = 0; i < bild.size();) {
        const char c = bild[i];
        if (c == '\'') {
            const std::size_t ende = bild.find('\'', i + 1);
            const std::string_view text =
                bild.substr(i + 1, (ende == std::string_view::npos ? bild.size() : ende) - i - 1);
            for (char t : text)
                f += t == '%' ? std::string("%%") : std::string(1, t);
            i = ende == std::string_view::npos ? bild.size() : ende + 1;
            continue;
        }
        std::size_t n = 1;
        while (i + n < bild.size() && bild[i + n] == c)
            ++n;
        const char* umgesetzt = nullptr;
        switch (c) {
        case 'd':
            umgesetzt = n == 1 ? "%e" : n == 2 ? "%d" : "%a";
            break;
        case 'M':
            umgesetzt = n <= 2 ? "%m" : "%b";
            break;
        case 'y':
            umgesetzt = n <= 2 ? "%y" : "%Y";
            break;
        case 'g':
            umgesetzt = "";
            break;
        case 'H':
            umgesetzt = "%H";
            break;
        case 'h':
            umgesetzt = "%I";
            break;
        case 'm':
            umgesetzt = datum ? "%m" : "%M";
            break;
        case 's':
            umgesetzt = "%S";
            break;
        case 't':
            umgesetzt = "%p";
            break;
        default:
            break;
        }
        if (umgesetzt) {
            f += umgesetzt;
        } else {
            for (std::size_t k = 0; k < n; ++k)
                f += c == '%' ? std::string("%%") : std::string(1, c);
        }
        i += n;
    }
    return f;
}

} // namespace

std::optional<std::string> Regionsangabe(TRegionsAngabe angabe) {
    switch (angabe) {
    case TRegionsAngabe::Dezimaltrenner:
        return LocaleAngabe(LOCALE_SDECIMAL);
    case TRegionsAngabe::Datumsformat: {
        auto bild = LocaleAngabe(LOCALE_SSHORTDATE);
        if (!bild) return std::nullopt;
        return AlsStrftime(*bild, true);
    }
    case TRegionsAngabe::Zeitformat: {
        auto bild = LocaleAngabe(LOCALE_STIMEFORMAT);
        if (!bild) return std::nullopt;
        return AlsStrftime(*bild, false);
    }
    case TRegionsAngabe::Vormittag:
        return LocaleAngabe(LOCALE_S1159);
    case TRegionsAngabe::Nachmittag:
        break;
    }
    return LocaleAngabe(LOCALE_S2359);
}

std::optional<std::string> LocaleDerUmgebung() {
    if (std::setlocale(LC_ALL, "")) return std::nullopt;
    return std::string("Die Ländereinstellungen des Systems lassen sich nicht laden; es gelten "
                       "die Einstellungen von C (Dezimalpunkt, Datumsformat MM/dd/yy)");
}

double ZahlImCLocale(const char* text) {
    // The library's own reading, exact as the C library's on Linux, not the system's older one.
    const char* ende = text + std::strlen(text);
    double wert = 0;
    const auto [wo, fehler] = std::from_chars(text, ende, wert);
    if (fehler != std::errc::result_out_of_range) return wert;
    // Out of range: beyond double, or below its smallest, as strtod then gives it.
    const bool negativ = *text == '-';
    const char* ziffern = text + (negativ ? 1 : 0);
    long long stellen = 0; // digits before the point, leading zeros not counted
    bool vorKomma = true, ersteZiffer = false;
    long long nullenNachKomma = 0;
    const char* p = ziffern;
    for (; p < ende && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            vorKomma = false;
        } else if (*p != '0' || ersteZiffer) {
            if (vorKomma) ++stellen;
            ersteZiffer = true;
        } else if (!vorKomma) {
            ++nullenNachKomma;
        }
    }
    // Held far beyond where a double ends, and far from where the sum below would overflow.
    constexpr long long Grenze = 1LL << 50;
    const long long exponent =
        p < ende ? std::clamp(std::strtoll(p + 1, nullptr, 10), -Grenze, Grenze) : 0;
    const long long groesse = (stellen > 0 ? stellen : -nullenNachKomma) + exponent;
    const double betrag = groesse > 0 ? HUGE_VAL : 0.0;
    return negativ ? -betrag : betrag;
}

} // namespace qvt
