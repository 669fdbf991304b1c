// A book folder handed on from elsewhere: whatever its hidden folder holds (links, hard links,
// special files, foreign or damaged journals and records), the real qvt never reads, writes or
// removes anything outside the book, and says which file it refuses.
#include "cli/qvtlauf.h"
#include "testhilfen.h"
#include "transaction/befehle.h"
#include "transaction/journal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

// The book and, beside it, the folder its links point into: what a hostile book would reach.
struct TOrte {
    // Both folders lie side by side under one temporary folder, and the links in the cases count
    // on it, because a relative target is resolved from the folder that holds the link. So
    // ".quorvantel" itself reaches the neighbour through "../draussen/q", while a link inside it
    // needs "../../draussen/journal".
    fs::path buch, draussen;
    fs::path Verborgen(const std::string& name) const { return buch / ".quorvantel" / name; }
    // Reads the file anew on each call, so whatever is built from it has to be built before a case
    // removes or replaces Elvorn.qvt.
    std::string Elvorn() const { return LiesDatei(buch / "Elvorn.qvt"); }
};

// Gets its bytes from JournalText, so that a case is refused for what it names or holds and not
// for a malformed frame. An empty kopf gives a journal; a record of a command passes the text of
// KopfText here.
std::string Journal(const std::vector<TJournalEintrag>& eintraege, const std::string& kopf = "") {
    std::vector<const TJournalEintrag*> zeiger;
    // The loop has to take references: the pointers then lead into eintraege, which outlives the
    // call, while pointers to copies would dangle.
    for (const TJournalEintrag& e : eintraege)
        zeiger.push_back(&e);
    return JournalText(kopf, zeiger);
}

// A journal an interrupted deposit for Elvorn could have left: Elvorn.qvt as it is now is its
// state after, vorher its state before.
std::string ElvornJournal(const TOrte& o, const std::string& vorher) {
    // The fields are the file's name, its bytes before the command and the checksum of its bytes
    // after it. A start that accepts the entry finds Elvorn.qvt matching the checksum and would
    // write vorher over it, so a wrongly followed journal shows in the book.
    return Journal({{"Elvorn.qvt", vorher, DateiSumme(o.Elvorn())}});
}

// The Elvorn entry and one more, which no start may act on.
std::string MitFremdemEintrag(const TOrte& o, const std::string& name) {
    // The first entry is one a start could carry out. If entries were acted on one by one,
    // Elvorn.qvt would already read "[Kopf]" when the second is refused, and the comparison of the
    // whole book would show it. The names therefore have to be checked before the first write.
    return Journal({{"Elvorn.qvt", std::string("[Kopf]\r\n"), DateiSumme(o.Elvorn())},
                    {name, std::string("[Ueberschrieben]\r\n"), std::nullopt}});
}

// laenge has to be below the present size: for a greater length resize_file pads with zero bytes,
// which would be another kind of damage.
void Kuerze(const fs::path& p, std::size_t laenge) {
    fs::resize_file(p, laenge);
}

// abEnde counts back from the end, 1 being the last byte, and has to lie between 1 and the size.
// The length stays as it was, so only a check of the contents can notice the change.
void KippeBit(const fs::path& p, std::size_t abEnde) {
    std::string bytes = LiesDatei(p);
    // Flips exactly one bit: "0" (0x30), for example, becomes "4" (0x34). A second call for the
    // same place would undo it.
    bytes[bytes.size() - abEnde] ^= 0x04;
    SchreibeDatei(p, bytes);
}

// Selects the branch of the switch in the parameterised test. The checks on the folder outside,
// the exit status and the message run before that switch, whatever the value.
enum class TErwartet {
    Unveraendert,      // the whole book, the hidden folder included, as before
    JournalBeiseite,   // the data files as before, the journal kept under another name
    BefehlAusgefuehrt, // the command ran on the book
};

