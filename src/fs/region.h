#pragma once
// What the system says of the user's regional settings, and numbers read as the C library reads
// them whatever the settings: the rooms above make the book's forms from these.
#include <optional>
#include <string>

namespace qvt {

// The settings the book's number and date texts follow, in the C library's terms: the decimal
// separator, the dates' and the times' strftime formats, the texts of before and after noon.
enum class TRegionsAngabe { Dezimaltrenner, Datumsformat, Zeitformat, Vormittag, Nachmittag };

// One of them as the system has it for this thread (its locale, else the program's); nothing
// where the system does not say.
std::optional<std::string> Regionsangabe(TRegionsAngabe angabe);

// Sets the locale the environment names. When one it names is not installed, every category
// stays at C, and a new book would be written in C's form without a word: the text returned
// then says which variable names what, and how to see what is installed.
std::optional<std::string> LocaleDerUmgebung();

// text as strtod reads it in the C locale: a decimal point, an exponent; ±HUGE_VAL beyond
// the range of double.
double ZahlImCLocale(const char* text);

} // namespace qvt
