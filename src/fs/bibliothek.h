#pragma once
// A library loaded while the program runs, for what only some commands need.
#include <string>

namespace qvt {

// The file of the library stamm in its version fassung as the system names it:
// "libarchive.so.13" on Linux, "archive.dll" on Windows.
std::string BibliotheksDatei(const std::string& stamm, int fassung);
// What the user does so that the library datei, of the system's package paket, can be loaded:
// install the package on Linux, put the file where the program looks for it on Windows.
std::string BibliothekBereitstellen(const std::string& datei, const std::string& paket);

// Loads the library datei for the rest of the process: its handle, or nothing and grund set.
void* LadeBibliothek(const std::string& datei, std::string& grund);
// The function name of a loaded library; nothing when it has none of that name.
void* Funktion(void* bibliothek, const char* name);

} // namespace qvt