// One row of the table below. The name becomes part of the test's name, so it has to be unique in
// the table and may hold only letters, digits and underscores.
struct TVerborgenFall {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; what they need comes
    // in through TOrte. It runs after SetUp, on a finished book.
    void (*vorbereiten)(const TOrte&);
    std::vector<std::string> befehl;
    int status;
    // Searched for as one contiguous piece. The part of the path before "/buch" differs from run
    // to run and is therefore left out.
    const char* meldung; // in standard error, the file named by its path below the book
    TErwartet erwartet;
};

// GoogleTest finds this overload through the namespace of TVerborgenFall. Without it a failing
// case would be printed as the raw bytes of the struct.
void PrintTo(const TVerborgenFall& f, std::ostream* os) {
    *os << f.name;
}

// Not merely a harmless reader here: a start that meets a journal deals with it under this command
// too, and several rows expect status to set the journal aside.
const std::vector<std::string> Status = {"status"};
const std::vector<std::string> Einzahlen = {"einzahlen", "Ruun"};
// --ja gives the answer beforehand. As the test of journal-beiseitelegen below shows, a question
// asked without a terminal counts as no.
const std::vector<std::string> Rueckgaengig = {"rueckgaengig", "--ja"};

// Each test gets its own book with two completed commands, so the deposit for Elvorn is
// befehl-00000002 and the next number is 3. The cases rely on both numbers.
class VerborgenerOrdner : public ::testing::TestWithParam<TVerborgenFall> {
protected:
    void SetUp() override {
        // A skip or a failed ASSERT in SetUp keeps the test body from running, so no case works on
        // a half-built book.
        if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
        o_.buch = wurzel_ / "buch";
        o_.draussen = wurzel_ / "draussen";
        fs::create_directories(o_.buch);
        ASSERT_EQ(Qvt({"-C", o_.buch.string(), "pakt-anlegen", "--ja"}).status, 0);
        ASSERT_EQ(Qvt({"-C", o_.buch.string(), "einzahlen", "Elvorn"}).status, 0);
        // Beside the book: files of the same names, a hidden folder of another book with a
        // journal that would put Elvorn.qvt back, its temporary file and records.
        fs::create_directories(o_.draussen);
        SchreibeDatei(o_.draussen / "x.qvt", "draussen x\r\n");
        SchreibeDatei(o_.draussen / "Elvorn.qvt", "draussen Elvorn\r\n");
        // Has to follow the deposit, whose result the checksum covers. That makes it a whole
        // journal that fits the book: followed through a link, it would put "[Draussen]" into
        // Elvorn.qvt.
        SchreibeDatei(o_.draussen / "journal", ElvornJournal(o_, "[Draussen]\r\n"));
        // A byte-for-byte copy of a real record, so a link to it can be refused only for being a
        // link, not for its contents.
        SchreibeDatei(o_.draussen / "befehl", LiesDatei(o_.Verborgen("befehl-00000002")));
        // Without options fs::copy takes the files of the folder but does not descend into
        // subfolders. It comes after both commands, so the copy holds their records.
        fs::copy(o_.buch / ".quorvantel", o_.draussen / "q");
        SchreibeDatei(o_.draussen / "q" / "journal", ElvornJournal(o_, "[Draussen]\r\n"));
        SchreibeDatei(o_.draussen / "q" / ".journal.tmp-Ab12Cd", "halb");
    }

    TTempVerzeichnis wurzel_;
    TOrte o_;
};

// The data files alone, without the hidden folder.
std::map<std::string, std::string> Daten(std::map<std::string, std::string> bestand) {
    // The map is the caller's copy and may be changed. The prefix ends in a slash, so what goes is
    // the content of the hidden folder; a file in the book whose name merely begins alike would
    // stay.
    std::erase_if(bestand, [](const auto& e) { return e.first.starts_with(".quorvantel/"); });
    return bestand;
}

// Reads the folder afresh, so a call before and a call after a command can be compared.
std::map<std::string, std::string> Daten(const fs::path& buch) {
    return Daten(Bestand(buch));
}

