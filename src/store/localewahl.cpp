/*
 * Hands on what LocaleDerUmgebung returns, message or nothing, unchanged.
 */
#include "store/localewahl.h"

#include "fs/region.h"

namespace qvt {

std::optional<std::string> LocaleAusUmgebung() {
    return LocaleDerUmgebung();
}

} // namespace qvt
