#pragma once
// Shared by the fuzz harnesses: the settings they run under and a loud property check.
#include "store/region.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace qvt::fuzz {

// A broken property is a finding like a crash: print both sides and abort.
inline void Pruefe(bool gilt, const char* was, std::string_view a = {}, std::string_view b = {}) {
    if (gilt) return;
    std::fprintf(stderr, "Eigenschaft verletzt: %s\n  a: [%.*s]\n  b: [%.*s]\n", was,
                 static_cast<int>(a.size()), a.data(), static_cast<int>(b.size()), b.data());
    std::abort();
}

// German settings and the fallbacks when the system's cannot be read.
inline const TRegion& Deutsch() {
    static const TRegion r = TRegion::Deutsch();
    return r;
}
inline const TRegion& Rueckfall() {
    static const TRegion r = TRegion::Rueckfall();
    return r;
}

} // namespace qvt::fuzz