// Takes each case through the same steps: prepare the book, note both folders, run one command,
// compare. The checks are EXPECT, so after a wrong exit status the state of the files is still
// reported.
TEST_P(VerborgenerOrdner, NichtsAusserhalbDesBuchsUndDieMeldungNenntDieDatei) {
    const TVerborgenFall& f = GetParam();
    f.vorbereiten(o_);
    // Taken after vorbereiten, so that the prepared damage belongs to the state before, and ahead
    // of the run, whose changes alone should show.
    const auto buchVorher = Bestand(o_.buch), draussenVorher = Bestand(o_.draussen);
    // The journal may be absent, a folder or a dangling link; is_regular_file is false for these
    // and the text stays empty. It follows links, so a linked journal is read here by the test
    // itself. Only the branch JournalBeiseite uses the text.
    const std::string journalVorher =
        fs::is_regular_file(o_.Verborgen("journal")) ? LiesDatei(o_.Verborgen("journal")) : "";
    std::vector<std::string> aufruf = {"-C", o_.buch.string()};
    aufruf.insert(aufruf.end(), f.befehl.begin(), f.befehl.end());
    const TLauf l = Qvt(aufruf);

    EXPECT_EQ(Bestand(o_.draussen), draussenVorher) << "außerhalb des Buchs geändert";
    EXPECT_EQ(l.status, f.status) << l.err;
    EXPECT_NE(l.err.find(f.meldung), std::string::npos) << l.err;
    switch (f.erwartet) {
    case TErwartet::Unveraendert:
        EXPECT_EQ(Bestand(o_.buch), buchVorher);
        break;
    case TErwartet::JournalBeiseite: {
        auto vorher = buchVorher, nachher = Bestand(o_.buch);
        // The old name must have been there and is taken out of the state before; the loop takes
        // the new name out of the state after. What remains on both sides has to be equal.
        EXPECT_EQ(vorher.erase(".quorvantel/journal"), 1u);
        std::string beiseite;
        // The end of the new name is not known beforehand, so the entry is found by its beginning.
        // erase returns the next iterator, hence the step forward only in the other branch.
        for (auto it = nachher.begin(); it != nachher.end();)
            if (it->first.starts_with(".quorvantel/journal.beschaedigt-")) {
                beiseite = it->second;
                it = nachher.erase(it);
            } else {
                ++it;
            }
        EXPECT_EQ(nachher, vorher) << "nur das Journal, unter neuem Namen";
        EXPECT_EQ(beiseite, journalVorher) << "das Journal bleibt erhalten";
        // And the book goes on: the next command finds nothing in its way.
        EXPECT_EQ(Qvt({"-C", o_.buch.string(), "einzahlen", "Ruun"}).status, 0);
        break;
    }
    case TErwartet::BefehlAusgefuehrt:
        // SetUp deposits for Elvorn alone, so Ruun.qvt can only come from the command of the case.
        EXPECT_TRUE(fs::is_regular_file(o_.buch / "Ruun.qvt"));
        break;
    }
}

