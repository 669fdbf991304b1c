// qvt end to end: the real program in a scratch directory under German settings.
#include "cli/qvtlauf.h"
#include "testhilfen.h"

#include <clocale>
#include <ctime>
#include <fcntl.h>
#include <locale.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qvt::test {
namespace {

// Year and month without a separator, the month padded to two digits: 2006 and 3 give "200603",
// the form used in the names of the cash files.
std::string Monat(int jahr, int monat) {
    return std::to_string(jahr) + (monat < 10 ? "0" : "") + std::to_string(monat);
}

// The booking month of a pact created today, and the one after it.
std::pair<std::string, std::string> DieserUndNaechsterMonat() {
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections below. The month after
    // December belongs to the next year: 200612 is followed by 200701.
    std::time_t jetzt = std::time(nullptr);
    std::tm t{};
    ::localtime_r(&jetzt, &t);
    const int j = t.tm_year + 1900, m = t.tm_mon + 1;
    return {Monat(j, m), m == 12 ? Monat(j + 1, 1) : Monat(j, m + 1)};
}

// The complete output of qvt status; a comparison with it also checks the order of the lines and
// that nothing else is printed.
std::string Status(const std::string& monat, const std::string& ein, const std::string& aus,
                   const std::string& kasse, const std::string& soz, const std::string& eigen) {
    return "Buchungsmonat: " + monat + "\nEingangsbuchungen: " + ein +
           "\nAusgangsbuchungen: " + aus + "\nKasse: " + kasse + "\nSozialanteil: " + soz +
           "\nEigenanteil: " + eigen + "\n";
}

// Each test gets a fresh book in dir_ and a second folder, ablage_, for things that must not lie
// in the book. The commands are separate runs of qvt, so what one step leaves for the next is what
// it wrote to the book's folder.
class QvtTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    }

    // qvt -C <scratch directory> ARGS
    TLauf Im(std::vector<std::string> argumente) {
        // -C goes in front of everything, so it is still read as an option when a test passes "--"
        // among its own arguments.
        argumente.insert(argumente.begin(), {"-C", dir_.Pfad().string()});
        return Qvt(argumente);
    }

    // A booking script beside the book, as a user keeps it; its full path.
    std::string Skript(std::string_view text) {
        SchreibeDatei(ablage_ / "skript.txt", AlsDatei(text));
        return (ablage_ / "skript.txt").string();
    }

    std::set<std::string> Dateien() const {
        // Names alone, without the hidden folder: a changed content does not show here and has to
        // be checked through status or the file itself.
        std::set<std::string> namen;
        for (const auto& e : std::filesystem::directory_iterator(dir_.Pfad()))
            if (e.path().filename() != ".quorvantel") namen.insert(e.path().filename().string());
        return namen;
    }

    void PaktAnlegen() {
        const TLauf l = Im({"pakt-anlegen", "--ja"});
        ASSERT_EQ(l.status, 0) << l.err;
    }

    TTempVerzeichnis dir_;
    TTempVerzeichnis ablage_;
};

TEST_F(QvtTest, StatusOhnePaktZeigtStricheUndSchreibtNichts) {
    const TLauf l = Im({"status"});
    EXPECT_EQ(l.status, 0);
    EXPECT_EQ(l.aus, Status("", "---", "---", "---", "---", "---"));
    EXPECT_EQ(l.err, "Kein Pakt in " + std::filesystem::canonical(dir_.Pfad()).string() + "\n");
    EXPECT_TRUE(Dateien().empty());
}

TEST_F(QvtTest, PaktAnlegenFragtUndSchreibtDiePaktdatei) {
    // Without --ja and without an answer the question counts as No: the command ends with status 3
    // and must not have written a file by then.
    const TLauf nein = Im({"pakt-anlegen"});
    EXPECT_EQ(nein.status, 3);
    EXPECT_TRUE(Dateien().empty());

    const TLauf ja = Im({"pakt-anlegen", "--ja"});
    ASSERT_EQ(ja.status, 0) << ja.err;
    const auto [monat, _] = DieserUndNaechsterMonat();
    EXPECT_EQ(Dateien(),
              (std::set<std::string>{"A_Quorvantel.qvt", "A_Kassendaten" + monat + ".qvt"}));
    // The bytes are compared as they lie on disk: the ä is the single byte E4, not the C3 A4 of
    // UTF-8 that the messages use, and lines end in CR LF.
    const std::string pakt = LiesDatei(dir_ / "A_Quorvantel.qvt");
    EXPECT_NE(pakt.find("HonorarEingangsbuchung=0,5\r\n"), std::string::npos);
    EXPECT_NE(pakt.find("SozVerh\xE4ltnisregler=0,5\r\n"), std::string::npos);
    EXPECT_EQ(Im({"status"}).aus, Status(monat, "0", "0", "0", "0,5", "0,5"));
}

// One month of the book through the commands, each step checked by its exit status, its
// messages and the six values afterwards.
struct TSchritt {
    // ein, aus, kasse and soz are what status shows after the step, so a refused step repeats the
    // values of the one before it. naechsterMonat stands last and has a default, so the steps
    // before the closing can leave it out.
    std::vector<std::string> argumente;
    int status;
    const char* err; // exact standard error; nullptr: some explanation, not checked word for word
    const char *ein, *aus, *kasse, *soz;
    bool naechsterMonat = false;
};

