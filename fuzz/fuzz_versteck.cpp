// The readers of the book's hidden folder: the journal, a record and the log, each parsed on its
// own and then found by a whole start on a small book (with taking back, restoring or a deposit
// after it). Errors that end the command are normal; a crash, any other exception, a property
// that breaks, or a byte changed in the sentinel folder beside the book is a finding. Run with
// -rss_limit_mb, so that no length a file claims can make the program take all memory.
//
// Input: one control byte (bits 0-1: the command after the start; bit 2: the journal is made
// from entries, with a checksum that holds; bit 3: the record likewise; bit 4: the book's own
// records stay), two bytes each (little-endian) for the length of the journal's and the
// record's part, then the journal's bytes, the record's and the log's. A record's part begins
// with its file name and a LF. Entries: separated by "\n@@\n", each a name line ("!" before it:
// the file was absent; "+": the unit left the file as the book holds it) and the bytes before.
#include "base/fehler.h"
#include "book/buch.h"
#include "book/korrektur.h"
#include "fs/dateisystem.h"
#include "fuzzhilfen.h"
#include "transaction/befehle.h"
#include "transaction/journal.h"
#include "transaction/protokoll.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace qvt;
namespace fs = std::filesystem;

constexpr std::string_view Trenner = "\n@@\n";

class TJaOberflaeche : public TOberflaeche {
public:
    void Anzeige(const TAnzeigeDaten&) override {}
    void Hinweis(const std::string&) override {}
    bool Frage(const std::string&, const std::string&) override { return true; }
    TDateTime Heute() override { return KodiereDatum(2006, 3, 15); }
};

std::string Datei(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}

void Schreibe(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Wechsle(const fs::path& pfad) {
    if (::chdir(pfad.c_str()) != 0) std::abort();
}

// Every entry below dir, with the bytes of each file.
std::map<std::string, std::string> Baum(const fs::path& dir) {
    std::map<std::string, std::string> baum;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = e.path().lexically_relative(dir).string();
        baum[name] = e.is_regular_file() ? Datei(e.path()) : std::string("<kein Dateiinhalt>");
    }
    return baum;
}

std::string Ausgangsverzeichnis;
// A book with a pact and a deposit, written by the program itself: its data files and records.
std::map<std::string, std::string> Vorlage;

void VorlageAnlegen() {
    char vorlage[] = "/tmp/qvt-fuzz-vorlage-XXXXXX";
    if (!::mkdtemp(vorlage)) std::abort();
    Wechsle(vorlage);
    {
        TJaOberflaeche ui;
        TDateisystem platte(false);
        TBuch buch(ui, platte, fuzz::Deutsch());
        buch.Start();
        buch.PaktNeu(KodiereDatum(2006, 3, 1));
        buch.BefehlEinzahlen("Elvorn", buch.EinBetragText());
    }
    for (const auto& [name, bytes] : Baum("."))
        if (bytes != "<kein Dateiinhalt>" && name != ProtokollName) Vorlage[name] = bytes;
    Wechsle(Ausgangsverzeichnis);
    fs::remove_all(vorlage);
}

// Entries as the input gives them (see above), with the book's files for "+".
std::vector<TJournalEintrag> Eintraege(std::string_view rest) {
    std::vector<TJournalEintrag> eintraege;
    while (!rest.empty()) {
        const std::size_t t = rest.find(Trenner);
        std::string_view stueck = rest.substr(0, t);
        rest = t == std::string_view::npos ? std::string_view() : rest.substr(t + Trenner.size());
        const std::size_t lf = stueck.find('\n');
        std::string_view name = stueck.substr(0, lf);
        const std::string_view vorher =
            lf == std::string_view::npos ? std::string_view() : stueck.substr(lf + 1);
        TJournalEintrag e;
        const char art = name.empty() ? ' ' : name.front();
        if (art == '!' || art == '+') name.remove_prefix(1);
        e.name = std::string(name);
        if (art != '!') e.vorher = std::string(vorher);
        if (art == '+') {
            const auto it = Vorlage.find(e.name);
            if (it != Vorlage.end()) e.nachher = DateiSumme(it->second);
        }
        eintraege.push_back(std::move(e));
    }
    return eintraege;
}

