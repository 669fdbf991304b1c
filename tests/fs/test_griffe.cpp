// What the file system tells the rooms above: a name's kind and version, a folder and a file
// read by their handle, a folder of its own, a change of the working directory.
#include "base/fehler.h"
#include "fs/buchordner.h"
#include "fs/eintrag.h"
#include "fs/lesedatei.h"
#include "fs/ordner.h"
#include "fs/tempordner.h"
#include "testhilfen.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

// One row of the table: how to make the entry, then error and kind twice, for the name itself and
// for what it leads to. Where an error is not 0 the kind beside it is a placeholder and is not
// compared.
struct TArtFall {
    const char* name;
    std::function<void(const fs::path&)> anlegen; // makes "x" in the folder
    int fehlerSelbst;                             // of the name itself
    TEintragsArt selbst;
    int fehlerGefolgt; // through a link
    TEintragsArt gefolgt;
    // The wording for the kind of the name itself, so a link reads "ein Verweis" whatever it
    // points to.
    const char* text;
    const char* ziel = nullptr; // of a link, where not the folder's "ziel"
};

// googletest finds this by argument-dependent lookup and prints the row's name for a failed case
// instead of the bytes of the struct.
void PrintTo(const TArtFall& f, std::ostream* os) {
    *os << f.name;
}

class Eintragsart : public ::testing::TestWithParam<TArtFall> {};

TEST_P(Eintragsart, DerNameSelbstUndWohinErFuehrt) {
    const TArtFall& f = GetParam();
    TTempVerzeichnis dir;
    // The row "Fehlt" has no function, so the folder stays empty and "x" does not exist.
    if (f.anlegen) f.anlegen(dir.Pfad());
    const std::string name = (dir / "x").string();
    const TEintrag selbst = Eintrag(name, false);
    const TEintrag gefolgt = Eintrag(name, true);
    EXPECT_EQ(selbst.fehler, f.fehlerSelbst);
    EXPECT_EQ(gefolgt.fehler, f.fehlerGefolgt);
    if (selbst.Da()) {
        EXPECT_EQ(selbst.art, f.selbst);
        EXPECT_STREQ(ArtText(selbst.art), f.text);
    }
    if (gefolgt.Da()) {
        EXPECT_EQ(gefolgt.art, f.gefolgt);
    }
    // VerweisZiel gives an empty string for a missing name and for anything that is not a link.
    // For a link it gives the stored target, even when nothing is there, as in "VerweisInsLeere".
    const bool verweis = selbst.Da() && selbst.art == TEintragsArt::Verweis;
    EXPECT_EQ(VerweisZiel(name), !verweis ? std::string()
                                 : f.ziel ? std::string(f.ziel)
                                          : (dir / "ziel").string());
}

const TArtFall ArtFaelle[] = {
    {"Fehlt", nullptr, ENOENT, {}, ENOENT, {}, ""},
    {"Datei", [](const fs::path& d) { SchreibeDatei(d / "x", "abc"); }, 0, TEintragsArt::Datei, 0,
     TEintragsArt::Datei, "eine Datei"},
    {"Ordner", [](const fs::path& d) { fs::create_directory(d / "x"); }, 0, TEintragsArt::Ordner, 0,
     TEintragsArt::Ordner, "ein Ordner"},
    {"VerweisAufDatei",
     [](const fs::path& d) {
         SchreibeDatei(d / "ziel", "abc");
         fs::create_symlink(d / "ziel", d / "x");
     },
     0, TEintragsArt::Verweis, 0, TEintragsArt::Datei, "ein Verweis"},
    {"VerweisAufOrdner",
     [](const fs::path& d) {
         fs::create_directory(d / "ziel");
         fs::create_symlink(d / "ziel", d / "x");
     },
     0, TEintragsArt::Verweis, 0, TEintragsArt::Ordner, "ein Verweis"},
    {"VerweisInsLeere",
     [](const fs::path& d) { fs::create_symlink(d / "ziel", d / "x"); },
     0,
     TEintragsArt::Verweis,
     ENOENT,
     {},
     "ein Verweis"},
    {"Fifo", [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "x").c_str(), 0600), 0); }, 0,
     TEintragsArt::Fifo, 0, TEintragsArt::Fifo, "ein FIFO"},
    {"VerweisAufGeraet", [](const fs::path& d) { fs::create_symlink("/dev/null", d / "x"); }, 0,
     TEintragsArt::Verweis, 0, TEintragsArt::Geraet, "ein Verweis", "/dev/null"},
};

