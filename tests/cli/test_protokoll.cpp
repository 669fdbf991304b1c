// qvt and the log in the book's hidden folder: whatever stands in its place, a command goes on
// and writes nothing outside the book; a large log is read from its end; a full one is set
// aside.
#include "cli/qvtlauf.h"
#include "testhilfen.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

// Every entry below dir with its bytes, links as their targets.
std::map<std::string, std::string> Baum(const fs::path& dir) {
    // The keys are paths relative to dir, so listings taken at different times compare directly
    // with ==. By default the iterator does not descend into linked folders, so nothing beyond dir
    // gets into the map.
    std::map<std::string, std::string> baum;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().lexically_relative(dir).string();
        // The type is asked of the entry itself, not of what a link points to: with status() a
        // link to a file would pass as a regular file and its target's bytes would be listed. A
        // fifo ends up as "<anders>" and is not opened, since reading one without a writer would
        // block the test.
        const fs::file_status st = it->symlink_status();
        if (fs::is_symlink(st))
            baum[name] = "<Verweis auf " + fs::read_symlink(it->path()).string() + ">";
        else if (fs::is_regular_file(st))
            baum[name] = LiesDatei(it->path());
        else
            baum[name] = fs::is_directory(st) ? "<Ordner>" : "<anders>";
    }
    return baum;
}

struct TFremdesProtokoll {
    const char* name;
    // Puts something in the log's place; aussen is a folder beside the book.
    void (*anlegen)(const fs::path& protokoll, const fs::path& aussen);
};

class AnStelleDesProtokolls : public testing::TestWithParam<TFremdesProtokoll> {
protected:
    void SetUp() override {
        if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    }
};

TEST_P(AnStelleDesProtokolls, DerBefehlGehtMitEinemHinweisWeiterUndAusserhalbAendertSichNichts) {
    TTempVerzeichnis wurzel;
    // The two folders are siblings, which the relative link among the cases counts on: from
    // buch/.quorvantel, "../../aussen/profile" leads to wurzel/aussen/profile.
    const fs::path buch = wurzel / "buch", aussen = wurzel / "aussen";
    fs::create_directories(buch);
    fs::create_directories(aussen);
    SchreibeDatei(aussen / "profile", "export PATH\n");
    auto qvt = [&](std::vector<std::string> a) {
        a.insert(a.begin(), {"-C", buch.string()});
        return Qvt(a);
    };
    ASSERT_EQ(qvt({"pakt-anlegen", "--ja"}).status, 0);
    const fs::path protokoll = buch / ".quorvantel/protokoll";
    // Links, a folder or a fifo can be created at a free path only, so the log has to make room
    // first.
    fs::remove(protokoll);
    GetParam().anlegen(protokoll, aussen);
    const auto aussenVorher = Baum(aussen);
    struct stat vorher;
    // lstat describes the entry itself, without following a link or opening a fifo. Inode, mode
    // and size are compared after the commands: another inode would mean that the entry was
    // replaced, another size that its content changed.
    ASSERT_EQ(::lstat(protokoll.c_str(), &vorher), 0);

    const TLauf einzahlen = qvt({"einzahlen", "Nora;echo INJECTED"});
    EXPECT_EQ(einzahlen.status, 0) << einzahlen.err;
    EXPECT_NE(einzahlen.err.find("Hinweis: Eine Zeile fehlt im Protokoll; der Befehl selbst ist "
                                 "davon nicht betroffen. "),
              std::string::npos)
        << einzahlen.err;
    const std::string abhilfe = "Bitte \"" + fs::canonical(buch).string() +
                                "/.quorvantel/protokoll\" umbenennen oder entfernen";
    EXPECT_NE(einzahlen.err.find(abhilfe), std::string::npos) << einzahlen.err;
    EXPECT_TRUE(fs::exists(buch / "Nora;echo INJECTED.qvt"));
    // Taken back as any command: the log's place changes nothing of it.
    const TLauf zurueck = qvt({"rueckgaengig", "--ja"});
    EXPECT_EQ(zurueck.status, 0) << zurueck.err;
    EXPECT_FALSE(fs::exists(buch / "Nora;echo INJECTED.qvt"));

    const TLauf lesen = qvt({"protokoll", "--letzte", "3"});
    EXPECT_EQ(lesen.status, 1);
    EXPECT_EQ(lesen.aus, "");
    EXPECT_EQ(lesen.err.rfind("Fehler: Das Protokoll \"", 0), 0u) << lesen.err;
    EXPECT_NE(lesen.err.find(abhilfe), std::string::npos) << lesen.err;
    EXPECT_EQ(qvt({"protokoll"}).status, 1);

    EXPECT_EQ(Baum(aussen), aussenVorher);
    struct stat nachher;
    ASSERT_EQ(::lstat(protokoll.c_str(), &nachher), 0);
    EXPECT_EQ(nachher.st_ino, vorher.st_ino);
    EXPECT_EQ(nachher.st_mode, vorher.st_mode);
    EXPECT_EQ(nachher.st_size, vorher.st_size);

    // Once it is out of the way, the next command begins a new log.
    fs::rename(protokoll, buch / "weg");
    EXPECT_EQ(qvt({"einzahlen", "Elvorn"}).status, 0);
    const TLauf neu = qvt({"protokoll"});
    EXPECT_EQ(neu.status, 0);
    EXPECT_NE(neu.aus.find("\teinzahlen Elvorn 100\tausgeführt\t"), std::string::npos) << neu.aus;
    // Renaming keeps the entry in being, so the hard link still shares its bytes with
    // aussen/profile. That aussen is unchanged even now shows that the new log is a file of its
    // own.
    EXPECT_EQ(Baum(aussen), aussenVorher);
}