std::string JournalAus(std::string_view kopf, const std::vector<TJournalEintrag>& eintraege) {
    std::vector<const TJournalEintrag*> zeiger;
    for (const TJournalEintrag& e : eintraege)
        zeiger.push_back(&e);
    return JournalText(kopf, zeiger);
}

bool GleicheEintraege(const std::vector<TJournalEintrag>& a,
                      const std::vector<TJournalEintrag>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].vorher != b[i].vorher || a[i].nachher != b[i].nachher)
            return false;
    return true;
}

// The parsers alone, with what they must keep.
void Parser(std::string_view journal, std::string_view satz, std::string_view protokoll) {
    for (std::string_view text : {journal, satz}) {
        if (auto j = JournalLesen(text)) {
            const auto wieder = JournalLesen(JournalAus(j->kopf, j->eintraege));
            fuzz::Pruefe(wieder && wieder->kopf == j->kopf &&
                             GleicheEintraege(wieder->eintraege, j->eintraege),
                         "ein gelesenes Journal liest sich geschrieben wieder so", text);
        }
        (void)JournalKopf(text);
        if (auto k = KopfLesen(text))
            fuzz::Pruefe(KopfLesen(KopfText(*k)) == k, "ein Kopf liest sich geschrieben wieder so",
                         text);
        (void)BefehlsDateiAusName(text.substr(0, text.find('\n')));
    }
    // A field keeps its text and makes no line of its own, wherever it is shown.
    const std::string feld = ProtokollFeld(protokoll);
    fuzz::Pruefe(ProtokollFeldText(feld) == protokoll, "ein Feld gibt seinen Text zurück",
                 protokoll, feld);
    for (std::size_t i = 0; i < feld.size(); ++i) {
        const auto c = static_cast<unsigned char>(feld[i]);
        const auto n = i + 1 < feld.size() ? static_cast<unsigned char>(feld[i + 1]) : 0;
        const auto m = i + 2 < feld.size() ? static_cast<unsigned char>(feld[i + 2]) : 0;
        fuzz::Pruefe(c >= 0x20 && c != 0x7F, "kein Steuerzeichen im Feld", feld);
        fuzz::Pruefe(!(c == 0xC2 && n < 0xA0), "kein C1-Steuerzeichen im Feld", feld);
        fuzz::Pruefe(!(c == 0xE2 && n == 0x80 && (m == 0xA8 || m == 0xA9)),
                     "kein Zeilentrenner im Feld", feld);
    }
    const std::string aufruf = AufrufText({"einzahlen", protokoll, "100"});
    fuzz::Pruefe(ProtokollSchlicht(protokoll) ==
                     (aufruf == "einzahlen " + std::string(protokoll) + " 100"),
                 "nur ein schlichtes Argument steht ohne Anführung", aufruf);
    for (std::size_t anfang = 0; anfang < protokoll.size();) {
        const std::size_t lf = std::min(protokoll.find('\n', anfang), protokoll.size());
        (void)ProtokollFelder(protokoll.substr(anfang, lf - anfang));
        anfang = lf + 1;
    }
}

