#pragma once
// Which folder holds the book, the same for the window and qvt: -C VERZEICHNIS or --buchordner
// when given, else the folder QUORVANTEL_BUCH names, else the working directory.
#include <string>

namespace qvt {

inline constexpr const char* BuchUmgebung = "QUORVANTEL_BUCH";

// The menu entry's book folder $HOME/Quorvantel (the home from the password database when HOME
// is unset) becomes the working directory; only its last folder is ever created (0700).
// Returns the error text, empty on success.
std::string InDenBuchordner();

// The folder QUORVANTEL_BUCH names; empty when it is unset or empty.
std::string BuchAusUmgebung();

} // namespace qvt
