// Both programs as the desktop starts them: help, version and the menu entry's book folder.
#include "cli/qvtlauf.h"
#include "testhilfen.h"

#include <csignal>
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

// The default for setzen lets a test without special needs leave the environment out. Each call is
// a run of its own, with its own status, aus and err.
TLauf Starte(const std::string& programm, const std::vector<std::string>& argumente,
             const std::map<std::string, std::string>& setzen = {}) {
    return Programm(programm, argumente, setzen);
}

// Both paths come in through build macros. Fenster is empty in a build without the window, so a
// test must ask Fenster.empty() before it starts that program, and then skip or check qvt alone.
const std::string Qvt = QVT_PROGRAMM;
const std::string Fenster = QVT_FENSTER;

// Runs the program anew on each call and hands back only its output. Status and err are dropped
// here, so a test that cares about them has to run --help itself.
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

// gtest finds this by argument-dependent lookup when it describes a case's parameter, so it must
// stay in the namespace of the type. Without it gtest would print the raw bytes of the struct.
void PrintTo(const TBefehlsHilfeFall& f, std::ostream* os) {
    *os << f.name;
}

class QvtBefehlsHilfe : public ::testing::TestWithParam<TBefehlsHilfeFall> {};

TEST_P(QvtBefehlsHilfe, ZeigtAufrufUndBeschreibungDesBefehls) {
    const auto& f = GetParam();
    const TLauf lauf = Starte(Qvt, f.argumente);
    EXPECT_EQ(lauf.status, 0);
    EXPECT_EQ(lauf.err, "");
    // Without a newline in the output, find gives npos and substr returns the whole text, so the
    // comparison still works and does not throw.
    EXPECT_EQ(lauf.aus.substr(0, lauf.aus.find('\n')), f.aufruf);
    EXPECT_NE(lauf.aus.find(f.stichwort), std::string::npos) << lauf.aus;
    // A command that fell back to the general text could still contain the keyword by chance; this
    // comparison tells the two texts apart.
    EXPECT_NE(lauf.aus, AllgemeineHilfe());
}

// The cases put the help switch in different places: right after the command, after a partner
// while the amount is still missing (auszahlen), and after another option (monat-abschliessen
// --ja). Help has to win over checking the arguments and over carrying out the command. The lambda
// makes each name part of the test's name, so names must be unique and hold only letters, digits
// and underscores.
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

// Position decides which text appears: with --help in front, the general help comes even though
// einzahlen follows, while einzahlen --help in the cases above gives the command's own text.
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
    // A build without the window still checks qvt here instead of skipping the whole test.
    if (!Fenster.empty()) programme.emplace_back(Fenster, "quorvantel");
    for (const auto& [pfad, name] : programme) {
        const TLauf lauf = Starte(pfad, {"--version"});
        EXPECT_EQ(lauf.status, 0) << name;
        // The whole output is compared, so one more line or a missing newline at the end fails the
        // test.
        EXPECT_EQ(lauf.aus, name + " " + QVT_VERSION + "\n");
    }
}

// ---- the book folder: --buchordner, QUORVANTEL_BUCH -----------------------------------------

std::vector<std::string> Inhalt(const fs::path& ordner) {
    std::vector<std::string> namen;
    for (const auto& e : fs::directory_iterator(ordner))
        if (e.path().filename() != ".quorvantel") namen.push_back(e.path().filename().string());
    // The iteration order of a directory is unspecified; sorting makes the lists comparable with
    // ==.
    std::sort(namen.begin(), namen.end());
    return namen;
}

// What status says of a folder without a pact: which folder qvt took for the book.
std::string KeinPakt(const fs::path& ordner) {
    // canonical resolves symbolic links and throws if the path does not exist. For a folder that
    // qvt itself creates, this may therefore be called only after the run.
    return "Kein Pakt in " + fs::canonical(ordner).string() + "\n";
}

