#pragma once
// The calendar rule of the booking months, which the closing and the readers share.
#include <string>

namespace qvt {

// The booking month after Monat (YYYYMM); "'%s' ist kein gültiger Integerwert" when the
// year or month part is not a number.
std::string FolgeMonat(const std::string& Monat);

} // namespace qvt