TEST_F(QvtTest, EinMonatMitEinzahlungAuszahlungUndAbschluss) {
    PaktAnlegen();
    const auto [monat, naechster] = DieserUndNaechsterMonat();
    // Kept in a variable of its own because the steps store the pointer from c_str(), which is
    // valid as long as this string lives unchanged.
    const std::string zweite =
        "Hinweis: F\xC3\xBCr diesen Tag / Monat existiert eine Buchung. Bitte die Korrektur "
        "benutzen\n";
    // The order matters, as each step starts from the book the previous one left. The cash goes
    // from 0 to 100 with the deposit, to 100 - 80 + 40 = 60 with the payout, to 60 - 2,5 = 57,5
    // with the fees of the closing and to 157,5 with the next month's deposit. The closing also
    // sets both counts back to 0.
    const std::vector<TSchritt> schritte = {
        {{"einzahlen", "Elvorn"}, 0, "", "1", "0", "100", "0,5"},
        {{"einzahlen", "Elvorn"}, 3, zweite.c_str(), "1", "0", "100", "0,5"},
        {{"einzahlen", "Bob"}, 3, nullptr, "1", "0", "100", "0,5"},
        {{"auszahlen", "Elvorn", "80"}, 3, nullptr, "1", "0", "100", "0,5"},
        // The box pays 80 and gets the own part 40 back: its balance falls by the social part.
        {{"auszahlen", "Elvorn", "80", "--ja"}, 0, "", "1", "1", "60", "0,5"},
        {{"auszahlen", "Niemand", "5", "--ja"},
         3,
         "Hinweis: Dieser Teilhaber existiert nicht.\n",
         "1",
         "1",
         "60",
         "0,5"},
        {{"auszahlen", "Elvorn", "12.5", "--ja"}, 3, nullptr, "1", "1", "60", "0,5"},
        {{"auszahlen", "Elvorn", "0", "--ja"}, 3, nullptr, "1", "1", "60", "0,5"},
        {{"monat-abschliessen"}, 3, nullptr, "1", "1", "60", "0,5"},
        {{"autobuchen", "skript.txt"}, 3, nullptr, "1", "1", "60", "0,5"},
        {{"pakt-anlegen", "--ja"},
         3,
         "Nicht ausgef\xC3\xBChrt: es existiert bereits ein Pakt.\n",
         "1",
         "1",
         "60",
         "0,5"},
        // The partner's file in any letter case: here the second deposit of the month.
        {{"einzahlen", "elvorn"}, 3, zweite.c_str(), "1", "1", "60", "0,5"},
        // Fees 0,5 + 2; the share: R = 100/182,5, X = 57,5/500, 15 % of the way from 0,5.
        {{"monat-abschliessen", "--ja"}, 0, "", "0", "0", "57,5", "0,5071", true},
        {{"einzahlen", "Elvorn"}, 0, "", "1", "0", "157,5", "0,5071", true},
    };
    SchreibeDatei(dir_ / "skript.txt", AlsDatei("NeuPakt,01.03.2006\n"));
    for (const TSchritt& s : schritte) {
        std::string befehl;
        for (const auto& a : s.argumente)
            befehl += " " + a;
        SCOPED_TRACE("qvt" + befehl);
        const TLauf l = Im(s.argumente);
        EXPECT_EQ(l.status, s.status);
        EXPECT_EQ(l.aus, "");
        if (s.err)
            EXPECT_EQ(l.err, s.err);
        else
            EXPECT_FALSE(l.err.empty());
        const std::string soz = s.soz;
        // The own part is what the social part leaves of 1: 1 - 0,5 = 0,5 before the closing and 1
        // - 0,5071 = 0,4929 after it. The table holds no other share, so a step with a new one
        // needs its own case here.
        const std::string eigen = soz == "0,5" ? "0,5" : "0,4929";
        EXPECT_EQ(Im({"status"}).aus,
                  Status(s.naechsterMonat ? naechster : monat, s.ein, s.aus, s.kasse, soz, eigen));
    }
    // Each month's deposit has its own line, while the sums run on across the closing: 100 + 100 =
    // 200 paid in, 80 paid out, and 40 as the own part at the share of 0,5 that held when the
    // payout was made.
    const std::string elvorn = LiesDatei(dir_ / "Elvorn.qvt");
    EXPECT_NE(elvorn.find("[Einzahlungen]\r\n" + monat + "_1=100\r\n" + naechster + "_1=100\r\n"),
              std::string::npos);
    EXPECT_NE(elvorn.find("SummeEinz=200\r\nSummeEigen=40\r\nSummeAusz=80\r\n"), std::string::npos);
}

