#pragma once
// The book check: the totals of every file against the bookings listed under them, the
// counters against the booking keys, each closing balance against the next month's carried
// balance, an archive section for every closed month, and temporary files left over.
#include "report/buchlesen.h"

#include <string>
#include <vector>

namespace qvt {

struct TBefund {
    std::string datei, sektion, schluessel;
    std::string erwartet, gefunden; // both empty when text says it all
    std::string text;
};
// "DATEI [SEKTION] SCHLÜSSEL: erwartet X, gefunden Y (TEXT)"
std::string BefundText(const TBefund& b);

// Every finding; none for a consistent book. The reader's warnings are findings too.
std::vector<TBefund> PruefeBuch(const TBuchStand& st, const TRegion& r);
// Remarks that do not make the book fail the check: files in the folder that are neither data
// files nor the program's own.
std::vector<TBefund> BuchHinweise(const TBuchStand& st);

} // namespace qvt
