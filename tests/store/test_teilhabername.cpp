// Names a Windows desktop could not hold as a partner's file: its device names, with or without
// an ending and in any letter case, and names whose end it drops or that cannot be typed again.
// Names that merely begin like a device stay partners.
#include "base/teilhabername.h"
#include "testbuch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qvt::test {
namespace {

std::string Abgelehnt(const std::string& name, const std::string& grund) {
    return "Der Teilhabername \"" + name + "\" ist nicht zulässig: " + grund;
}

std::string Geraet(const std::string& name, const std::string& geraet) {
    return Abgelehnt(name, "\"" + geraet + "\" ist unter Windows ein Gerätename" +
                               (geraet == name ? "." : ", auch mit einer Endung."));
}

// The book's data files; the log in the hidden folder takes the refusals.
std::map<std::string, std::string> Datendateien(const TTestBuch& t) {
    auto d = Bestand(t.dir.Pfad());
    std::erase_if(d, [](const auto& e) { return e.first.rfind(".quorvantel/", 0) == 0; });
    return d;
}

const std::string Punkt = "er darf nicht mit einem Punkt enden.";
const std::string Nbsp = "er darf nicht mit einem geschützten Leerzeichen beginnen oder enden.";

TEST(Teilhabername, WindowsNamen) {
    const struct {
        std::string name;
        std::optional<std::string> fehler;
    } faelle[] = {
        {"CON", Geraet("CON", "CON")},
        {"con", Geraet("con", "con")},
        {"Prn", Geraet("Prn", "Prn")},
        {"aUx", Geraet("aUx", "aUx")},
        {"NUL", Geraet("NUL", "NUL")},
        {"nul.txt", Geraet("nul.txt", "nul")},
        {"NUL.tar.gz", Geraet("NUL.tar.gz", "NUL")},
        {"Nul .txt", Geraet("Nul .txt", "Nul")},
        {"COM1", Geraet("COM1", "COM1")},
        {"com9", Geraet("com9", "com9")},
        {"COM1.qvt", Geraet("COM1.qvt", "COM1")},
        {"Com5.Elvorn", Geraet("Com5.Elvorn", "Com5")},
        {"COM1:x", Geraet("COM1:x", "COM1")},
        {"LPT1", Geraet("LPT1", "LPT1")},
        {"lpt7.doc", Geraet("lpt7.doc", "lpt7")},
        {"COM\xC2\xB9", Geraet("COM\xC2\xB9", "COM\xC2\xB9")},
        {"com\xC2\xB2.qvt", Geraet("com\xC2\xB2.qvt", "com\xC2\xB2")},
        {"LPT\xC2\xB3", Geraet("LPT\xC2\xB3", "LPT\xC2\xB3")},
        {"CONIN$", Geraet("CONIN$", "CONIN$")},
        {"conout$.log", Geraet("conout$.log", "conout$")},
        {"Elvorn.", Abgelehnt("Elvorn.", Punkt)},
        {"Elvorn...", Abgelehnt("Elvorn...", Punkt)},
        {"Elvorn ",
         Abgelehnt("Elvorn ", "er darf nicht mit einem Leerzeichen beginnen oder enden.")},
        {"\xC2\xA0"
         "Elvorn",
         Abgelehnt("\xC2\xA0"
                   "Elvorn",
                   Nbsp)},
        {"Elvorn\xC2\xA0", Abgelehnt("Elvorn\xC2\xA0", Nbsp)},
        // Partners, not devices.
        {"Console", std::nullopt},
        {"Com10", std::nullopt},
        {"COM0", std::nullopt},
        {"Lpt", std::nullopt},
        {"LPT10.txt", std::nullopt},
        {"Nullmeier", std::nullopt},
        {"Auxilia", std::nullopt},
        {"Prnz", std::nullopt},
        {"Conrad.Müller", std::nullopt},
        {"COM\xC2\xB4", std::nullopt}, // an acute accent, no superscript
        {"CON$", std::nullopt},
        {"CONIN", std::nullopt},
        {"El vorn", std::nullopt},
        {"El\xC2\xA0vorn", std::nullopt},
        {"E.lvorn", std::nullopt},
        {".Elvorn", std::nullopt},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(TeilhaberNameFehler(f.name), f.fehler);
    }
}

// The names that are still partners are booked under them.
TEST(Teilhabername, NamenWieGeraeteSindTeilhaber) {
    TTestBuch t;
    t.MitPakt();
    for (const char* name :
         {"Console", "Com10", "Nullmeier", "Auxilia", "LPT10.txt", "El\xC2\xA0vorn"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(t.buch.BefehlEinzahlen(name, "100").art, TBefehlsErgebnis::TArt::Ausgefuehrt);
        EXPECT_TRUE(t.Da(std::string(name) + ".qvt"));
    }
    EXPECT_TRUE(t.ui.hinweise.empty());
}

// A book that already has the file of such a partner (made by an earlier version, or by hand)
// keeps it as it is: deposits, withdrawals and script lines for that name are refused with the
// notice, the other partners are booked.
TEST(Teilhabername, EinVorhandenerGeraeteTeilhaberWirdAbgelehnt) {
    TTestBuch t;
    t.MitPakt();
    ASSERT_EQ(t.buch.BefehlEinzahlen("Elvorn", "100").art, TBefehlsErgebnis::TArt::Ausgefuehrt);
    const std::string konto = t.Datei("Elvorn.qvt");
    std::string com1 = konto;
    com1.replace(com1.find("Elvorn"), 6, "COM1");
    SchreibeDatei(t.dir / "COM1.qvt", com1);
    SchreibeDatei(t.dir / "Nul.qvt", com1);
    const auto vorher = Datendateien(t);
    t.ui.antworten = {true, true};
    for (const char* name : {"COM1", "com1"}) {
        SCOPED_TRACE(name);
        t.ui.hinweise.clear();
        const TBefehlsErgebnis ein = t.buch.BefehlEinzahlen(name, "100");
        const TBefehlsErgebnis aus = t.buch.BefehlAuszahlen(name, "10");
        EXPECT_EQ(ein.art, TBefehlsErgebnis::TArt::Abgelehnt);
        EXPECT_EQ(aus.art, TBefehlsErgebnis::TArt::Abgelehnt);
        EXPECT_EQ(t.ui.hinweise,
                  (std::vector<std::string>{Geraet(name, name), Geraet(name, name)}));
    }
    t.ui.hinweise.clear();
    EXPECT_EQ(t.buch.BefehlAuszahlen("Nul", "10").art, TBefehlsErgebnis::TArt::Abgelehnt);
    EXPECT_EQ(t.ui.hinweise, std::vector<std::string>{Geraet("Nul", "Nul")});
    EXPECT_EQ(Datendateien(t), vorher);
}

// In a replay the lines that name one are skipped with the notice, also when its file is there.
TEST(Teilhabername, EinGeraeteTeilhaberImSkriptWirdUebersprungen) {
    TTestBuch t;
    t.buch.Start();
    SchreibeDatei(t.dir / "COM1.qvt", "[Kopfdaten]\r\nTeilhaber=COM1\r\n\r\n");
    SchreibeDatei(t.dir / "skript.txt",
                  "NeuPakt,01.03.2006\r\nEinzahlg,Elvorn,100\r\nEinzahlg,COM1,100\r\n"
                  "Datum,20.03.2006\r\nAuszahlg,com1,10\r\nEinzahlg,LPT\xB9.qvt,100\r\n"
                  "Auszahlg,Elvorn,10\r\n");
    t.ui.antworten = {true};
    const TAutobuchenBilanz b = t.buch.Autobuchen("skript.txt");
    EXPECT_EQ(b.buchungen, 2u);
    EXPECT_EQ(
        t.ui.uebersprungen,
        (std::vector<std::string>{"3: " + Geraet("COM1", "COM1"), "5: " + Geraet("com1", "com1"),
                                  "6: " + Geraet("LPT\xC2\xB9.qvt", "LPT\xC2\xB9")}));
    EXPECT_EQ(t.Datei("COM1.qvt"), "[Kopfdaten]\r\nTeilhaber=COM1\r\n\r\n");
    EXPECT_FALSE(t.Da("LPT\xC2\xB9.qvt.qvt"));
}

} // namespace
} // namespace qvt::test
