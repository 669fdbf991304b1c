#pragma once
// What taking a command back, or restoring it, changes in the book: its bookings, its month
// closings and the months they fall in, counted from its record and the files as they are.
#include "fs/dateisystem.h"
#include "transaction/journal.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qvt {

struct TKorrekturUmfang {
    std::uint64_t buchungen = 0;    // deposits and withdrawals
    std::uint64_t abschluesse = 0;  // month closings
    std::string vonMonat, bisMonat; // JJJJMM; empty when no month changes
};

// The cash files of the record compared with those on disk: the counters of each month's
// bookings, and whether the month is closed. Files the record does not hold are unchanged.
TKorrekturUmfang KorrekturUmfang(const TDateisystem& fs, const TJournal& satz);

// The question's second sentence, for a command of more than one booking or closing:
// "Das nimmt 34 315 Buchungen und 360 Monatsabschlüsse der Monate 199701 bis 202612 zurück."
// Nothing for a smaller one, which its description names well enough.
std::optional<std::string> UmfangText(const TKorrekturUmfang& umfang, bool zuruecknehmen);

} // namespace qvt
