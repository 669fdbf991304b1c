// Power loss: each command's steps on the disk followed by a model of it. After every step, every
// image a power cut could leave there (unflushed bytes lost or torn, a folder's unflushed changes
// lost, all there or only the newest) goes through a start, and the book must be wholly as before
// the command or wholly as after it; once the command is done, as after it. Without any one of
// the commit's flushes, some image must fail that.
#include "fs/stromausfall.h"
#include "testbuch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;
using Uhr = std::chrono::steady_clock;
using TAbbild = TStromausfall::TAbbild;

struct TBefehl {
    const char* name;
    std::function<void(TBuch&, TAufzeichnendeOberflaeche&)> vorbereiten;
    std::function<void(TBuch&, TAufzeichnendeOberflaeche&)> ausfuehren;
};

void PrintTo(const TBefehl& befehl, std::ostream* os) {
    *os << befehl.name;
}

void Ja(const TBefehlsErgebnis& e) {
    if (e.art != TBefehlsErgebnis::TArt::Ausgefuehrt)
        throw std::runtime_error("command not done: " + e.grund);
}

// Fourteen months of three partners: enough closed months that the writer thread writes ahead,
// and more files than are flushed one by one.
std::string KurzesSkript() {
    std::string skript = "NeuPakt,01.03.2006\r\n";
    for (int m = 0; m < 14; ++m) {
        const int jahr = 2006 + (m + 2) / 12, monat = (m + 2) % 12 + 1;
        skript += "Einzahlg,Elvorn,100\r\nEinzahlg,Ruun,\"50,5\"\r\nEinzahlg,Tesk,70\r\n";
        if (m % 3 == 1) skript += "Auszahlg,Ruun,40\r\n";
        char monatsab[32];
        std::snprintf(monatsab, sizeof monatsab, "Monatsab,%04d%02d\r\n", jahr, monat);
        skript += monatsab;
    }
    return skript;
}

const std::vector<TBefehl>& Befehle() {
    using B = TBuch&;
    using U = TAufzeichnendeOberflaeche&;
    static const std::vector<TBefehl> befehle = {
        {"PaktAnlegen", [](B, U ui) { ui.antworten = {true}; },
         [](B b, U) { Ja(b.BefehlPaktAnlegen()); }},
        {"EinzahlenNeuerTeilhaber", [](B b, U) { b.PaktNeu(KodiereDatum(2006, 3, 1)); },
         [](B b, U) { Ja(b.BefehlEinzahlen("Elvorn", "100")); }},
        {"EinzahlenBekannterTeilhaber",
         [](B b, U ui) {
             b.PaktNeu(KodiereDatum(2006, 3, 1));
             Ja(b.BefehlEinzahlen("Elvorn", "100"));
             ui.antworten = {true};
             Ja(b.BefehlMonatAbschliessen());
         },
         [](B b, U) { Ja(b.BefehlEinzahlen("Elvorn", "25,5")); }},
        {"Auszahlen",
         [](B b, U ui) {
             b.PaktNeu(KodiereDatum(2006, 3, 1));
             Ja(b.BefehlEinzahlen("Elvorn", "100"));
             ui.antworten = {true};
         },
         [](B b, U) { Ja(b.BefehlAuszahlen("Elvorn", "80")); }},
        {"MonatAbschliessen",
         [](B b, U ui) {
             b.PaktNeu(KodiereDatum(2006, 3, 1));
             Ja(b.BefehlEinzahlen("Elvorn", "100"));
             ui.antworten = {true};
         },
         [](B b, U) { Ja(b.BefehlMonatAbschliessen()); }},
        // Taking back a closing replaces two files and removes the two it made.
        {"Rueckgaengig",
         [](B b, U ui) {
             ui.antworten = {true, true, true};
             Ja(b.BefehlPaktAnlegen());
             Ja(b.BefehlEinzahlen("Elvorn", "100"));
             Ja(b.BefehlMonatAbschliessen());
         },
         [](B b, U) { Ja(b.BefehlRueckgaengig()); }},
        {"Wiederherstellen",
         [](B b, U ui) {
             ui.antworten = {true, true, true};
             Ja(b.BefehlPaktAnlegen());
             Ja(b.BefehlMonatAbschliessen());
             Ja(b.BefehlRueckgaengig());
             ui.antworten = {true};
         },
         [](B b, U) { Ja(b.BefehlWiederherstellen()); }},
        // A new command drops the record of the one taken back before it.
        {"EinzahlenNachRueckgaengig",
         [](B b, U ui) {
             ui.antworten = {true, true};
             Ja(b.BefehlPaktAnlegen());
             Ja(b.BefehlEinzahlen("Elvorn", "100"));
             Ja(b.BefehlRueckgaengig());
         },
         [](B b, U) { Ja(b.BefehlEinzahlen("Ruun", "30")); }},
        // Two records dropped, and a power loss may leave either of them.
        {"EinzahlenNachZweiRueckgaengig",
         [](B b, U ui) {
             ui.antworten = {true, true, true, true, true};
             Ja(b.BefehlPaktAnlegen());
             Ja(b.BefehlEinzahlen("Elvorn", "100"));
             Ja(b.BefehlEinzahlen("Tesk", "20"));
             Ja(b.BefehlRueckgaengig());
             Ja(b.BefehlRueckgaengig());
         },
         [](B b, U) { Ja(b.BefehlEinzahlen("Ruun", "30")); }},
        {"Autobuchen", [](B, U) { SchreibeDatei("../skript.txt", KurzesSkript()); },
         [](B b, U) { Ja(b.BefehlAutobuchen("../skript.txt", nullptr)); }},
    };
    return befehle;
}

