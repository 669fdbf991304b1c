#pragma once
// What the share adaptation takes for a month whose figures give no value.

#include <cstdint>

namespace qvt::SozialanteilOhneWert {

// Deposit ratio R when the month had no deposits (E <= 0): nothing came in, so no weight
// goes to deposits.
inline constexpr std::int64_t R = 0;
// Reserve ratio X when no deposit booking was counted (c <= 0): no reserve per booking.
inline constexpr std::int64_t X = 0;

} // namespace qvt::SozialanteilOhneWert
