#pragma once
// A library loaded while the program runs, for what only some commands need.
#include <string>

namespace qvt {

// The file of the library stamm in its version fassung as the system names it:
// "libarchive.so.13" on Linux, "archive.dll" on Windows.
std::string BibliotheksDatei(const std::string& stamm, int fassung);

// Loads the library datei for the rest of the process: its handle, or nothing and grund set.
void* LadeBibliothek(const std::string& datei, std::string& grund);
// The function name of a loaded library; nothing when it has none of that name.
void* Funktion(void* bibliothek, const char* name);

} // namespace qvt
