#pragma once
// Money: amount x 10000 in a signed 64-bit integer, and the conversions to and from reals.
#include <cstdint>
#include <limits>

namespace qvt {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the book's arithmetic needs the 80-bit extended type (64-bit mantissa)");

struct Currency {
    std::int64_t raw = 0;
    friend bool operator==(Currency, Currency) = default;
};

// Round(v x 10000) with ties to even, computed in extended precision.
// Throws TQvtFehler when v is not a number or the result lies outside the Currency range.
Currency RealZuCurrency(long double v);

// Whether RealZuCurrency(v) gives a Currency rather than an error.
bool ImWaehrungsbereich(long double v);

// raw / 10000 as a real (extended precision; rounded to double when stored).
inline long double CurrencyZuReal(Currency c) {
    return static_cast<long double>(c.raw) / 10000.0L;
}

// Round to nearest integer, ties to even, in extended precision.
long double RundeHalbGerade(long double v);

// Update rule: (alt x 10000 +/- raw) / 10000 in extended precision, rounded to a double.
double UpdateRegelPlus(double alt, Currency betrag);
double UpdateRegelMinus(double alt, Currency betrag);

// RoundTo2 of the share split: v / 0.01 (the double nearest 0.01) in extended precision,
// rounded half to even, times the same double, rounded to a double.
double RundeAufCent(double v);

// The split of a payout into social and own part. False (both parts 0) when refused.
bool BerechneAbsolutanteile(Currency& Soz, Currency& Eigen, Currency Betrag, Currency Anteil);

} // namespace qvt
