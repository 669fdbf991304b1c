// Number parts of the value text forms: reals, amounts and integers.
#include "werte.h"

#include "fs/region.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace qvt {

namespace {

bool IstZiffer(char c) {
    return c >= '0' && c <= '9';
}

// Far beyond any exponent that still changes a double or an amount, and safe to add to a length.
constexpr std::int64_t ExponentGrenze = 1'000'000'000'000;

// The number grammar shared by reals and amounts; the parts are kept as text.
struct TZahlText {
    bool negativ = false;
    std::string_view ganz;     // digits before the separator
    std::string_view bruch;    // digits after it
    bool trenner = false;      // the separator was present
    std::int64_t exponent = 0; // saturated at ExponentGrenze
    bool exponentOhneZiffern = false;
};

std::optional<TZahlText> ZerlegeZahl(std::string_view s, char trenner) {
    TZahlText z;
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n && s[i] == ' ')
        ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) z.negativ = s[i++] == '-';
    std::size_t start = i;
    while (i < n && IstZiffer(s[i]))
        ++i;
    z.ganz = s.substr(start, i - start);
    if (i < n && s[i] == trenner) {
        z.trenner = true;
        start = ++i;
        while (i < n && IstZiffer(s[i]))
            ++i;
        z.bruch = s.substr(start, i - start);
    }
    if (z.ganz.empty() && z.bruch.empty() && !z.trenner) return std::nullopt;
    if (i < n && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        bool expNegativ = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) expNegativ = s[i++] == '-';
        std::int64_t e = 0;
        z.exponentOhneZiffern = i == n || !IstZiffer(s[i]);
        while (i < n && IstZiffer(s[i])) {
            if (e < ExponentGrenze) e = e * 10 + (s[i] - '0');
            ++i;
        }
        if (e > ExponentGrenze) e = ExponentGrenze;
        z.exponent = expNegativ ? -e : e;
    }
    while (i < n && s[i] == ' ')
        ++i;
    if (i != n) return std::nullopt;
    return z;
}

// Rounds the digit string up by one unit in its last place; true when it overflowed to 1000...
bool ErhoeheZiffern(std::string& ziffern) {
    for (std::size_t k = ziffern.size(); k-- > 0;) {
        if (ziffern[k] != '9') {
            ++ziffern[k];
            return false;
        }
        ziffern[k] = '0';
    }
    ziffern.insert(ziffern.begin(), '1');
    ziffern.pop_back();
    return true;
}

// The digits and decimal exponent of a scientific rendering "d.ddd...e+XX".
void LiesWissenschaftlich(const char* anfang, const char* ende, std::string& ziffern, int& exp10) {
    ziffern.clear();
    const char* p = anfang;
    for (; p != ende && *p != 'e'; ++p)
        if (IstZiffer(*p)) ziffern += *p;
    ++p;
    std::from_chars(*p == '+' ? p + 1 : p, ende, exp10);
}

// Most values of the book are the double nearest to a decimal with at most four places and 15
// digits; their 15-digit rounding is that decimal, so no digit search is needed. roh: that
// decimal in ten-thousandths.
// A betrag of that range in ten-thousandths, rounded to the nearest integer, ties to even, as
// nearbyint would: below 2^52, adding and taking away 2^52 leaves exactly that, without a call
// into the library.
bool InZehntausendsteln(double betrag, double& skaliert) {
    if (!(betrag >= 0.0001 && betrag < 1e11)) return false;
    constexpr double Zwei52 = 4503599627370496.0;
    skaliert = (betrag * 10000.0 + Zwei52) - Zwei52;
    return true;
}

bool Zehntausendstel(double betrag, std::uint64_t& roh) {
    double skaliert;
    if (!InZehntausendsteln(betrag, skaliert) || skaliert / 10000.0 != betrag) return false;
    roh = static_cast<std::uint64_t>(skaliert);
    return true;
}

