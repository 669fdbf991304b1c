// Reals, amounts and integers read from arbitrary text under German and fallback settings.
#include "fuzzhilfen.h"
#include "store/currency.h"
#include "store/werte.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using namespace qvt;

// Significant digits of the mantissa of a text the real grammar accepted.
std::size_t SignifikanteStellen(std::string_view text) {
    std::string ziffern;
    for (char c : text) {
        if (c == 'e' || c == 'E') break;
        if (c >= '0' && c <= '9') ziffern += c;
    }
    const auto a = ziffern.find_first_not_of('0');
    if (a == std::string::npos) return 0;
    return ziffern.find_last_not_of('0') - a + 1;
}

// The one 15-digit text above the largest double: it is what rounding the largest doubles gives.
bool UeberGroesstemDouble(const std::string& text, const TRegion& r) {
    const std::string groesster = std::string("1") + r.DezimalTrenner + "79769313486232E308";
    return text == groesster || text == "-" + groesster;
}

void PruefeReal(std::string_view text, const TRegion& r) {
    const auto v = TextZuReal(text, r);
    if (!v) return;
    fuzz::Pruefe(std::isfinite(*v), "TextZuReal gibt eine endliche Zahl", text);
    const std::string geschrieben = RealText(*v, r);
    const auto gelesen = TextZuReal(geschrieben, r);
    if (!gelesen) {
        fuzz::Pruefe(UeberGroesstemDouble(geschrieben, r), "RealText liest sich zurück", text,
                     geschrieben);
        return;
    }
    // Saving a read real again changes nothing.
    fuzz::Pruefe(RealText(*gelesen, r) == geschrieben, "RealText ist ein Fixpunkt", geschrieben,
                 RealText(*gelesen, r));
    // Up to 15 significant digits a written real reads back as the very same double.
    if (std::fabs(*v) >= DBL_MIN && SignifikanteStellen(text) <= 15)
        fuzz::Pruefe(*gelesen == *v, "RealText liest sich als derselbe Double", text, geschrieben);
}

void PruefeBetrag(std::string_view text, const TRegion& r) {
    const auto c = TextZuBetrag(text, r);
    if (!c) return;
    // An amount of at most 15 digits survives its way through a real in a data file.
    constexpr std::int64_t Grenze15 = 1'000'000'000'000'000;
    if (c->raw > -Grenze15 && c->raw < Grenze15) {
        const std::string geschrieben = RealText(static_cast<double>(CurrencyZuReal(*c)), r);
        const auto zurueck = TextZuBetrag(geschrieben, r);
        fuzz::Pruefe(zurueck && *zurueck == *c, "Betrag über RealText zurück", text, geschrieben);
    }
    // The same text read as a real lands on the same raw value, give or take the double's
    // rounding at a tie.
    const auto v = TextZuReal(text, r);
    constexpr std::int64_t Grenze50 = std::int64_t{1} << 50;
    if (v && c->raw > -Grenze50 && c->raw < Grenze50) {
        const std::int64_t ueberReal = RealZuCurrency(*v).raw;
        fuzz::Pruefe(ueberReal - c->raw <= 1 && c->raw - ueberReal <= 1,
                     "Betrag und Real stimmen überein", text, RealText(*v, r));
    }
}

void PruefeInteger(std::string_view text) {
    const auto i = TextZuInteger(text);
    if (!i) return;
    const auto zurueck = TextZuInteger(IntegerText(*i));
    fuzz::Pruefe(zurueck && *zurueck == *i, "IntegerText liest sich zurück", text, IntegerText(*i));
}

// Any bit pattern as a double: its text is a fixed point of reading and writing.
void PruefeDouble(double d, const TRegion& r) {
    const std::string geschrieben = RealText(d, r);
    if (!std::isfinite(d)) return;
    const auto gelesen = TextZuReal(geschrieben, r);
    if (!gelesen) {
        fuzz::Pruefe(UeberGroesstemDouble(geschrieben, r), "RealText eines Doubles liest sich",
                     geschrieben);
        return;
    }
    fuzz::Pruefe(RealText(*gelesen, r) == geschrieben, "RealText eines Doubles ist ein Fixpunkt",
                 geschrieben, RealText(*gelesen, r));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    const std::string_view text(reinterpret_cast<const char*>(daten), groesse);
    for (const TRegion* r : {&fuzz::Deutsch(), &fuzz::Rueckfall()}) {
        PruefeReal(text, *r);
        PruefeBetrag(text, *r);
    }
    PruefeInteger(text);
    if (groesse >= sizeof(double)) {
        double d;
        std::memcpy(&d, daten, sizeof d);
        PruefeDouble(d, fuzz::Deutsch());
        PruefeDouble(d, fuzz::Rueckfall());
    }
    return 0;
}
