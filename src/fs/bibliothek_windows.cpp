#include "fs/bibliothek.h"

#include "fs/win32.h"

#include <cstring>

namespace qvt {

std::string BibliotheksDatei(const std::string& stamm, int) {
    return stamm + ".dll";
}

std::string BibliothekBereitstellen(const std::string& datei, const std::string&) {
    // The two folders LadeBibliothek searches, and no other.
    return "Bitte \"" + datei +
           "\" (64 Bit) in den Ordner des Programms oder in den Systemordner von Windows legen";
}

void* LadeBibliothek(const std::string& datei, std::string& grund) {
    // Only from the program's folder and the system's, never from the working directory,
    // which is the book's and may hold anything.
    HMODULE griff =
        ::LoadLibraryExW(Breit(datei).c_str(), nullptr,
                         LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!griff) {
        const DWORD fehler = ::GetLastError();
        grund = "Windows-Fehler " + std::to_string(fehler);
        wchar_t text[512];
        const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                         nullptr, fehler, 0, text, 512, nullptr);
        if (n > 0) {
            std::string t = Schmal(text, n);
            while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' '))
                t.pop_back();
            grund += ": " + t;
        }
    }
    return reinterpret_cast<void*>(griff);
}

void* Funktion(void* bibliothek, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(bibliothek), name));
}

} // namespace qvt
