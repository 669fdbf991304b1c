#pragma once
// How a temporary file of a save is named, for the files of fs/ that make and find them.
#include "base/dateinamen.h"

#include <cstddef>
#include <string_view>

namespace qvt {

inline constexpr std::string_view TempMarke = ".tmp-";
inline constexpr std::size_t TempZufallsLaenge = 6; // the XXXXXX of mkstemp
static_assert(TempZusatz == 1 + TempMarke.size() + TempZufallsLaenge);

} // namespace qvt
