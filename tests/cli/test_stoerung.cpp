// The fault library itself: it sees each call it intercepts, only on the book, and kills or
// fails exactly the n-th.
#include "cli/stoerlauf.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <locale.h>
#include <map>
#include <sstream>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

// The steps of qvt_stoerung_sonde in order, with the kind the library counts them as ("" when
// it does not count them: a close, or a path outside the book).
const std::vector<std::pair<std::string, std::string>> Schritte = {
    {"open", "open"},       {"write", "write"},
    {"pwrite", "write"},    {"writev", "write"},
    {"fsync", "flush"},     {"fdatasync", "flush"},
    {"close", ""},          {"openat", "open"},
    {"close", ""},          {"creat", "open"},
    {"close", ""},          {"mkstemp", "open"},
    {"close", ""},          {"rename", "rename"},
    {"mkostemp", "open"},   {"close", ""},
    {"renameat", "rename"}, {"fopen", "open"},
    {"fclose", ""},         {"mkdir", "mkdir"},
    {"mkdirat", "mkdir"},   {"open", "open"},
    {"openat", "open"},     {"write", "write"},
    {"close", ""},          {"renameat2", "rename"},
    {"unlinkat", "unlink"}, {"fsync", "flush"},
    {"syncfs", "flush"},    {"close", ""},
    {"rmdir", "unlink"},    {"open", "open"},
    {"write", "write"},     {"close", ""},
    {"unlink", "unlink"},   {"unlink", "unlink"},
    {"remove", "unlink"},   {"rmdir", "unlink"},
    {"open", ""},           {"write", ""},
    {"fsync", ""},          {"close", ""},
    {"unlink", ""},         {"open", ""},
    {"write", ""},          {"close", ""}};

// Returns positions in Schritte rather than names, so that a test can go from the n-th counted
// call back to its output line. The two numberings drift apart at each uncounted close: the 7th
// counted call is the openat at position 7, the 9th is the mkstemp at position 11.
std::vector<std::size_t> GezaehlteSchritte() {
    std::vector<std::size_t> gezaehlt;
    for (std::size_t i = 0; i < Schritte.size(); ++i)
        if (!Schritte[i].second.empty()) gezaehlt.push_back(i);
    return gezaehlt;
}

// What one probe run leaves behind: the process result, its output split into lines, and the
// library's own count and log. gezaehlt stays -1 when no count file exists, which keeps that case
// apart from a count of 0.
struct TSondenLauf {
    TLauf lauf;
    std::vector<std::string> zeilen;
    long gezaehlt = -1;
    std::vector<std::string> protokoll;
};

// Runs the probe on dir with the library preloaded and steered through environment variables. The
// count and the log go to a separate temporary directory, so that writing them leaves dir alone,
// and both are read into the result before hier goes out of scope.
TSondenLauf Sonde(const fs::path& dir, const TStoerung& s) {
    TTempVerzeichnis hier;
    const fs::path zaehlung = hier / "zaehlung", protokoll = hier / "protokoll";
    TSondenLauf r;
    // A position of 0 or less reaches the library as empty text, a position of 2 as "2".
    r.lauf = Programm(QVT_SONDE, {dir.string()},
                      {{"LD_PRELOAD", QVT_STOERUNG},
                       {"QVT_STOERUNG_ARTEN", s.arten},
                       {"QVT_STOERUNG_BEI", s.bei > 0 ? std::to_string(s.bei) : ""},
                       {"QVT_STOERUNG_AKTION", s.aktion},
                       {"QVT_STOERUNG_ZAEHLUNG", zaehlung.string()},
                       {"QVT_STOERUNG_PROTOKOLL", protokoll.string()}});
    std::istringstream aus(r.lauf.aus);
    for (std::string z; std::getline(aus, z);)
        r.zeilen.push_back(z);
    if (fs::exists(zaehlung)) std::istringstream(LiesDatei(zaehlung)) >> r.gezaehlt;
    if (fs::exists(protokoll)) {
        std::istringstream p(LiesDatei(protokoll));
        for (std::string z; std::getline(p, z);)
            r.protokoll.push_back(z);
    }
    return r;
}