// The second deposit is refused; the first is taken back and booked again: it is booked once,
// and the log shows every step.
TEST_F(QvtTest, ZweiteEinzahlungRueckgaengigUndNeuGebucht) {
    PaktAnlegen();
    const auto [monat, _] = DieserUndNaechsterMonat();
    std::time_t jetzt = std::time(nullptr);
    std::tm t{};
    ::localtime_r(&jetzt, &t);
    char heute[16];
    std::strftime(heute, sizeof heute, "%d.%m.%Y", &t);
    const std::string einzahlung = "Einzahlung von 100 f\xC3\xBCr Elvorn am " + std::string(heute);
    struct TFall {
        std::vector<std::string> argumente;
        int status;
        std::string aus, err;
    };
    // The fifth step succeeds because the fourth removed the month's deposit. The sixth then finds
    // nothing to restore: once the new deposit is booked, the one taken back can no longer come
    // back and stand beside it as a second.
    const std::vector<TFall> faelle = {
        {{"einzahlen", "Elvorn"}, 0, "", ""},
        {{"einzahlen", "Elvorn"},
         3,
         "",
         "Hinweis: F\xC3\xBCr diesen Tag / Monat existiert eine Buchung. Bitte die Korrektur "
         "benutzen\n"},
        {{"rueckgaengig"},
         3,
         "",
         "Nicht ausgef\xC3\xBChrt: die R\xC3\xBC"
         "ckfrage wurde nicht mit Ja beantwortet.\n"},
        {{"rueckgaengig", "--ja"},
         0,
         "Zur\xC3\xBC"
         "ckgenommen: " +
             einzahlung + "\n",
         ""},
        {{"einzahlen", "Elvorn"}, 0, "", ""},
        {{"wiederherstellen", "--ja"},
         3,
         "",
         "Hinweis: Es gibt keinen zur\xC3\xBC"
         "ckgenommenen Befehl, der wiederhergestellt werden kann.\n"},
    };
    for (const TFall& f : faelle) {
        std::string befehl;
        for (const auto& a : f.argumente)
            befehl += " " + a;
        SCOPED_TRACE("qvt" + befehl);
        const TLauf l = Im(f.argumente);
        EXPECT_EQ(l.status, f.status);
        EXPECT_EQ(l.aus, f.aus);
        EXPECT_EQ(l.err, f.err);
    }
    const std::string status = Im({"status"}).aus;
    EXPECT_NE(status.find("Eingangsbuchungen: 1\nAusgangsbuchungen: 0\nKasse: 100\n"),
              std::string::npos)
        << status;
    // The blank line right after the entry closes the section, which shows that no further deposit
    // is listed behind it.
    EXPECT_NE(LiesDatei(dir_ / "Elvorn.qvt").find("[Einzahlungen]\r\n" + monat + "_1=100\r\n\r\n"),
              std::string::npos);

    // Pact, deposit, refusal, taking back, deposit, refusal; the No was no command.
    const TLauf protokoll = Im({"protokoll"});
    EXPECT_EQ(protokoll.status, 0);
    std::vector<std::string> zeilen, befehle;
    for (std::size_t anfang = 0, ende;
         (ende = protokoll.aus.find('\n', anfang)) != std::string::npos; anfang = ende + 1)
        zeilen.push_back(protokoll.aus.substr(anfang, ende - anfang));
    for (const std::string& zeile : zeilen) {
        // Number and command: the second and third of the tab-separated fields.
        const auto t1 = zeile.find('\t'), t3 = zeile.find('\t', zeile.find('\t', t1 + 1) + 1);
        // Takes what lies between the first and the third tab: "15.03.2006 10:00:00\t7\teinzahlen
        // Elvorn 100\tausgeführt" gives "7\teinzahlen Elvorn 100". The time has to stay out of the
        // comparison, as it differs from run to run.
        befehle.push_back(zeile.substr(t1 + 1, t3 - t1 - 1));
    }
    // A command carried out gets the next number and a refused one a dash, while taking back
    // repeats the number of the command it undoes: deposit 2 is undone under 2, and the new
    // deposit becomes 3.
    EXPECT_EQ(befehle,
              (std::vector<std::string>{"1\tpakt-anlegen", "2\teinzahlen Elvorn 100",
                                        "-\teinzahlen Elvorn 100", "2\trueckgaengig: " + einzahlung,
                                        "3\teinzahlen Elvorn 100", "-\twiederherstellen"}));
    // Another count ends the test here, since the next check reads the fifth and sixth elements.
    ASSERT_EQ(zeilen.size(), 6u);
    EXPECT_EQ(Im({"protokoll", "--letzte", "2"}).aus, zeilen[4] + "\n" + zeilen[5] + "\n");
}

// Taking back and restoring a script run at a terminal: the question says what goes or comes
// back, and Enter alone is No.
TEST_F(QvtTest, SkriptlaufZuruecknehmenFragtMitDemUmfangUndNeinAlsVorgabe) {
    TTempVerzeichnis ablage;
    // The script creates the pact itself, so taking the run back has to leave no file of the book
    // at all. Its one deposit, one payout and one closing are the "2 Buchungen und 1
    // Monatsabschluss" that the question names.
    SchreibeDatei(ablage / "skript.txt", AlsDatei("NeuPakt,01.03.2006\n"
                                                  "Einzahlg,Elvorn,100\n"
                                                  "Datum,15.03.2006\n"
                                                  "Auszahlg,Elvorn,\"40,50\"\n"
                                                  "Monatsab,200603\n"));
    ASSERT_EQ(Im({"autobuchen", (ablage / "skript.txt").string()}).status, 0);
    const std::set<std::string> danach = Dateien();
    // An answer typed ahead waits in the terminal until qvt asks.
    auto antworte = [&](const std::string& befehl, const std::string& antwort) {
        // A pseudo-terminal plays the user's part: qvt gets the slave side as its input, and the
        // test writes to the master side. grantpt and unlockpt have to come before the slave is
        // opened, and O_NOCTTY keeps either side from becoming the controlling terminal of the
        // test process.
        const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(terminal, 0);
        EXPECT_EQ(::grantpt(terminal), 0);
        EXPECT_EQ(::unlockpt(terminal), 0);
        const int eingabe = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY);
        EXPECT_GE(eingabe, 0);
        EXPECT_EQ(::write(terminal, antwort.data(), antwort.size()),
                  static_cast<ssize_t>(antwort.size()));
        const TLauf l = QvtMitEingabe({"-C", dir_.Pfad().string(), befehl}, eingabe);
        ::close(eingabe);
        ::close(terminal);
        return l;
    };
    // The literal is split after \xBC because a hex escape takes in every hex digit that follows
    // it: unsplit, the c of "ck" would become part of the character code. The same holds for the
    // other split texts in these tests.
    const std::string zurueck = "R\xC3\xBC"
                                "ckg\xC3\xA4ngig: Buchungsskript \"skript.txt\" zur\xC3\xBC"
                                "cknehmen? Das nimmt 2 Buchungen und 1 Monatsabschluss des Monats "
                                "200603 zur\xC3\xBC"
                                "ck. [j/N] ";
    const std::string nein = "Nicht ausgef\xC3\xBChrt: die R\xC3\xBC"
                             "ckfrage wurde nicht mit Ja beantwortet.\n";
    TLauf l = antworte("rueckgaengig", "\n");
    EXPECT_EQ(l.status, 3);
    // Question and refusal both go to standard error, one directly behind the other, since the
    // line end comes from the terminal's user and not from qvt.
    EXPECT_EQ(l.err, zurueck + nein);
    EXPECT_EQ(Dateien(), danach);
    l = antworte("rueckgaengig", "j\n");
    EXPECT_EQ(l.status, 0) << l.err;
    EXPECT_EQ(l.err, zurueck);
    EXPECT_TRUE(Dateien().empty());
    l = antworte("wiederherstellen", "\n");
    EXPECT_EQ(l.status, 3);
    EXPECT_EQ(l.err, "Wiederherstellen: Buchungsskript \"skript.txt\" wiederherstellen? Das stellt "
                     "2 Buchungen und 1 Monatsabschluss des Monats 200603 wieder her. [j/N] " +
                         nein);
    EXPECT_TRUE(Dateien().empty());
}