// Most other values of the book are sums of such decimals, a few ulps off them: their 15-digit
// rounding is the decimal roh when their distance to it is well below half a unit of their
// 15th digit. The distance comes from one fused multiply-add, exact but for its last rounding;
// what comes near half a unit goes the way of all digits.
bool NaheZehntausendstel(double betrag, std::uint64_t& roh) {
    double skaliert;
    if (!InZehntausendsteln(betrag, skaliert)) return false;
    const double abstand = std::fabs(std::fma(betrag, 10000.0, -skaliert));
    // Half a unit of the 15th digit, in ten-thousandths, a little less, by the decade of the
    // smaller of the two (whose unit is the smaller).
    static constexpr double Halbe[] = {0.4999995e-14, 0.4999995e-13, 0.4999995e-12, 0.4999995e-11,
                                       0.4999995e-10, 0.4999995e-9,  0.4999995e-8,  0.4999995e-7,
                                       0.4999995e-6,  0.4999995e-5,  0.4999995e-4,  0.4999995e-3,
                                       0.4999995e-2,  0.4999995e-1,  0.4999995};
    const double kleiner = std::min(skaliert, betrag * 10000.0) * (1 - 1e-12);
    double zehner = 10.0;
    std::size_t k = 0;
    while (k + 1 < std::size(Halbe) && kleiner >= zehner) {
        zehner *= 10.0;
        ++k;
    }
    if (kleiner >= zehner || !(abstand < Halbe[k])) return false;
    roh = static_cast<std::uint64_t>(skaliert);
    return roh > 0;
}

char* SchreibeZehntausendstel(bool negativ, std::uint64_t roh, char trenner, char* p) {
    if (negativ) *p++ = '-';
    p = std::to_chars(p, p + 24, roh / 10000).ptr;
    if (auto bruch = static_cast<unsigned>(roh % 10000)) {
        const char stellen[4] = {
            static_cast<char>('0' + bruch / 1000), static_cast<char>('0' + bruch / 100 % 10),
            static_cast<char>('0' + bruch / 10 % 10), static_cast<char>('0' + bruch % 10)};
        int n = 4;
        while (stellen[n - 1] == '0')
            --n;
        *p++ = trenner;
        for (int k = 0; k < n; ++k)
            *p++ = stellen[k];
    }
    return p;
}

} // namespace

// Flattened (gnu::flatten), as every booking asks them of several amounts: their steps run in
// place rather than as calls of their own.
[[gnu::flatten]] bool RealTextIstKurz(double v) {
    std::uint64_t roh;
    return (v == 0.0 && !std::signbit(v)) || Zehntausendstel(std::fabs(v), roh);
}

[[gnu::flatten]] char* KurzerRealTextWennKurz(double v, char trenner, char* out) {
    if (v == 0.0) {
        if (std::signbit(v)) return nullptr;
        *out = '0';
        return out + 1;
    }
    // A booking writes each of its amounts twice, to the cash file and the partner's file: the
    // last two texts are kept, by the value's bits.
    struct TZuletzt {
        std::uint64_t bits = 0;
        char trenner = 0;
        std::uint8_t laenge = 0; // 0: nothing kept
        char text[22] = {};
    };
    thread_local TZuletzt zuletzt[2];
    thread_local unsigned naechster = 0;
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (const TZuletzt& z : zuletzt)
        if (z.laenge != 0 && z.bits == bits && z.trenner == trenner) {
            std::memcpy(out, z.text, z.laenge);
            return out + z.laenge;
        }
    std::uint64_t roh;
    if (!Zehntausendstel(std::fabs(v), roh)) return nullptr;
    char* ende = SchreibeZehntausendstel(v < 0, roh, trenner, out);
    // At most a sign, eleven digits, the separator and four decimals (Zehntausendstel).
    const auto laenge = static_cast<std::size_t>(ende - out);
    if (laenge <= sizeof TZuletzt::text) {
        TZuletzt& z = zuletzt[naechster];
        naechster ^= 1u;
        z.bits = bits;
        z.trenner = trenner;
        z.laenge = static_cast<std::uint8_t>(laenge);
        std::memcpy(z.text, out, laenge);
    }
    return ende;
}

char* KurzerRealText(double v, char trenner, char* out) {
    if (char* ende = KurzerRealTextWennKurz(v, trenner, out)) return ende;
    *out = '0'; // never asked for another value; -0 and the like write as before
    return out + 1;
}