// No fault is set, so each step must print its name, a result of 0 and an errno of 0. The sizes
// are asserted before the loops because each loop indexes two lists with one counter and would run
// past the end of a shorter one.
TEST(Stoerbibliothek, ZaehltJedenAbgefangenenAufrufAmBuchUndSonstNichts) {
    TTempVerzeichnis aussen;
    const fs::path dir = aussen / "buch";
    fs::create_directory(dir);
    const TSondenLauf r = Sonde(dir, {});
    ASSERT_EQ(r.lauf.status, 0) << r.lauf.err;
    ASSERT_EQ(r.zeilen.size(), Schritte.size()) << r.lauf.aus;
    for (std::size_t i = 0; i < Schritte.size(); ++i)
        EXPECT_EQ(r.zeilen[i], Schritte[i].first + " 0 0");
    const std::vector<std::size_t> gezaehlt = GezaehlteSchritte();
    EXPECT_EQ(r.gezaehlt, static_cast<long>(gezaehlt.size()));
    ASSERT_EQ(r.protokoll.size(), gezaehlt.size());
    for (std::size_t k = 0; k < gezaehlt.size(); ++k) {
        const auto& [funktion, art] = Schritte[gezaehlt[k]];
        // rfind with start 0 tests for a prefix: the running number from 1, the kind, the
        // function. The trailing space keeps open from matching openat, so the 7th line has to
        // begin with "7 open openat ". What follows the prefix is not compared here.
        EXPECT_EQ(r.protokoll[k].rfind(std::to_string(k + 1) + " " + art + " " + funktion + " ", 0),
                  0u)
            << r.protokoll[k];
    }
    // A temporary file's creation through mkstemp is seen once, under its pattern.
    EXPECT_EQ(r.protokoll.at(8), "9 open mkstemp .c.tmp-XXXXXX");
}

// Hits each counted call in turn, once with an error and once with a kill. Both runs get a new
// directory, so that files left by one cannot change the steps of the next.
TEST(Stoerbibliothek, LaesstGenauDenNtenAufrufScheiternOderBrichtDortAb) {
    const std::vector<std::size_t> gezaehlt = GezaehlteSchritte();
    for (std::size_t k = 1; k <= gezaehlt.size(); ++k) {
        const std::size_t schritt = gezaehlt[k - 1];
        const std::string& funktion = Schritte[schritt].first;
        SCOPED_TRACE(std::to_string(k) + ". gezählter Aufruf: " + funktion);
        {
            TTempVerzeichnis aussen;
            const fs::path dir = aussen / "buch";
            fs::create_directory(dir);
            const TSondenLauf r = Sonde(dir, {"", static_cast<long>(k), "EIO"});
            // An injected error does not stop the probe: it still has to end with 0 and print a
            // line for every step. The size is asserted so that the lookup at schritt stays in
            // range.
            EXPECT_EQ(r.lauf.status, 0);
            ASSERT_EQ(r.zeilen.size(), Schritte.size());
            EXPECT_EQ(r.zeilen[schritt], funktion + " -1 " + std::to_string(EIO));
            // Failed without being made.
            const std::map<std::string, std::string> wirkung = {
                {"rename", "c"}, {"renameat", "d"}, {"fopen", "e"}};
            // Functions outside this map are judged by their output line alone.
            if (auto it = wirkung.find(funktion); it != wirkung.end()) {
                EXPECT_FALSE(fs::exists(dir / it->second));
            }
        }
        {
            TTempVerzeichnis aussen;
            const fs::path dir = aussen / "buch";
            fs::create_directory(dir);
            const TSondenLauf r = Sonde(dir, {"", static_cast<long>(k), "kill"});
            // A status of -1 stands for a killed process. For k = 9 the probe has printed 11
            // lines, from 8 counted calls and 3 closes, while the log holds 9 entries: the fatal
            // call is logged before the kill but prints nothing.
            EXPECT_EQ(r.lauf.status, -1);
            EXPECT_EQ(r.zeilen.size(), schritt); // the steps before it, and no more
            EXPECT_EQ(r.protokoll.size(), k);
        }
    }
    // Only the chosen kinds are counted: the second rename is renameat.
    TTempVerzeichnis aussen;
    const fs::path dir = aussen / "buch";
    fs::create_directory(dir);
    // The position counts renames and mkdirs together. The probe's first match is the rename at
    // position 13, the second the renameat at position 16.
    const TSondenLauf r = Sonde(dir, {"rename,mkdir", 2, "ENOSPC"});
    ASSERT_EQ(r.zeilen.size(), Schritte.size());
    EXPECT_EQ(r.zeilen[16], "renameat -1 " + std::to_string(ENOSPC));
    // These are rename, renameat, mkdir, mkdirat and renameat2: the failed call is included, and
    // counting goes on after it.
    EXPECT_EQ(r.gezaehlt, 5);
}