TEST_F(QvtTest, MonatOhneEinzahlungenNimmtQuoteUndReserveAlsNull) {
    PaktAnlegen();
    const auto [_, naechster] = DieserUndNaechsterMonat();
    const TLauf l = Im({"monat-abschliessen", "--ja"});
    EXPECT_EQ(l.status, 0) << l.err;
    // R = X = 0, so the target is 0 and the share moves 15 % of the way there.
    EXPECT_EQ(Im({"status"}).aus, Status(naechster, "0", "0", "0", "0,425", "0,575"));
}

TEST_F(QvtTest, NichtPositiveSummeAusEinUndAuszahlungenStopptDenAbschluss) {
    PaktAnlegen();
    const auto [monat, _] = DieserUndNaechsterMonat();
    ASSERT_EQ(Im({"einzahlen", "Elvorn"}).status, 0);
    const auto kasse = dir_ / ("A_Kassendaten" + monat + ".qvt");
    std::string text = LiesDatei(kasse);
    // The search text takes in both line ends, so it matches the whole line with the value 0 and
    // not a longer key that merely ends in the same word.
    const std::string alt = "\r\nAuszahlungen=0\r\n";
    ASSERT_NE(text.find(alt), std::string::npos);
    text.replace(text.find(alt), alt.size(), "\r\nAuszahlungen=-500\r\n");
    SchreibeDatei(kasse, text);

    const TLauf l = Im({"monat-abschliessen", "--ja"});
    // The sum in the message is the -500 written into the file, plus the fee of 0,5 for the one
    // deposit, plus the 100 deposited: -399,5. The same sum is the divisor of the quota, 80 + 2,5
    // + 100 = 182,5 in the month tested further up, so the closing cannot go on when it is zero or
    // negative.
    EXPECT_EQ(l.status, 1);
    // The start names the file changed by hand first.
    EXPECT_EQ(l.err, "Hinweis: Seit dem letzten Befehl außerhalb des Programms geändert: "
                     "A_Kassendaten" +
                         monat +
                         ".qvt. \"qvt pruefen\" (im Fenster \"Buch "
                         "prüfen …\") nennt alles, was das Protokoll davon weiß.\n"
                         "Fehler: Der Sozialanteil kann nicht berechnet werden: Auszahlungen und "
                         "Einzahlungen des Monats ergeben zusammen -399,5.\n");
    // The failed closing must leave the book as it was in both respects that a closing changes:
    // the booking month has not moved on and the share is still the old one.
    const std::string status = Im({"status"}).aus;
    EXPECT_EQ(status.rfind("Buchungsmonat: " + monat + "\n", 0), 0u) << status;
    EXPECT_NE(status.find("Sozialanteil: 0,5\n"), std::string::npos) << status;
}

// Names that would leave the working directory, hit other files or cannot be stored.
class QvtName : public QvtTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(QvtName, WirdAbgelehntUndLegtKeineDateiAn) {
    PaktAnlegen();
    // Taken once the pact exists, so the comparison in the loop shows a file that a refused
    // command added or removed.
    const std::set<std::string> vorher = Dateien();
    for (const std::vector<std::string>& befehl :
         {std::vector<std::string>{"einzahlen", GetParam()},
          std::vector<std::string>{"auszahlen", GetParam(), "5", "--ja"}}) {
        SCOPED_TRACE(befehl[0]);
        const TLauf l = Im(befehl);
        EXPECT_EQ(l.status, 3);
        EXPECT_FALSE(l.err.empty());
        EXPECT_EQ(Dateien(), vorher);
    }
    // "../boese" would put its file one level above the book, where Dateien does not look.
    EXPECT_FALSE(std::filesystem::exists(dir_.Pfad().parent_path() / "boese.qvt"));
    EXPECT_NE(Im({"status"}).aus.find("Eingangsbuchungen: 0\n"), std::string::npos);
}