std::string RealText(double v, const TRegion& r) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    if (v == 0.0) return "0";
    const bool negativ = v < 0;
    const double betrag = std::fabs(v);

    if (std::uint64_t roh; Zehntausendstel(betrag, roh) || NaheZehntausendstel(betrag, roh)) {
        // Composed in place: the string is made once, from the finished characters.
        char text[32];
        return std::string(text, SchreibeZehntausendstel(negativ, roh, r.DezimalTrenner, text));
    }

    // 21 correctly rounded digits decide the 15th unless they show an apparent exact half.
    char puffer[900];
    std::string ziffern;
    int exp10 = 0;
    auto ergebnis =
        std::to_chars(puffer, puffer + sizeof puffer, betrag, std::chars_format::scientific, 20);
    LiesWissenschaftlich(puffer, ergebnis.ptr, ziffern, exp10);
    if (ziffern.compare(15, 6, "500000") == 0) {
        // Every double has at most 767 significant digits, so this rendering is exact.
        ergebnis = std::to_chars(puffer, puffer + sizeof puffer, betrag,
                                 std::chars_format::scientific, 800);
        LiesWissenschaftlich(puffer, ergebnis.ptr, ziffern, exp10);
    }
    const bool aufrunden = ziffern[15] >= '5';
    ziffern.resize(15);
    if (aufrunden && ErhoeheZiffern(ziffern)) ++exp10;
    while (ziffern.size() > 1 && ziffern.back() == '0')
        ziffern.pop_back();

    std::string text;
    if (negativ) text += '-';
    const int n = static_cast<int>(ziffern.size());
    if (exp10 >= -4 && exp10 <= 14) {
        if (exp10 >= 0) {
            if (n <= exp10 + 1) {
                text += ziffern;
                text.append(static_cast<std::size_t>(exp10 + 1 - n), '0');
            } else {
                text.append(ziffern, 0, static_cast<std::size_t>(exp10 + 1));
                text += r.DezimalTrenner;
                text.append(ziffern, static_cast<std::size_t>(exp10 + 1));
            }
        } else {
            text += '0';
            text += r.DezimalTrenner;
            text.append(static_cast<std::size_t>(-exp10 - 1), '0');
            text += ziffern;
        }
    } else {
        text += ziffern[0];
        if (n > 1) {
            text += r.DezimalTrenner;
            text.append(ziffern, 1);
        }
        text += 'E';
        text += std::to_string(exp10);
    }
    return text;
}

