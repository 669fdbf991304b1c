#pragma once
// The book's form: the decimal separator and the date format its texts were written with, told
// from the pact file's own texts, so that a book made under other regional settings (another
// desktop, a shell with C.UTF-8) is read and written as a program with its settings would.
#include "store/ini.h"
#include "store/region.h"

#include <functional>
#include <optional>
#include <string>

namespace qvt {

// The bytes of one of the book's data files, nothing when there is none.
using TBuchDateiLeser = std::function<std::optional<std::string>(const std::string& dateiname)>;

// The settings to read and write the book of this pact with: einstellungen, the user's, when
// the pact's texts agree with them or show nothing; else einstellungen with the decimal
// separator and short date format the book's texts show: the separator of the pact's reals
// (0,5 and 0,85 in a German book), the order and separators of its start date, whose month and
// year its first booking month gives. Where the start date fits more than one order (its day
// is its month), the order no settings use is dropped (a month first between dots), and then
// those the dates of the cash files (read through lies, the current month's first) could not
// have been written by. Throws TQvtFehler naming both forms, and the settings to start with,
// when the texts show another form but cannot tell which.
TRegion RegionDesBuchs(const TIniStore& pakt, const TRegion& einstellungen,
                       const TBuchDateiLeser& lies = {});

} // namespace qvt