// A whole journal that is refused ends in status 1 and stays where it is. One that was never in
// force gives a note and status 0, and the command goes on. The trailing lambda makes each row's
// name the name of its test.
INSTANTIATE_TEST_SUITE_P(
    Faelle, VerborgenerOrdner,
    ::testing::Values(
        // The hidden folder itself.
        TVerborgenFall{"OrdnerAlsVerweisBeimLesen",
                       [](const TOrte& o) {
                           // Has to go first: a link cannot be created under a name that exists.
                           fs::remove_all(o.buch / ".quorvantel");
                           // The target is a complete hidden folder with records and a fitting
                           // journal, so nothing but the link itself sets it apart from the book's
                           // own.
                           fs::create_directory_symlink("../draussen/q", o.buch / ".quorvantel");
                       },
                       Status, 1, "/buch/.quorvantel\" des Buchs ist kein Ordner des Buchs",
                       TErwartet::Unveraendert},
        TVerborgenFall{"OrdnerAlsVerweisBeimSchreiben",
                       [](const TOrte& o) {
                           // The same link met by a command that writes. Followed, it would change
                           // draussen/q, and the comparison of the folder outside would show that.
                           fs::remove_all(o.buch / ".quorvantel");
                           fs::create_directory_symlink("../draussen/q", o.buch / ".quorvantel");
                       },
                       Einzahlen, 1, "/buch/.quorvantel\" des Buchs ist kein Ordner des Buchs",
                       TErwartet::Unveraendert},
        TVerborgenFall{"OrdnerAlsDatei",
                       [](const TOrte& o) {
                           fs::remove_all(o.buch / ".quorvantel");
                           SchreibeDatei(o.buch / ".quorvantel", "x");
                       },
                       Einzahlen, 1, "/buch/.quorvantel\" des Buchs ist kein Ordner, sondern eine",
                       TErwartet::Unveraendert},
        TVerborgenFall{"OrdnerAlsFifo",
                       [](const TOrte& o) {
                           fs::remove_all(o.buch / ".quorvantel");
                           // Opening a FIFO for reading normally blocks until a writer comes, so a
                           // program that opened the name before looking at its kind would hang
                           // here instead of ending with 1.
                           ASSERT_EQ(::mkfifo((o.buch / ".quorvantel").c_str(), 0600), 0);
                       },
                       Einzahlen, 1,
                       "/buch/.quorvantel\" des Buchs ist kein Ordner, sondern ein FIFO",
                       TErwartet::Unveraendert},
        // What the program keeps in it.
        TVerborgenFall{"JournalAlsVerweis",
                       [](const TOrte& o) {
                           // The name is free, because the finished commands of SetUp leave no
                           // journal behind; otherwise create_symlink would throw.
                           fs::create_symlink("../../draussen/journal", o.Verborgen("journal"));
                       },
                       Status, 1, "/buch/.quorvantel/journal\" ist keine gewöhnliche Datei",
                       TErwartet::Unveraendert},
        TVerborgenFall{"JournalVerweisInsLeere",
                       [](const TOrte& o) {
                           // draussen/neu does not exist. A check that follows links would take
                           // the journal for absent, and creating a file through the link would
                           // put it outside the book.
                           fs::create_symlink("../../draussen/neu", o.Verborgen("journal"));
                       },
                       Einzahlen, 1, "/buch/.quorvantel/journal\" ist keine gewöhnliche Datei",
                       TErwartet::Unveraendert},
        TVerborgenFall{"JournalHartVerknuepft",
                       [](const TOrte& o) {
                           // To a check of the file's kind a hard link is a regular file; only the
                           // link count, here 2, gives it away. Hard links cannot cross file
                           // systems, which is why both folders share one temporary folder.
                           fs::create_hard_link(o.draussen / "journal", o.Verborgen("journal"));
                       },
                       Status, 1, "/buch/.quorvantel/journal\" ist eine Datei mit 2 Namen",
                       TErwartet::Unveraendert},
        TVerborgenFall{"JournalAlsOrdner",
                       [](const TOrte& o) { fs::create_directory(o.Verborgen("journal")); },
                       Einzahlen, 1, "/buch/.quorvantel/journal\" ist keine gewöhnliche Datei",
                       TErwartet::Unveraendert},
        TVerborgenFall{"JournalTempAlsVerweis",
                       [](const TOrte& o) {
                           // The target is the half-written file SetUp put into draussen/q under
                           // the same name. Even status refuses the link, and both the link and
                           // its target have to survive.
                           fs::create_symlink("../../draussen/q/.journal.tmp-Ab12Cd",
                                              o.Verborgen(".journal.tmp-Ab12Cd"));
                       },
                       Status, 1, "/buch/.quorvantel/.journal.tmp-Ab12Cd\" ist keine",
                       TErwartet::Unveraendert},
        TVerborgenFall{"AufzeichnungAlsVerweis",
                       [](const TOrte& o) {
                           // The record exists and has to make room. The link leads to the same
                           // bytes, so taking back would succeed if the link were followed.
                           fs::remove(o.Verborgen("befehl-00000002"));
                           fs::create_symlink("../../draussen/befehl",
                                              o.Verborgen("befehl-00000002"));
                       },
                       Rueckgaengig, 1, "/buch/.quorvantel/befehl-00000002\" ist keine",
                       TErwartet::Unveraendert},
        TVerborgenFall{"AufzeichnungVerweisInsLeere",
                       [](const TOrte& o) {
                           // The deposit would write number 3 and is refused all the same: a
                           // record already there is looked at before anything is written.
                           fs::remove(o.Verborgen("befehl-00000002"));
                           fs::create_symlink("../../draussen/neu", o.Verborgen("befehl-00000002"));
                       },
                       Einzahlen, 1, "/buch/.quorvantel/befehl-00000002\" ist keine",
                       TErwartet::Unveraendert},
        TVerborgenFall{"AufzeichnungHartVerknuepft",
                       [](const TOrte& o) {
                           // Takes away only the book's record; the hard link then gives
                           // draussen/befehl its second name, the count the message reports.
                           fs::remove(o.Verborgen("befehl-00000002"));
                           fs::create_hard_link(o.draussen / "befehl",
                                                o.Verborgen("befehl-00000002"));
                       },
                       Rueckgaengig, 1, "/buch/.quorvantel/befehl-00000002\" ist eine Datei mit 2",
                       TErwartet::Unveraendert},
        TVerborgenFall{"AufzeichnungAlsOrdner",
                       [](const TOrte& o) { fs::create_directory(o.Verborgen("befehl-00000003")); },
                       Rueckgaengig, 1, "/buch/.quorvantel/befehl-00000003\" ist keine",
                       TErwartet::Unveraendert},
        // A whole journal, checksum and all, that names what is not the book's.
        TVerborgenFall{"EintragMitSchraegstrich",
                       [](const TOrte& o) {
                           // The folder exists, so the entry could be written. The refusal has to
                           // come from the slash in the name, not from a missing folder.
                           fs::create_directory(o.buch / "unter");
                           SchreibeDatei(o.Verborgen("journal"),
                                         MitFremdemEintrag(o, "unter/Elvorn.qvt"));
                       },
                       Status, 1, "\"unter/Elvorn.qvt\" ist kein Name einer Datei des Buchs",
                       TErwartet::Unveraendert},
        TVerborgenFall{"EintragNachDraussen",
                       [](const TOrte& o) {
                           // Seen from the book this path leads to the x.qvt that SetUp wrote, so
                           // acting on the entry would change a file that is really there.
                           SchreibeDatei(o.Verborgen("journal"),
                                         MitFremdemEintrag(o, "../draussen/x.qvt"));
                       },
                       Status, 1, "\"../draussen/x.qvt\" ist kein Name einer Datei des Buchs",
                       TErwartet::Unveraendert},
        TVerborgenFall{"EintragPunktPunkt",
                       [](const TOrte& o) {
                           // Holds no slash and still leads out of the book, so a search for
                           // separators alone would let it through.
                           SchreibeDatei(o.Verborgen("journal"), MitFremdemEintrag(o, ".."));
                       },
                       Einzahlen, 1, "\"..\" ist kein Name einer Datei des Buchs",
                       TErwartet::Unveraendert},
        TVerborgenFall{"EintragMitNul",
                       [](const TOrte& o) {
                           // The length is needed: "Elvorn.qvt" has 10 characters and the NUL is
                           // the 11th. Without it the string would end before the NUL and the
                           // entry would carry a proper name. The message shows the byte as \x00.
                           SchreibeDatei(o.Verborgen("journal"),
                                         MitFremdemEintrag(o, std::string("Elvorn.qvt\0", 11)));
                       },
                       Status, 1, "\"Elvorn.qvt\\x00\" ist kein Name einer Datei des Buchs",
                       TErwartet::Unveraendert},
        TVerborgenFall{"VorherMitBom",
                       [](const TOrte& o) {
                           // Here the name is in order and the bytes to be put back are not: the
                           // three bytes in front of "[Kopf]" are the UTF-8 byte-order mark.
                           SchreibeDatei(o.Verborgen("journal"),
                                         ElvornJournal(o, "\xEF\xBB\xBF[Kopf]\r\n"));
                       },
                       Status, 1, "Elvorn.qvt\" vor dem Befehl ist keiner, den Quorvantel",
                       TErwartet::Unveraendert},
        TVerborgenFall{"VorherMitNul",
                       [](const TOrte& o) {
                           // 13 counts the whole text: 8 for "[Kopf]" with its line end, 2 for
                           // "A=", 1 for the NUL and 2 for the last line end. Without the length
                           // the text would stop after "A=".
                           SchreibeDatei(o.Verborgen("journal"),
                                         ElvornJournal(o, std::string("[Kopf]\r\nA=\0\r\n", 13)));
                       },
                       Einzahlen, 1, "NUL-Byte", TErwartet::Unveraendert},
        // The put-back itself fails: a folder where Elvorn.qvt was.
        TVerborgenFall{"ZuruecklegenScheitert",
                       [](const TOrte& o) {
                           // The journal has to be written first, as its checksum is taken from
                           // the Elvorn.qvt that the next step removes. The folder put in its
                           // place then matches neither the state before nor the one after.
                           SchreibeDatei(o.Verborgen("journal"), ElvornJournal(o, "[Kopf]\r\n"));
                           fs::remove(o.buch / "Elvorn.qvt");
                           fs::create_directory(o.buch / "Elvorn.qvt");
                       },
                       Status, 1, "weder wie vor noch wie nach dem Befehl: Elvorn.qvt",
                       TErwartet::Unveraendert},
        // Journals that were never in force: set aside, and the book opens.
        TVerborgenFall{"JournalAbgeschnitten",
                       [](const TOrte& o) {
                           SchreibeDatei(o.Verborgen("journal"), ElvornJournal(o, "[Kopf]\r\n"));
                           Kuerze(o.Verborgen("journal"), 40);
                       },
                       Status, 0, "Hinweis: Ein unvollständiges Journal, das nie in Kraft war",
                       TErwartet::JournalBeiseite},
        TVerborgenFall{"JournalBitGekippt",
                       [](const TOrte& o) {
                           SchreibeDatei(o.Verborgen("journal"), ElvornJournal(o, "[Kopf]\r\n"));
                           // The length is unchanged, unlike in the row before, so the damage
                           // shows only when the contents are checked.
                           KippeBit(o.Verborgen("journal"), 30); // in the bytes before
                       },
                       Status, 0, "/buch/.quorvantel/journal.beschaedigt-",
                       TErwartet::JournalBeiseite},
        TVerborgenFall{"EintragEinesAnderenBuchs",
                       [](const TOrte& o) {
                           // This journal is whole, so it is refused and kept in place, not set
                           // aside like the damaged ones around it. The name has no slash; what
                           // rules it out is that the book has no files of this kind.
                           SchreibeDatei(o.Verborgen("journal"),
                                         MitFremdemEintrag(o, "notizen.txt"));
                       },
                       Status, 1, "\"notizen.txt\" ist kein Name einer Datei des Buchs",
                       TErwartet::Unveraendert},
        TVerborgenFall{"JournalKeinJournal",
                       [](const TOrte& o) { SchreibeDatei(o.Verborgen("journal"), "x"); }, Status,
                       0, "/buch/.quorvantel/journal.beschaedigt-", TErwartet::JournalBeiseite},
        // Damaged records, named when taking back reaches them.
        TVerborgenFall{"AufzeichnungKopfAbgeschnitten",
                       [](const TOrte& o) { Kuerze(o.Verborgen("befehl-00000002"), 20); },
                       Rueckgaengig, 3, "/buch/.quorvantel/befehl-00000002\" ist beschädigt",
                       TErwartet::Unveraendert},
        TVerborgenFall{"AufzeichnungAbgeschnitten",
                       [](const TOrte& o) {
                           // Only the last five bytes go, so the beginning stays readable. The
                           // exit status is 1 here, against 3 in the row before, where 20 bytes
                           // are left.
                           const fs::path p = o.Verborgen("befehl-00000002");
                           Kuerze(p, fs::file_size(p) - 5);
                       },
                       Rueckgaengig, 1, "/buch/.quorvantel/befehl-00000002\" ist beschädigt",
                       TErwartet::Unveraendert},
        TVerborgenFall{"AufzeichnungBitGekippt",
                       [](const TOrte& o) { KippeBit(o.Verborgen("befehl-00000002"), 30); },
                       Rueckgaengig, 1, "/buch/.quorvantel/befehl-00000002\" ist beschädigt",
                       TErwartet::Unveraendert},
        TVerborgenFall{"AufzeichnungVorherMitBom",
                       [](const TOrte& o) {
                           TBefehlsKopf kopf;
                           // The number after SetUp's two commands, in the header as in the file
                           // name, so this is the newest record and the one taking back reaches
                           // first.
                           kopf.nummer = 3;
                           kopf.aufruf = "einzahlen Elvorn";
                           SchreibeDatei(o.Verborgen("befehl-00000003"),
                                         Journal({{"Elvorn.qvt", "\xEF\xBB\xBF[Kopf]\r\n",
                                                   DateiSumme(o.Elvorn())}},
                                                 KopfText(kopf)));
                       },
                       Rueckgaengig, 1,
                       "/buch/.quorvantel/befehl-00000003\" ist keine des Buchs: der Stand der "
                       "Datei \"Elvorn.qvt\"",
                       TErwartet::Unveraendert},
        TVerborgenFall{"AufzeichnungMitGroessterNummer",
                       [](const TOrte& o) {
                           // The number is 2^64 - 1, the greatest an unsigned 64-bit integer
                           // holds. Adding 1 to it would wrap round to 0, so it must not count as
                           // the book's latest.
                           fs::copy_file(o.Verborgen("befehl-00000002"),
                                         o.Verborgen("befehl-18446744073709551615"));
                       },
                       Einzahlen, 0,
                       "/buch/.quorvantel/befehl-18446744073709551615\" ist keine Aufzeichnung",
                       TErwartet::BefehlAusgefuehrt}),
    [](const auto& info) { return std::string(info.param.name); });