// gtest builds a new fixture object for each test, so each one starts with its own scratch folder
// and an empty HOME. SetUp leaves buch uncreated, because several tests check who creates it.
class Buchordner : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(heim);
        fs::create_directory(laufzeit);
        // The XDG rules want the runtime folder accessible to its owner alone, and Qt complains on
        // stderr about other permissions.
        fs::permissions(laufzeit, fs::perms::owner_all);
    }
    // HOME holds nothing but what the programs make there: Qt's caches and settings go
    // elsewhere.
    std::map<std::string, std::string> Umgebung(std::map<std::string, std::string> weitere = {}) {
        // insert does not overwrite keys that are already there, so what the caller passes in
        // weitere wins over these defaults.
        weitere.insert({{"HOME", heim.string()},
                        {"XDG_CACHE_HOME", (platz / "cache").string()},
                        {"XDG_CONFIG_HOME", (platz / "config").string()},
                        {"XDG_DATA_HOME", (platz / "data").string()},
                        {"XDG_RUNTIME_DIR", laufzeit.string()},
                        {"QT_QPA_PLATFORM", "offscreen"}});
        return weitere;
    }
    // The window as the menu starts it, drawn into a picture instead of shown.
    TLauf StarteAusDemMenue(std::vector<std::string> weitere = {}) {
        std::vector<std::string> args{"--buchordner", "--bildschirmfoto", bild.string()};
        args.insert(args.end(), weitere.begin(), weitere.end());
        return Starte(Fenster, args, Umgebung());
    }
    // qvt --buchordner, the options given before the command.
    TLauf QvtImBuchordner(std::vector<std::string> befehl, std::vector<std::string> weitere = {},
                          std::map<std::string, std::string> setzen = {}) {
        // The order is --buchordner, further options, command: the command {"status"} with the
        // options {"-C", "/tmp"} becomes --buchordner -C /tmp status.
        std::vector<std::string> args{"--buchordner"};
        args.insert(args.end(), weitere.begin(), weitere.end());
        args.insert(args.end(), befehl.begin(), befehl.end());
        return Starte(Qvt, args, Umgebung(std::move(setzen)));
    }
    // Must stay the first of these members: they are initialised in the order of declaration, and
    // the paths below are built from platz.
    TTempVerzeichnis platz;
    const fs::path heim = platz / "heim";
    const fs::path buch = heim / "Quorvantel";
    const fs::path bild = platz / "fenster.png";
    const fs::path laufzeit = platz / "xdg";
};

