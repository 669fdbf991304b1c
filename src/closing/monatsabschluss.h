#pragma once
// Month arithmetic of the closing.
#include <string>

namespace qvt {

// The booking month after Monat (YYYYMM); "'%s' ist kein gültiger Integerwert" when the
// year or month part is not a number.
std::string FolgeMonat(const std::string& Monat);

} // namespace qvt