// A stray write would show in different ways: through a link or the hard link the bytes of
// aussen/profile would change, through the link to nowhere a new file aussen/neu would appear. The
// folder holds an entry, so a plain rmdir could not clear it away. The fifo would block an
// ordinary open for writing as long as nobody reads from it.
INSTANTIATE_TEST_SUITE_P(
    Arten, AnStelleDesProtokolls,
    testing::Values(TFremdesProtokoll{"Verweis",
                                      [](const fs::path& p, const fs::path& aussen) {
                                          fs::create_symlink(aussen / "profile", p);
                                      }},
                    TFremdesProtokoll{"VerweisRelativ",
                                      [](const fs::path& p, const fs::path&) {
                                          fs::create_symlink("../../aussen/profile", p);
                                      }},
                    TFremdesProtokoll{"VerweisInsLeere",
                                      [](const fs::path& p, const fs::path& aussen) {
                                          fs::create_symlink(aussen / "neu", p);
                                      }},
                    TFremdesProtokoll{"HarteVerknuepfung",
                                      [](const fs::path& p, const fs::path& aussen) {
                                          fs::create_hard_link(aussen / "profile", p);
                                      }},
                    TFremdesProtokoll{"Ordner",
                                      [](const fs::path& p, const fs::path&) {
                                          fs::create_directory(p);
                                          SchreibeDatei(p / "darin", "x");
                                      }},
                    TFremdesProtokoll{"Fifo",
                                      [](const fs::path& p, const fs::path&) {
                                          // A failed ASSERT leaves this lambda alone, not the
                                          // test; the lstat after the call then finds nothing and
                                          // ends the test.
                                          ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
                                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// The peak memory of qvt -C dir protokoll ARGS (its output to /dev/null), in bytes.
long SpitzeDesLesens(const fs::path& dir, std::vector<std::string> argumente) {
    argumente.insert(argumente.begin(), {"-C", dir.string(), "protokoll"});
    return SpitzenspeicherVonQvt(argumente);
}

// A log of 200 MB: --letzte 3 gives its last three lines and, like the whole log read out,
// takes no memory by its size.
TEST(QvtProtokoll, EinGrossesProtokollWirdVomEndeMitBegrenztemSpeicherGelesen) {
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    TTempVerzeichnis buch;
    fs::create_directory(buch / ".quorvantel");
    const std::string zeile =
        "15.03.2006 10:00:00\t7\teinzahlen Elvorn 100\tausgeführt\tA_Kassendaten200603.qvt\n";
    // A log of one line gives the base value, what qvt needs apart from the size of the log. Both
    // later measurements are judged by their distance from it.
    SchreibeDatei(buch / ".quorvantel/protokoll", zeile);
    const long grund = SpitzeDesLesens(buch.Pfad(), {"--letzte", "3"});
    ASSERT_GT(grund, 0);
    {
        // The inner scope frees the block and closes the stream before qvt starts, so the log is
        // complete when it is read. The block consists of whole lines and passes 1 MiB by less
        // than one line; written 200 times it makes a little over 200 MiB.
        std::string block;
        while (block.size() < (std::size_t{1} << 20))
            block += zeile;
        std::ofstream f(buch / ".quorvantel/protokoll", std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 200; ++i)
            f << block;
        // The last piece has no line end and does not count as a line: the three lines expected
        // are the last full zeile, vorletzte and letzte, while unfertig is left out.
        f << "1\t-\tvorletzte\n2\t-\tletzte\n3\t-\tunfertig";
    }
    const TLauf letzte = Qvt({"-C", buch.Pfad().string(), "protokoll", "--letzte", "3"});
    EXPECT_EQ(letzte.status, 0) << letzte.err;
    EXPECT_EQ(letzte.aus, zeile + "1\t-\tvorletzte\n2\t-\tletzte\n");
#if !defined(QVT_ASAN)
    constexpr long Spielraum = 8L << 20;
    EXPECT_LT(SpitzeDesLesens(buch.Pfad(), {"--letzte", "3"}) - grund, Spielraum);
    EXPECT_LT(SpitzeDesLesens(buch.Pfad(), {}) - grund, Spielraum);
#endif
}

// Past the limit (QVT_PROTOKOLL_GRENZE here) the log is set aside whole and the next names it:
// the logs together hold every line, in order.
TEST(QvtProtokoll, EinVollesProtokollWirdGanzBeiseitegelegtUndDasNaechsteNenntEs) {
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    TTempVerzeichnis buch;
    auto qvt = [&](std::vector<std::string> a) {
        a.insert(a.begin(), {"-C", buch.Pfad().string()});
        return Programm(QVT_PROGRAMM, a, {{"QVT_PROTOKOLL_GRENZE", "1000"}});
    };
    ASSERT_EQ(qvt({"pakt-anlegen", "--ja"}).status, 0);
    const fs::path protokoll = buch / ".quorvantel/protokoll";
    std::vector<std::string> abgelegt; // the log's bytes each time it was set aside
    std::string zuletzt = LiesDatei(protokoll);
    const std::vector<std::string> namen = {"Elvorn",   "Bertholt", "Carlotta", "Dorothea",
                                            "Emmerich", "Friedrun", "Gundolf",  "Hiltrud"};
    for (const std::string& n : namen) {
        const TLauf l = qvt({"einzahlen", n});
        ASSERT_EQ(l.status, 0) << l.err;
        EXPECT_EQ(l.err, "");
        const std::string jetzt = LiesDatei(protokoll);
        EXPECT_LE(jetzt.size(), 1000u);
        // An append leaves the old bytes as the start of the new log. Where they are not, the log
        // was set aside during this command, and zuletzt holds its last state, to be compared with
        // the file it was moved to.
        if (jetzt.rfind(zuletzt, 0) != 0) abgelegt.push_back(zuletzt);
        zuletzt = jetzt;
    }
    ASSERT_GE(abgelegt.size(), 2u);
    // Each log set aside is kept as it was, under the name the next one's first line gives.
    std::map<std::string, std::string> dateien;
    for (const auto& e : fs::directory_iterator(buch / ".quorvantel"))
        if (e.path().filename().string().rfind("protokoll-", 0) == 0)
            dateien[e.path().filename().string()] = LiesDatei(e.path());
    ASSERT_EQ(dateien.size(), abgelegt.size());
    std::vector<std::string> kette;
    std::string name = "protokoll";
    std::string alle;
    // Walks from the current log back to the oldest, which has no continuation line. For logs A,
    // B, C from old to new, alle becomes C, then B + C, then A + B + C; a continuation line is cut
    // off while it still stands at the front of alle, before the older log is put ahead of it.
    for (std::string inhalt = zuletzt;;) {
        alle = inhalt + alle;
        const std::string erste = inhalt.substr(0, inhalt.find('\n'));
        const std::string marke = "\t-\tprotokoll\tFortsetzung von \"";
        const auto pos = erste.find(marke);
        if (pos == std::string::npos) break;
        const std::size_t von = pos + marke.size();
        name = erste.substr(von, erste.find('"', von) - von);
        // Checked before the lookup, as operator[] would add an empty entry for an unknown name
        // and the loop would end as if it had reached the oldest log.
        ASSERT_EQ(dateien.count(name), 1u) << name;
        inhalt = dateien[name];
        kette.push_back(inhalt);
        alle = alle.substr(erste.size() + 1);
    }
    // kette runs from the newest log set aside to the oldest, abgelegt the other way round, hence
    // the reverse iterators.
    EXPECT_EQ(kette, std::vector<std::string>(abgelegt.rbegin(), abgelegt.rend()));
    std::size_t eingezahlt = 0;
    for (const std::string& n : namen)
        eingezahlt += alle.find("\teinzahlen " + n + " 100\tausgeführt\t") != std::string::npos;
    EXPECT_EQ(eingezahlt, namen.size()) << alle;
    EXPECT_EQ(qvt({"protokoll"}).aus, zuletzt);
}

} // namespace
} // namespace qvt::test
