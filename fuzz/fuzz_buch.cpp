// A whole book of arbitrary data files, each run in a fresh directory of its own: the start
// (what `qvt status` does) and one command on it. Errors that end the command are normal; a
// crash, any other exception or a file that lost bytes it was read with is a finding.
//
// Input: one control byte (bit 0: C.UTF-8's settings instead of German ones; bits 1-2: the
// command), then the files' bytes, separated by "\n@@\n", in the order of Namen below.
#include "base/fehler.h"
#include "book/buch.h"
#include "fs/dateisystem.h"
#include "fuzzhilfen.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace qvt;
namespace fs = std::filesystem;

const char* const Namen[] = {"A_Quorvantel.qvt", "A_Kassendaten200603.qvt", "Elvorn.qvt",
                             "A_Anwaltshonorare200603.qvt", "elvorn.qvt"};
constexpr std::string_view Trenner = "\n@@\n";

class TJaOberflaeche : public TOberflaeche {
public:
    void Anzeige(const TAnzeigeDaten&) override {}
    void Hinweis(const std::string&) override {}
    bool Frage(const std::string&, const std::string&) override { return true; }
    TDateTime Heute() override { return KodiereDatum(2006, 3, 15); }
};

const TRegion& CUtf8() {
    static const TRegion r = [] {
        TRegion c = TRegion::Rueckfall();
        c.KurzesDatum = "MM/dd/yy";
        c.LangeZeit = "hh:nn:ss";
        return c;
    }();
    return r;
}

std::string Datei(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}

// Letter case as the store compares names (Windows-1252 bytes).
std::string Klein(std::string_view t) {
    std::string k(t);
    for (char& c : k) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7))
            c = static_cast<char>(b + 0x20);
        else if (b == 0x8A || b == 0x8C || b == 0x8E)
            c = static_cast<char>(b + 0x10);
        else if (b == 0x9F)
            c = static_cast<char>(0xFF);
    }
    return k;
}

std::string_view Getrimmt(std::string_view z) {
    while (!z.empty() && static_cast<unsigned char>(z.front()) <= 32)
        z.remove_prefix(1);
    while (!z.empty() && static_cast<unsigned char>(z.back()) <= 32)
        z.remove_suffix(1);
    return z;
}

// What a file holds that a save must keep: its sections and key names (a save may change their
// letter case, not drop them) and its lines without "=". Blank lines and comments may go.
std::set<std::string> Gehalt(std::string_view bytes) {
    std::set<std::string> gehalt;
    std::size_t i = 0;
    while (i <= bytes.size()) {
        const std::size_t ende = std::min(bytes.find_first_of("\r\n", i), bytes.size());
        const std::string_view z = Getrimmt(bytes.substr(i, ende - i));
        i = ende + 1;
        if (z.empty() || z.front() == ';') continue;
        if (z.size() >= 2 && z.front() == '[' && z.back() == ']')
            gehalt.insert("[" + Klein(Getrimmt(z.substr(1, z.size() - 2))));
        else if (const auto gleich = z.find('='); gleich != std::string_view::npos)
            gehalt.insert("=" + Klein(Getrimmt(z.substr(0, gleich))));
        else
            gehalt.insert(std::string(z));
    }
    return gehalt;
}

void Wechsle(const std::string& pfad) {
    if (::chdir(pfad.c_str()) != 0) std::abort();
}

std::string Ausgangsverzeichnis;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Ausgangsverzeichnis = fs::current_path().string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    if (groesse == 0) return 0;
    const unsigned steuer = daten[0];
    std::string_view rest(reinterpret_cast<const char*>(daten + 1), groesse - 1);
    char vorlage[] = "/tmp/qvt-fuzz-buch-XXXXXX";
    if (!::mkdtemp(vorlage)) std::abort();
    Wechsle(vorlage);
    std::map<std::string, std::string> vorher;
    for (const char* name : Namen) {
        if (rest.empty()) break;
        const std::size_t t = rest.find(Trenner);
        const std::string_view bytes = rest.substr(0, t);
        rest = t == std::string_view::npos ? std::string_view() : rest.substr(t + Trenner.size());
        std::ofstream(name, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        vorher[name] = std::string(bytes);
    }
    {
        TJaOberflaeche ui;
        TDateisystem platte(false);
        const TRegion& region = steuer & 1 ? CUtf8() : fuzz::Deutsch();
        TBuch buch(ui, platte, region);
        const std::string betrag = region.DezimalTrenner == ',' ? "12,5" : "12.5";
        try {
            buch.Start();
            switch ((steuer >> 1) & 3) {
            case 0:
                buch.BefehlEinzahlen("Elvorn", buch.EinBetragText());
                break;
            case 1:
                buch.BefehlAuszahlen("ELVORN", betrag);
                break;
            case 2:
                buch.BefehlMonatAbschliessen();
                break;
            default:
                break; // the start alone, as qvt status
            }
        } catch (const TQvtFehler&) {
        }
        fuzz::Pruefe(fs::current_path() == vorlage, "das Arbeitsverzeichnis bleibt", vorlage);
    }
    for (const auto& [name, alt] : vorher) {
        const std::string neu = Datei(name);
        if (neu == alt) continue;
        const std::set<std::string> alter = Gehalt(alt), neuer = Gehalt(neu);
        for (const std::string& g : alter)
            fuzz::Pruefe(neuer.count(g) == 1, "eine gespeicherte Datei behält, was sie hatte", alt,
                         neu);
        fuzz::Pruefe(alt.find('\0') == std::string::npos, "eine Datei mit NUL bleibt, wie sie ist",
                     alt, neu);
    }
    for (const auto& e : fs::directory_iterator(".")) {
        const std::string name = e.path().filename().string();
        fuzz::Pruefe(name == ".quorvantel" ||
                         (name.size() > 4 && name.substr(name.size() - 4) == ".qvt"),
                     "nur Datendateien im Arbeitsverzeichnis", name);
        fuzz::Pruefe(!IstTempDatei(name), "keine temporäre Datei bleibt", name);
    }
    Wechsle(Ausgangsverzeichnis);
    fs::remove_all(vorlage);
    return 0;
}
