// Script replay: golden cases from tests/data/skripte and a table of line cases.
#include "base/fehler.h"
#include "testbuch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#endif

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

// Each folder holds skript.txt and, under erwartet/, every file the replay must leave,
// byte for byte; fehler.txt, when present, is the message that ends the replay.
class Skriptfall : public ::testing::TestWithParam<std::string> {};

// The replay's error is caught, not let through, because a script that ends with an error still
// leaves files behind, and those are compared as strictly as after a clean end. Message, file
// contents and file names are checked separately, so one run reports every kind of difference.
TEST_P(Skriptfall, HinterlaesstGenauDieErwartetenDateien) {
    const fs::path fall = fs::path(Testdaten("skripte")) / GetParam();
    TTestBuch t;
    // Pinned before Start, so that a day taken from the surface is the same on each run and the
    // files can match byte for byte.
    t.ui.heute = KodiereDatum(2026, 12, 22);
    t.buch.Start();
    std::string fehler;
    try {
        t.buch.Autobuchen((fall / "skript.txt").string());
    } catch (const TQvtFehler& e) {
        fehler = FehlerboxText(e.what());
    }
    // Only the presence of the variable counts, so a value of "0" regenerates as well. The
    // comparisons below still run, then against the files just copied.
    if (std::getenv("QVT_FIXTURES_NEU")) {
        // Regenerating on purpose: the replay's files become the expectation.
        fs::remove_all(fall / "erwartet");
        // Built anew after the removal, so that a file the replay no longer writes does not linger
        // among the expected ones.
        fs::create_directories(fall / "erwartet");
        for (const auto& e : fs::directory_iterator(t.dir.Pfad()))
            if (e.is_regular_file())
                fs::copy_file(e.path(), fall / "erwartet" / e.path().filename());
        // A message left from an earlier run has to go, since its mere presence makes the case
        // expect an error. Removing a file that is not there does no harm.
        if (fehler.empty())
            fs::remove(fall / "fehler.txt");
        else
            SchreibeDatei(fall / "fehler.txt", fehler + "\n");
    }
    std::string erwarteterFehler;
    if (fs::exists(fall / "fehler.txt")) {
        erwarteterFehler = LiesDatei(fall / "fehler.txt");
        // Regenerating ends the message with a line feed that the caught text does not have. Only
        // line feeds are cut; a carriage return would stay and fail the comparison.
        while (!erwarteterFehler.empty() && erwarteterFehler.back() == '\n')
            erwarteterFehler.pop_back();
    }
    EXPECT_EQ(fehler, erwarteterFehler);
    // The contents are compared by walking the expected files, which cannot reveal a surplus one;
    // comparing the two sets of names does that.
    std::set<std::string> erwartet, da;
    for (const auto& e : fs::directory_iterator(fall / "erwartet")) {
        erwartet.insert(e.path().filename().string());
        EXPECT_EQ(t.Datei(e.path().filename().string()), LiesDatei(e.path()))
            << e.path().filename();
    }
    for (const auto& e : fs::directory_iterator(t.dir.Pfad()))
        if (e.path().filename() != ".quorvantel") da.insert(e.path().filename().string());
    EXPECT_EQ(da, erwartet);
}

// A new folder under skripte becomes a case without any change here. The names are sorted because
// directory iteration has no guaranteed order.
std::vector<std::string> Faelle() {
    std::vector<std::string> namen;
    for (const auto& e : fs::directory_iterator(Testdaten("skripte")))
        if (e.is_directory()) namen.push_back(e.path().filename().string());
    std::sort(namen.begin(), namen.end());
    return namen;
}

// The folder name becomes the test name, so it may hold only ASCII letters, digits and
// underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Golden, Skriptfall, ::testing::ValuesIn(Faelle()),
                         [](const auto& info) { return info.param; });