// Some names would leave the folder through a path separator, some hold wildcards, and
// A_Quorvantel and A_Kassendaten209901 have the form of the pact's and the cash files' names.
// COM1, nul.txt and Lpt3.qvt are device names on Windows, whatever their letter case or ending.
// The last two end in a period and in a no-break space, the bytes C2 A0.
INSTANTIATE_TEST_SUITE_P(Namen, QvtName,
                         ::testing::Values("Bob", "../boese", "unter/boese", "*.qvt", "Elv?rn",
                                           "A_Quorvantel", "A_Kassendaten209901", "Na=me",
                                           "Zeichen\xE2\x82\xAC\xE2\x98\x83", "Tab\tName", "COM1",
                                           "nul.txt", "Lpt3.qvt", "Elvorn.", "Elvorn\xC2\xA0"));

TEST_F(QvtTest, AutobuchenSpieltEinSkriptAbUndNenntUebersprungeneZeilen) {
    // The last line has no line end and still counts, as does the blank one, which makes seven
    // lines read. The blank line is not reported as skipped; the one that is skipped is Bob's, and
    // the two bookings are Elvorn's deposit and payout.
    const TLauf l = Im({"autobuchen", Skript("NeuPakt,01.03.2006\n"
                                             "Einzahlg,Elvorn,100\n"
                                             "Einzahlg,Bob,100\n"
                                             "\n"
                                             "Datum,15.03.2006\n"
                                             "Auszahlg,Elvorn,\"40,50\"\n"
                                             "Monatsab,200603")});
    EXPECT_EQ(l.status, 0) << l.err;
    EXPECT_EQ(l.aus, "Zeilen gelesen: 7, Buchungen: 2, Abschl\xC3\xBCsse: 1, \xC3\xBC"
                     "bersprungen: 1\n");
    EXPECT_EQ(l.err.rfind("\xC3\x9C"
                          "bersprungen: Zeile 3: ",
                          0),
              0u)
        << l.err;
    EXPECT_NE(l.err.find("Bob"), std::string::npos);
    EXPECT_EQ(std::count(l.err.begin(), l.err.end(), '\n'), 1);
    // 100 in, 40,50 out at 0,5 (social part 20,25), fees 2,50.
    EXPECT_EQ(Im({"status"}).aus, Status("200604", "0", "0", "77,25", "0,5296", "0,4704"));
    EXPECT_TRUE(Dateien().count("A_Anwaltshonorare200603.qvt"));
    EXPECT_NE(LiesDatei(dir_ / "Elvorn.qvt").find("[Auszahlungen]\r\n15.03.2006_1=40,5\r\n"),
              std::string::npos);
}

// A script that ends the run with an error. The mark @SKRIPT@ in err is replaced by the script's
// full path in the test, as the path is not known before the test has its folder.
struct TSkriptFehler {
    const char* name;
    const char* skript; // nullptr: no script file
    const char* err;
    bool paktBleibt; // the pact of the first line stays when a later line fails
};

class QvtSkriptFehler : public QvtTest, public ::testing::WithParamInterface<TSkriptFehler> {};

