// The day's text as the bookings write it, kept for the last day asked.
#include "booking/buchungen.h"

#include <bit>

namespace qvt {

const std::string& TTagText::Text(TDateTime datum, const TRegion& region) {
    const auto bits = std::bit_cast<std::uint64_t>(datum);
    if (bits_ != bits) {
        text_ = DatumText(datum, region);
        bits_ = bits;
    }
    return text_;
}

} // namespace qvt
