#pragma once
// The locale of the environment, taken at the start of each program.
#include <optional>
#include <string>

namespace qvt {

// Sets the locale the environment names. When one it names is not installed, every category
// stays at C, and a new book would be written in C's form without a word: the text returned
// then says which variable names what, and how to see what is installed.
std::optional<std::string> LocaleAusUmgebung();

} // namespace qvt
