// Number text forms, money arithmetic, the share split, the error box text and Windows-1252.
#include "base/cp1252.h"
#include "base/fehler.h"
#include "store/currency.h"
#include "store/werte.h"
#include "testhilfen.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

namespace qvt {
namespace {

using test::HexZuBytes;
using test::LiesTabelle;

// Holds the number, money and code page functions against three measures: tables of expected
// results, a second and slower calculation written here, and worked examples. In the tables
// doubles stand as the hex digits of their bits and amounts as whole ten-thousandths, so
// comparisons are exact; TAbweichungen gathers the mismatches of one table. Most conversions run
// with a decimal comma from Komma, and a few switch to the point to show that the separator is
// obeyed. The random tests start from fixed values, so a failure can be repeated.
TRegion Komma() {
    TRegion r;
    r.DezimalTrenner = ',';
    return r;
}

// Taking the bits over unchanged keeps what a decimal text would lose, such as the sign of zero:
// 3ff0000000000000 becomes 1.0 and 8000000000000000 becomes -0.0.
double AusBits(const std::string& hex) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(std::stoull(hex, nullptr, 16)));
}

// Comparing this text instead of the doubles tells -0.0 from 0.0 and lets a NaN equal itself.
// Sixteen digits and the terminator fit the buffer.
std::string Bits(double v) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx",
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
    return text;
}

// A refused text becomes NONE, which cannot be confused with sixteen hex digits, so refusals are
// compared like values.
std::string Bits(std::optional<double> v) {
    return v ? Bits(*v) : "NONE";
}

// Shows the amount in ten-thousandths, so 0,5 appears as 5000.
std::string Roh(std::optional<Currency> c) {
    return c ? std::to_string(c->raw) : "NONE";
}

// Counts the mismatches of one table and shows the first few of them.
class TAbweichungen {
public:
    void Pruefe(const std::string& erwartet, const std::string& erhalten,
                const std::string& zeile) {
        ++zeilen_;
        if (erwartet == erhalten) return;
        // Counting goes on after the tenth mismatch and only the messages stop, so the total in
        // the destructor stays right without flooding the log.
        if (++fehler_ <= 10)
            ADD_FAILURE() << zeile << ": erwartet " << erwartet << ", erhalten " << erhalten;
    }
    // The verdict falls when the object leaves the test. A table without rows fails too, since
    // otherwise a test that compared nothing would pass.
    ~TAbweichungen() {
        std::printf("%d von %d Zeilen stimmen\n", zeilen_ - fehler_, zeilen_);
        EXPECT_GT(zeilen_, 0);
        EXPECT_EQ(fehler_, 0);
    }

private:
    int zeilen_ = 0;
    int fehler_ = 0;
};

// Column 0 holds the bits of the value and column 1 the text expected. A row with too few columns
// makes at() throw, which fails the test.
TEST(ZahlVektoren, RealText) {
    const TRegion r = Komma();
    TAbweichungen a;
    for (const auto& z : LiesTabelle("vektoren/real_text.tsv"))
        a.Pruefe(z.at(1), RealText(AusBits(z.at(0)), r), z.at(0));
}

