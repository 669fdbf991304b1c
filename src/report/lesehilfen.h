#pragma once
// Small pieces the readers of the book share: name prefixes without letter case, and sums
// that know when one of their values did not read.
#include "store/currency.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qvt {

// vorn at the start of text, ASCII letters compared without case, as the book's own names are.
inline bool BeginntOhneFall(std::string_view text, std::string_view vorn) {
    if (text.size() < vorn.size()) return false;
    for (std::size_t i = 0; i < vorn.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(vorn[i])))
            return false;
    return true;
}

// A sum and a count of values; a gap makes the sum a gap: a sum without one of its parts is no
// sum.
struct TSumme {
    std::int64_t raw = 0;
    bool bekannt = true;
    std::int32_t anzahl = 0;
    void Plus(std::optional<Currency> v) {
        ++anzahl;
        if (v)
            raw += v->raw;
        else
            bekannt = false;
    }
    std::optional<Currency> Wert() const {
        return bekannt ? std::optional<Currency>(Currency{raw}) : std::nullopt;
    }
};

} // namespace qvt
