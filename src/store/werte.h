#pragma once
// Text forms of the values in the data files, amount texts and dates.
#include "currency.h"
#include "region.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qvt {

// Days since 30.12.1899; the fraction is the time of day.
using TDateTime = double;

// Sentinel default for reads without a meaningful default.
inline constexpr std::int32_t Fehlwert = -2147483647 - 1;

// Real-value text: 15 significant digits rounded half up on the exact decimal value,
// fixed notation for decimal exponents -3..15, else exponent form; -0 writes 0.
std::string RealText(double v, const TRegion& r);

// Whether RealText(v) is v's short form: v is +0 or the double nearest to a decimal of at most
// four places below 1e11, as the book's amounts are. Such a text reads back as v itself, so a
// store may keep v and compose the text only when it is needed.
bool RealTextIstKurz(double v);
// RealText of such a value into out (room for 32 characters); returns the end.
char* KurzerRealText(double v, char trenner, char* out);
// Both in one, for a value written at once: its short RealText into out, returning the end,
// or null when RealText(v) is not its short form.
char* KurzerRealTextWennKurz(double v, char trenner, char* out);

// Reading a real: blanks, sign, digits, separator and digits, exponent, blanks. Nothing else.
std::optional<double> TextZuReal(std::string_view text, const TRegion& r);

// Amount text to Currency: digits taken exactly, half to even beyond four decimals.
std::optional<Currency> TextZuBetrag(std::string_view text, const TRegion& r);

// Lenient integer: leading blanks, sign, decimal or hexadecimal ("$", "x", "0x").
std::optional<std::int32_t> TextZuInteger(std::string_view text);
std::string IntegerText(std::int64_t v);

// Calendar.
TDateTime KodiereDatum(int jahr, int monat, int tag); // no checks; caller passes a valid day
void DekodiereDatum(TDateTime d, int& jahr, int& monat, int& tag);
bool IstGueltigerTag(int jahr, int monat, int tag);

// Date text (short date format alone) and date-time text (plus long time when not midnight).
std::string DatumText(TDateTime d, const TRegion& r);
std::string DatumZeitText(TDateTime d, const TRegion& r);

// The date-time parser of booking scripts; heute supplies the current year.
std::optional<TDateTime> TextZuDatumZeit(std::string_view text, const TRegion& r, TDateTime heute);

} // namespace qvt