// A record named with a number the book never gives is left alone: the next record follows the
// book's own, and taking back takes the book's newest command.
TEST_F(VerborgenerOrdner, DieNaechsteNummerFolgtDenAufzeichnungenDesBuchs) {
    // A test with TEST_F on this fixture has no parameter and must not call GetParam(). SetUp has
    // left the numbers 1 and 2 in use.
    const fs::path fremd = o_.Verborgen("befehl-18446744073709551615");
    fs::copy_file(o_.Verborgen("befehl-00000002"), fremd);
    const TLauf l = Qvt({"-C", o_.buch.string(), "einzahlen", "Ruun"});
    ASSERT_EQ(l.status, 0) << l.err;
    EXPECT_NE(l.err.find("Hinweis: Die Datei \"" + fremd.string() +
                         "\" ist keine Aufzeichnung dieses Buchs"),
              std::string::npos)
        << l.err;
    EXPECT_TRUE(fs::is_regular_file(o_.Verborgen("befehl-00000003")));
    // The name a record would get if the next number were the greatest one plus 1, wrapped round
    // to 0.
    EXPECT_FALSE(fs::exists(o_.Verborgen("befehl-00000000")));
    const TLauf r = Qvt({"-C", o_.buch.string(), "rueckgaengig", "--ja"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.aus.find("Ruun"), std::string::npos) << r.aus;
    // Ruun had no file before the deposit, so taking it back means that the file goes again.
    EXPECT_FALSE(fs::exists(o_.buch / "Ruun.qvt"));
    EXPECT_TRUE(fs::exists(fremd));
}

// A journal the start refuses names the files' states and the command that sets it aside; that
// command asks, keeps the journal, and the book opens with the files as they are.
TEST_F(VerborgenerOrdner, EinAbgelehntesJournalLegtDerBefehlBeiseite) {
    SchreibeDatei(o_.Verborgen("journal"), MitFremdemEintrag(o_, "../draussen/x.qvt"));
    const std::string journal = LiesDatei(o_.Verborgen("journal"));
    // Only the data files are noted, because the hidden folder is meant to change when the journal
    // is renamed.
    const auto daten = Daten(o_.buch);
    const TLauf l = Qvt({"-C", o_.buch.string(), "einzahlen", "Ruun"});
    EXPECT_EQ(l.status, 1);
    EXPECT_NE(l.err.find("Das Journal \"" + o_.Verborgen("journal").string() + "\""),
              std::string::npos)
        << l.err;
    EXPECT_NE(l.err.find("wie nach dem Befehl: Elvorn.qvt"), std::string::npos) << l.err;
    EXPECT_NE(l.err.find("keine Datei des Buchs, nicht angerührt: \"../draussen/x.qvt\""),
              std::string::npos)
        << l.err;
    EXPECT_NE(l.err.find("\"qvt journal-beiseitelegen\""), std::string::npos) << l.err;

    // Asked without a terminal, the answer is no.
    EXPECT_EQ(Qvt({"-C", o_.buch.string(), "journal-beiseitelegen"}).status, 3);
    // The refused question must leave the journal byte for byte as it was, or the run with --ja
    // below would start from something else.
    EXPECT_EQ(LiesDatei(o_.Verborgen("journal")), journal);
    const TLauf b = Qvt({"-C", o_.buch.string(), "journal-beiseitelegen", "--ja"});
    EXPECT_EQ(b.status, 0) << b.err;
    // Only the beginning of the new name is compared; the program chooses what follows the hyphen.
    EXPECT_NE(b.aus.find("Beiseitegelegt: " + o_.Verborgen("journal.beschaedigt-").string()),
              std::string::npos)
        << b.aus;
    EXPECT_FALSE(fs::exists(o_.Verborgen("journal")));
    EXPECT_EQ(Daten(o_.buch), daten);
    EXPECT_EQ(LiesDatei(o_.draussen / "x.qvt"), "draussen x\r\n");
    // Comes after the comparison with daten, since this deposit changes the data files.
    EXPECT_EQ(Qvt({"-C", o_.buch.string(), "einzahlen", "Ruun"}).status, 0);
    // Nothing left to set aside.
    EXPECT_EQ(Qvt({"-C", o_.buch.string(), "journal-beiseitelegen", "--ja"}).status, 3);
}

// The command never acts through a linked hidden folder either.
TEST_F(VerborgenerOrdner, BeiseitelegenFolgtKeinemVerweis) {
    fs::remove_all(o_.buch / ".quorvantel");
    fs::create_directory_symlink("../draussen/q", o_.buch / ".quorvantel");
    // draussen/q holds a journal, so a command that followed the link would find one to rename,
    // and this comparison would show it.
    const auto draussen = Bestand(o_.draussen);
    const TLauf l = Qvt({"-C", o_.buch.string(), "journal-beiseitelegen", "--ja"});
    EXPECT_EQ(l.status, 1);
    EXPECT_NE(l.err.find("des Buchs ist kein Ordner des Buchs"), std::string::npos) << l.err;
    EXPECT_EQ(Bestand(o_.draussen), draussen);
}

// The readers keep working on such a book, from its data files alone: a journal behind the link,
// which would show Elvorn's account as before the deposit, is never read.
TEST_F(VerborgenerOrdner, LeserFolgenKeinemVerweisDesVerborgenenOrdners) {
    fs::remove_all(o_.buch / ".quorvantel");
    fs::create_directory_symlink("../draussen/q", o_.buch / ".quorvantel");
    const auto draussen = Bestand(o_.draussen);
    const TLauf vorher = Qvt({"-C", o_.buch.string(), "buchungen", "--csv"});
    EXPECT_EQ(vorher.status, 0) << vorher.err;
    EXPECT_NE(vorher.aus.find("Elvorn"), std::string::npos) << vorher.aus;
    EXPECT_NE(
        vorher.err.find("Warnung: .quorvantel: der verborgene Ordner des Buchs ist kein Ordner"),
        std::string::npos)
        << vorher.err;
    // This is the note that a journal read through the link would bring up; its absence shows that
    // the reader did not take draussen/q for its own.
    EXPECT_EQ(vorher.err.find("unterbrochener Befehl"), std::string::npos) << vorher.err;
    EXPECT_EQ(Bestand(o_.draussen), draussen);
}

} // namespace
} // namespace qvt::test