// One row of the table: the script is replayed into a fresh book, the error and the notices must
// match exactly, and then pruefe looks at what the book left.
struct TZeilenfall {
    const char* name;
    std::string skript; // bytes
    std::string fehler; // error-box text, empty when the replay runs to its end
    // Compared in order and number, so an empty list demands that no notice came. Skipped lines
    // are not notices; they are recorded in uebersprungen.
    std::vector<std::string> hinweise;
    std::function<void(TTestBuch&)> pruefe;
};

// Gives back the line itself when it is found and otherwise a text saying what is missing, so that
// a failing EXPECT_EQ explains itself. The line end is part of the search: looking for
// "200603_1=12" does not match "200603_1=12,5".
std::string Hat(TTestBuch& t, const std::string& datei, const std::string& zeile) {
    if (!t.Da(datei)) return "<keine Datei " + datei + ">";
    return t.Datei(datei).find(AlsDatei(zeile + "\n")) != std::string::npos
               ? zeile
               : "<fehlt: " + zeile + ">";
}

// Opens March 2006, which is why the cases built on it expect deposit keys beginning with 200603
// and the cash file A_Kassendaten200603.qvt.
const std::string Anfang = "NeuPakt,01.03.2006\r\n";
const std::string Zweite =
    "Für diesen Tag / Monat existiert eine Buchung. Bitte die Korrektur benutzen";