// qvt as built: the calls of a deposit's saves are seen (temporary file, write, flush, rename),
// and a failing one reaches the user as the errno's message.
TEST(Stoerbibliothek, SiehtDieSpeicherungenVonQvt) {
    // The locale is also needed further down, where newlocale has to succeed before its result
    // goes to strerror_l.
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    TWerkstatt werk;
    const fs::path buch = werk / "buch";
    KopiereBuch(werk.MitGeschichte(), buch);
    const TGestoerterLauf lauf =
        QvtGestoert({"-C", buch.string(), "einzahlen", "Neuling"}, {}, true);
    ASSERT_EQ(lauf.status, 0) << lauf.err;
    bool temp = false, schreiben = false, flush = false, umbenennen = false;
    // Each flag is set once a matching log line turns up, so the four steps are checked for
    // presence, not for their order. The rename must name the account's file as its target, which
    // ties the temporary file to the final one.
    for (const std::string& z : lauf.protokoll) {
        EXPECT_EQ(z.find(" /usr"), std::string::npos) << z;
        EXPECT_EQ(z.find(" /dev"), std::string::npos) << z;
        temp |= z.find(" open ") != std::string::npos && z.find(".Neuling.qvt.tmp-") != z.npos;
        schreiben |=
            z.find(" write ") != std::string::npos && z.find(".Neuling.qvt.tmp-") != z.npos;
        flush |= z.find(" flush ") != std::string::npos;
        umbenennen |= z.find(" rename ") != std::string::npos && z.find("-> Neuling.qvt") != z.npos;
    }
    EXPECT_TRUE(temp && schreiben && flush && umbenennen) << testing::PrintToString(lauf.protokoll);
    // at() throws if the kind is absent from the map, which also fails the test.
    EXPECT_GT(lauf.jeArt.at("rename"), 0);
    EXPECT_EQ(lauf.gezaehlt, static_cast<long>(lauf.protokoll.size()));

    // The first run has already booked the deposit, so the book is copied again before the failing
    // one.
    KopiereBuch(werk.MitGeschichte(), buch);
    const TGestoerterLauf voll =
        QvtGestoert({"-C", buch.string(), "einzahlen", "Neuling"}, {"write", 1, "ENOSPC"});
    EXPECT_EQ(voll.status, 1);
    EXPECT_NE(voll.err.find("Fehler: "), std::string::npos) << voll.err;
    // Takes the expected text from an explicit German locale, because the test process itself may
    // run under another one.
    locale_t deutsch = ::newlocale(LC_ALL_MASK, "de_DE.UTF-8", locale_t(0));
    EXPECT_NE(voll.err.find(::strerror_l(ENOSPC, deutsch)), std::string::npos) << voll.err;
    ::freelocale(deutsch);
}

} // namespace
} // namespace qvt::test