// The row names become test names and so have to be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Faelle, Eintragsart, ::testing::ValuesIn(ArtFaelle),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Eintrag, FassungUndNamen) {
    TTempVerzeichnis dir;
    SchreibeDatei(dir / "a", "abc");
    const TEintrag vorher = Eintrag((dir / "a").string(), false);
    EXPECT_EQ(vorher.groesse, 3u);
    EXPECT_EQ(vorher.namen, 1u);
    EXPECT_TRUE(vorher.GleicheFassung(Eintrag((dir / "a").string(), false)));
    fs::create_hard_link(dir / "a", dir / "b");
    // Read again after the hard link was made, because the link count is now 2 and the comparison
    // below needs the state just before the replacement.
    const TEintrag verknuepft = Eintrag((dir / "a").string(), false);
    EXPECT_EQ(verknuepft.namen, 2u);
    // Replaced as a save replaces a file: a new one renamed over it, of the same size.
    SchreibeDatei(dir / "neu", "xyz");
    // Old and new content are both 3 bytes long, so the size cannot tell them apart; the version
    // has to rest on more than that.
    fs::rename(dir / "neu", dir / "a");
    EXPECT_FALSE(verknuepft.GleicheFassung(Eintrag((dir / "a").string(), false)));
    EXPECT_STREQ(ArtText(TEintragsArt::Geraet), "ein Gerät");
    EXPECT_STREQ(ArtText(TEintragsArt::Socket), "ein Socket");
    EXPECT_STREQ(ArtText(TEintragsArt::Anderes), "etwas anderes");
}

// Collects into a set because a folder lists its names in no fixed order. A null ends the loop at
// the end of the list and for a folder that did not open, so callers that need the difference ask
// Fehler().
std::set<std::string> Namen(TOrdner& o) {
    std::set<std::string> namen;
    while (const char* n = o.Naechster())
        namen.insert(n);
    return namen;
}

TEST(Ordner, ListeUndEintraegeUeberDenGriff) {
    TTempVerzeichnis dir;
    fs::create_directory(dir / "o");
    SchreibeDatei(dir / "o/d", "1");
    fs::create_symlink(dir / "o/d", dir / "o/v");
    for (bool ohneVerweis : {false, true}) {
        // The second argument refuses a link in the place of the folder, the third opens it for
        // listing. "o" is a real folder, so both values of the second must give the same result.
        TOrdner o((dir / "o").string(), ohneVerweis, true);
        ASSERT_TRUE(o.Offen());
        EXPECT_EQ(Namen(o), (std::set<std::string>{".", "..", "d", "v"}));
        EXPECT_EQ(o.Fehler(), 0);
        EXPECT_EQ(o.Eintrag("v").art, TEintragsArt::Verweis); // never followed
        EXPECT_EQ(o.Eintrag("d").art, TEintragsArt::Datei);
        EXPECT_EQ(o.Eintrag("fehlt").fehler, ENOENT);
    }
    // Looked into by its handle: the folder it opened, also once another has taken its name.
    TOrdner o((dir / "o").string(), true, false);
    fs::rename(dir / "o", dir / "weg");
    fs::create_directory(dir / "o");
    // The new "o" is empty. Finding "d" therefore shows that the lookup goes through the handle to
    // the renamed folder and not through the path again.
    EXPECT_EQ(o.Eintrag("d").art, TEintragsArt::Datei);
    EXPECT_EQ(o.Naechster(), nullptr); // not opened for a listing
}

TEST(Ordner, EinVerweisAnSeinerStelle) {
    TTempVerzeichnis dir;
    fs::create_directory(dir / "ziel");
    SchreibeDatei(dir / "ziel/d", "1");
    fs::create_symlink(dir / "ziel", dir / "o");
    for (bool liste : {false, true}) {
        TOrdner o((dir / "o").string(), true, liste);
        EXPECT_FALSE(o.Offen());
        // A refused link may be reported as a link that was not followed or as something that is
        // not a folder; which one depends on the system, so both count.
        EXPECT_TRUE(o.Fehler() == ELOOP || o.Fehler() == ENOTDIR) << o.Fehler();
        // Asking a folder that did not open for names is allowed and gives null.
        EXPECT_EQ(o.Naechster(), nullptr);
    }
    TOrdner gefolgt((dir / "o").string(), false, true);
    EXPECT_EQ(Namen(gefolgt), (std::set<std::string>{".", "..", "d"}));
    TOrdner fehlt((dir / "fehlt").string(), false, true);
    EXPECT_EQ(fehlt.Fehler(), ENOENT);
}

// The path is cut as text, and none of these files exists. A bare name gives an empty string
// rather than ".", and directly below the root the slash is kept.
TEST(Ordner, ElternOrdnerWieEinPfadIhnNennt) {
    EXPECT_EQ(ElternOrdner("a/b.zip"), "a");
    EXPECT_EQ(ElternOrdner("/x/a/b.zip"), "/x/a");
    EXPECT_EQ(ElternOrdner("b.zip"), "");
    EXPECT_EQ(ElternOrdner("/b.zip"), "/");
}