TEST_P(QvtSkriptFehler, EndetMitFehlerboxTextUndStatus1) {
    const TSkriptFehler& f = GetParam();
    const std::string skript = f.skript ? Skript(f.skript) : (ablage_ / "skript.txt").string();
    const TLauf l = Im({"autobuchen", skript});
    EXPECT_EQ(l.status, 1);
    std::string err = f.err;
    // 8 is the length of the mark @SKRIPT@, so exactly the mark gives way to the path.
    if (auto pos = err.find("@SKRIPT@"); pos != std::string::npos) err.replace(pos, 8, skript);
    EXPECT_EQ(l.err, err);
    EXPECT_EQ(l.aus, "");
    EXPECT_EQ(Dateien().count("A_Quorvantel.qvt"), f.paktBleibt ? 1u : 0u);
    EXPECT_EQ(Dateien().count("Elvorn.qvt"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, QvtSkriptFehler,
    ::testing::Values(
        TSkriptFehler{
            "UngueltigesDatum", "NeuPakt,01.03.2006\nDatum,32.13.2006\nEinzahlg,Elvorn,100\n",
            "Fehler: '32.13.2006' ist keine g\xC3\xBCltige Datums- und Uhrzeitangabe.\n", true},
        // Named in full, its closing quote taking the place of the period.
        TSkriptFehler{"DateiFehlt", nullptr, "Fehler: Datei nicht gefunden: \"@SKRIPT@\"\n", false},
        // A message ending in ")" gets no period.
        TSkriptFehler{"BetragFehlt", "NeuPakt,01.03.2006\nEinzahlg,Elvorn\n",
                      "Fehler: Listenindex \xC3\xBC"
                      "berschreitet das Maximum (2)\n",
                      true}),
    [](const auto& info) { return std::string(info.param.name); });

// -C names the book, never where the script is: a relative DATEI is found from where qvt was
// started, though the book holds a script of the same name; a missing one is named in full.
TEST_F(QvtTest, AutobuchenFindetDasSkriptVomArbeitsverzeichnisAus) {
    // The messages are expected to give the full, resolved path, so a temporary folder reached
    // through a link has to be resolved here too.
    const std::filesystem::path ort = std::filesystem::canonical(ablage_.Pfad());
    std::filesystem::create_directory(ort / "unter");
    SchreibeDatei(ort / "unter" / "skript.txt", AlsDatei("NeuPakt,01.03.2006\n"
                                                         "Einzahlg,Elvorn,100\n"));
    // A decoy inside the book: if qvt looked for the script under -C, the first case would succeed
    // and Falsch would get a file.
    SchreibeDatei(dir_ / "unter.txt", AlsDatei("NeuPakt,01.03.2006\nEinzahlg,Falsch,100\n"));
    const std::string buch = dir_.Pfad().string();
    TArbeitsverzeichnis im(ort);
    // A file missing from an existing folder and a folder missing on the way give different
    // messages, both with "." already taken out of the path. The third path makes a detour and
    // arrives at unter/skript.txt. It comes last, so the two errors meet a book without a pact.
    const struct {
        std::string datei;
        int status;
        std::string err;
    } faelle[] = {
        {"unter.txt", 1,
         "Fehler: Datei nicht gefunden: \"" + (ort / "unter.txt").string() + "\"\n"},
        {"./fehlt/skript.txt", 1,
         "Fehler: Ung\xC3\xBCltiger Dateiname: \"" + (ort / "fehlt/skript.txt").string() + "\"\n"},
        {"unter/../unter/./skript.txt", 0, ""},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.datei);
        const TLauf l = Qvt({"-C", buch, "autobuchen", f.datei});
        EXPECT_EQ(l.status, f.status);
        EXPECT_EQ(l.err, f.err);
    }
    EXPECT_TRUE(Dateien().count("Elvorn.qvt"));
    EXPECT_FALSE(Dateien().count("Falsch.qvt"));
    // Nothing of the script's is left in the book for the check to find.
    std::filesystem::remove(dir_ / "unter.txt");
    const TLauf pruefen = Qvt({"-C", buch, "pruefen"});
    EXPECT_EQ(pruefen.status, 0) << pruefen.aus;
    // The log says which script ran.
    EXPECT_NE(Qvt({"-C", buch, "protokoll"}).aus.find("autobuchen " + (ort / "unter").string()),
              std::string::npos);
}

// Called wrongly: status 2; refused because there is no pact: status 3. Neither does anything.
class QvtAufruf : public QvtTest,
                  public ::testing::WithParamInterface<std::pair<std::vector<std::string>, int>> {};

TEST_P(QvtAufruf, EndetMitStatus2Oder3OhneEtwasZuTun) {
    const TLauf l = Im(GetParam().first);
    EXPECT_EQ(l.status, GetParam().second);
    EXPECT_EQ(l.aus, "");
    EXPECT_FALSE(l.err.empty());
    EXPECT_TRUE(Dateien().empty());
}

using TAufruf = std::pair<std::vector<std::string>, int>;
// Im puts -C and the folder in front, so the empty case is a call without a command, and the case
// "-C" is a second -C without its value. The cases with 3 are well formed and fail for want of a
// pact; the others are already wrong in their form.
INSTANTIATE_TEST_SUITE_P(
    Aufrufe, QvtAufruf,
    ::testing::Values(TAufruf{{}, 2}, TAufruf{{"buchen"}, 2}, TAufruf{{"status", "mehr"}, 2},
                      TAufruf{{"einzahlen"}, 2}, TAufruf{{"einzahlen", "Elvorn"}, 3},
                      TAufruf{{"auszahlen", "Elvorn"}, 2},
                      TAufruf{{"auszahlen", "Elvorn", "5", "--ja"}, 3},
                      TAufruf{{"monat-abschliessen", "--ja"}, 3}, TAufruf{{"autobuchen"}, 2},
                      TAufruf{{"--unbekannt", "status"}, 2}, TAufruf{{"protokoll", "--letzte"}, 2},
                      TAufruf{{"protokoll", "--letzte", "x"}, 2},
                      TAufruf{{"status", "--letzte", "1"}, 2}, TAufruf{{"rueckgaengig", "mehr"}, 2},
                      TAufruf{{"-C"}, 2}));

// "--" ends the options: a partner a script named like an option can be booked for, and what
// follows it is never an option, not even -C or --ja.
TEST_F(QvtTest, NachDoppelstrichIstJedesWortEinArgument) {
    // The script's closing sets the counts of the month back to 0, so the deposit of the first
    // case is the first of its month: it is accepted and status shows 1.
    ASSERT_EQ(Im({"autobuchen", Skript("NeuPakt,01.03.2006\n"
                                       "Einzahlg,--help,100\n"
                                       "Monatsab,200603\n")})
                  .status,
              0);
    ASSERT_TRUE(std::filesystem::exists(dir_ / "--help.qvt"));
    const std::string fehlt = (dir_ / "fehlt").string();
    const std::string hilfe = "Hilfe: qvt --help\n";
    struct TFall {
        std::vector<std::string> argumente;
        int status;
        std::string err;
        const char *ein, *aus; // the bookings afterwards
    };
    // The second case has --ja behind "--", where it becomes a third argument of auszahlen and
    // makes the call wrong; the third has it in front and is carried out. In the fourth, "-C"
    // itself is taken for the command. The folder fehlt is named in two cases and must not come
    // into being.
    const std::vector<TFall> faelle = {
        {{"einzahlen", "--", "--help"}, 0, "", "1", "0"},
        {{"auszahlen", "--", "--help", "10", "--ja"},
         2,
         "qvt: Aufruf: qvt auszahlen TEILHABER BETRAG [--ja]\n" + hilfe,
         "1",
         "0"},
        {{"auszahlen", "--ja", "--", "--help", "10"}, 0, "", "1", "1"},
        {{"--", "-C", fehlt, "status"}, 2, "qvt: unbekannter Befehl \"-C\"\n" + hilfe, "1", "1"},
        {{"status", "--", "-C", fehlt}, 2, "qvt: Aufruf: qvt status\n" + hilfe, "1", "1"},
        {{"einzahlen", "--unbekannt", "--", "--help"},
         2,
         "qvt: unbekannte Option \"--unbekannt\"\n" + hilfe,
         "1",
         "1"},
    };
    for (const TFall& f : faelle) {
        std::string befehl;
        for (const auto& a : f.argumente)
            befehl += " " + a;
        SCOPED_TRACE("qvt" + befehl);
        const TLauf l = Im(f.argumente);
        EXPECT_EQ(l.status, f.status);
        EXPECT_EQ(l.aus, "");
        EXPECT_EQ(l.err, f.err);
        const std::string status = Im({"status"}).aus;
        EXPECT_NE(status.find("Eingangsbuchungen: " + std::string(f.ein) + "\n"), std::string::npos)
            << status;
        EXPECT_NE(status.find("Ausgangsbuchungen: " + std::string(f.aus) + "\n"), std::string::npos)
            << status;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "fehlt"));
}

