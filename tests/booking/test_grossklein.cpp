// Partner names that differ from their file's only in letter case: the desktops' file systems
// match names without it, so the file found is the partner's, and its name is the one booked.
#include "base/fehler.h"
#include "testbuch.h"

#include <gtest/gtest.h>

#include <functional>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

const std::string Zweite =
    "Für diesen Tag / Monat existiert eine Buchung. Bitte die Korrektur benutzen";

std::string Mehrere(const std::string& name, const std::string& dateien) {
    return "Zum Teilhaber \"" + name +
           "\" passen mehrere Dateien, die sich nur in Groß- und Kleinschreibung unterscheiden: " +
           dateien + ". Bitte nur eine davon behalten.";
}

// A partner file made by another program, as a desktop holds it.
void Teilhaberdatei(TTestBuch& t, const std::string& datei, const std::string& name) {
    SchreibeDatei(t.dir / datei, AlsDatei("[Kopfdaten]\nTeilhaber=" + name +
                                          "\nSummeEinz=0\nSummeEigen=0\nSummeAusz=0\n"
                                          "AnzahlEinz=0\nAnzahlAusz=0\n\n"));
}

TEST(GrossKlein, EinTeilhaberIstSeineDateiInJederSchreibung) {
    const std::string kasse = "A_Kassendaten200603.qvt";
    const struct {
        const char* name;
        std::function<void(TTestBuch&)> vorbereiten;
        bool auszahlung;
        std::string getippt;
        std::string gebucht;    // the partner booked for; empty: refused
        std::string hinweis;    // the notice of a refusal
        const char* schluessel; // a booking's key in the cash file's day section
    } faelle[] = {
        {"ZweiteEinzahlungKleingeschrieben",
         [](TTestBuch& t) { t.buch.BefehlEinzahlen("Elvorn", "100"); }, false, "elvorn", "", Zweite,
         nullptr},
        {"ErsteEinzahlungGrossgeschrieben",
         [](TTestBuch& t) { Teilhaberdatei(t, "Elvorn.qvt", "Elvorn"); }, false, "ELVORN", "Elvorn",
         "", "[TeilhaberEinzahlungen 15.03.2006]\r\nElvorn_1=100\r\n"},
        {"AuszahlungKleingeschrieben",
         [](TTestBuch& t) { t.buch.BefehlEinzahlen("Elvorn", "100"); }, true, "elvorn", "Elvorn",
         "", "[TeilhaberAuszahlungen 15.03.2006]\r\nElvorn_1=10\r\n"},
        {"Windows1252Paar", [](TTestBuch& t) { Teilhaberdatei(t, "Œuvre.qvt", "Œuvre"); }, false,
         "œuvre", "Œuvre", "", "[TeilhaberEinzahlungen 15.03.2006]\r\n\x8Cuvre_1=100\r\n"},
        {"ZweiDateien",
         [](TTestBuch& t) {
             Teilhaberdatei(t, "Elvorn.qvt", "Elvorn");
             Teilhaberdatei(t, "elvorn.qvt", "elvorn");
         },
         false, "Elvorn", "", Mehrere("Elvorn", "\"Elvorn.qvt\", \"elvorn.qvt\""), nullptr},
        {"ZweiDateienBeiDerAuszahlung",
         [](TTestBuch& t) {
             Teilhaberdatei(t, "Ruun.qvt", "Ruun");
             Teilhaberdatei(t, "RUUN.qvt", "RUUN");
         },
         true, "ruun", "", Mehrere("ruun", "\"RUUN.qvt\", \"Ruun.qvt\""), nullptr},
        {"EndungAndersGeschrieben", [](TTestBuch& t) { Teilhaberdatei(t, "Elvorn.QVT", "Elvorn"); },
         false, "Elvorn", "",
         "Zum Teilhaber \"Elvorn\" gehört die Datei \"Elvorn.QVT\", deren Endung nicht \".qvt\" "
         "geschrieben ist. Bitte die Datei umbenennen.",
         nullptr},
    };
    // Also as qvt starts, where the command takes the folder as the start read it.
    for (const bool befehlFolgt : {false, true})
        for (const auto& f : faelle) {
            SCOPED_TRACE(std::string(f.name) + (befehlFolgt ? ", nach dem Start von qvt" : ""));
#ifdef _WIN32
            // A Windows folder holds one spelling of a name: the second file replaces the first.
            if (std::string_view(f.name).starts_with("ZweiDateien")) continue;
#endif
            TTestBuch t;
            t.MitPakt();
            f.vorbereiten(t);
            t.buch.Start(befehlFolgt);
            t.ui.hinweise.clear();
            auto vorher = Bestand(t.dir.Pfad());
            t.ui.antworten = {true};
            const TBefehlsErgebnis e = f.auszahlung ? t.buch.BefehlAuszahlen(f.getippt, "10")
                                                    : t.buch.BefehlEinzahlen(f.getippt, "100");
            auto danach = Bestand(t.dir.Pfad());
            if (f.gebucht.empty()) {
                EXPECT_EQ(e.art, TBefehlsErgebnis::TArt::Abgelehnt);
                EXPECT_EQ(t.ui.hinweise, std::vector<std::string>{f.hinweis});
                EXPECT_EQ(danach, vorher);
                continue;
            }
            EXPECT_EQ(e.art, TBefehlsErgebnis::TArt::Ausgefuehrt);
            EXPECT_EQ(e.teilhaber, f.gebucht);
            EXPECT_TRUE(t.ui.hinweise.empty());
            // The same data files, the partner's and the cash file changed, no file of the typed
            // name; the booking's record comes beside them.
            const auto datensatz = [](const auto& d) {
                return d.first.rfind(".quorvantel/", 0) == 0;
            };
            std::erase_if(vorher, datensatz);
            std::erase_if(danach, datensatz);
            ASSERT_EQ(danach.size(), vorher.size());
            for (const auto& [datei, bytes] : vorher) {
                ASSERT_TRUE(danach.count(datei)) << datei;
                EXPECT_EQ(danach.at(datei) != bytes, datei == f.gebucht + ".qvt" || datei == kasse)
                    << datei;
            }
            EXPECT_NE(danach.at(kasse).find(f.schluessel), std::string::npos) << danach.at(kasse);
        }
}

