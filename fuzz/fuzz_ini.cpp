// The INI load rule on arbitrary bytes: what a save writes must load back to the same text.
#include "fuzzhilfen.h"
#include "fs/dateisystem.h"
#include "store/ini.h"

#include <cstdint>
#include <map>
#include <string>

namespace {

using namespace qvt;

// Files in memory: a store loads through the file layer as always, without the disk's cost.
class TSpeicherDateisystem : public TDateisystem {
public:
    std::map<std::string, std::string> dateien;

    std::optional<std::string> Lies(const std::string& name) override {
        auto it = dateien.find(name);
        if (it == dateien.end()) return std::nullopt;
        return it->second;
    }
    bool Existiert(const std::string& name) override { return dateien.count(name) != 0; }
    void Schreibe(const std::string& name, std::string_view bytes) override {
        dateien[name] = std::string(bytes);
    }
    void Sichern() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    TSpeicherDateisystem fs;
    fs.dateien["A_Kassendaten200603.qvt"].assign(reinterpret_cast<const char*>(daten), groesse);

    std::string text;
    {
        TIniStore ini("A_Kassendaten200603.qvt", fs, fuzz::Deutsch());
        // Every byte loads as a character the file can hold again, so saving never fails.
        text = ini.Text();
        ini.UpdateFile();
    }
    const std::string& gespeichert = fs.dateien["A_Kassendaten200603.qvt"];
    fuzz::Pruefe(gespeichert == text, "UpdateFile schreibt Text()", text, gespeichert);
    std::string zurueck;
    {
        TIniStore ini("A_Kassendaten200603.qvt", fs, fuzz::Deutsch());
        zurueck = ini.Text();
    }
    fuzz::Pruefe(zurueck == text, "Text() nach erneutem Laden", text, zurueck);
    fuzz::Pruefe(text.empty() ||
                     (text.size() >= 4 && text.compare(text.size() - 4, 4, "\r\n\r\n") == 0),
                 "jede Sektion endet mit einer Leerzeile", text);
    return 0;
}
