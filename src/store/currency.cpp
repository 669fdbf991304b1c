#include "currency.h"

#include "base/fehler.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace qvt {

namespace {

// 2^63 as an extended value: the first magnitude beyond the positive range of int64.
constexpr long double Zwei63 = 9223372036854775808.0L;

// The double nearest 0.01, carried in extended precision as the platform's decimal rounding does.
constexpr long double Cent = static_cast<long double>(0.01);

} // namespace

long double RundeHalbGerade(long double v) {
    // Zero keeps its sign; what is not finite stays as it is.
    if (v == 0 || !std::isfinite(v)) return v;
    // The default rounding is to nearest, ties to even, and nothing in the program changes it:
    // rint rounds so in one instruction, where a conversion to an integer switches the rounding
    // mode twice, which stalls the arithmetic of every split and total.
    const long double r = std::rint(v);
    return r == 0 ? 0.0L : r; // a value that rounds to zero gives +0, as an integer would
}

bool ImWaehrungsbereich(long double v) {
    const long double r = RundeHalbGerade(v * 10000.0L);
    return r >= -Zwei63 && r < Zwei63;
}

Currency RealZuCurrency(long double v) {
    const long double r = RundeHalbGerade(v * 10000.0L);
    if (!(r >= -Zwei63 && r < Zwei63)) {
        char text[64];
        std::snprintf(text, sizeof text, "%.19Lg", v);
        throw TQvtFehler(std::string("Der Wert ") + text + " liegt außerhalb des Währungsbereichs");
    }
    return Currency{std::llrint(r)}; // r is whole: exact, without switching the rounding mode
}

double UpdateRegelPlus(double alt, Currency betrag) {
    long double t = static_cast<long double>(alt) * 10000.0L;
    t = t + static_cast<long double>(betrag.raw);
    return static_cast<double>(t / 10000.0L);
}

double UpdateRegelMinus(double alt, Currency betrag) {
    long double t = static_cast<long double>(alt) * 10000.0L;
    t = t - static_cast<long double>(betrag.raw);
    return static_cast<double>(t / 10000.0L);
}

double RundeAufCent(double v) {
    const long double q = RundeHalbGerade(static_cast<long double>(v) / Cent);
    // Adding +0 turns a rounded -0 into 0, as an integer result of the rounding would be.
    return static_cast<double>(q * Cent + 0.0L);
}

bool BerechneAbsolutanteile(Currency& Soz, Currency& Eigen, Currency Betrag, Currency Anteil) {
    Soz = Currency{};
    Eigen = Currency{};
    const std::int64_t b = Betrag.raw;
    const std::int64_t a = Anteil.raw;
    if (!(b > 0 && a > 0 && a < 1000000)) return false;
    // The product can exceed int64, so it is formed in extended precision.
    const long double produkt = static_cast<long double>(b) * static_cast<long double>(a);
    const double x = static_cast<double>(produkt / 100000000.0L);
    const Currency soz = RealZuCurrency(RundeAufCent(x));
    const double y = static_cast<double>(
        (static_cast<long double>(b) - static_cast<long double>(soz.raw)) / 10000.0L);
    const Currency eigen = RealZuCurrency(RundeAufCent(y));
    Soz = soz;
    Eigen = eigen;
    return true;
}

} // namespace qvt
