// Both programs as the desktop starts them: help, version and the menu entry's book folder.
#include "cli/qvtlauf.h"
#include "testhilfen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

TLauf Starte(const std::string& programm, const std::vector<std::string>& argumente,
             const std::map<std::string, std::string>& setzen = {}) {
    return Programm(programm, argumente, setzen);
}

const std::string Qvt = QVT_PROGRAMM;
const std::string Fenster = QVT_FENSTER;

std::string AllgemeineHilfe() {
    return Starte(Qvt, {"--help"}).aus;
}

// ---- qvt BEFEHL --help ---------------------------------------------------------------------

struct TBefehlsHilfeFall {
    const char* name;
    std::vector<std::string> argumente;
    std::string aufruf;    // the first line of the command's help
    std::string stichwort; // a word of its description
};

void PrintTo(const TBefehlsHilfeFall& f, std::ostream* os) {
    *os << f.name;
}

class QvtBefehlsHilfe : public ::testing::TestWithParam<TBefehlsHilfeFall> {};

TEST_P(QvtBefehlsHilfe, ZeigtAufrufUndBeschreibungDesBefehls) {
    const auto& f = GetParam();
    const TLauf lauf = Starte(Qvt, f.argumente);
    EXPECT_EQ(lauf.status, 0);
    EXPECT_EQ(lauf.err, "");
    EXPECT_EQ(lauf.aus.substr(0, lauf.aus.find('\n')), f.aufruf);
    EXPECT_NE(lauf.aus.find(f.stichwort), std::string::npos) << lauf.aus;
    EXPECT_NE(lauf.aus, AllgemeineHilfe());
}

INSTANTIATE_TEST_SUITE_P(
    Befehle, QvtBefehlsHilfe,
    ::testing::Values(
        TBefehlsHilfeFall{
            "Status", {"status", "--help"}, "Aufruf: qvt [-C VERZEICHNIS] status", "---"},
        TBefehlsHilfeFall{"PaktAnlegen",
                          {"pakt-anlegen", "--help"},
                          "Aufruf: qvt [-C VERZEICHNIS] pakt-anlegen [--ja]",
                          "Neue Buchungsdateien anlegen?"},
        TBefehlsHilfeFall{"Einzahlen",
                          {"einzahlen", "--help"},
                          "Aufruf: qvt [-C VERZEICHNIS] einzahlen TEILHABER",
                          "mehr als drei Zeichen"},
        TBefehlsHilfeFall{"Auszahlen",
                          {"auszahlen", "Elvorn", "-h"},
                          "Aufruf: qvt [-C VERZEICHNIS] auszahlen TEILHABER BETRAG [--ja]",
                          "Ist der Eigenanteil auf dem Bankkonto?"},
        TBefehlsHilfeFall{"MonatAbschliessen",
                          {"monat-abschliessen", "--ja", "--help"},
                          "Aufruf: qvt [-C VERZEICHNIS] monat-abschliessen [--ja]",
                          "Anwaltshonorare"},
        TBefehlsHilfeFall{"Rueckgaengig",
                          {"rueckgaengig", "--help"},
                          "Aufruf: qvt [-C VERZEICHNIS] rueckgaengig [--ja]",
                          "zur\xC3\xBC"
                          "cknehmen?"},
        TBefehlsHilfeFall{"Protokoll",
                          {"protokoll", "--help"},
                          "Aufruf: qvt [-C VERZEICHNIS] protokoll [--letzte N]",
                          "--letzte N"},
        // Help is given before -C is followed: the folder need not exist.
        TBefehlsHilfeFall{"AutobuchenOhneVerzeichnis",
                          {"-C", "/gibt/es/nicht", "autobuchen", "--help"},
                          "Aufruf: qvt [-C VERZEICHNIS] autobuchen DATEI",
                          "Monatsab,JJJJMM"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QvtHilfe, OhneBekanntenBefehlDieAllgemeineHilfe) {
    const std::string allgemein = AllgemeineHilfe();
    EXPECT_EQ(allgemein.substr(0, allgemein.find('\n')), "Aufruf: qvt [-C VERZEICHNIS] BEFEHL ...");
    EXPECT_NE(allgemein.find("qvt BEFEHL --help"), std::string::npos);
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"-h"}, {"--help", "einzahlen"}, {"buchen", "--help"}}) {
        const TLauf lauf = Starte(Qvt, args);
        EXPECT_EQ(lauf.status, 0) << args[0];
        EXPECT_EQ(lauf.aus, allgemein) << args[0];
    }
}

// ---- --version ----------------------------------------------------------------------------

TEST(Version, BeideProgrammeNennenDieProjektversion) {
    std::vector<std::pair<std::string, std::string>> programme{{Qvt, "qvt"}};
    if (!Fenster.empty()) programme.emplace_back(Fenster, "quorvantel");
    for (const auto& [pfad, name] : programme) {
        const TLauf lauf = Starte(pfad, {"--version"});
        EXPECT_EQ(lauf.status, 0) << name;
        EXPECT_EQ(lauf.aus, name + " " + QVT_VERSION + "\n");
    }
}