// The number in the "Listenindex" messages is the index of the first absent field, counted from 0:
// "Einzahlg,Elvorn" has fields 0 and 1, so reading the amount fails at 2, while a bare "Auszahlg"
// already fails at 1.
std::vector<TZeilenfall> Zeilenfaelle() {
    return {
        {"leer",
         "",
         "",
         {},
         [](TTestBuch& t) {
             // Holds only because the script lies in a folder of its own, outside the book's.
             EXPECT_TRUE(fs::is_empty(t.dir.Pfad()));
             EXPECT_EQ(t.ui.anzeigen.size(), 2u); // start-up and the end of the replay
         }},
        {"kleinesSchluesselwort",
         Anfang + "einzahlg,Elvorn,100\r\n",
         "",
         {},
         [](TTestBuch& t) {
             // Keywords are case-sensitive: the line is skipped, and the replay goes on without an
             // error.
             EXPECT_FALSE(t.Da("Elvorn.qvt"));
             EXPECT_EQ(t.ui.uebersprungen.size(), 1u);
         }},
        {"ohneBetrag",
         Anfang + "Einzahlg,Elvorn\r\nEinzahlg,Ruun,100\r\n",
         "Listenindex überschreitet das Maximum (2)",
         {},
         [](TTestBuch& t) {
             EXPECT_FALSE(t.Da("Ruun.qvt"));
             EXPECT_TRUE(t.Da("A_Quorvantel.qvt")); // what came before stays
         }},
        {"ohneTeilhaber",
         Anfang + "Auszahlg\r\n",
         "Listenindex überschreitet das Maximum (1)",
         {},
         [](TTestBuch&) {}},
        {"dreiBuchstaben",
         Anfang + "Einzahlg,Bob\r\nEinzahlg,Elvorn,100\r\n",
         "",
         {},
         [](TTestBuch& t) {
             // The name is judged before the amount is read, so this line is skipped although its
             // amount is missing; with a longer name the same gap ends the replay, as in
             // ohneBetrag.
             EXPECT_FALSE(t.Da("Bob.qvt"));
             EXPECT_EQ(Hat(t, "Elvorn.qvt", "200603_1=100"), "200603_1=100");
         }},
        {"kommaOhneAnfuehrung",
         Anfang + "Einzahlg,Elvorn,12,50\r\n",
         "",
         {},
         [](TTestBuch& t) { EXPECT_EQ(Hat(t, "Elvorn.qvt", "200603_1=12"), "200603_1=12"); }},
        {"kommaInAnfuehrung",
         Anfang + "Einzahlg,Elvorn,\"12,50\"\r\n",
         "",
         {},
         [](TTestBuch& t) { EXPECT_EQ(Hat(t, "Elvorn.qvt", "200603_1=12,5"), "200603_1=12,5"); }},
        {"zweiEinzahlungen",
         Anfang + "Einzahlg,Elvorn,100\r\nEinzahlg,Elvorn,50\r\nEinzahlg,Ruun,7\r\n",
         "",
         {Zweite},
         [](TTestBuch& t) {
             // 100 + 7: the second deposit by the same partner in the month is refused with the
             // notice and adds nothing, and the line after it is still booked.
             EXPECT_EQ(Hat(t, "A_Kassendaten200603.qvt", "Summe=107"), "Summe=107");
         }},
        {"letzteZeileOhneEnde",
         Anfang + "Einzahlg,Elvorn,100",
         "",
         {},
         [](TTestBuch& t) { EXPECT_TRUE(t.Da("Elvorn.qvt")); }},
        {"nurCr",
         "NeuPakt,01.03.2006\rEinzahlg,Elvorn,100\r",
         "'01.03.2006Einzahlg' ist keine "
         "gültige Datums- und Uhrzeitangabe.",
         {},
         [](TTestBuch& t) { EXPECT_TRUE(fs::is_empty(t.dir.Pfad())); }},
        {"strgZAmZeilenanfang",
         Anfang + "\x1a"
                  "Einzahlg,Elvorn,100\r\n",
         "",
         {},
         [](TTestBuch& t) { EXPECT_FALSE(t.Da("Elvorn.qvt")); }},
        {"strgZInDerZeile",
         Anfang + "Einzahlg,Elvorn,100\x1a,nichts\r\nEinzahlg,Ruun,5\r\n",
         "",
         {},
         [](TTestBuch& t) {
             // Inside a line the byte 0x1A costs only the rest of that line: 100 is booked and the
             // next line runs. At the start of a line, as in the case before, the deposit behind
             // it is not booked.
             EXPECT_EQ(Hat(t, "Elvorn.qvt", "200603_1=100"), "200603_1=100");
             EXPECT_TRUE(t.Da("Ruun.qvt"));
         }},
        {"falschesDatum",
         Anfang + "Einzahlg,Elvorn,100\r\nDatum,32.13.2006\r\nEinzahlg,Ruun,5\r\n",
         "'32.13.2006' ist keine gültige Datums- und Uhrzeitangabe.",
         {},
         [](TTestBuch& t) {
             EXPECT_TRUE(t.Da("Elvorn.qvt"));
             EXPECT_FALSE(t.Da("Ruun.qvt"));
             EXPECT_EQ(t.ui.anzeigen.size(), 1u); // only the start-up: none after the error
         }},
        {"datumMitZeit",
         "NeuPakt,\"01.03.2006 12:30\"\r\n",
         "",
         {},
         [](TTestBuch& t) {
             // The time of day is kept and gains its seconds: 12:30 is stored as 12:30:00.
             EXPECT_EQ(Hat(t, "A_Quorvantel.qvt", "Quorvantel begonnen am=01.03.2006 12:30:00"),
                       "Quorvantel begonnen am=01.03.2006 12:30:00");
         }},
        {"abschlussMitFremdemMonatstext",
         Anfang + "Einzahlg,Elvorn,100\r\nMonatsab,Maerz\r\n",
         "",
         {},
         [](TTestBuch& t) {
             // The text only names the archived counter, which then is missing.
             EXPECT_EQ(Hat(t, "A_Quorvantel.qvt", "Eingangsbuchungen=-2147483648"),
                       "Eingangsbuchungen=-2147483648");
             // The closing itself goes by the open month, not by the text: March is followed by
             // 200604 although the line says "Maerz".
             EXPECT_TRUE(t.Da("A_Kassendaten200604.qvt"));
         }},
        {"abschlussOhneMonatstext",
         Anfang + "Monatsab\r\n",
         "Listenindex überschreitet das Maximum (1)",
         {},
         [](TTestBuch& t) { EXPECT_FALSE(t.Da("A_Anwaltshonorare200603.qvt")); }},
        {"auszahlungOhneDatei",
         Anfang + "Auszahlg,Niemand,5\r\nAuszahlg,Niemand\r\n",
         "",
         {},
         [](TTestBuch& t) { EXPECT_EQ(t.ui.uebersprungen.size(), 2u); }},
        {"unzulaessigerName",
         Anfang + "Einzahlg,../Elvorn,100\r\nAuszahlg,A_Quorvantel,5\r\n",
         "",
         {},
         [](TTestBuch& t) {
             EXPECT_EQ(t.ui.uebersprungen.size(), 2u);
             // Passes when there is no cash file or when it does not mention the name; the first
             // half keeps a missing file from being read.
             EXPECT_FALSE(t.Da("A_Kassendaten200603.qvt") &&
                          t.Datei("A_Kassendaten200603.qvt").find("Elvorn") != std::string::npos);
         }},
    };
}

