// What the file system's names and kinds are, the same on every system.
#include "fs/dateisystem.h"
#include "fs/eintrag.h"
#include "fs/tempname.h"

namespace qvt {

std::string ZuGrossGrund(unsigned long long bytes) {
    return "größer als " + std::to_string(GroessteDatei >> 20) + " MiB (" + std::to_string(bytes) +
           " Bytes); so große Dateien liest Quorvantel nicht";
}

std::string NameOhneFall(std::string_view name) {
    std::string klein(name);
    for (std::size_t i = 0; i < klein.size(); ++i) {
        const auto c = static_cast<unsigned char>(klein[i]);
        if (c < 0x80) { // a partner's name is mostly ASCII: asked at every booking
            if (c >= 'A' && c <= 'Z') klein[i] = static_cast<char>(c + 32);
            continue;
        }
        const auto n = i + 1 < klein.size() ? static_cast<unsigned char>(klein[i + 1]) : 0;
        if (c == 0xC3 && n >= 0x80 && n <= 0x9E && n != 0x97) {
            klein[++i] = static_cast<char>(n + 0x20);
        } else if (c == 0xC5 && (n == 0xA0 || n == 0x92 || n == 0xBD)) {
            klein[++i] = static_cast<char>(n + 1);
        } else if (c == 0xC5 && n == 0xB8) { // Y with diaeresis: its small form is C3 BF
            klein[i] = static_cast<char>(0xC3);
            klein[++i] = static_cast<char>(0xBF);
        } else if (c >= 0xC0 && n >= 0x80 && n < 0xC0) {
            ++i; // the continuation byte of another character
        }
    }
    return klein;
}

bool IstTempDatei(std::string_view name) {
    if (name.size() < TempZusatz + 1 || name.front() != '.') return false;
    // mkstemp draws letters and digits only; a data file's name ends with ".qvt", so none of
    // them, whatever a partner is called, ends like this.
    for (char c : name.substr(name.size() - TempZufallsLaenge))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    const std::size_t marke = name.size() - TempZufallsLaenge - TempMarke.size();
    if (name.substr(marke, TempMarke.size()) != TempMarke) return false;
    // Only of the files the program writes: the data files and the journal.
    const std::string_view ziel = name.substr(1, marke - 1);
    return ziel == "journal" || (ziel.size() > 4 && ziel.substr(ziel.size() - 4) == ".qvt");
}

const char* ArtText(TEintragsArt art) {
    switch (art) {
    case TEintragsArt::Datei:
        return "eine Datei";
    case TEintragsArt::Ordner:
        return "ein Ordner";
    case TEintragsArt::Verweis:
        return "ein Verweis";
    case TEintragsArt::Fifo:
        return "ein FIFO";
    case TEintragsArt::Geraet:
        return "ein Gerät";
    case TEintragsArt::Socket:
        return "ein Socket";
    case TEintragsArt::Anderes:
        break;
    }
    return "etwas anderes";
}

} // namespace qvt