// The folder a start read counts only until a command writes: the partner file the first
// command made is found by the second.
TEST(GrossKlein, NachDemErstenBefehlZaehltDerOrdnerWieErJetztIst) {
    TTestBuch t;
    t.MitPakt();
    t.buch.Start(true);
    EXPECT_EQ(t.buch.BefehlEinzahlen("Elvorn", "100").art, TBefehlsErgebnis::TArt::Ausgefuehrt);
    t.ui.hinweise.clear();
    EXPECT_EQ(t.buch.BefehlEinzahlen("elvorn", "100").art, TBefehlsErgebnis::TArt::Abgelehnt);
    EXPECT_EQ(t.ui.hinweise, std::vector<std::string>{Zweite});
    EXPECT_FALSE(fs::exists(t.dir / "elvorn.qvt"));
}

// Within a replay the files it made are found the same way, before they reach the disk.
TEST(GrossKlein, ImSkriptFindetSichAuchDieEbenAngelegteDatei) {
    TTestBuch t;
    t.buch.Start();
    // The last line asks again for a name resolved before.
    SchreibeDatei(t.dir / "skript.txt", "NeuPakt,01.03.2006\r\nEinzahlg,Elvorn,100\r\n"
                                        "Einzahlg,elvorn,100\r\nAuszahlg,ELVORN,10\r\n"
                                        "Auszahlg,elvorn,5\r\n");
    const TAutobuchenBilanz b = t.buch.Autobuchen("skript.txt");
    EXPECT_EQ(b.buchungen, 3u);
    EXPECT_EQ(t.ui.hinweise, std::vector<std::string>{Zweite});
    EXPECT_TRUE(t.ui.uebersprungen.empty());
    EXPECT_FALSE(t.Da("elvorn.qvt"));
    EXPECT_FALSE(t.Da("ELVORN.qvt"));
    EXPECT_NE(t.Datei("Elvorn.qvt").find("SummeAusz=15\r\n"), std::string::npos);
}

} // namespace
} // namespace qvt::test