void PruefeNurDerOrdner(const fs::path& heim, const fs::path& buch) {
    EXPECT_EQ(Inhalt(heim), std::vector<std::string>{"Quorvantel"});
    // Stricter than Inhalt: is_empty also counts an entry named .quorvantel, so the new book
    // folder may not hold even that.
    EXPECT_TRUE(fs::is_empty(buch));
    struct stat st {};
    ASSERT_EQ(::stat(buch.c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits together with setuid, setgid and
    // sticky. Only exactly 0700 passes, whatever the umask of the test run.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(Buchordner, ErsterStartLegtNurDenOrdnerAn) {
    if (Fenster.empty()) GTEST_SKIP() << "ohne Fenster gebaut";
    const TLauf lauf = StarteAusDemMenue();
    ASSERT_EQ(lauf.status, 0) << lauf.err;
    PruefeNurDerOrdner(heim, buch);
    EXPECT_TRUE(fs::is_regular_file(bild));
}

TEST_F(Buchordner, QvtLegtWieDasFensterNurDenOrdnerAn) {
    const TLauf lauf = QvtImBuchordner({"status"});
    EXPECT_EQ(lauf.status, 0);
    // KeinPakt is evaluated after the run, when qvt has created the folder; before that, canonical
    // would throw.
    EXPECT_EQ(lauf.err, KeinPakt(buch));
    // rfind with position 0 can match only at the start, so this is a prefix test: 0 means that
    // the output begins with these lines, npos that it does not.
    EXPECT_EQ(lauf.aus.rfind("Buchungsmonat: \nEingangsbuchungen: ---\n", 0), 0u) << lauf.aus;
    PruefeNurDerOrdner(heim, buch);
}

TEST_F(Buchordner, OeffnetDasBuchImVorhandenenOrdner) {
    if (Fenster.empty()) GTEST_SKIP() << "ohne Fenster gebaut";
    fs::create_directory(buch);
    // Only err is kept, to explain a failure of the next line; success is judged by the pact file
    // being there.
    const std::string pakt = Starte(Qvt, {"-C", buch.string(), "pakt-anlegen", "--ja"}).err;
    ASSERT_TRUE(fs::exists(buch / "A_Quorvantel.qvt")) << pakt;
    // The window's start re-creates the month's cash file and clears stale temp files: both
    // only happen in the folder it works in.
    std::vector<std::string> kasse;
    // The month in the file's name comes from the program's run, so the file is found by its
    // prefix instead of a fixed name.
    for (const auto& name : Inhalt(buch))
        if (name.rfind("A_Kassendaten", 0) == 0) kasse.push_back(name);
    ASSERT_EQ(kasse.size(), 1u);
    fs::remove(buch / kasse[0]);
    SchreibeDatei(buch / ".A_Quorvantel.qvt.tmp-Ab12Cd", "halb");

    const TLauf lauf = StarteAusDemMenue();
    ASSERT_EQ(lauf.status, 0) << lauf.err;
    std::vector<std::string> erwartet{"A_Quorvantel.qvt", kasse[0]};
    std::sort(erwartet.begin(), erwartet.end());
    // Inhalt would show the hidden temporary file too, so equality proves both effects: the cash
    // file is back under its old name and the leftover is gone.
    EXPECT_EQ(Inhalt(buch), erwartet);
}

// The window from the menu, qvt --buchordner and qvt under QUORVANTEL_BUCH work on one book:
// while the window holds it, both qvt are refused a booking and read what it shows.
TEST_F(Buchordner, FensterAusDemMenueUndQvtTeilenEinBuch) {
    if (Fenster.empty()) GTEST_SKIP() << "ohne Fenster gebaut";
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    ASSERT_EQ(QvtImBuchordner({"pakt-anlegen", "--ja"}).status, 0);
    ASSERT_EQ(QvtImBuchordner({"einzahlen", "Elvorn"}).status, 0);
    const std::map<std::string, std::string> umwelt{{"QUORVANTEL_BUCH", buch.string()}};
    // Taken before a window runs. This output is the yardstick for the status calls made while the
    // book is held.
    const TLauf ueberUmwelt = Starte(Qvt, {"status"}, Umgebung(umwelt));
    ASSERT_EQ(ueberUmwelt.status, 0) << ueberUmwelt.err;
    EXPECT_NE(ueberUmwelt.aus.find("Eingangsbuchungen: 1\n"), std::string::npos);
    EXPECT_EQ(ueberUmwelt.err, "");

    const std::string besetzt = "Fehler: Das Buchungsverzeichnis wird bereits von einem anderen "
                                "Quorvantel-Programm benutzt.\n";
    // The window as the menu starts it, and the window told the book by QUORVANTEL_BUCH.
    for (const std::vector<std::string>& fensterArgs :
         {std::vector<std::string>{"--buchordner"}, std::vector<std::string>{}}) {
        SCOPED_TRACE(fensterArgs.empty() ? "QUORVANTEL_BUCH" : "--buchordner");
        const pid_t fenster = StarteProgramm(Fenster, fensterArgs,
                                             fensterArgs.empty() ? Umgebung(umwelt) : Umgebung());
        // The deposits below are refused only while the window holds the book, so they must not
        // start before this has succeeded.
        ASSERT_TRUE(WarteAufSperre(buch, fenster));
        // The braced list is built completely before the loop body runs: both deposits are tried
        // first, then checked.
        for (const TLauf& einzahlung : {QvtImBuchordner({"einzahlen", "Ruun"}),
                                        Starte(Qvt, {"einzahlen", "Ruun"}, Umgebung(umwelt))}) {
            EXPECT_EQ(einzahlung.status, 1);
            EXPECT_EQ(einzahlung.err, besetzt);
        }
        EXPECT_EQ(QvtImBuchordner({"status"}).aus, ueberUmwelt.aus);
        EXPECT_EQ(Starte(Qvt, {"status"}, Umgebung(umwelt)).aus, ueberUmwelt.aus);
        ::kill(fenster, SIGTERM);
        ::waitpid(fenster, nullptr, 0);
    }
    // A refused deposit may not leave a trace, not even the new partner's file. The same deposit
    // goes through once the window has ended, which raises the count from 1 to 2.
    EXPECT_FALSE(fs::exists(buch / "Ruun.qvt"));
    EXPECT_EQ(Starte(Qvt, {"einzahlen", "Ruun"}, Umgebung(umwelt)).status, 0);
    EXPECT_NE(QvtImBuchordner({"status"}).aus.find("Eingangsbuchungen: 2\n"), std::string::npos);
}

// Which folder qvt takes for the book: -C or --buchordner, else QUORVANTEL_BUCH, else the
// working directory.
struct TBuchwahlFall {
    // The two paths have different bases. The test works in platz/arbeit, so ../umwelt in umwelt
    // and plain umwelt in ordner mean the same folder.
    const char* name;
    std::vector<std::string> argumente; // before the command
    const char* umwelt;                 // QUORVANTEL_BUCH relative to the working directory
    const char* ordner;                 // the book it takes, relative to the scratch folder
};

void PrintTo(const TBuchwahlFall& f, std::ostream* os) {
    *os << f.name;
}

// Buchordner already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Buchwahl : public Buchordner, public ::testing::WithParamInterface<TBuchwahlFall> {};

TEST_P(Buchwahl, NimmtDasBuchNachDerReihenfolge) {
    const auto& f = GetParam();
    // All candidates exist, so a wrong choice shows up as another path in the message and not as
    // an error about a missing folder.
    for (const char* ordner : {"arbeit", "umwelt", "anderes"})
        fs::create_directory(platz / ordner);
    fs::create_directory(buch);
    // Has to come before the run, because the started program inherits the working directory.
    TArbeitsverzeichnis imArbeitsverzeichnis(platz / "arbeit");
    std::vector<std::string> args = f.argumente;
    args.push_back("status");
    const TLauf lauf = Starte(Qvt, args, Umgebung({{"QUORVANTEL_BUCH", f.umwelt}}));
    EXPECT_EQ(lauf.status, 0);
    EXPECT_EQ(lauf.err, KeinPakt(platz / f.ordner));
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, Buchwahl,
    ::testing::Values(
        TBuchwahlFall{"Arbeitsverzeichnis", {}, "", "arbeit"},
        TBuchwahlFall{"Umgebung", {}, "../umwelt", "umwelt"},
        TBuchwahlFall{"VerzeichnisVorUmgebung", {"-C", "../anderes"}, "../umwelt", "anderes"},
        TBuchwahlFall{"BuchordnerVorUmgebung", {"--buchordner"}, "../umwelt", "heim/Quorvantel"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the folder of --buchordner, which qvt creates when it is missing, a folder named by
// QUORVANTEL_BUCH has to exist. Only the start of the message is compared; the text after it is
// left open.
TEST_F(Buchordner, BuchAusDerUmgebungWirdNichtAngelegt) {
    const fs::path fehlt = platz / "fehlt";
    const TLauf lauf = Starte(Qvt, {"status"}, Umgebung({{"QUORVANTEL_BUCH", fehlt.string()}}));
    EXPECT_EQ(lauf.status, 1);
    EXPECT_EQ(lauf.err.rfind("Fehler: Das Verzeichnis \"" + fehlt.string() +
                                 "\" aus QUORVANTEL_BUCH kann nicht geöffnet werden. ",
                             0),
              0u)
        << lauf.err;
    EXPECT_EQ(lauf.aus, "");
    EXPECT_FALSE(fs::exists(fehlt));
}

struct TBuchordnerFehler {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything. It runs after
    // SetUp and may change or remove HOME.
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

// Both programs alike.
TEST_P(BuchordnerFehler, EndetOhneEtwasAnzulegen) {
    const auto& f = GetParam();
    f.vorbereiten(heim);
    // Taken after the preparation, so that what the case itself put there does not count as
    // created by the programs. An absent HOME is treated as an empty list, since Inhalt would
    // throw on it.
    const auto vorher = fs::exists(heim) ? Inhalt(heim) : std::vector<std::string>{};
    std::vector<std::pair<std::string, TLauf>> laeufe{
        {"qvt", QvtImBuchordner({"status"}, f.weitere)}};
    // Both programs have run before the loop checks either, so the comparison of HOME below sees
    // what the two left behind together.
    if (!Fenster.empty()) laeufe.emplace_back("quorvantel", StarteAusDemMenue(f.weitere));
    for (const auto& [programm, lauf] : laeufe) {
        SCOPED_TRACE(programm);
        EXPECT_EQ(lauf.status, f.status);
        EXPECT_NE(lauf.err.find(f.meldung), std::string::npos) << lauf.err;
        EXPECT_EQ(lauf.aus, "");
        EXPECT_EQ(fs::exists(heim) ? Inhalt(heim) : std::vector<std::string>{}, vorher);
    }
    // The window has to give up before it draws its picture.
    EXPECT_FALSE(fs::exists(bild));
}

// fs::remove deletes a directory only if it is empty, which SetUp guarantees for HOME. Status 1
// stands for a folder that cannot be used, 2 for options that exclude each other.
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
