#include "base/fehler.h"

namespace qvt {

std::string FehlerboxText(const std::string& meldung) {
    if (meldung.empty()) return meldung;
    // A trailing byte of 0x80 or above belongs to a multi-byte character, whose code lies above
    // '.'.
    const auto letztes = static_cast<unsigned char>(meldung.back());
    if (letztes > static_cast<unsigned char>('.')) return meldung + ".";
    return meldung;
}

} // namespace qvt
