// A whole script replay on arbitrary bytes, each run in a fresh directory of its own.
// Errors that end the script are normal; any other exception or a crash is a finding.
#include "base/fehler.h"
#include "book/buch.h"
#include "fs/dateisystem.h"
#include "fuzzhilfen.h"
#include "store/ini.h"
#include "transaction/transaktion.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace {

using namespace qvt;
namespace fs = std::filesystem;

// Stands in for a person during a replay: it shows nothing, answers every question with no and
// names a fixed day, so the outcome does not hang on when or by whom the fuzzer is run.
class TStilleOberflaeche : public TOberflaeche {
public:
    void Anzeige(const TAnzeigeDaten&) override {}
    void Hinweis(const std::string&) override {}
    bool Frage(const std::string&, const std::string&) override { return false; }
    // Were this the real date, two replays of one input on either side of midnight could differ
    // without any fault in the book.
    TDateTime Heute() override { return KodiereDatum(2006, 3, 15); }
};

// Set once, before the first input; Spiele comes back here after each replay.
std::string Ausgangsverzeichnis;

// Aborts on failure because the code after it uses relative names and would otherwise read and
// write in the wrong folder.
void Wechsle(const std::string& pfad) {
    if (::chdir(pfad.c_str()) != 0) std::abort();
}

// What the replay leaves: data files in their saved form and no temporary file.
void PruefeDateien(const std::string& skript) {
    TDateisystem platte(false);
    TTransaktion dateien(platte);
    for (const auto& e : fs::directory_iterator(".")) {
        const std::string name = e.path().filename().string();
        if (name == skript || name == ".quorvantel") continue;
        // The size test turns away a file called just ".qvt", which has the ending but no name
        // before it.
        fuzz::Pruefe(e.is_regular_file() && name.size() > 4 &&
                         name.compare(name.size() - 4, 4, ".qvt") == 0,
                     "nur Datendateien im Arbeitsverzeichnis", name);
        std::ifstream f(name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(f)), {});
        // Loads the file anew and compares the text it would save with the bytes on disk, so
        // loading and saving must be exact inverses here.
        TIniStore ini(name, dateien, fuzz::Deutsch());
        fuzz::Pruefe(ini.Text() == bytes, "eine gespeicherte Datei lädt sich in dieselbe Form",
                     bytes, ini.Text());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Ausgangsverzeichnis = fs::current_path().string();
    return 0;
}

namespace {

// The data files a replay leaves, and its error with the folder's name taken out.
struct TLauf {
    std::map<std::string, std::string> dateien;
    std::string fehler;
};

// Changes the working directory of the whole process, so two calls must not overlap in threads.
TLauf Spiele(const std::uint8_t* daten, std::size_t groesse, bool zeilenweise) {
    char vorlage[] = "/tmp/qvt-fuzz-autobuchen-XXXXXX";
    // mkdtemp fills in the X's in place; from here on vorlage holds the real path.
    if (!::mkdtemp(vorlage)) std::abort();
    Wechsle(vorlage);
    const std::string skript = "skript.txt";
    {
        // The block closes the stream, so the script is fully written before Autobuchen reads it.
        std::ofstream f(skript, std::ios::binary);
        f.write(reinterpret_cast<const char*>(daten), static_cast<std::streamsize>(groesse));
    }
    TLauf lauf;
    {
        TStilleOberflaeche ui;
        TDateisystem dateien(false);
        TBuch buch(ui, dateien, fuzz::Deutsch());
        buch.SkriptZeilenweise(zeilenweise);
        // A script that ends in an error is not dropped: the files it leaves are checked and
        // compared like those of a full run.
        try {
            buch.Start();
            buch.Autobuchen(skript);
        } catch (const TQvtFehler& e) {
            lauf.fehler = e.what();
        }
        fuzz::Pruefe(fs::current_path() == vorlage, "das Arbeitsverzeichnis bleibt", vorlage);
    }
    PruefeDateien(skript);
    for (const auto& e : fs::directory_iterator(".")) {
        const std::string name = e.path().filename().string();
        if (name == skript || name == ".quorvantel") continue;
        std::ifstream f(name, std::ios::binary);
        lauf.dateien[name] = std::string((std::istreambuf_iterator<char>(f)), {});
    }
    // The folder's random part differs between the two runs, so
    // "/tmp/qvt-fuzz-autobuchen-a1B2c3/x" becomes "<Verzeichnis>/x" in both. The loop ends because
    // the replacement does not contain the path.
    for (std::size_t p; (p = lauf.fehler.find(vorlage)) != std::string::npos;)
        lauf.fehler.replace(p, std::string_view(vorlage).size(), "<Verzeichnis>");
    // Leave before deleting, or the process would stand in a folder that no longer exists.
    Wechsle(Ausgangsverzeichnis);
    fs::remove_all(vorlage);
    return lauf;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    // Written once at the end, the book is the one that saving line by line leaves.
    const TLauf gepuffert = Spiele(daten, groesse, false);
    const TLauf zeilenweise = Spiele(daten, groesse, true);
    fuzz::Pruefe(gepuffert.fehler == zeilenweise.fehler, "derselbe Fehler wie Zeile für Zeile",
                 gepuffert.fehler, zeilenweise.fehler);
    // With equal counts, finding each name of one run in the other proves both sets equal, so the
    // loop below goes one way only.
    fuzz::Pruefe(gepuffert.dateien.size() == zeilenweise.dateien.size(),
                 "dieselben Dateien wie Zeile für Zeile");
    for (const auto& [name, bytes] : zeilenweise.dateien) {
        const auto it = gepuffert.dateien.find(name);
        fuzz::Pruefe(it != gepuffert.dateien.end(), "dieselben Dateien wie Zeile für Zeile", name);
        fuzz::Pruefe(it->second == bytes, "dieselben Bytes wie Zeile für Zeile", it->second, bytes);
    }
    return 0;
}
