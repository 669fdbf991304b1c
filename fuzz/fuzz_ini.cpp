// The INI load rule on arbitrary bytes: what a save writes must load back to the same text.
#include "fuzzhilfen.h"
#include "store/ini_inhalt.h"

#include <cstdint>
#include <string>

using namespace qvt;

// The file's content as a transaction holds it: loaded, composed as a save writes it, loaded
// again; no disk on the way, so that each run is cheap.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    const std::string name = "A_Kassendaten200603.qvt";
    const auto datei =
        TIniDatei::Lies(std::string_view(reinterpret_cast<const char*>(daten), groesse));
    // Every byte loads as a character the file can hold again, so composing never fails.
    const std::string text = datei->Bytes(name);
    const std::string zurueck = TIniDatei::Lies(text)->Bytes(name);
    fuzz::Pruefe(zurueck == text, "Text() nach erneutem Laden", text, zurueck);
    // Sections a save copies as read give the bytes that parsing them gives.
    const auto geparst =
        TIniDatei::Lies(std::string_view(reinterpret_cast<const char*>(daten), groesse));
    static_cast<const TIniDatei&>(*geparst).inhalt.Sektionen();
    const std::string ausGeparstem = geparst->Bytes(name);
    fuzz::Pruefe(ausGeparstem == text, "Text() wie nach dem Parsen aller Sektionen", ausGeparstem,
                 text);
    // A NUL at the end makes the load go line by line: the same sections.
    const std::string zeilenweise =
        TIniDatei::Lies(std::string(reinterpret_cast<const char*>(daten), groesse) + '\0')
            ->Bytes(name);
    fuzz::Pruefe(zeilenweise == text, "Abschnitte wie beim Lesen Zeile für Zeile", zeilenweise,
                 text);
    fuzz::Pruefe(text.empty() ||
                     (text.size() >= 4 && text.compare(text.size() - 4, 4, "\r\n\r\n") == 0),
                 "jede Sektion endet mit einer Leerzeile", text);
    return 0;
}
