// The records of undoable commands: the heads older and newer records carry, and what is
// offered when a crash left records a new command dropped.
#include "testbuch.h"
#include "transaction/befehle.h"

#include <gtest/gtest.h>

#include <map>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* AlterKopf = "Nummer=4\nZustand=in Kraft\nAbschlüsse=0\nZeit=z\nBefehl=b\n"
                                  "Beschreibung=d\n";

TEST(Befehlskopf, AeltereKoepfeLesenSichWieVorherUndVerworfeneAufzeichnungenHinUndZurueck) {
    const auto alt = KopfLesen(AlterKopf);
    ASSERT_TRUE(alt);
    EXPECT_TRUE(alt->verworfen.empty());
    EXPECT_EQ(KopfText(*alt), AlterKopf); // a record that drops nothing keeps its bytes

    TBefehlsKopf kopf = *alt;
    kopf.verworfen = {2, 3};
    const std::string text = KopfText(kopf);
    EXPECT_NE(text.find("\nVerworfen=2,3\n"), std::string::npos) << text;
    EXPECT_EQ(KopfLesen(text), kopf);

    const std::string anfang = "Nummer=4\nZustand=in Kraft\n";
    for (const char* falsch : {"Verworfen=\n", "Verworfen=2,,3\n", "Verworfen=2,\n",
                               "Verworfen=2;3\n", "Verworfen=-1\n"}) {
        SCOPED_TRACE(falsch);
        EXPECT_FALSE(KopfLesen(anfang + falsch));
    }
}

// Three commands, the last two taken back, then a new one whose removal of their records a
// crash cut short: the records are back as they were.
class NachAbsturz : public ::testing::Test {
protected:
    void SetUp() override {
        buch.Start();
        ui.antworten = {true, true, true, true, true};
        ASSERT_EQ(buch.BefehlPaktAnlegen().art, A::Ausgefuehrt);
        ASSERT_EQ(buch.BefehlEinzahlen("Elvorn", "100").art, A::Ausgefuehrt);
        ASSERT_EQ(buch.BefehlEinzahlen("Tesk", "20").art, A::Ausgefuehrt);
        ASSERT_EQ(buch.BefehlRueckgaengig().art, A::Ausgefuehrt);
        ASSERT_EQ(buch.BefehlRueckgaengig().art, A::Ausgefuehrt);
        // Before the new command the two are offered for restoring, the older first.
        ASSERT_TRUE(Stand().wiederherstellen);
        EXPECT_EQ(Stand().wiederherstellen->datei.nummer, 2u);
        for (const char* name : {"befehl-00000002", "befehl-00000003"})
            verworfen[name] = LiesDatei(dir.Pfad() / ".quorvantel" / name);
        ASSERT_EQ(buch.BefehlEinzahlen("Ruun", "30").art, A::Ausgefuehrt);
        for (const auto& [name, bytes] : verworfen) {
            EXPECT_FALSE(fs::exists(dir.Pfad() / ".quorvantel" / name));
            SchreibeDatei(dir.Pfad() / ".quorvantel" / name, bytes);
        }
    }
    TKorrekturStand Stand() { return Korrekturstand(platte); }
    std::optional<std::uint64_t> ZuRestaurieren() {
        const auto s = Stand();
        return s.wiederherstellen ? std::optional(s.wiederherstellen->datei.nummer) : std::nullopt;
    }

    using A = TBefehlsErgebnis::TArt;
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir{dir.Pfad()};
    TAufzeichnendeOberflaeche ui;
    TDateisystem platte{false};
    TBuch buch{ui, platte, TRegion::Deutsch()};
    std::map<std::string, std::string> verworfen;
};

TEST_F(NachAbsturz, VerworfeneAufzeichnungenWerdenNieAngebotenUndDerNaechsteBefehlEntferntSie) {
    TBuch neu(ui, platte, TRegion::Deutsch());
    neu.Start();
    ui.antworten = {true, true, true, true, true};
    TKorrekturStand s = Stand();
    ASSERT_TRUE(s.rueckgaengig);
    EXPECT_EQ(s.rueckgaengig->datei.nummer, 4u);
    EXPECT_EQ(s.rueckgaengig->kopf.verworfen, (std::vector<std::uint64_t>{2, 3}));
    EXPECT_FALSE(s.wiederherstellen);
    EXPECT_EQ(s.verworfen.size(), 2u);

    // Taken back, the new command is the one to restore, and below it the deposit it followed.
    ASSERT_EQ(neu.BefehlRueckgaengig().art, A::Ausgefuehrt);
    EXPECT_EQ(ZuRestaurieren(), 4u);
    ASSERT_EQ(neu.BefehlRueckgaengig().art, A::Ausgefuehrt);
    EXPECT_EQ(ZuRestaurieren(), 1u);
    EXPECT_FALSE(Stand().rueckgaengig);
    ASSERT_EQ(neu.BefehlWiederherstellen().art, A::Ausgefuehrt);
    EXPECT_EQ(ZuRestaurieren(), 4u);
    ASSERT_EQ(neu.BefehlWiederherstellen().art, A::Ausgefuehrt);
    EXPECT_FALSE(Stand().wiederherstellen);
    EXPECT_NE(LiesDatei("Ruun.qvt"), "");

    // A command after it finds them in the newest record's head and removes them at last.
    ASSERT_EQ(neu.BefehlEinzahlen("Yselde", "10").art, A::Ausgefuehrt);
    for (const auto& [name, bytes] : verworfen)
        EXPECT_FALSE(fs::exists(dir.Pfad() / ".quorvantel" / name)) << name;
    s = Stand();
    ASSERT_TRUE(s.rueckgaengig);
    EXPECT_EQ(s.rueckgaengig->kopf.verworfen, (std::vector<std::uint64_t>{2, 3}));
    EXPECT_TRUE(s.verworfen.empty());
}

// Taken back, then a new command: it drops its own record and the left-over ones together.
TEST_F(NachAbsturz, EinNeuerBefehlNachDemZuruecknehmenVerwirftSieAlle) {
    ui.antworten = {true, true};
    ASSERT_EQ(buch.BefehlRueckgaengig().art, A::Ausgefuehrt);
    ASSERT_EQ(buch.BefehlEinzahlen("Yselde", "10").art, A::Ausgefuehrt);
    const TKorrekturStand s = Stand();
    ASSERT_TRUE(s.rueckgaengig);
    EXPECT_EQ(s.rueckgaengig->datei.nummer, 5u);
    EXPECT_EQ(s.rueckgaengig->kopf.verworfen, (std::vector<std::uint64_t>{2, 3, 4}));
    EXPECT_EQ(Befehlsdateien().size(), 2u);
    ASSERT_EQ(buch.BefehlRueckgaengig().art, A::Ausgefuehrt);
    EXPECT_EQ(ZuRestaurieren(), 5u);
}

} // namespace
} // namespace qvt::test
