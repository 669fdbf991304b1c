#pragma once
// The book's form: the decimal separator and the date format its texts were written with, told
// from the pact file's own texts, so that a book made under other regional settings (another
// desktop, a shell with C.UTF-8) is read and written as a program with its settings would.
#include "store/ini.h"
#include "store/region.h"

namespace qvt {

// The settings to read and write the book of this pact with: einstellungen, the user's, when
// the pact's texts agree with them or show nothing; else einstellungen with the decimal
// separator and short date format the texts show: the separator of its start values (0,5 and
// 0,85 in a German book), the order and separators of its start date, whose month and year its
// first booking month gives. Throws TQvtFehler naming both forms when the texts show another
// form but cannot tell which (a start date whose day is its month, a pact without start values).
TRegion RegionDesBuchs(const TIniStore& pakt, const TRegion& einstellungen);

} // namespace qvt