std::uint16_t Laenge(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Ausgangsverzeichnis = fs::current_path().string();
    // Small enough that a log of the input's size is set aside now and then.
    ::setenv("QVT_PROTOKOLL_GRENZE", "1024", 1);
    VorlageAnlegen();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    if (groesse < 5) return 0;
    const unsigned steuer = daten[0];
    std::string_view rest(reinterpret_cast<const char*>(daten + 5), groesse - 5);
    const std::string_view journal = rest.substr(0, Laenge(daten + 1));
    rest.remove_prefix(journal.size());
    const std::string_view satz = rest.substr(0, Laenge(daten + 3));
    rest.remove_prefix(satz.size());
    const std::string_view protokoll = rest;
    Parser(journal, satz, protokoll);

    char vorlage[] = "/tmp/qvt-fuzz-versteck-XXXXXX";
    if (!::mkdtemp(vorlage)) std::abort();
    const fs::path wurzel = vorlage, buchPfad = wurzel / "buch", waechter = wurzel / "waechter";
    fs::create_directories(buchPfad / BuchOrdner);
    fs::create_directories(waechter / BuchOrdner);
    // What a name in the hidden folder that reaches out of the book would find and change.
    for (const auto& [name, bytes] : Vorlage) {
        Schreibe(waechter / name, bytes);
        if (name.rfind(BuchOrdner, 0) != 0 || steuer & 16) Schreibe(buchPfad / name, bytes);
    }
    Schreibe(waechter / "journal", "waechter");
    const auto waechterVorher = Baum(waechter);

    if (!journal.empty())
        Schreibe(buchPfad / JournalName, steuer & 4 ? JournalAus("", Eintraege(journal)) : journal);
    if (!satz.empty()) {
        const std::size_t lf = satz.find('\n');
        std::string name(satz.substr(0, lf));
        const std::string_view bytes =
            lf == std::string_view::npos ? std::string_view() : satz.substr(lf + 1);
        // Only a name the folder can hold, else the next record's.
        if (name.empty() || name == "." || name == ".." || name.size() > 200 ||
            name.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
            name = "befehl-00000003";
        std::string inhalt(bytes);
        if (steuer & 8) {
            TBefehlsKopf kopf;
            const auto d = BefehlsDateiAusName(name);
            kopf.nummer = d ? d->nummer : 3;
            kopf.zeit = "15.03.2006 10:00:00";
            kopf.aufruf = "einzahlen Elvorn 100";
            inhalt = JournalAus(KopfText(kopf), Eintraege(bytes));
        }
        Schreibe(buchPfad / BuchOrdner / name, inhalt);
    }
    if (!protokoll.empty()) Schreibe(buchPfad / ProtokollName, protokoll);

    Wechsle(buchPfad);
    {
        TJaOberflaeche ui;
        TDateisystem platte(false);
        TBuch buch(ui, platte, fuzz::Deutsch());
        try {
            buch.Start(true);
            switch (steuer & 3) {
            case 0:
                buch.BefehlEinzahlen("Elvorn", buch.EinBetragText());
                break;
            case 1:
                buch.BefehlRueckgaengig();
                break;
            case 2:
                buch.BefehlWiederherstellen();
                break;
            default:
                (void)buch.Korrektur(); // the menu's offer, as the window asks it
                break;
            }
        } catch (const TQvtFehler&) {
        }
        try {
            std::size_t bytes = 0;
            ProtokollAusgeben(std::nullopt, [&](std::string_view s) { bytes += s.size(); });
            const std::vector<std::string> letzte = ProtokollZeilen(3);
            fuzz::Pruefe(letzte.size() <= 3, "--letzte 3 gibt höchstens drei Zeilen");
        } catch (const TQvtFehler&) {
        }
    }
    Wechsle(Ausgangsverzeichnis);

    std::vector<std::string> neben;
    for (const auto& e : fs::directory_iterator(wurzel))
        neben.push_back(e.path().filename().string());
    fuzz::Pruefe(neben.size() == 2, "nichts entsteht neben dem Buch");
    const auto waechterNachher = Baum(waechter);
    for (const auto& [name, bytes] : waechterNachher) {
        const auto it = waechterVorher.find(name);
        fuzz::Pruefe(it != waechterVorher.end() && it->second == bytes,
                     "nichts außerhalb des Buchs ändert sich", name);
    }
    fuzz::Pruefe(waechterNachher.size() == waechterVorher.size(),
                 "nichts außerhalb des Buchs verschwindet");
    fs::remove_all(wurzel);
    return 0;
}