TEST(Lesedatei, GanzUndStueckweise) {
    TTempVerzeichnis dir;
    SchreibeDatei(dir / "d", "0123456789");
    const TLesedatei d((dir / "d").string());
    ASSERT_TRUE(d.Offen());
    EXPECT_EQ(d.Eintrag().groesse, 10u);
    char puffer[4] = {};
    EXPECT_EQ(d.LiesAn(3, 4, puffer), 0);
    // Position 3, length 4: the bytes 3 to 6 of "0123456789".
    EXPECT_EQ(std::string(puffer, 4), "3456");
    // 8 + 4 = 12 goes past the 10 bytes. A read that cannot be filled completely is reported as
    // -1, not as a shorter success.
    EXPECT_EQ(d.LiesAn(8, 4, puffer), -1); // the file ends before
    std::string ganz;
    // Starts at the first byte although LiesAn read at 3 and 8 before: those reads do not move the
    // position.
    EXPECT_EQ(d.LiesBisEnde(100, ganz), 0);
    EXPECT_EQ(ganz, "0123456789");
    std::string zuViel;
    const TLesedatei e((dir / "d").string());
    // The number is an upper limit. A file of 10 bytes against a limit of 4 is refused with -1
    // instead of being cut off.
    EXPECT_EQ(e.LiesBisEnde(4, zuViel), -1);
    const TLesedatei fehlt((dir / "fehlt").string());
    EXPECT_FALSE(fehlt.Offen());
    EXPECT_EQ(fehlt.Fehler(), ENOENT);
}

TEST(Lesedatei, KeinVerweisUndKeinWartenAufEinenFifo) {
    TTempVerzeichnis dir;
    SchreibeDatei(dir / "d", "abc");
    fs::create_symlink(dir / "d", dir / "v");
    ASSERT_EQ(::mkfifo((dir / "f").c_str(), 0600), 0);
    // Refusing links has to be asked for when opening by path; without the flag, as in the next
    // line, the link is followed.
    EXPECT_EQ(TLesedatei((dir / "v").string(), true).Fehler(), ELOOP);
    EXPECT_TRUE(TLesedatei((dir / "v").string()).Offen());
    // Opened without a writer at the other end, and read to its end at once.
    const TLesedatei fifo((dir / "f").string());
    ASSERT_TRUE(fifo.Offen());
    EXPECT_EQ(fifo.Eintrag().art, TEintragsArt::Fifo);
    TOrdner o(dir.Pfad().string(), true, false);
    // Opened through the folder's handle, a link is refused without any flag. The folder itself
    // need not have been opened for a listing.
    EXPECT_EQ(TLesedatei(o, "v").Fehler(), ELOOP);
    const TLesedatei d(o, "d");
    std::string inhalt;
    EXPECT_EQ(d.LiesBisEnde(100, inhalt), 0);
    EXPECT_EQ(inhalt, "abc");
}

TEST(TempOrdner, SchreibtHineinUndNimmtAllesMit) {
    std::string name;
    {
        // The inner block ends the folder's life before the check below it; name is declared
        // outside because it is still needed then.
        const TTempOrdner t("qvt-test-");
        name = t.Name();
        EXPECT_EQ(fs::path(name).parent_path(), fs::temp_directory_path());
        EXPECT_TRUE(fs::path(name).filename().string().starts_with("qvt-test-"));
        EXPECT_EQ(t.Schreibe("a.qvt", "[K]\r\n"), TTempOrdner::TGeschrieben::Ja);
        EXPECT_EQ(LiesDatei(fs::path(name) / "a.qvt"), "[K]\r\n");
        // Schreibe does not create missing subfolders. It reports the failure by its result and
        // does not throw.
        EXPECT_EQ(t.Schreibe("fehlt/a.qvt", "x"), TTempOrdner::TGeschrieben::Nein);
    }
    EXPECT_FALSE(fs::exists(name));
}

TEST(OrdnerWechsel, ZurueckWoEsWarUndEinFehlenderOrdner) {
    TTempVerzeichnis dir;
    fs::create_directory(dir / "innen");
    TArbeitsverzeichnis imDir(dir.Pfad());
    {
        // The change lasts as long as this object, so it needs a name: an unnamed temporary would
        // switch back at the end of the statement.
        const TOrdnerWechsel w("innen");
        // current_path() gives the path with links resolved, while the temporary folder's name may
        // contain some, hence canonical().
        EXPECT_EQ(fs::current_path(), fs::canonical(dir / "innen"));
        EXPECT_EQ(Arbeitsverzeichnis(), fs::current_path().string());
    }
    EXPECT_EQ(fs::current_path(), fs::canonical(dir.Pfad()));
    try {
        const TOrdnerWechsel w("fehlt");
        ADD_FAILURE() << "no error";
    } catch (const TQvtFehler& e) {
        EXPECT_EQ(std::string(e.what()), std::string("Der Ordner \"fehlt\" kann nicht geöffnet "
                                                     "werden. ") +
                                             std::strerror(ENOENT));
    }
    // When the constructor throws, no destructor runs to switch back, so the failed change must
    // have left the working directory alone.
    EXPECT_EQ(fs::current_path(), fs::canonical(dir.Pfad()));
    // The plain function returns the error number where the object above throws.
    EXPECT_EQ(InOrdnerWechseln("fehlt"), ENOENT);
    std::string grund;
    // "x/y" does not exist: the name is put together from the working directory without looking
    // for the file.
    EXPECT_EQ(AbsoluterName("x/y", grund), (fs::current_path() / "x/y").string());
}

} // namespace
} // namespace qvt::test