// ---- quorvantel --buchordner -----------------------------------------------------------------

std::vector<std::string> Inhalt(const fs::path& ordner) {
    std::vector<std::string> namen;
    for (const auto& e : fs::directory_iterator(ordner))
        if (e.path().filename() != ".quorvantel") namen.push_back(e.path().filename().string());
    std::sort(namen.begin(), namen.end());
    return namen;
}

class Buchordner : public ::testing::Test {
protected:
    void SetUp() override {
        if (Fenster.empty()) GTEST_SKIP() << "ohne Fenster gebaut";
        fs::create_directory(heim);
    }
    // The window as the menu starts it, drawn into a picture instead of shown; Qt's caches and
    // settings go elsewhere so that HOME holds nothing but what the program made there.
    TLauf StarteAusDemMenue(std::vector<std::string> weitere = {}) {
        std::vector<std::string> args{"--buchordner", "--bildschirmfoto", bild.string()};
        args.insert(args.end(), weitere.begin(), weitere.end());
        return Starte(Fenster, args,
                      {{"HOME", heim.string()},
                       {"XDG_CACHE_HOME", (platz / "cache").string()},
                       {"XDG_CONFIG_HOME", (platz / "config").string()},
                       {"XDG_DATA_HOME", (platz / "data").string()},
                       {"QT_QPA_PLATFORM", "offscreen"}});
    }
    TTempVerzeichnis platz;
    const fs::path heim = platz / "heim";
    const fs::path buch = heim / "Quorvantel";
    const fs::path bild = platz / "fenster.png";
};

TEST_F(Buchordner, ErsterStartLegtNurDenOrdnerAn) {
    const TLauf lauf = StarteAusDemMenue();
    ASSERT_EQ(lauf.status, 0) << lauf.err;
    EXPECT_EQ(Inhalt(heim), std::vector<std::string>{"Quorvantel"});
    EXPECT_TRUE(Inhalt(buch).empty());
    struct stat st {};
    ASSERT_EQ(::stat(buch.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(fs::is_regular_file(bild));
}

TEST_F(Buchordner, OeffnetDasBuchImVorhandenenOrdner) {
    fs::create_directory(buch);
    const std::string pakt = Starte(Qvt, {"-C", buch.string(), "pakt-anlegen", "--ja"}).err;
    ASSERT_TRUE(fs::exists(buch / "A_Quorvantel.qvt")) << pakt;
    // The window's start re-creates the month's cash file and clears stale temp files: both
    // only happen in the folder it works in.
    std::vector<std::string> kasse;
    for (const auto& name : Inhalt(buch))
        if (name.rfind("A_Kassendaten", 0) == 0) kasse.push_back(name);
    ASSERT_EQ(kasse.size(), 1u);
    fs::remove(buch / kasse[0]);
    SchreibeDatei(buch / ".A_Quorvantel.qvt.tmp-Ab12Cd", "halb");

    const TLauf lauf = StarteAusDemMenue();
    ASSERT_EQ(lauf.status, 0) << lauf.err;
    std::vector<std::string> erwartet{"A_Quorvantel.qvt", kasse[0]};
    std::sort(erwartet.begin(), erwartet.end());
    EXPECT_EQ(Inhalt(buch), erwartet);
}

struct TBuchordnerFehler {
    const char* name;
    void (*vorbereiten)(const fs::path& heim);
    std::vector<std::string> weitere;
    int status;
    std::string meldung;
};

void PrintTo(const TBuchordnerFehler& f, std::ostream* os) {
    *os << f.name;
}

class BuchordnerFehler : public Buchordner,
                         public ::testing::WithParamInterface<TBuchordnerFehler> {};

TEST_P(BuchordnerFehler, EndetOhneEtwasAnzulegen) {
    const auto& f = GetParam();
    f.vorbereiten(heim);
    const auto vorher = fs::exists(heim) ? Inhalt(heim) : std::vector<std::string>{};
    const TLauf lauf = StarteAusDemMenue(f.weitere);
    EXPECT_EQ(lauf.status, f.status);
    EXPECT_NE(lauf.err.find(f.meldung), std::string::npos) << lauf.err;
    EXPECT_EQ(fs::exists(heim) ? Inhalt(heim) : std::vector<std::string>{}, vorher);
    EXPECT_FALSE(fs::exists(bild));
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, BuchordnerFehler,
    ::testing::Values(
        TBuchordnerFehler{"HeimFehlt",
                          [](const fs::path& h) { fs::remove(h); },
                          {},
                          1,
                          "Fehler: Der Buchordner \""},
        TBuchordnerFehler{"OrdnerIstEineDatei",
                          [](const fs::path& h) { SchreibeDatei(h / "Quorvantel", "x"); },
                          {},
                          1,
                          "Fehler: Das Verzeichnis \""},
        TBuchordnerFehler{
            "MitVerzeichnis", [](const fs::path&) {}, {"-C", "/tmp"}, 2, "-C und --buchordner"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qvt::test
