#pragma once
// Bytes no save of a data file leaves behind, told from the bytes alone: the same verdict as
// the store's load rule gives, for the rooms below the store that must judge a journal's
// before-state without loading it.
#include <optional>
#include <string>
#include <string_view>

namespace qvt {

// Why no save of the store would leave these bytes in a data file (a byte-order mark, a NUL
// byte, a line before the first section), as "Zeile N ..."; nothing when one could.
std::optional<std::string> UngespeichertGrund(std::string_view bytes);

} // namespace qvt