// The peak memory of qvt replaying the script dir/skript.txt, in bytes.
long SpitzenspeicherDerWiedergabe(const std::filesystem::path& dir) {
    return SpitzenspeicherVonQvt({"-C", dir.string(), "autobuchen", (dir / "skript.txt").string()});
}

// A replay holds the script's text and nothing per line: blank and skipped lines cost no memory
// beyond their bytes (16 bytes a line would be 256 MiB for the blank lines here).
TEST_F(QvtTest, LeereUndUebersprungeneZeilenKostenKeinenSpeicher) {
#if defined(QVT_ASAN)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine";
#endif
    // A script of one line measures what qvt needs to create a pact. The scripts below begin with
    // the same line, so what they need beyond it comes from the lines added.
    SchreibeDatei(dir_ / "skript.txt", "NeuPakt,01.03.2006\n");
    const long grund = SpitzenspeicherDerWiedergabe(dir_.Pfad());
    ASSERT_GT(grund, 0);
    // The sizes are 16 Mi lines of 1 byte, 8 Mi of 2 bytes, 1 Mi of 2 bytes and 1 Mi of 15 bytes,
    // so the scripts come to about 16, 16, 2 and 15 MiB.
    const struct {
        const char* name;
        std::string zeile;
        std::size_t anzahl;
    } faelle[] = {
        {"leer", "\n", std::size_t{16} << 20},
        {"leerMitCr", "\r\n", std::size_t{8} << 20},
        {"unbekannt", "x\n", std::size_t{1} << 20},
        {"kurzerName", "Einzahlg,Bob,1\n", std::size_t{1} << 20},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        // Every case needs a book of its own, because its script starts with NeuPakt and so
        // expects a folder without a pact.
        TTempVerzeichnis buch;
        // Written piece by piece: the peak of qvt counts what this process holds when it
        // starts qvt.
        std::size_t groesse = 0;
        {
            std::ofstream skript(buch / "skript.txt", std::ios::binary);
            skript << "NeuPakt,01.03.2006\n";
            for (std::size_t i = 0; i < f.anzahl; ++i)
                skript << f.zeile;
            groesse = static_cast<std::size_t>(skript.tellp());
        }
        const long spitze = SpitzenspeicherDerWiedergabe(buch.Pfad());
        ASSERT_GT(spitze, 0);
        // The script's own size plus 8 MiB is allowed above the base: 24 MiB for the blank lines,
        // far below the 256 MiB that 16 bytes a line would take.
        EXPECT_LT(spitze - grund, static_cast<long>(groesse + (std::size_t{8} << 20)))
            << "Skript " << groesse << " Bytes";
    }
}

TEST_F(QvtTest, VerzeichnisDasFehltIstEinFehler) {
    // Qvt is called directly, since Im would put the -C of the existing book in front. A wrong
    // folder is an error with status 1, not a wrong call with status 2, and must not be created on
    // the way.
    const TLauf l = Qvt({"-C", (dir_ / "fehlt").string(), "status"});
    EXPECT_EQ(l.status, 1);
    EXPECT_EQ(l.err.rfind("Fehler: ", 0), 0u) << l.err;
    EXPECT_EQ(l.aus, "");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "fehlt"));
}