// The book as the comparison sees it: the files (records too) and, apart, the log, which a
// start that puts a command back adds to.
struct TStand {
    std::map<std::string, std::string> dateien;
    std::string protokoll;
    bool operator==(const TStand&) const = default;
};

TStand LiesStand(const fs::path& dir) {
    const fs::path log = dir / ".quorvantel/protokoll";
    return {Bestand(dir), fs::is_regular_file(log) ? LiesDatei(log) : std::string()};
}

// The folder in the model's form, to hold the model to the disk.
std::map<std::string, std::optional<std::string>> Inhalt(const fs::path& dir) {
    std::map<std::string, std::optional<std::string>> inhalt;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string pfad = e.path().lexically_relative(dir).generic_string();
        if (e.is_directory())
            inhalt[pfad] = std::nullopt;
        else
            inhalt[pfad] = LiesDatei(e.path());
    }
    return inhalt;
}

// A command run once, undisturbed, with the model following it.
struct TLauf {
    TTempVerzeichnis aussen;
    fs::path dir = aussen / "buch";
    TAufzeichnendeOberflaeche ui;
    TDateisystem platte{true}; // flushes, or the model sees none
    std::optional<TStromausfall> modell;
    TStand davor, danach;

    explicit TLauf(const TBefehl& befehl) {
        fs::create_directory(dir);
        TArbeitsverzeichnis imDir(dir);
        TBuch buch(ui, platte, TRegion::Deutsch());
        buch.Start();
        befehl.vorbereiten(buch, ui);
        davor = LiesStand(dir);
        modell.emplace();
        platte.Beobachter = &*modell;
        befehl.ausfuehren(buch, ui);
        platte.Beobachter = nullptr;
        danach = LiesStand(dir);
    }
};

enum class TErgebnis {
    WieDavor,
    WieDanach,
    // As after, with records of commands taken back that the command dropped still there:
    // their removal is tidying once its record is in place. Only when neither the book nor,
    // after the command is taken back, restoring offers any of them.
    WieDanachMitVerworfenen,
    Weder
};

// The record the command made, if any.
std::optional<std::string> NeuerSatz(const TStand& davor, const TStand& danach) {
    for (const auto& [name, bytes] : danach.dateien)
        if (name.starts_with(".quorvantel/befehl-") && !davor.dateien.count(name)) return name;
    return std::nullopt;
}

// In the book in the working directory: the command's record is the one to take back and none
// to restore, and once it is taken back, it is the one to restore. grund: what is offered.
bool BietetNurDenBefehlAn(const std::string& satz, std::string& grund) {
    TDateisystem platte(false);
    TKorrekturStand s = Korrekturstand(platte);
    if (!s.rueckgaengig || s.rueckgaengig->datei.name != satz || s.wiederherstellen) {
        grund = "Rückgängig bietet nicht den Befehl an, oder Wiederherstellen etwas";
        return false;
    }
    TAufzeichnendeOberflaeche ui;
    ui.antworten = {true};
    TBuch buch(ui, platte, TRegion::Deutsch());
    buch.Start();
    if (buch.BefehlRueckgaengig().art != TBefehlsErgebnis::TArt::Ausgefuehrt) {
        grund = "der Befehl lässt sich nicht zurücknehmen";
        return false;
    }
    s = Korrekturstand(platte);
    if (!s.wiederherstellen || s.wiederherstellen->datei.name != satz) {
        grund = "nach dem Zurücknehmen bietet Wiederherstellen " +
                (s.wiederherstellen ? s.wiederherstellen->datei.name : std::string("nichts")) +
                " an statt " + satz;
        return false;
    }
    return true;
}

// Puts images on a scratch folder and starts a book there, as the window and qvt start.
class TNeustart {
public:
    TNeustart(const TStand& davor, const TStand& danach) : davor_(davor), danach_(danach) {}