// Each row gets its own book and script folder, so no row depends on one before it.
TEST(Autobuchen, Zeilenfaelle) {
    for (auto& f : Zeilenfaelle()) {
        SCOPED_TRACE(f.name);
        TTempVerzeichnis skriptDir;
        SchreibeDatei(skriptDir / "s.txt", f.skript);
        TTestBuch t;
        t.buch.Start();
        std::string fehler;
        try {
            t.buch.Autobuchen((skriptDir / "s.txt").string());
        } catch (const TQvtFehler& e) {
            fehler = FehlerboxText(e.what());
        }
        EXPECT_EQ(fehler, f.fehler);
        EXPECT_EQ(t.ui.hinweise, f.hinweise);
        // Runs after an expected error too, as several rows check what was saved before the replay
        // stopped.
        f.pruefe(t);
    }
}

// The names are relative, so this relies on the book's folder being the working directory. A
// missing file and a missing folder on the way to it give different messages.
TEST(Autobuchen, Dateifehler) {
    TTestBuch t;
    t.buch.Start();
    std::filesystem::create_directory(t.dir / "ordner");
    std::vector<std::pair<std::string, std::string>> faelle = {
        {"fehlt.txt", "Datei nicht gefunden."},
        {"keinOrdner/s.txt", "Ungültiger Dateiname."},
        {"ordner", "Dateizugriff verweigert."},
        {"", "Datei nicht gefunden."},
    };
    for (const auto& [name, meldung] : faelle) {
        try {
            t.buch.Autobuchen(name);
            ADD_FAILURE() << name;
        } catch (const TQvtFehler& e) {
            EXPECT_EQ(FehlerboxText(e.what()), meldung) << name;
        }
    }
    // The content is a valid script, so if it were read after all, the pact file checked at the
    // end would appear.
    SchreibeDatei(t.dir / "gesperrt.txt", "NeuPakt,01.03.2006\r\n");
#ifdef _WIN32
    // No mode bits forbid reading there: another program holds the file open for itself alone.
    int gesperrt = -1;
    // The handle must stay open until the replay has been tried; closing it earlier would lift the
    // lock.
    ASSERT_EQ(::_wsopen_s(&gesperrt, (t.dir / "gesperrt.txt").c_str(), _O_RDONLY, _SH_DENYRW, 0),
              0);
#else
    std::filesystem::permissions(t.dir / "gesperrt.txt", std::filesystem::perms::none);
#endif
    // Permission bits do not hold back root, hence the detour through OhneRootRechte. The lambda
    // answers by its return value: true only for exactly the expected message, false when the
    // replay runs through.
    EXPECT_TRUE(OhneRootRechte(t.dir.Pfad(), [&] {
        try {
            t.buch.Autobuchen("gesperrt.txt");
            return false;
        } catch (const TQvtFehler& e) {
            return FehlerboxText(e.what()) == "Dateizugriff verweigert.";
        }
    }));
#ifdef _WIN32
    ::_close(gesperrt);
#endif
    EXPECT_FALSE(t.Da("A_Quorvantel.qvt"));
}