std::optional<double> TextZuReal(std::string_view text, const TRegion& r) {
    // Digits below 2^53 over an exact power of ten: one correctly rounded division gives the
    // double strtod would.
    static constexpr double Zehner[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    {
        // The text a save writes, [-]digits[,digits] with at most 15 digits, in one pass;
        // anything else goes the general way below.
        const bool negativ = !text.empty() && text[0] == '-';
        std::uint64_t m = 0;
        std::size_t ganz = 0, bruch = 0;
        bool trenner = false, schlicht = true;
        for (std::size_t i = negativ ? 1 : 0; i < text.size(); ++i) {
            const char c = text[i];
            if (IstZiffer(c)) {
                m = m * 10 + static_cast<std::uint64_t>(c - '0');
                ++(trenner ? bruch : ganz);
            } else if (c == r.DezimalTrenner && !trenner) {
                trenner = true;
            } else {
                schlicht = false;
                break;
            }
        }
        if (schlicht && ganz > 0 && (!trenner || bruch > 0) && ganz + bruch <= 15) {
            const double wert = static_cast<double>(m) / Zehner[bruch];
            return negativ ? -wert : wert;
        }
    }
    // Stricter than an amount: digits before a separator, after it and after an "E".
    const auto z = ZerlegeZahl(text, r.DezimalTrenner);
    if (!z || z->ganz.empty() || (z->trenner && z->bruch.empty()) || z->exponentOhneZiffern)
        return std::nullopt;
    if (z->exponent == 0 && z->ganz.size() + z->bruch.size() <= 15) {
        std::uint64_t m = 0;
        for (char c : z->ganz)
            m = m * 10 + static_cast<std::uint64_t>(c - '0');
        for (char c : z->bruch)
            m = m * 10 + static_cast<std::uint64_t>(c - '0');
        const double wert = static_cast<double>(m) / Zehner[z->bruch.size()];
        return z->negativ ? -wert : wert;
    }
    std::string c;
    c.reserve(z->ganz.size() + z->bruch.size() + 24);
    if (z->negativ) c += '-';
    c += z->ganz.empty() ? std::string_view("0") : z->ganz;
    c += '.';
    c += z->bruch;
    c += 'e';
    c += std::to_string(z->exponent);
    const double wert = ZahlImCLocale(c.c_str());
    if (std::isinf(wert)) return std::nullopt;
    return wert;
}

[[gnu::flatten]] std::optional<Currency> TextZuBetrag(std::string_view text, const TRegion& r) {
    const auto z = ZerlegeZahl(text, r.DezimalTrenner);
    if (!z) return std::nullopt;
    // The usual amount: no exponent, at most four decimals, at most 18 digits scaled. Exact, so
    // the same as the way below, which a booking's every amount would otherwise take.
    if (z->exponent == 0 && z->bruch.size() <= 4 && z->ganz.size() <= 14) {
        std::int64_t roh = 0;
        for (char c : z->ganz)
            roh = roh * 10 + (c - '0');
        for (char c : z->bruch)
            roh = roh * 10 + (c - '0');
        for (std::size_t k = z->bruch.size(); k < 4; ++k)
            roh *= 10;
        return Currency{z->negativ ? -roh : roh};
    }

    // All digits as one integer D; the raw value is D x 10^skala.
    std::string ziffern;
    ziffern.reserve(z->ganz.size() + z->bruch.size());
    ziffern += z->ganz;
    ziffern += z->bruch;
    const std::size_t erste = ziffern.find_first_not_of('0');
    if (erste == std::string::npos) return Currency{0};
    const std::string_view d = std::string_view(ziffern).substr(erste);
    const std::int64_t skala = z->exponent - static_cast<std::int64_t>(z->bruch.size()) + 4;
    const auto stellen = static_cast<std::int64_t>(d.size());

    // The integer part of the raw value has stellen + skala digits; 19 is the most int64 holds.
    const std::int64_t ganzStellen = stellen + skala;
    if (ganzStellen > 19) return std::nullopt;
    std::uint64_t wert = 0;
    bool aufrunden = false;
    if (ganzStellen > 0) {
        const auto kopf = static_cast<std::size_t>(std::min(ganzStellen, stellen));
        for (std::size_t k = 0; k < kopf; ++k) {
            const auto ziffer = static_cast<std::uint64_t>(d[k] - '0');
            if (wert > (std::numeric_limits<std::uint64_t>::max() - ziffer) / 10)
                return std::nullopt;
            wert = wert * 10 + ziffer;
        }
        for (std::int64_t k = stellen; k < ganzStellen; ++k) {
            if (wert > std::numeric_limits<std::uint64_t>::max() / 10) return std::nullopt;
            wert *= 10;
        }
    }
    if (ganzStellen < stellen) {
        // Half to even on the digits dropped below the fourth decimal.
        const std::size_t abschnitt = ganzStellen > 0 ? static_cast<std::size_t>(ganzStellen) : 0;
        const std::string_view rest = d.substr(abschnitt);
        // A rest that starts below the first dropped place is less than a half.
        const bool direkt = ganzStellen >= 0;
        if (direkt) {
            const char erster = rest[0];
            const bool weitere = rest.find_first_not_of('0', 1) != std::string_view::npos;
            aufrunden = erster > '5' || (erster == '5' && (weitere || (wert & 1) != 0));
        }
    }
    if (aufrunden) ++wert;
    const auto grenze = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (wert > grenze) return std::nullopt;
    const auto roh = static_cast<std::int64_t>(wert);
    return Currency{z->negativ ? -roh : roh};
}

std::optional<std::int32_t> TextZuInteger(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool negativ = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negativ = text[i++] == '-';
    bool hex = false;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == n) return std::nullopt;
    if (hex) {
        // Up to 32 bits, read as the bit pattern of a 32-bit integer ($FFFFFFFF is -1).
        std::uint32_t wert = 0;
        for (; i < n; ++i) {
            const char c = text[i];
            std::uint32_t ziffer;
            if (IstZiffer(c))
                ziffer = static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                ziffer = static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                ziffer = static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return std::nullopt;
            if (wert > 0x0FFFFFFFu) return std::nullopt;
            wert = (wert << 4) | ziffer;
        }
        if (negativ) wert = 0u - wert;
        return static_cast<std::int32_t>(wert);
    }
    std::int64_t wert = 0;
    for (; i < n; ++i) {
        if (!IstZiffer(text[i])) return std::nullopt;
        wert = wert * 10 + (text[i] - '0');
        if (wert > 2147483648LL) return std::nullopt;
    }
    if (negativ) wert = -wert;
    if (wert > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(wert);
}

std::string IntegerText(std::int64_t v) {
    return std::to_string(v);
}

} // namespace qvt
