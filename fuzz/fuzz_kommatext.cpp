// Script lines and the comma-text split on arbitrary bytes.
#include "fuzzhilfen.h"
#include "script/kommatext.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

using namespace qvt;

// Every item quoted, quotes doubled: the form a script writer uses for any text.
std::string Zitiert(const std::vector<std::string>& items) {
    // The items a"b and an empty one become "a""b","". The quotes around the empty item keep it
    // visible as an item.
    std::string zeile;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) zeile += ',';
        zeile += '"';
        for (char c : items[i]) {
            if (c == '"') zeile += '"';
            zeile += c;
        }
        zeile += '"';
    }
    return zeile;
}

// For the failure message only: the brackets show where items end, so a and an empty item give
// <a><>.
std::string Verbunden(const std::vector<std::string>& items) {
    std::string t;
    for (const auto& i : items)
        t += "<" + i + ">";
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    const std::string_view bytes(reinterpret_cast<const char*>(daten), groesse);
    const std::vector<std::string> zeilen = SkriptZeilen(bytes);
    // "a\nb" has one LF and may give two lines at most.
    fuzz::Pruefe(zeilen.size() <=
                     static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1,
                 "höchstens eine Zeile mehr als LF", bytes);
    std::size_t laenge = 0;
    for (const std::string& zeile : zeilen) {
        fuzz::Pruefe(zeile.find_first_of("\n\x1a") == std::string::npos,
                     "keine Zeile enthält LF oder Ctrl-Z", zeile);
        // Counts the lines without their ends; the sum is held against the input below, so the
        // split cannot have added bytes.
        laenge += zeile.size();
        const std::vector<std::string> items = KommaText(zeile);
        for (const std::string& item : items)
            fuzz::Pruefe(item.find('\0') == std::string::npos, "kein Element enthält NUL", zeile);
        // The line itself may be quoted in other ways, so its text is not compared. Its items are:
        // written in quoted form and split again, they must come back equal in number, order and
        // content.
        const std::string zitiert = Zitiert(items);
        const std::vector<std::string> zurueck = KommaText(zitiert);
        fuzz::Pruefe(zurueck == items, "die zitierte Form teilt sich in dieselben Elemente",
                     Verbunden(items), Verbunden(zurueck));
    }
    fuzz::Pruefe(laenge <= bytes.size(), "die Zeilen sind nicht länger als die Datei", bytes);
    return 0;
}
