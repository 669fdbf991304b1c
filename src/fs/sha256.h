#pragma once
// SHA-256 of a byte string, as a backup's manifest names every file by it.
#include <string>
#include <string_view>

namespace qvt {

// The digest as 64 small hexadecimal digits, as sha256sum prints it.
std::string Sha256Hex(std::string_view bytes);

} // namespace qvt