// A book its user may not write: every command that writes is refused with one message before
// it tries, naming the folder; the readers read. As root the commands run as nobody, for whom
// the permission bits hold.
TEST_F(QvtTest, SchreibgeschuetztesBuchWirdNurGelesen) {
    namespace fs = std::filesystem;
    PaktAnlegen();
    ASSERT_EQ(Im({"einzahlen", "Elvorn"}).status, 0);
    const fs::path verborgen = dir_ / ".quorvantel";
    const std::string buch = fs::canonical(dir_.Pfad()).string();
    const std::string nurLesen =
        "; qvt kann das Buch dort nur lesen (status, verlauf, buchungen, konto, journal, pruefen, "
        "protokoll).\n";
    struct TFall {
        const char* name;
        fs::perms buchRechte;
        std::string meldung;
    };
    // The hidden folder is read-only in both cases. If the book's own folder is so as well, the
    // message names that one, otherwise the hidden one. 0555 still allows listing and entering a
    // folder, which the reading commands need.
    const TFall faelle[] = {
        {"Buchungsverzeichnis", fs::perms(0555),
         "Fehler: Das Buchungsverzeichnis \"" + buch +
             "\" ist schreibgeschützt: dieser Benutzer hat dort kein Schreibrecht" + nurLesen},
        {"verborgener Ordner", fs::perms(0755),
         "Fehler: Der Ordner \"" + buch +
             "/.quorvantel\" des Buchs ist schreibgeschützt: dieser Benutzer hat dort kein "
             "Schreibrecht" +
             nurLesen},
    };
    // Several of these would fail for reasons of their own even in a writable book: a pact exists
    // already, s.txt does not exist, and nothing has been taken back that could be restored. That
    // all of them give the same message shows that the right to write is checked first.
    const std::vector<std::vector<std::string>> schreibende = {{"pakt-anlegen", "--ja"},
                                                               {"einzahlen", "Ruun"},
                                                               {"auszahlen", "Elvorn", "5", "--ja"},
                                                               {"monat-abschliessen", "--ja"},
                                                               {"autobuchen", "s.txt"},
                                                               {"rueckgaengig", "--ja"},
                                                               {"wiederherstellen", "--ja"},
                                                               {"journal-beiseitelegen", "--ja"}};
    for (const TFall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Opens everything for reading by all users, since the commands may run as a user who does
        // not own the files. The write permission is then withdrawn from the folders in the two
        // lines after the loop.
        for (const auto& e : fs::recursive_directory_iterator(dir_.Pfad()))
            fs::permissions(e.path(), fs::perms(e.is_directory() ? 0755 : 0644));
        fs::permissions(verborgen, fs::perms(0555));
        fs::permissions(dir_.Pfad(), f.buchRechte);
        const auto vorher = Bestand(dir_.Pfad());
        const std::string protokoll = LiesDatei(verborgen / "protokoll");
        // A child's expectations do not reach the test: it reports what differed.
        EXPECT_TRUE(OhneRootRechte(dir_.Pfad(), [&] {
            bool ok = true;
            for (const auto& befehl : schreibende) {
                const TLauf l = Im(befehl);
                // A difference goes to standard error and into ok, whose value is what the outer
                // EXPECT_TRUE sees. The loop carries on after it, so one run names all commands
                // that behaved differently.
                if (l.status != 1 || l.err != f.meldung || !l.aus.empty()) {
                    std::cerr << befehl[0] << ": Status " << l.status << ", " << l.err;
                    ok = false;
                }
            }
            const TLauf status = Im({"status"});
            const TLauf verlauf = Im({"verlauf"});
            if (status.status != 0 ||
                status.aus.find("Eingangsbuchungen: 1\n") == std::string::npos ||
                verlauf.status != 0) {
                std::cerr << "status: " << status.err << verlauf.err;
                ok = false;
            }
            return ok;
        }));
        EXPECT_EQ(Bestand(dir_.Pfad()), vorher);
        EXPECT_EQ(LiesDatei(verborgen / "protokoll"), protokoll); // not even a refusal's line
        // Write permission comes back before the next case and before the fixture clears the
        // folder, as removing an entry takes write permission on the folder that holds it.
        fs::permissions(dir_.Pfad(), fs::perms(0755));
        fs::permissions(verborgen, fs::perms(0755));
    }
}

// A book on a mount that is read-only, for root as well: bound read-only onto itself in a
// mount namespace of its own, where the system allows one (root with CAP_SYS_ADMIN).
TEST_F(QvtTest, BuchAufEinemNurLesbarenDatentraeger) {
    const char* unshare = "/usr/bin/unshare";
    // Running /bin/true in a mount namespace of its own tries out whether this system and user may
    // have one; a missing unshare is caught before that.
    if (::access(unshare, X_OK) != 0 || Programm(unshare, {"-m", "/bin/true"}).status != 0)
        GTEST_SKIP() << "kein eigener Mount-Namensraum möglich";
    PaktAnlegen();
    const std::string buch = std::filesystem::canonical(dir_.Pfad()).string();
    const auto vorher = Bestand(dir_.Pfad());
    auto nurLesbar = [&](const std::string& befehl) {
        // The shell takes the words after the script text as $0, $1 and $2: "sh", the book and the
        // program. The two paths are quoted and stay whole, while befehl is pasted into the text
        // and split at its spaces. Through exec qvt takes the shell's place, so the exit status is
        // qvt's own. The mount exists in the namespace alone and goes with it, so each call starts
        // from the ordinary folder.
        return Programm(unshare,
                        {"-m", "/bin/sh", "-c",
                         "mount --bind -o ro \"$1\" \"$1\" && exec \"$2\" -C \"$1\" " + befehl,
                         "sh", buch, QVT_PROGRAMM});
    };
    const TLauf einzahlen = nurLesbar("einzahlen Elvorn");
    EXPECT_EQ(einzahlen.status, 1);
    EXPECT_EQ(einzahlen.err, "Fehler: Das Buchungsverzeichnis \"" + buch +
                                 "\" ist schreibgeschützt: es liegt auf einem Datenträger, der "
                                 "nur zum Lesen eingehängt ist; qvt kann das Buch dort nur lesen "
                                 "(status, verlauf, buchungen, konto, journal, pruefen, "
                                 "protokoll).\n");
    const TLauf status = nurLesbar("status");
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_NE(status.aus.find("Eingangsbuchungen: 0\n"), std::string::npos) << status.aus;
    EXPECT_EQ(Bestand(dir_.Pfad()), vorher);
}

} // namespace
} // namespace qvt::test