// The 15 significant digits of v's exact value rounded half up, without trailing zeros, and
// their decimal exponent: the rule RealText writes, by way of all the digits.
std::pair<std::string, int> Genau15(double v) {
    // One digit, the point, 800 decimals and an exponent such as e-308 come to 807 characters, so
    // 900 are enough.
    static char puffer[900];
    // A double has at most 767 significant decimal digits, so 800 decimals give its exact value
    // and nothing has been rounded before the 16th digit is judged. The sign is dropped here, as
    // Ziffern drops it from the text.
    const auto e = std::to_chars(puffer, puffer + sizeof puffer, std::fabs(v),
                                 std::chars_format::scientific, 800);
    std::string z;
    const char* p = puffer;
    // Relies on the 'e' that scientific form has for finite values; infinities and NaN must be
    // kept out by the caller.
    for (; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') z += *p;
    int exp10 = std::stoi(std::string(p + 1, static_cast<const char*>(e.ptr)));
    // Must be read before the cut to 15 digits. For 281474976710656.5 the 16th digit is 5, so the
    // last kept digit goes from 6 to 7.
    const bool auf = z[15] >= '5';
    z.resize(15);
    // Carries the one upwards: a 9 turns to 0 and passes it on, another digit takes it and ends
    // the loop.
    for (std::size_t k = 15; auf && k-- > 0;) {
        if (z[k] != '9') {
            ++z[k];
            break;
        }
        z[k] = '0';
        // All digits were nines. For 999999999999999.9 they become 1 followed by 14 zeros, the
        // surplus digit goes, and the exponent rises from 14 to 15.
        if (k == 0) {
            z.insert(z.begin(), '1');
            z.pop_back();
            ++exp10;
        }
    }
    while (z.size() > 1 && z.back() == '0')
        z.pop_back();
    return {z, exp10};
}

// The same of a text RealText wrote, fixed or with an exponent.
std::pair<std::string, int> Ziffern(std::string text) {
    if (!text.empty() && text[0] == '-') text.erase(0, 1);
    int exp10 = 0;
    const auto e = text.find('E');
    const auto komma = text.find(',');
    std::string z;
    if (e != std::string::npos) {
        // With an exponent the digits only need the comma removed: "1,5E-5" gives the digits 15
        // and the exponent -5.
        exp10 = std::stoi(text.substr(e + 1));
        text.resize(e);
        for (char c : text)
            if (c != ',') z += c;
    } else {
        const std::string ganz = text.substr(0, komma);
        const std::string bruch = komma == std::string::npos ? "" : text.substr(komma + 1);
        // A whole part fixes the exponent by its length: "12,5" gives 125 and 1.
        if (ganz != "0") {
            exp10 = static_cast<int>(ganz.size()) - 1;
            z = ganz + bruch;
        } else {
            // Below one the leading zeros of the fraction give the exponent: in "0,0001" the first
            // digit sits at index 3, which makes -4. A plain "0" has no such digit, so zero must
            // not get here.
            const auto erste = bruch.find_first_not_of('0');
            exp10 = -static_cast<int>(erste) - 1;
            z = bruch.substr(erste);
        }
    }
    while (z.size() > 1 && z.back() == '0')
        z.pop_back();
    return {z, exp10};
}

// Values the tables cannot all hold: sums of amounts, results of divisions, and any bits,
// normal and below the normal range.
TEST(ZahlText, RealTextIstDieGerundeteGenaueZahl) {
    const TRegion r = Komma();
    // The generator below only shifts and XORs, so a state of zero would stay zero for good; the
    // start value must differ from it.
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    auto zufall = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    int geprueft = 0;
    auto pruefe = [&](double v) {
        // Infinities and NaN have no digits to compare and zero has no leading one, so neither
        // helper could take them.
        if (!std::isfinite(v) || v == 0.0) return;
        ++geprueft;
        ASSERT_EQ(Ziffern(RealText(v, r)), Genau15(v)) << Bits(v) << " " << RealText(v, r);
    };
    for (int i = 0; i < 20000; ++i) {
        pruefe(std::bit_cast<double>(zufall()));
        // Shifting by 12 clears the sign and the 11 exponent bits and leaves the 52 fraction bits
        // filled.
        pruefe(std::bit_cast<double>(zufall() >> 12)); // below the normal range
        const double cent = static_cast<double>(zufall() % 10'000'000) / 100;
        pruefe(cent + 0.1);
        pruefe(cent * 0.37 / 3);
        pruefe(cent * std::ldexp(1.0, static_cast<int>(zufall() % 200) - 100));
    }
    for (double v : {1e15 - 1, 999999999999999.9, 9.999999999999995e20, 0.1 + 0.2,
                     std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::denorm_min()})
        pruefe(v);
    // Five values in 20000 passes make 100000. The lower bound leaves room for those skipped, yet
    // shows that the skipping has not emptied the test.
    EXPECT_GT(geprueft, 90000);
}

// A store keeps a short real as the number: its text must be RealText's, and read back as it.
TEST(ZahlVektoren, KurzerRealTextIstRealTextUndLiestSichZurueck) {
    const TRegion r = Komma();
    auto pruefe = [&r](double v) {
        char puffer[32];
        const std::string text(puffer, KurzerRealText(v, r.DezimalTrenner, puffer));
        EXPECT_EQ(text, RealText(v, r)) << Bits(v);
        // Bits are compared, so a value that came back as a near neighbour or with another sign of
        // zero would fail.
        EXPECT_EQ(Bits(TextZuReal(text, r)), Bits(v)) << text;
    };
    // The one-step form gives the same text exactly for the short ones, and nothing for others.
    auto inEinemSchritt = [&r](double v) {
        char puffer[32], erwartet[32];
        char* ende = KurzerRealTextWennKurz(v, r.DezimalTrenner, puffer);
        // The null pointer has to agree with RealTextIstKurz in both directions: no short value
        // refused and no other one written.
        ASSERT_EQ(ende != nullptr, RealTextIstKurz(v)) << Bits(v);
        if (!ende) return;
        char* erwartetEnde = KurzerRealText(v, r.DezimalTrenner, erwartet);
        EXPECT_EQ(std::string(puffer, ende), std::string(erwartet, erwartetEnde)) << Bits(v);
    };
    int kurz = 0;
    for (const auto& z : LiesTabelle("vektoren/real_text.tsv")) {
        const double v = AusBits(z.at(0));
        inEinemSchritt(v);
        if (RealTextIstKurz(v)) {
            pruefe(v);
            ++kurz;
        }
    }
    // Makes sure the table holds enough short values for the check above to mean something.
    EXPECT_GT(kurz, 1000);
    // A value written again, with the other separator, or after another one: as the first time.
    TRegion punkt = r;
    punkt.DezimalTrenner = '.';
    for (std::int64_t cent = -3000; cent <= 3000; cent += 13) {
        const double v = static_cast<double>(cent) / 100;
        const double w = static_cast<double>(cent + 25) / 100;
        // A pass ends with v and the next begins with v, mostly under the other separator, so a
        // text remembered for the value alone would come out with the wrong one. The w in between,
        // 0,25 higher, shows whether a remembered text is dropped.
        for (const TRegion* x : std::initializer_list<const TRegion*>{&r, &punkt, &r, &r, &punkt}) {
            for (double wert : {v, w, v}) {
                char puffer[32];
                char* ende = KurzerRealTextWennKurz(wert, x->DezimalTrenner, puffer);
                ASSERT_NE(ende, nullptr) << wert;
                EXPECT_EQ(std::string(puffer, ende), RealText(wert, *x)) << Bits(wert);
            }
        }
    }
    // Every cent amount of a long range, and the edges of the short form.
    for (std::int64_t cent = -200000; cent <= 200000; cent += 7) {
        // A step of 7 shares no factor with 100, so the run meets all hundred cent endings.
        ASSERT_TRUE(RealTextIstKurz(static_cast<double>(cent) / 100)) << cent;
        pruefe(static_cast<double>(cent) / 100);
    }
    // The cases mark the limits of the short form: up to four decimals, and a magnitude below
    // 1e11. Thus 0,5418 is short and 0,54183 is not. The sum of 0.1 and 0.2 is written as 0,3 but
    // would read back as a different double.
    const struct {
        double v;
        bool kurz;
    } faelle[] = {{0.0, true},
                  {-0.0, false}, // reads back as +0
                  {0.0001, true},
                  {-0.0001, true},
                  {0.00005, false},
                  {99999999999.9999, true},
                  {1e11, false},
                  {0.1 + 0.2, false}, // not the double nearest to 0,3
                  {0.5418, true},
                  {0.54183, false},
                  {std::numeric_limits<double>::quiet_NaN(), false},
                  {std::numeric_limits<double>::infinity(), false}};
    for (const auto& f : faelle) {
        EXPECT_EQ(RealTextIstKurz(f.v), f.kurz) << Bits(f.v);
        inEinemSchritt(f.v);
        // Values outside the short form are not put through this check, as KurzerRealText is used
        // here only where RealTextIstKurz agrees.
        if (f.kurz) pruefe(f.v);
    }
}

// The input column holds Windows-1252 bytes in hex, which lets blanks, tabs and control characters
// stand in a tab-separated table. They are turned into UTF-8 before parsing.
TEST(ZahlVektoren, RealLesen) {
    const TRegion r = Komma();
    TAbweichungen a;
    for (const auto& z : LiesTabelle("vektoren/real_parse.tsv"))
        a.Pruefe(z.at(1), Bits(TextZuReal(Cp1252ZuUtf8(HexZuBytes(z.at(0))), r)), z.at(0));
}

TEST(ZahlVektoren, BetragLesen) {
    const TRegion r = Komma();
    TAbweichungen a;
    for (const auto& z : LiesTabelle("vektoren/amount_parse.tsv"))
        a.Pruefe(z.at(1), Roh(TextZuBetrag(Cp1252ZuUtf8(HexZuBytes(z.at(0))), r)), z.at(0));
}

TEST(ZahlVektoren, RundeAufCent) {
    TAbweichungen a;
    for (const auto& z : LiesTabelle("vektoren/round_to_cents.tsv"))
        a.Pruefe(z.at(1), Bits(RundeAufCent(AusBits(z.at(0)))), z.at(0));
}

TEST(ZahlVektoren, Absolutanteile) {
    TAbweichungen a;
    for (const auto& z : LiesTabelle("vektoren/share_split.tsv")) {
        // Both shares start at -1, so a refusal that left them untouched would differ from an
        // expected 0 0.
        Currency soz{-1}, eigen{-1};
        const bool ok = BerechneAbsolutanteile(soz, eigen, Currency{std::stoll(z.at(0))},
                                               Currency{std::stoll(z.at(1))});
        a.Pruefe(z.at(2) + " " + z.at(3) + " " + z.at(4),
                 std::string(ok ? "true" : "false") + " " + std::to_string(soz.raw) + " " +
                     std::to_string(eigen.raw),
                 z.at(0) + " " + z.at(1));
    }
}

// Adding and subtracting the same amount are checked from the same old total. Neither result feeds
// the other, so an error in one cannot hide in the other.
TEST(ZahlVektoren, UpdateRegel) {
    TAbweichungen a;
    for (const auto& z : LiesTabelle("vektoren/update_rule.tsv")) {
        const double alt = AusBits(z.at(0));
        const Currency betrag{std::stoll(z.at(1))};
        a.Pruefe(z.at(2) + " " + z.at(3),
                 Bits(UpdateRegelPlus(alt, betrag)) + " " + Bits(UpdateRegelMinus(alt, betrag)),
                 z.at(0) + " " + z.at(1));
    }
}

// The examples the book's own description gives, one row each.
struct TBeispiel {
    enum TArt { Text, Betrag, Update, Split } art;
    // In the text and split rows this plays no part in the calculation; for a split it only labels
    // a failure.
    const char* eingabe; // real text: the value; amount: the text; update: old total
    double zahl;         // real text: the value; update: raw amount; split: Betrag raw
    double anteil;       // split: Anteil raw
    const char* erwartet;
};

// Brings the four kinds of example to one text form, so that a single parameterised test can
// compare them. Which fields of the row count depends on its kind.
std::string Ergebnis(const TBeispiel& b) {
    const TRegion r = Komma();
    switch (b.art) {
    case TBeispiel::Text:
        return RealText(b.zahl, r);
    case TBeispiel::Betrag:
        return Roh(TextZuBetrag(b.eingabe, r));
    case TBeispiel::Update: {
        // Dereferenced without a check, so the old total in an update row must be a text that
        // TextZuReal accepts.
        const double alt = *TextZuReal(b.eingabe, r);
        const Currency betrag{static_cast<std::int64_t>(b.zahl)};
        return RealText(UpdateRegelPlus(alt, betrag), r);
    }
    case TBeispiel::Split: {
        Currency soz{-1}, eigen{-1};
        // The row keeps raw amounts as doubles, which hold these whole numbers exactly, 9e18
        // included; llround turns them back into integers.
        const bool ok = BerechneAbsolutanteile(soz, eigen, Currency{std::llround(b.zahl)},
                                               Currency{std::llround(b.anteil)});
        return std::string(ok ? "true " : "false ") + std::to_string(soz.raw) + " " +
               std::to_string(eigen.raw);
    }
    }
    // Reached only if the kind is none of the four listed.
    return {};
}

class ZahlBeispiele : public ::testing::TestWithParam<TBeispiel> {};

TEST_P(ZahlBeispiele, Ergebnis) {
    const TBeispiel& b = GetParam();
    EXPECT_EQ(Ergebnis(b), b.erwartet) << b.eingabe << " / " << b.zahl;
}

constexpr auto T = TBeispiel::Text;
constexpr auto B = TBeispiel::Betrag;
constexpr auto U = TBeispiel::Update;
constexpr auto S = TBeispiel::Split;

// Amount ties go to the even ten-thousandth: 0,00015 and 0,00025 both give 2, while a trace above
// half, as in 0,0000500...01, gives 1. Split shares are whole cents: 333300 at one half gives
// 166600 and 166700. They need not add up to an amount finer than a cent, as 100050 gives 50000
// twice. The refused splits, with a zero or negative amount or a share of 0 or 100, expect false
// and two zeros.
INSTANTIATE_TEST_SUITE_P(
    Tabelle, ZahlBeispiele,
    ::testing::Values(
        TBeispiel{T, "", 0.0, 0, "0"}, TBeispiel{T, "", -0.0, 0, "0"},
        TBeispiel{T, "", 12.5, 0, "12,5"}, TBeispiel{T, "", -0.5, 0, "-0,5"},
        TBeispiel{T, "", 100.0, 0, "100"}, TBeispiel{T, "", 0.0001, 0, "0,0001"},
        TBeispiel{T, "", 999999999999999.0, 0, "999999999999999"},
        TBeispiel{T, "", 1.0 / 3.0, 0, "0,333333333333333"},
        TBeispiel{T, "", 2.0 / 3.0, 0, "0,666666666666667"}, TBeispiel{T, "", 1e15, 0, "1E15"},
        TBeispiel{T, "", 1e-5, 0, "1E-5"}, TBeispiel{T, "", 1.5e-5, 0, "1,5E-5"},
        // Exact ties at the 16th digit round up, also after an even 15th digit.
        TBeispiel{T, "", 0x1p-22, 0, "2,38418579101563E-7"},
        TBeispiel{T, "", 35184372088832.5, 0, "35184372088832,5"},
        TBeispiel{T, "", 281474976710656.5, 0, "281474976710657"},
        TBeispiel{T, "", 281474976710657.5, 0, "281474976710658"},
        TBeispiel{T, "", std::numeric_limits<double>::quiet_NaN(), 0, "NAN"},
        TBeispiel{T, "", std::numeric_limits<double>::infinity(), 0, "INF"},
        TBeispiel{T, "", -std::numeric_limits<double>::infinity(), 0, "-INF"},
        TBeispiel{B, "0,00015", 0, 0, "2"}, TBeispiel{B, "0,00025", 0, 0, "2"},
        TBeispiel{B, ",5", 0, 0, "5000"}, TBeispiel{B, ",", 0, 0, "0"},
        TBeispiel{B, "922337203685477,5807", 0, 0, "9223372036854775807"},
        TBeispiel{B, "-922337203685477,5807", 0, 0, "-9223372036854775807"},
        TBeispiel{B, "922337203685477,5808", 0, 0, "NONE"},
        TBeispiel{B, "-922337203685477,5808", 0, 0, "NONE"},
        TBeispiel{B, "1E999999999", 0, 0, "NONE"}, TBeispiel{B, "0E999999999", 0, 0, "0"},
        TBeispiel{B, "1E-999999999999999999999", 0, 0, "0"},
        TBeispiel{B, "0,00005000000000000000000000000000000001", 0, 0, "1"},
        TBeispiel{U, "1234,5", 1000, 0, "1234,6"}, TBeispiel{U, "0", 1000000, 0, "100"},
        TBeispiel{S, "100 / 0,5", 1000000, 5000, "true 500000 500000"},
        TBeispiel{S, "0,05 / 0,5", 500, 5000, "true 300 200"},
        TBeispiel{S, "33,33 / 0,5", 333300, 5000, "true 166600 166700"},
        TBeispiel{S, "0,01 / 0,5", 100, 5000, "true 0 100"},
        TBeispiel{S, "10,005 / 0,5", 100050, 5000, "true 50000 50000"},
        TBeispiel{S, "12,3456 / 1", 123456, 10000, "true 123500 0"},
        TBeispiel{S, "10 / 99,9999", 100000, 999999, "true 10000000 -9900000"},
        TBeispiel{S, "10 / 100", 100000, 1000000, "false 0 0"},
        TBeispiel{S, "10 / 0", 100000, 0, "false 0 0"},
        TBeispiel{S, "0 / 0,5", 0, 5000, "false 0 0"},
        TBeispiel{S, "-10 / 0,5", -100000, 5000, "false 0 0"},
        // The product of the raw values leaves int64 and must still come out exact.
        TBeispiel{S, "900000000000000 / 0,5", 9e18, 5000,
                  "true 4500000000000000000 "
                  "4500000000000000000"}));

TEST(ZahlLesen, RealGrammatik) {
    const TRegion r = Komma();
    EXPECT_EQ(TextZuReal(" -12,5E1 ", r), -125.0);
    // Unlike an amount, a real needs digits before and after the separator and after an "E".
    for (const char* kein : {",5", "5,", "5E", "5,E1", "5E+", "-,5"})
        EXPECT_EQ(TextZuReal(kein, r), std::nullopt) << kein;
    EXPECT_EQ(TextZuBetrag(",5", r)->raw, 5000);
    EXPECT_EQ(TextZuBetrag("5E", r)->raw, 50000);
    // Too small a number reads as zero, whereas one too large is refused and not turned into
    // infinity.
    EXPECT_EQ(TextZuReal("1E-400", r), 0.0);
    EXPECT_EQ(TextZuReal(",", r), std::nullopt);
    EXPECT_EQ(TextZuReal("1E400", r), std::nullopt);
    EXPECT_EQ(TextZuReal("1E99999999999999999999", r), std::nullopt);
    EXPECT_EQ(TextZuReal("12.5", r), std::nullopt);
    // A region left as constructed uses the point, and then the comma is refused in turn; the two
    // separators are never accepted side by side.
    TRegion punkt;
    EXPECT_EQ(TextZuReal("12.5", punkt), 12.5);
    EXPECT_EQ(TextZuReal("12,5", punkt), std::nullopt);
}

struct TIntegerFall {
    const char* text;
    std::optional<std::int32_t> wert;
};

class ZahlInteger : public ::testing::TestWithParam<TIntegerFall> {};

TEST_P(ZahlInteger, Lesen) {
    EXPECT_EQ(TextZuInteger(GetParam().text), GetParam().wert);
}

// Decimal numbers must lie in the signed 32-bit range, but hex digits may fill all 32 bits, so
// $FFFFFFFF is -1. Leading zeros do not count towards the width: $000000010 is 16, while
// $100000000 is refused. Blanks may stand before the number, not after it or behind the sign.
INSTANTIATE_TEST_SUITE_P(
    Tabelle, ZahlInteger,
    ::testing::Values(TIntegerFall{"17", 17}, TIntegerFall{"  -17", -17}, TIntegerFall{"+5", 5},
                      TIntegerFall{"-2147483648", -2147483647 - 1},
                      TIntegerFall{"2147483647", 2147483647},
                      TIntegerFall{"2147483648", std::nullopt},
                      TIntegerFall{"-2147483649", std::nullopt},
                      TIntegerFall{"99999999999999999999", std::nullopt}, TIntegerFall{"$1F", 31},
                      TIntegerFall{"x1f", 31}, TIntegerFall{"0X1F", 31}, TIntegerFall{"-$10", -16},
                      TIntegerFall{"$FFFFFFFF", -1}, TIntegerFall{"$000000010", 16},
                      TIntegerFall{"$100000000", std::nullopt}, TIntegerFall{"", std::nullopt},
                      TIntegerFall{" ", std::nullopt}, TIntegerFall{"-", std::nullopt},
                      TIntegerFall{"$", std::nullopt}, TIntegerFall{"0x", std::nullopt},
                      TIntegerFall{"17 ", std::nullopt}, TIntegerFall{"17a", std::nullopt},
                      TIntegerFall{"$1G", std::nullopt}, TIntegerFall{"1,5", std::nullopt},
                      TIntegerFall{"- 5", std::nullopt}));

TEST(ZahlText, IntegerText) {
    EXPECT_EQ(IntegerText(0), "0");
    EXPECT_EQ(IntegerText(-2147483648LL), "-2147483648");
    // The smallest value has no positive counterpart in 64 bits, so a conversion that negated it
    // first would overflow.
    EXPECT_EQ(IntegerText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(ZahlCurrency, RealZuCurrency) {
    // Ties go to the even ten-thousandth: half of one gives 0, one and a half give 2.
    EXPECT_EQ(RealZuCurrency(0.00005L).raw, 0);
    EXPECT_EQ(RealZuCurrency(0.00015L).raw, 2);
    EXPECT_EQ(RealZuCurrency(-1.23456L).raw, -12346);
    // The smallest raw value is accepted here, although TextZuBetrag refuses the same amount as
    // text. The positive amount of that size is one step above the largest raw value and throws.
    EXPECT_EQ(RealZuCurrency(-922337203685477.5808L).raw, std::numeric_limits<std::int64_t>::min());
    EXPECT_THROW(RealZuCurrency(922337203685477.5808L), TQvtFehler);
    EXPECT_THROW(RealZuCurrency(std::numeric_limits<long double>::quiet_NaN()), TQvtFehler);
    EXPECT_THROW(RealZuCurrency(-std::numeric_limits<long double>::infinity()), TQvtFehler);
    EXPECT_EQ(RundeHalbGerade(2.5L), 2.0L);
    EXPECT_EQ(RundeHalbGerade(-3.5L), -4.0L);
    EXPECT_EQ(RundeHalbGerade(-0.4L), 0.0L);
}

// Half to even as floor and the remainder give it: for any magnitude, every tie, both zeros.
TEST(ZahlCurrency, RundeHalbGeradeWieBodenUndRest) {
    auto erwartet = [](long double v) {
        if (!std::isfinite(v)) return v;
        // Floor leaves a remainder from 0 up to 1 for negative numbers too: -3.5 gives -4 and 0.5,
        // and -4 is even, so it stays; -2.5 gives -3 and 0.5, and the odd -3 moves up to -2.
        const long double unten = std::floor(v), rest = v - unten;
        if (rest > 0.5L) return unten + 1.0L;
        if (rest < 0.5L) return unten;
        return std::fmod(unten, 2.0L) == 0.0L ? unten : unten + 1.0L;
    };
    auto pruefe = [&](long double v) {
        const long double r = RundeHalbGerade(v), e = erwartet(v);
        ASSERT_TRUE(r == e || (std::isnan(r) && std::isnan(e))) << static_cast<double>(v);
        // Equality cannot tell the two zeros apart, so the sign is compared as well: -0.0 must
        // stay negative, while -0.5 gives -1 + 1 and thus a positive zero.
        ASSERT_EQ(std::signbit(r), std::signbit(e)) << static_cast<double>(v);
    };
    std::uint64_t x = 0x243F6A8885A308D3ull;
    for (int i = 0; i < 200000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // The shift by 0 to 63 places spreads the whole numbers over all magnitudes, where
        // unshifted ones would nearly all be huge.
        const long double ganz = static_cast<long double>(static_cast<std::int64_t>(x) >> (x % 64));
        pruefe(ganz);
        pruefe(ganz + 0.5L);
        pruefe(ganz - 0.5L);
        pruefe(ganz + static_cast<long double>(x % 1000) / 1000);
        pruefe(std::ldexp(static_cast<long double>(x % 1000003), static_cast<int>(x % 90) - 30));
    }
    for (long double v :
         {0.0L, -0.0L, 0.5L, -0.5L, 1.5L, -1.5L, 4611686018427387904.0L, -4611686018427387904.0L,
          4611686018427387903.5L, 1e30L, -1e30L, std::numeric_limits<long double>::infinity(),
          std::numeric_limits<long double>::quiet_NaN()})
        pruefe(v);
}

// The stop is added after a letter, a digit and even a question mark, but not after a bracket, a
// full stop or an exclamation mark. An empty text stays empty.
TEST(ZahlFehlerbox, Punkt) {
    EXPECT_EQ(FehlerboxText("Datei nicht gefunden"), "Datei nicht gefunden.");
    EXPECT_EQ(FehlerboxText("Fehler (Code 5)"), "Fehler (Code 5)");
    EXPECT_EQ(FehlerboxText("Schon gespeichert."), "Schon gespeichert.");
    EXPECT_EQ(FehlerboxText("Zeile 12"), "Zeile 12.");
    EXPECT_EQ(FehlerboxText("Größe"), "Größe.");
    EXPECT_EQ(FehlerboxText("Wirklich?"), "Wirklich?.");
    EXPECT_EQ(FehlerboxText("Fertig!"), "Fertig!");
    EXPECT_EQ(FehlerboxText(""), "");
}

TEST(ZahlCp1252, AlleBytesHinUndZurueck) {
    std::string alle;
    // The counter is an int because an unsigned char would wrap to 0 and never reach 256.
    for (int b = 0; b < 256; ++b)
        alle += static_cast<char>(b);
    const std::string utf8 = Cp1252ZuUtf8(alle);
    // Holds for bytes without a character in Windows-1252 as well: 81 goes to U+0081 and back, so
    // no byte of a file is lost by a conversion both ways.
    EXPECT_EQ(Utf8ZuCp1252(utf8), alle);
    EXPECT_EQ(Cp1252ZuUtf8("\x80\xe4\x81\x9f"), "\u20ac\u00e4\u0081\u0178");
    // ASCII is passed over eight bytes at a time: a character at every place of a word.
    for (std::size_t vorn = 0; vorn < 20; ++vorn)
        for (std::size_t hinten : {0, 1, 7, 8, 9})
            EXPECT_EQ(Cp1252ZuUtf8(std::string(vorn, 'a') + "\xe4" + std::string(hinten, 'b')),
                      std::string(vorn, 'a') + "\u00e4" + std::string(hinten, 'b'))
                << vorn << " " << hinten;
}

// One character that cannot be converted refuses the whole text; nothing is replaced or dropped,
// as "a" followed by a stray byte shows. U+0080 is refused because its byte would read back as the
// euro sign.
TEST(ZahlCp1252, Zurueckweisen) {
    EXPECT_EQ(Utf8ZuCp1252("SozVerh\u00e4ltnisregler"), "SozVerh\xe4ltnisregler");
    EXPECT_EQ(Utf8ZuCp1252("\u20ac"), "\x80");
    EXPECT_EQ(Utf8ZuCp1252("\u0141"), std::nullopt);       // not in Windows-1252
    EXPECT_EQ(Utf8ZuCp1252("\u0080"), std::nullopt);       // 80 is the euro sign
    EXPECT_EQ(Utf8ZuCp1252("\U0001F600"), std::nullopt);   // four-byte character
    EXPECT_EQ(Utf8ZuCp1252("a\xe4"), std::nullopt);        // Windows-1252 byte, not UTF-8
    EXPECT_EQ(Utf8ZuCp1252("\xc3"), std::nullopt);         // cut-off sequence
    EXPECT_EQ(Utf8ZuCp1252("\xc0\xa0"), std::nullopt);     // overlong
    EXPECT_EQ(Utf8ZuCp1252("\xed\xa0\x80"), std::nullopt); // surrogate
    EXPECT_EQ(Utf8ZuCp1252(""), "");
}

} // namespace
} // namespace qvt