// What a front end needs for the run's summary: the figures, and each line that booked
// nothing with its number, whether skipped or refused with a notice.
TEST(Autobuchen, ZahlenUndDieZeilenDieNichtsBuchtenNachNummer) {
    // Keeps the notices of a script run, with their line numbers, apart from those of single
    // commands, which land in hinweise.
    struct TSammler : TAufzeichnendeOberflaeche {
        std::vector<std::string> skriptHinweise;
        void SkriptHinweis(std::size_t zeile, const std::string& text) override {
            skriptHinweise.push_back(std::to_string(zeile) + ": " + text);
        }
    };
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir{dir.Pfad()};
    TSammler ui;
    TDateisystem fs{false};
    TBuch buch{ui, fs, TRegion::Deutsch()};
    buch.Start();
    SchreibeDatei(dir / "s.txt", "NeuPakt,01.03.2006\r\n"
                                 "Einzahlg,Elvorn,100\r\n"
                                 "Einzahlg,Bob,100\r\n"
                                 "\r\n"
                                 "Einzahlg,Elvorn,100\r\n"
                                 "Auszahlg,Elvorn,\"40,50\"\r\n"
                                 "Buchen,Elvorn\r\n"
                                 "Auszahlg,Elvorn,viel\r\n"
                                 "Monatsab,200603\r\n");
    TAutobuchenBilanz b;
    ASSERT_EQ(buch.BefehlAutobuchen("s.txt", &b).art, TBefehlsErgebnis::TArt::Ausgefuehrt);
    // Empty lines count too: one pact, two bookings, one closing, one empty line, three skipped
    // and one refused make nine.
    EXPECT_EQ(b.zeilen, 9u);
    // Deposits and withdrawals together; the pact and the closing are not bookings.
    EXPECT_EQ(b.buchungen, 2u);
    EXPECT_EQ(b.einzahlungen, 1u);
    EXPECT_EQ(b.auszahlungen, 1u);
    EXPECT_EQ(b.abschluesse, 1u);
    EXPECT_EQ(b.uebersprungen, 3u);
    EXPECT_EQ(ui.uebersprungen,
              (std::vector<std::string>{"3: Teilhabername \"Bob\" hat höchstens drei Zeichen",
                                        "7: unbekanntes Schlüsselwort \"Buchen\"",
                                        "8: Betrag \"viel\" ist keine gültige Zahl"}));
    EXPECT_EQ(ui.skriptHinweise, std::vector<std::string>{"5: " + Zweite});
    EXPECT_TRUE(ui.hinweise.empty());
    // After the run a notice is one again.
    EXPECT_EQ(buch.BefehlEinzahlen("Elvorn", "100").art, TBefehlsErgebnis::TArt::Ausgefuehrt);
    // The script closed March, so the deposit just before this one is Elvorn's first in the new
    // month and goes through; this second one is refused.
    EXPECT_EQ(buch.BefehlEinzahlen("Elvorn", "100").art, TBefehlsErgebnis::TArt::Abgelehnt);
    EXPECT_EQ(ui.hinweise, std::vector<std::string>{Zweite});
    EXPECT_EQ(ui.skriptHinweise.size(), 1u);
}

TEST(Autobuchen, BefehlWirdAbgelehntSolangeEinPaktBesteht) {
    TTestBuch t;
    t.MitPakt();
    SchreibeDatei(t.dir / "s.txt", "Einzahlg,Elvorn,100\r\n");
    // The command answers Still, not Abgelehnt, and does without a tally when given a null
    // pointer.
    EXPECT_EQ(t.buch.BefehlAutobuchen("s.txt", nullptr).art, TBefehlsErgebnis::TArt::Still);
    // The script's only line is a deposit that could be booked under the existing pact, so the
    // absent file shows that it was not replayed.
    EXPECT_FALSE(t.Da("Elvorn.qvt"));
}

} // namespace
} // namespace qvt::test
