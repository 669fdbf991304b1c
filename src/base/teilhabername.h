#pragma once
// Partner names become file names and parts of keys: only names that stay in the working
// directory and come back unchanged from a file are accepted.
#include <optional>
#include <string>
#include <string_view>

namespace qvt {

// The reason a partner name is refused, in German; empty when the name is acceptable.
std::optional<std::string> TeilhaberNameFehler(std::string_view name);

// Characters, not bytes, of a UTF-8 text.
std::size_t ZeichenAnzahl(std::string_view utf8);
// ZeichenAnzahl(utf8) > n, counting no further than it needs: every deposit asks it.
bool MehrZeichenAls(std::string_view utf8, std::size_t n);

} // namespace qvt