    // What the start makes of the image; grund: why it is neither.
    TErgebnis Pruefe(const TAbbild& bild, std::string& grund) {
        for (const auto& e : fs::directory_iterator(platz_.Pfad()))
            fs::remove_all(e.path());
        for (const auto& [pfad, bytes] : bild.eintraege) {
            if (bytes)
                SchreibeDatei(platz_ / pfad, *bytes);
            else
                fs::create_directory(platz_ / pfad);
        }
        try {
            TArbeitsverzeichnis imDir(platz_.Pfad());
            TAufzeichnendeOberflaeche ui;
            TDateisystem platte(false);
            TBuch buch(ui, platte, TRegion::Deutsch());
            buch.Start();
        } catch (const std::exception& e) {
            grund = std::string("der Start scheitert: ") + e.what();
            return TErgebnis::Weder;
        }
        const TStand ist = LiesStand(platz_.Pfad());
        // The log keeps what it had; a command in force is in it.
        auto wie = [&](const TStand& s) {
            return ist.dateien == s.dateien && ist.protokoll.starts_with(s.protokoll);
        };
        if (wie(davor_)) return TErgebnis::WieDavor;
        if (wie(danach_)) return TErgebnis::WieDanach;
        // Records of the book before that the command dropped, as they were.
        TStand ohneVerworfene = ist;
        std::erase_if(ohneVerworfene.dateien, [&](const auto& d) {
            const auto a = davor_.dateien.find(d.first);
            return d.first.starts_with(".quorvantel/befehl-") && !danach_.dateien.count(d.first) &&
                   a != davor_.dateien.end() && a->second == d.second;
        });
        if (ohneVerworfene.dateien != ist.dateien && ohneVerworfene.dateien == danach_.dateien &&
            ist.protokoll.starts_with(danach_.protokoll)) {
            TArbeitsverzeichnis imDir(platz_.Pfad());
            const auto satz = NeuerSatz(davor_, danach_);
            if (satz && BietetNurDenBefehlAn(*satz, grund))
                return TErgebnis::WieDanachMitVerworfenen;
            grund = "wie danach mit verworfenen Aufzeichnungen, aber " + grund;
            return TErgebnis::Weder;
        }
        grund = "weder wie davor noch wie danach:";
        for (const auto& [name, bytes] : ist.dateien) {
            const auto a = davor_.dateien.find(name), b = danach_.dateien.find(name);
            const bool gleichDavor = a != davor_.dateien.end() && a->second == bytes;
            const bool gleichDanach = b != danach_.dateien.end() && b->second == bytes;
            grund += "\n  " + name +
                     (gleichDavor && gleichDanach ? ": unverändert"
                      : gleichDavor               ? ": wie davor"
                      : gleichDanach              ? ": wie danach"
                                                  : ": keins von beiden");
        }
        for (const auto& [name, bytes] : danach_.dateien)
            if (!ist.dateien.count(name)) grund += "\n  " + name + ": fehlt";
        if (ist.dateien == danach_.dateien) grund += "\n  dem Protokoll fehlt der Befehl";
        return TErgebnis::Weder;
    }

private:
    const TStand& davor_;
    const TStand& danach_;
    TTempVerzeichnis platz_;
};

std::string Ort(const std::vector<TStromausfall::TSchritt>& schritte, const TAbbild& bild) {
    const std::string nach =
        bild.schritte == 0 ? std::string("vor dem ersten Schritt")
                           : "nach " + TStromausfall::Beschreibung(schritte, bild.schritte - 1);
    return "Stromausfall " + nach + " (" + bild.wie + ")";
}

class Stromausfall : public testing::TestWithParam<TBefehl> {};

