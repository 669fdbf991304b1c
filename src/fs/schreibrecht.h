#pragma once
// What the system tells of a folder before anything is written in it: fs/ only.
#include <string>

namespace qvt {

// The folder's error number for writing and making entries in it; 0 when it may be written as
// far as the system tells beforehand.
int OrdnerSchreibfehler(const std::string& ordner);

} // namespace qvt