TEST_P(Stromausfall, JedesAbbildJedesSchrittsStartetGanzDavorOderDanach) {
    const auto start = Uhr::now();
    const TBefehl& befehl = GetParam();
    TLauf lauf(befehl);
    ASSERT_FALSE(lauf.danach == lauf.davor) << "der Befehl hat nichts geändert";
    const auto schritte = lauf.modell->Schritte();
    // The model follows the disk: after the command everything is flushed, as it is there.
    const TAbbild ende = lauf.modell->Endstand();
    EXPECT_EQ(ende.eintraege, Inhalt(lauf.dir));

    TNeustart neustart(lauf.davor, lauf.danach);
    std::string grund;
    EXPECT_EQ(neustart.Pruefe(ende, grund), TErgebnis::WieDanach) << grund;
    int bilder = 0, wieDavor = 0, wieDanach = 0, verworfen = 0, weder = 0;
    lauf.modell->JedesAbbild([&](const TAbbild& bild) {
        ++bilder;
        switch (neustart.Pruefe(bild, grund)) {
        case TErgebnis::WieDavor:
            ++wieDavor;
            break;
        case TErgebnis::WieDanach:
            ++wieDanach;
            break;
        case TErgebnis::WieDanachMitVerworfenen:
            ++verworfen;
            break;
        case TErgebnis::Weder:
            if (++weder <= 5) ADD_FAILURE() << Ort(schritte, bild) << ": " << grund;
        }
        return true;
    });
    EXPECT_EQ(weder, 0) << "gemischte Bücher (nur die ersten 5 oben beschrieben)";
    EXPECT_GT(wieDavor, 0);
    EXPECT_GT(wieDanach, 0);

    int flushes = 0, nebenher = 0, alles = 0;
    for (const auto& s : schritte) {
        flushes += TStromausfall::IstFlush(s.vorgang);
        nebenher += s.nebenher;
        alles += s.vorgang == TVorgang::AllesGeflusht;
    }
    if (std::string(befehl.name) == "Autobuchen") {
        EXPECT_GT(nebenher, 0) << "der Schreib-Thread hat nichts vorgeschrieben";
        EXPECT_GT(alles, 0) << "kein syncfs";
    }
    const double sekunden = std::chrono::duration<double>(Uhr::now() - start).count();
    RecordProperty("Schritte", static_cast<int>(schritte.size()));
    RecordProperty("Abbilder", bilder);
    std::printf("%s: %zu Schritte (%d Flushes, %d vom Schreib-Thread), %d Abbilder: wie davor "
                "%d, wie danach %d (davon mit verworfenen Aufzeichnungen %d), gemischt %d, "
                "%.1f s\n",
                befehl.name, schritte.size(), flushes, nebenher, bilder, wieDavor,
                wieDanach + verworfen, verworfen, weder, sekunden);
}

TEST_P(Stromausfall, OhneIrgendeinenFlushIstEinAbbildGemischtOderDerBefehlVerloren) {
    const auto start = Uhr::now();
    const TBefehl& befehl = GetParam();
    TLauf lauf(befehl);
    const auto schritte = lauf.modell->Schritte();
    TNeustart neustart(lauf.davor, lauf.danach);
    int flushes = 0;
    for (std::size_t i = 0; i < schritte.size(); ++i) {
        if (!TStromausfall::IstFlush(schritte[i].vorgang)) continue;
        ++flushes;
        const std::string ohne = TStromausfall::Beschreibung(schritte, i);
        // First a book that is neither; failing that, a command done that a power loss right
        // after it takes back.
        std::string gefunden, grund;
        lauf.modell->JedesAbbild(
            [&](const TAbbild& bild) {
                if (neustart.Pruefe(bild, grund) != TErgebnis::Weder) return true;
                gefunden = Ort(schritte, bild) + ": " + grund;
                return false;
            },
            i);
        if (gefunden.empty()) {
            const TErgebnis e = neustart.Pruefe(lauf.modell->Endstand(i), grund);
            // The flush after the dropped records' removal only tidies.
            if (e == TErgebnis::WieDanachMitVerworfenen)
                gefunden = "Aufräumen: verworfene Aufzeichnungen bleiben, nie angeboten";
            else if (e != TErgebnis::WieDanach)
                gefunden = "Stromausfall gleich nach dem Befehl: er ist zurückgenommen";
        }
        // A flush that a syncfs follows, with nothing renamed or removed in between, adds
        // nothing: the one the hidden folder's making flushes, where many files follow.
        std::optional<std::size_t> syncfs;
        for (std::size_t j = i + 1; j < schritte.size() && !syncfs; ++j) {
            const TVorgang v = schritte[j].vorgang;
            if (v == TVorgang::AllesGeflusht) syncfs = j;
            if (v == TVorgang::Umbenannt || v == TVorgang::Entfernt ||
                v == TVorgang::OrdnerAngelegt || TStromausfall::IstFlush(v))
                break;
        }
        if (gefunden.empty() && syncfs)
            gefunden =
                "entbehrlich: das syncfs in Schritt " + std::to_string(*syncfs + 1) + " deckt ihn";
        EXPECT_FALSE(gefunden.empty()) << "ohne " << ohne << " hält jedes Abbild";
        const auto zeile = gefunden.find('\n');
        std::printf("%s ohne %s\n  -> %s\n", befehl.name, ohne.c_str(),
                    gefunden.substr(0, zeile).c_str());
    }
    EXPECT_GT(flushes, 0);
    const double sekunden = std::chrono::duration<double>(Uhr::now() - start).count();
    std::printf("%s: %d Flushes geprüft, %.1f s\n", befehl.name, flushes, sekunden);
}

INSTANTIATE_TEST_SUITE_P(Befehle, Stromausfall, testing::ValuesIn(Befehle()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qvt::test
