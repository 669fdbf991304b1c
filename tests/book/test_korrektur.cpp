// Taking commands back and restoring them, on real books compared byte for byte: each kind of
// command, a run of them, the refusals, a kill at every file-system call, and the log.
#include "base/fehler.h"
#include "book/korrektur.h"
#include "book/korrekturumfang.h"
#include "geschichte.h"
#include "testbuch.h"
#include "transaction/befehle.h"
#include "transaction/protokoll.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace qvt::test {
namespace {

// A file beside the test's book, outside it as a user's script is, and of this test alone:
// tests run at once must not share one.
std::string Draussen(const TTestBuch& t, const std::string& name) {
    // The folder takes the book directory's own name plus a suffix, so a book in "x" has its
    // scripts in "x-aussen" next to it. Nothing written here shows up in the snapshots that the
    // tests compare. An existing folder is accepted, so the function may be called several times
    // for one book.
    const auto ordner = t.dir.Pfad().parent_path() / (t.dir.Pfad().filename().string() + "-aussen");
    std::filesystem::create_directories(ordner);
    return (ordner / name).string();
}

namespace fs = std::filesystem;
using A = TBefehlsErgebnis::TArt;

// The book's data files with their bytes: everything but the hidden folder.
std::map<std::string, std::string> Datendateien(const fs::path& dir) {
    // The map sorts by name, so two snapshots compare equal whatever order the directory is listed
    // in.
    std::map<std::string, std::string> dateien;
    // Not recursive: a folder standing where a data file belongs is entered with a marker text, so
    // it differs both from a file and from no entry at all. The hidden folder stays out because
    // its records rightly differ after a command has been taken back.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != BuchOrdner)
            dateien[e.path().filename().string()] =
                e.is_regular_file() ? LiesDatei(e.path()) : std::string("<kein Datei>");
    return dateien;
}

// Every file of the book, records included, but the log.
std::map<std::string, std::string> AlleDateien(const fs::path& dir) {
    // The log is left out because a refusal adds a line to it. The hidden folder's own entry is
    // left out too: a folder that appears with nothing but the log in it does not count as a
    // change.
    std::map<std::string, std::string> dateien;
    // Keys are paths relative to dir, so files inside the hidden folder cannot collide with data
    // files of the same name.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path() != dir / ProtokollName && e.path() != dir / BuchOrdner)
            dateien[fs::relative(e.path(), dir).string()] =
                e.is_regular_file() ? LiesDatei(e.path()) : std::string("<kein Datei>");
    return dateien;
}

// Flattens the display into one string so that two states can be compared and printed on failure.
// A book without figures yields just the pact word and the booking month.
std::string AnzeigeText(const TAnzeigeDaten& d) {
    std::string text = std::string(d.paktExistiert ? "Pakt " : "kein Pakt ") + d.buchMonat;
    if (d.werte)
        text += " " + d.werte->einBuchungen + " " + d.werte->ausBuchungen + " " + d.werte->kasse +
                " " + d.werte->sozialanteil;
    return text;
}

// What a book freshly started on the directory shows.
std::string FrischeAnzeige() {
    // The book is given no path and works in the current directory, so this is a second book
    // object on the same files as the test's own. What it shows can come from disk alone, not from
    // stores the test's book holds in memory.
    TAufzeichnendeOberflaeche ui;
    TDateisystem platte(false);
    TBuch buch(ui, platte, TRegion::Deutsch());
    buch.Start();
    return AnzeigeText(buch.AnzeigeDaten());
}

// An ASSERT in a helper returns from the helper, not from the calling test: the failure is
// recorded and the test goes on. The reason text is printed with it.
void Ja(const TBefehlsErgebnis& e) {
    ASSERT_EQ(e.art, A::Ausgefuehrt) << e.grund;
}

// Leaves two commands behind, the pact and then a deposit of 100. One step back therefore removes
// the deposit and keeps the pact. The queued answer is for laying the pact; the deposit is booked
// without one.
void PaktUndEinzahlung(TTestBuch& t) {
    t.ui.antworten = {true};
    Ja(t.buch.BefehlPaktAnlegen());
    Ja(t.buch.BefehlEinzahlen("Elvorn", "100"));
}

// Closes whichever month the book stands in, so calling it again closes the next one.
void Abschluss(TTestBuch& t) {
    t.ui.antworten = {true};
    Ja(t.buch.BefehlMonatAbschliessen());
}

const char* Skript = "NeuPakt,01.03.2006\n"
                     "Einzahlg,Elvorn,100\n"
                     "Einzahlg,Ruun,100\n"
                     "Datum,15.03.2006\n"
                     "Auszahlg,Elvorn,\"40,50\"\n"
                     "Monatsab,200603\n"
                     "Datum,02.04.2006\n"
                     "Einzahlg,Elvorn,100\n"
                     "Monatsab,200604\n";

// One case of the round trip. befehl must run exactly one command, since the test takes back one
// step and expects the state that vorbereiten left. If zurueck is empty, the test expects a plain
// question; if it is filled, one that proposes No.
struct TFall {
    const char* name;
    std::function<void(TTestBuch&)> vorbereiten;
    std::function<TBefehlsErgebnis(TTestBuch&)> befehl;
    std::string beschreibung; // as the questions name the command
    // What the questions add for more than one booking or closing: what goes, what comes back.
    std::string zurueck = {}, wieder = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the struct's raw bytes.
void PrintTo(const TFall& f, std::ostream* os) {
    *os << f.name;
}

// Built on first use and then kept: the script that is replayed and the counts in the expected
// questions must come from the same history.
const bench::TGeschichte& ZweiJahre() {
    static const bench::TGeschichte g = bench::ErzeugeGeschichte(2, 6);
    return g;
}

// What the questions add for the two-year script, from what the history says it holds.
std::string ZweiJahreUmfang(const char* verb, const char* ende) {
    // The month range is fixed text and has to match the two years the history covers. The counts
    // are written without a group separator, while the question groups thousands, so this fits
    // histories with fewer than 1000 bookings.
    return std::string(verb) + " " + std::to_string(ZweiJahre().buchungen) + " Buchungen und " +
           std::to_string(ZweiJahre().abschluesse) + " Monatsabschlüsse der Monate 199601 bis " +
           "199712 " + ende;
}

// Instantiated below under the prefix Befehle, so its tests are listed as Befehle/Korrektur. The
// plain TEST(Korrektur, ...) cases further down form a suite of their own and do not use this
// class.
class Korrektur : public ::testing::TestWithParam<TFall> {};

// Photographs the data files and the display before and after the command, then goes back,
// forward, back and forward again, comparing with the matching photograph at each stop. The offers
// of Korrektur() must follow along: the same description moves from rueckgaengig to
// wiederherstellen and back.
TEST_P(Korrektur, RueckgaengigGibtDasBuchDavorUndWiederherstellenDasBuchDanach) {
    const TFall& f = GetParam();
    TTestBuch t;
    t.buch.Start();
    f.vorbereiten(t);
    const auto vorher = Datendateien(t.dir.Pfad());
    // Taken through a separate book object, so that comparing it later with the running book
    // proves that the latter did not keep stale values.
    const std::string anzeigeVorher = FrischeAnzeige();
    t.ui.antworten = {true};
    ASSERT_EQ(f.befehl(t).art, A::Ausgefuehrt);
    const auto nachher = Datendateien(t.dir.Pfad());
    const std::string anzeigeNachher = FrischeAnzeige();
    // Without a real difference between the two states the comparisons below would hold even if
    // taking back did nothing.
    ASSERT_NE(nachher, vorher);
    EXPECT_EQ(t.buch.Korrektur().rueckgaengig, f.beschreibung);

    t.ui.antworten = {true};
    ASSERT_EQ(t.buch.BefehlRueckgaengig().art, A::Ausgefuehrt);
    // The wording is pinned in full, with the second sentence added just where the case has one.
    EXPECT_EQ(t.ui.fragen.back(), "Rückgängig: " + f.beschreibung + " zurücknehmen?" +
                                      (f.zurueck.empty() ? "" : " " + f.zurueck));
    // Only a question about more than one booking or closing proposes No.
    EXPECT_EQ(t.ui.warnfragen.size(), f.zurueck.empty() ? 0u : 1u);
    EXPECT_EQ(Datendateien(t.dir.Pfad()), vorher);
    // The book itself shows what is on disk: its stores and booking month were read again.
    EXPECT_EQ(AnzeigeText(t.buch.AnzeigeDaten()), anzeigeVorher);
    // The display last handed to the surface must agree with the one the book gives when asked; a
    // command that updated its state but did not redraw would fail here.
    EXPECT_EQ(AnzeigeText(t.ui.anzeigen.back()), anzeigeVorher);
    // The command taken back is now what can be restored, under an unchanged description.
    EXPECT_EQ(t.buch.Korrektur().wiederherstellen, f.beschreibung);

    t.ui.antworten = {true};
    ASSERT_EQ(t.buch.BefehlWiederherstellen().art, A::Ausgefuehrt);
    EXPECT_EQ(t.ui.fragen.back(), "Wiederherstellen: " + f.beschreibung + " wiederherstellen?" +
                                      (f.wieder.empty() ? "" : " " + f.wieder));
    EXPECT_EQ(Datendateien(t.dir.Pfad()), nachher);
    EXPECT_EQ(AnzeigeText(t.buch.AnzeigeDaten()), anzeigeNachher);
    EXPECT_EQ(t.buch.Korrektur().rueckgaengig, f.beschreibung);
    // After restoring, nothing taken back is left, so no further restoring is offered.
    EXPECT_FALSE(t.buch.Korrektur().wiederherstellen);

    // Back and forth once more: the record holds up.
    t.ui.antworten = {true, true};
    // Two answers are queued because the two commands that follow ask one question each.
    ASSERT_EQ(t.buch.BefehlRueckgaengig().art, A::Ausgefuehrt);
    EXPECT_EQ(Datendateien(t.dir.Pfad()), vorher);
    ASSERT_EQ(t.buch.BefehlWiederherstellen().art, A::Ausgefuehrt);
    EXPECT_EQ(Datendateien(t.dir.Pfad()), nachher);
    EXPECT_TRUE(t.ui.hinweise.empty());
}

// The lambda at the end turns name into part of the test's name, where GoogleTest takes just
// letters, digits and underscores; hence the names without umlauts or spaces.
INSTANTIATE_TEST_SUITE_P(
    Befehle, Korrektur,
    ::testing::Values(
        TFall{"Einzahlung",
              [](TTestBuch& t) {
                  // The pact belongs to the preparation, so that the deposit alone is the command
                  // taken back.
                  t.ui.antworten = {true};
                  Ja(t.buch.BefehlPaktAnlegen());
              },
              [](TTestBuch& t) { return t.buch.BefehlEinzahlen("Elvorn", "100"); },
              "Einzahlung von 100 für Elvorn am 15.03.2006"},
        TFall{"Auszahlung", PaktUndEinzahlung,
              [](TTestBuch& t) { return t.buch.BefehlAuszahlen("Elvorn", "80,5"); },
              "Auszahlung von 80,50 an Elvorn am 15.03.2006"},
        TFall{"ErsterMonatsabschluss", PaktUndEinzahlung,
              [](TTestBuch& t) { return t.buch.BefehlMonatAbschliessen(); },
              "Monatsabschluß 200603"},
        TFall{"SpaetererMonatsabschluss",
              [](TTestBuch& t) {
                  // One month is closed beforehand, so this closing has a predecessor. Ruun's
                  // deposit and payout fall into the following month, which is why 200604 is
                  // expected.
                  PaktUndEinzahlung(t);
                  Abschluss(t);
                  Ja(t.buch.BefehlEinzahlen("Ruun", "100"));
                  t.ui.antworten = {true};
                  Ja(t.buch.BefehlAuszahlen("Ruun", "30"));
              },
              [](TTestBuch& t) { return t.buch.BefehlMonatAbschliessen(); },
              "Monatsabschluß 200604"},
        TFall{"DezemberInDenJanuar",
              [](TTestBuch& t) {
                  // Must be set before the pact is laid, since the pact's date decides which month
                  // is closed first.
                  t.ui.heute = KodiereDatum(2006, 12, 15);
                  PaktUndEinzahlung(t);
              },
              [](TTestBuch& t) {
                  // The month after 200612 is 200701, not 200613: the closing has to lead to a
                  // cash file of the new year, and taking it back has to restore the state before
                  // that.
                  auto e = t.buch.BefehlMonatAbschliessen();
                  EXPECT_TRUE(t.Da("A_Kassendaten200701.qvt"));
                  return e;
              },
              "Monatsabschluß 200612"},
        TFall{"PaktAnlegen", [](TTestBuch&) {},
              [](TTestBuch& t) { return t.buch.BefehlPaktAnlegen(); },
              "Anlegen des Pakts am 15.03.2006"},
        TFall{"Skriptlauf",
              [](TTestBuch& t) { SchreibeDatei(Draussen(t, "skript.txt"), AlsDatei(Skript)); },
              [](TTestBuch& t) {
                  // The script lies outside the book, so it is in neither snapshot. The expected
                  // description holds its file name without the folder.
                  return t.buch.BefehlAutobuchen(Draussen(t, "skript.txt"), nullptr);
              },
              "Buchungsskript \"skript.txt\"",
              "Das nimmt 4 Buchungen und 2 Monatsabschlüsse der Monate 200603 bis 200604 zurück.",
              "Das stellt 4 Buchungen und 2 Monatsabschlüsse der Monate 200603 bis 200604 wieder "
              "her."},
        // Two years: most files are written ahead by the writer thread, their checksums too.
        TFall{
            "LangerSkriptlauf",
            [](TTestBuch& t) { SchreibeDatei(Draussen(t, "zwei_jahre.txt"), ZweiJahre().skript); },
            [](TTestBuch& t) {
                return t.buch.BefehlAutobuchen(Draussen(t, "zwei_jahre.txt"), nullptr);
            },
            "Buchungsskript \"zwei_jahre.txt\"", ZweiJahreUmfang("Das nimmt", "zurück."),
            ZweiJahreUmfang("Das stellt", "wieder her.")}),
    [](const auto& info) { return std::string(info.param.name); });

// Walks along a chain of four commands. The order matters: the newest goes first, the oldest one
// taken back returns first, and a new command in between cuts off what had not been restored.
TEST(Korrektur, DreiZurueckZweiWiederUndEinNeuerBefehlVerwirftDenRest) {
    TTestBuch t;
    t.buch.Start();
    t.ui.antworten = {true};
    Ja(t.buch.BefehlPaktAnlegen());
    // stand[0] is the book with just the pact, stand[i] the book after the i-th booking. namen[i -
    // 1] therefore names the step from stand[i - 1] to stand[i].
    std::vector<std::map<std::string, std::string>> stand{Datendateien(t.dir.Pfad())};
    const std::vector<std::string> namen = {"Einzahlung von 100 für Elvorn am 15.03.2006",
                                            "Einzahlung von 100 für Ruun am 15.03.2006",
                                            "Auszahlung von 12,50 an Elvorn am 15.03.2006"};
    Ja(t.buch.BefehlEinzahlen("Elvorn", "100"));
    stand.push_back(Datendateien(t.dir.Pfad()));
    Ja(t.buch.BefehlEinzahlen("Ruun", "100"));
    stand.push_back(Datendateien(t.dir.Pfad()));
    t.ui.antworten = {true};
    Ja(t.buch.BefehlAuszahlen("Elvorn", "12,5"));
    stand.push_back(Datendateien(t.dir.Pfad()));

    // At i = 3 the payout, namen[2], is on offer; taking it back must give stand[2], the book with
    // both deposits. At i = 1 the book is back at the bare pact.
    for (int i = 3; i > 0; --i) {
        SCOPED_TRACE("zurück " + std::to_string(i));
        EXPECT_EQ(t.buch.Korrektur().rueckgaengig, namen[i - 1]);
        t.ui.antworten = {true};
        Ja(t.buch.BefehlRueckgaengig());
        EXPECT_EQ(Datendateien(t.dir.Pfad()), stand[i - 1]);
        EXPECT_EQ(t.buch.Korrektur().wiederherstellen, namen[i - 1]);
    }
    // The three bookings are gone, but the pact is a command like them and is next in line.
    EXPECT_EQ(t.buch.Korrektur().rueckgaengig, "Anlegen des Pakts am 15.03.2006");
    // Restores two of three on purpose: the payout stays taken back, so that the new deposit below
    // has something to discard.
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE("wieder " + std::to_string(i));
        t.ui.antworten = {true};
        Ja(t.buch.BefehlWiederherstellen());
        EXPECT_EQ(Datendateien(t.dir.Pfad()), stand[i]);
        EXPECT_EQ(t.buch.Korrektur().rueckgaengig, namen[i - 1]);
    }
    EXPECT_EQ(t.buch.Korrektur().wiederherstellen, namen[2]);

    // A new command: the payout taken back can no longer come back.
    Ja(t.buch.BefehlEinzahlen("Tamberlind", "100"));
    // Taken after the new deposit and with the records included, so that the refused restoring is
    // shown to leave even the hidden folder alone.
    const auto mitNeuem = AlleDateien(t.dir.Pfad());
    EXPECT_FALSE(t.buch.Korrektur().wiederherstellen);
    t.ui.antworten = {true};
    EXPECT_EQ(t.buch.BefehlWiederherstellen().art, A::Abgelehnt);
    EXPECT_EQ(t.ui.hinweise.back(),
              "Es gibt keinen zurückgenommenen Befehl, der wiederhergestellt werden kann.");
    EXPECT_EQ(AlleDateien(t.dir.Pfad()), mitNeuem);
    EXPECT_EQ(t.buch.Korrektur().rueckgaengig, "Einzahlung von 100 für Tamberlind am 15.03.2006");
    // Its record is gone too: pact, the two deposits and the new one remain.
    EXPECT_EQ(Befehlsdateien().size(), 4u);
}

// hinweis is the complete text, expected in three places: as the result's reason, as the one hint
// shown, and in the log behind "abgelehnt: ". zuruecknehmen chooses which of the two commands is
// tried.
struct TAblehnung {
    const char* name;
    std::function<void(TTestBuch&)> vorbereiten;
    bool zuruecknehmen;
    std::string hinweis;
};

void PrintTo(const TAblehnung& f, std::ostream* os) {
    *os << f.name;
}

class KorrekturAbgelehnt : public ::testing::TestWithParam<TAblehnung> {};

// Brings the book into a state where the step must be refused, tries it, and compares the files,
// both offers and the log with what they were before.
TEST_P(KorrekturAbgelehnt, AendertNichtsUndNenntDenGrund) {
    const TAblehnung& f = GetParam();
    TTestBuch t;
    t.buch.Start();
    f.vorbereiten(t);
    const auto vorher = AlleDateien(t.dir.Pfad());
    const TKorrekturAngebot angebot = t.buch.Korrektur();
    // Counted beforehand so that exactly one new line can be expected, however many commands the
    // preparation ran.
    const std::size_t zeilen = t.buch.Protokoll().size();
    // With a yes waiting, the outcome cannot come from a declined question: a refusal is
    // Abgelehnt, a No would be Abgebrochen.
    t.ui.antworten = {true};
    // Hints raised by the preparation must not count, as the list is compared as a whole below.
    t.ui.hinweise.clear();
    const TBefehlsErgebnis e =
        f.zuruecknehmen ? t.buch.BefehlRueckgaengig() : t.buch.BefehlWiederherstellen();
    EXPECT_EQ(e.art, A::Abgelehnt);
    EXPECT_EQ(e.grund, f.hinweis);
    EXPECT_EQ(t.ui.hinweise, std::vector<std::string>{f.hinweis});
    EXPECT_EQ(AlleDateien(t.dir.Pfad()), vorher);
    // Still offered: the refusal used nothing up.
    EXPECT_EQ(t.buch.Korrektur().rueckgaengig, angebot.rueckgaengig);
    EXPECT_EQ(t.buch.Korrektur().wiederherstellen, angebot.wiederherstellen);
    // The refusal is in the log, with its reason.
    const std::vector<std::string> protokoll = t.buch.Protokoll();
    ASSERT_EQ(protokoll.size(), zeilen + 1);
    // Field 3 is the outcome; before it stand the time, the command's number and its text.
    EXPECT_EQ(ProtokollFelder(protokoll.back()).at(3), "abgelehnt: " + f.hinweis);
}

// The first two cases have nothing to act on. In the others a file no longer is as the command, or
// its taking back, left it, and overwriting it would lose what was done by hand.
INSTANTIATE_TEST_SUITE_P(
    Faelle, KorrekturAbgelehnt,
    ::testing::Values(
        TAblehnung{"NichtsZurueckzunehmen", [](TTestBuch&) {}, true,
                   "Es gibt keinen Befehl, der zurückgenommen werden kann."},
        TAblehnung{"NichtsWiederherzustellen", PaktUndEinzahlung, false,
                   "Es gibt keinen zurückgenommenen Befehl, der wiederhergestellt werden kann."},
        TAblehnung{"TeilhaberdateiVonHandGeaendert",
                   [](TTestBuch& t) {
                       PaktUndEinzahlung(t);
                       std::string text = t.Datei("Elvorn.qvt");
                       // Old and new text are both 13 characters long, so the file keeps its size
                       // and the change can be told by content alone. If the entry were not found,
                       // replace would throw instead of leaving the file as it was.
                       text.replace(text.find("SummeEinz=100"), 13, "SummeEinz=200");
                       SchreibeDatei(t.dir / "Elvorn.qvt", text);
                   },
                   true,
                   "Rückgängig nicht möglich: Die Datei \"Elvorn.qvt\" wurde nach dem Befehl "
                   "geändert."},
        TAblehnung{"HonorardateiVonHandEntfernt",
                   [](TTestBuch& t) {
                       PaktUndEinzahlung(t);
                       Abschluss(t);
                       // A file that is gone counts as changed just as an edited one does.
                       fs::remove(t.dir / "A_Anwaltshonorare200603.qvt");
                   },
                   true,
                   "Rückgängig nicht möglich: Die Datei \"A_Anwaltshonorare200603.qvt\" wurde "
                   "nach dem Befehl geändert."},
        TAblehnung{"NachDemZuruecknehmenAngelegt",
                   [](TTestBuch& t) {
                       PaktUndEinzahlung(t);
                       t.ui.antworten = {true};
                       Ja(t.buch.BefehlRueckgaengig());
                       // Taking back the deposit removed this file, so restoring expects none
                       // there. One written in the meantime must not be overwritten.
                       SchreibeDatei(t.dir / "Elvorn.qvt",
                                     AlsDatei("[Kopfdaten]\nTeilhaber=x\n\n"));
                   },
                   false,
                   "Wiederherstellen nicht möglich: Die Datei \"Elvorn.qvt\" wurde nach dem "
                   "Zurücknehmen geändert."},
        TAblehnung{"OrdnerStattDatei",
                   [](TTestBuch& t) {
                       PaktUndEinzahlung(t);
                       t.ui.antworten = {true};
                       Ja(t.buch.BefehlRueckgaengig());
                       // The name is free after the taking back, so a folder can take it.
                       // Restoring has to report this like a changed file.
                       fs::create_directory(t.dir / "Elvorn.qvt");
                   },
                   false,
                   "Wiederherstellen nicht möglich: Die Datei \"Elvorn.qvt\" wurde nach dem "
                   "Zurücknehmen geändert."}),
    [](const auto& info) { return std::string(info.param.name); });

// A script that fails halfway leaves a pact, so that the corrected script is refused: taking
// back the replay, fixing the script and replaying it gives the book of the right script.
TEST(Korrektur, GescheitertesSkriptZuruecknehmenBerichtigenUndNeuAbspielen) {
    const std::string falsch = std::string(Skript) + "Datum,31.04.2006\nEinzahlg,Ruun,100\n";
    const std::string richtig = std::string(Skript) + "Datum,30.04.2006\nEinzahlg,Ruun,100\n";
    std::map<std::string, std::string> erwartet;
    {
        // The right script on an untouched book gives the reference. This book ends with the
        // block, before the second one begins.
        TTestBuch t;
        t.buch.Start();
        SchreibeDatei(Draussen(t, "skript.txt"), AlsDatei(richtig));
        Ja(t.buch.BefehlAutobuchen(Draussen(t, "skript.txt"), nullptr));
        erwartet = Datendateien(t.dir.Pfad());
    }
    TTestBuch t;
    t.buch.Start();
    SchreibeDatei(Draussen(t, "skript.txt"), AlsDatei(falsch));
    EXPECT_THROW(t.buch.BefehlAutobuchen(Draussen(t, "skript.txt"), nullptr), TQvtFehler);
    // The failed replay keeps what it had booked; the pact from the script's first line is what
    // blocks the next replay.
    ASSERT_TRUE(t.buch.PaktExistiert());
    SchreibeDatei(Draussen(t, "skript.txt"), AlsDatei(richtig));
    // The result is Still, although the log below records a refusal with its reason. The refused
    // replay does not become a command: the failed one is still what can be taken back.
    EXPECT_EQ(t.buch.BefehlAutobuchen(Draussen(t, "skript.txt"), nullptr).art, A::Still);
    EXPECT_EQ(t.buch.Korrektur().rueckgaengig, "Buchungsskript \"skript.txt\"");
    t.ui.antworten = {true};
    Ja(t.buch.BefehlRueckgaengig());
    // No data file at all may remain, the pact included, or the corrected script would be refused
    // again.
    EXPECT_TRUE(Datendateien(t.dir.Pfad()).empty());
    Ja(t.buch.BefehlAutobuchen(Draussen(t, "skript.txt"), nullptr));
    EXPECT_EQ(Datendateien(t.dir.Pfad()), erwartet);
    // The log tells the story: the failed replay with its line, the refusal, the taking back.
    const std::vector<std::string> zeilen = t.buch.Protokoll();
    // Failed replay, refused replay, taking back and successful replay: one line each, in this
    // order.
    ASSERT_EQ(zeilen.size(), 4u);
    EXPECT_EQ(ProtokollFelder(zeilen[0]).at(3),
              "Fehler: '31.04.2006' ist keine gültige Datums- und Uhrzeitangabe. (Zeile 10; die "
              "Zeilen davor sind gebucht)");
    EXPECT_EQ(ProtokollFelder(zeilen[1]).at(3),
              "abgelehnt: Ein Buchungsskript kann nur ausgeführt werden, solange kein Pakt "
              "existiert.");
    EXPECT_EQ(ProtokollFelder(zeilen[2]).at(2), "rueckgaengig: Buchungsskript \"skript.txt\"");
    EXPECT_EQ(ProtokollFelder(zeilen[3]).at(3), "ausgeführt");
}

// The second sentence of the question: counts grouped, singular and plural, one month or a
// range; none for a single booking or closing.
TEST(Korrektur, UmfangTextNenntWasGeht) {
    // The scope's values are, in order, bookings, closings, first month and last month. No text
    // means that the question gets no second sentence.
    struct TFallUmfang {
        TKorrekturUmfang umfang;
        bool zurueck;
        std::optional<std::string> text;
    };
    // The UTF-8 bytes of a no-break space. Kept as a string of its own because a hex escape takes
    // in all hex digits behind it: written directly before 315, the last byte would run on into
    // the number.
    const std::string nbsp = "\xC2\xA0";
    // Bookings and closings are added up to decide whether there is a sentence: 1 and 0 gives
    // none, 1 and 1 gives one. The months decide between "des Monats" and "der Monate", and a
    // count of zero is not mentioned.
    const std::vector<TFallUmfang> faelle = {
        {{1, 0, "200603", "200603"}, true, std::nullopt},
        {{0, 1, "200603", "200603"}, true, std::nullopt},
        {{0, 0, "", ""}, true, std::nullopt},
        {{1, 1, "200603", "200603"},
         true,
         "Das nimmt 1 Buchung und 1 Monatsabschluss des Monats 200603 zurück."},
        {{34315, 360, "199701", "202612"},
         true,
         "Das nimmt 34" + nbsp + "315 Buchungen und 360 Monatsabschlüsse der Monate 199701 bis " +
             "202612 zurück."},
        {{1234567, 0, "199701", "199702"},
         false,
         "Das stellt 1" + nbsp + "234" + nbsp + "567 Buchungen der Monate 199701 bis 199702 " +
             "wieder her."},
        {{0, 12, "200601", "200612"},
         false,
         "Das stellt 12 Monatsabschlüsse der Monate 200601 bis 200612 wieder her."},
    };
    for (const TFallUmfang& f : faelle) {
        SCOPED_TRACE(f.text.value_or("-"));
        EXPECT_EQ(UmfangText(f.umfang, f.zurueck), f.text);
    }
}

// Much at once is asked with No proposed; No leaves the book whole.
TEST(Korrektur, SkriptlaufZuruecknehmenFragtMitNeinVorgeschlagen) {
    TTestBuch t;
    t.buch.Start();
    SchreibeDatei(Draussen(t, "skript.txt"), AlsDatei(Skript));
    t.ui.antworten = {true};
    Ja(t.buch.BefehlAutobuchen(Draussen(t, "skript.txt"), nullptr));
    const auto vorher = AlleDateien(t.dir.Pfad());
    t.ui.antworten = {false};
    EXPECT_EQ(t.buch.BefehlRueckgaengig().art, A::Abgebrochen);
    ASSERT_EQ(t.ui.warnfragen.size(), 1u);
    // A question that proposes No is kept in both lists, so one text must stand at the end of
    // each.
    EXPECT_EQ(t.ui.warnfragen.back(), t.ui.fragen.back());
    EXPECT_EQ(AlleDateien(t.dir.Pfad()), vorher);
}

TEST(Korrektur, NeinZurRueckfrageAendertNichts) {
    TTestBuch t;
    t.buch.Start();
    PaktUndEinzahlung(t);
    const auto vorher = AlleDateien(t.dir.Pfad());
    // Compared separately because AlleDateien leaves the log out: a declined question must not
    // write a line either.
    const std::string protokoll = t.Datei(ProtokollName);
    t.ui.antworten = {false};
    EXPECT_EQ(t.buch.BefehlRueckgaengig().art, A::Abgebrochen);
    EXPECT_EQ(AlleDateien(t.dir.Pfad()), vorher);
    EXPECT_EQ(t.Datei(ProtokollName), protokoll);
    EXPECT_TRUE(t.ui.hinweise.empty());
}

// ---- a kill at every file-system call ------------------------------------------------------

using TSchritt = std::function<TBefehlsErgebnis(TBuch&)>;

// Runs schritt on a book in dir in a child process that kills itself just before the n-th
// call of the fault seam, so that it stops there as at a crash: nothing is cleaned up, no
// destructor runs. Returns whether the kill came before the step ended.
bool GetoetetBeiAufruf(const fs::path& dir, int n, const TSchritt& schritt) {
    // The child inherits a copy of the output buffers; text still waiting in them could otherwise
    // be written twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The book works in the current directory. Changing it in the child leaves the parent's as
        // it is.
        if (::chdir(dir.c_str()) != 0) ::_exit(3);
        TAufzeichnendeOberflaeche ui;
        TDateisystem platte(true);
        TBuch buch(ui, platte, TRegion::Deutsch());
        buch.Start();
        ui.antworten = {true};
        int aufrufe = 0;
        // Set after Start, as in the run that counts the calls; if Start's own calls were counted
        // here, the n-th call would be a different one than there.
        platte.Stoerung = [&](TAufruf, const std::string&) {
            // Counts first and compares then, so n = 1 kills before the first call takes place.
            // SIGKILL cannot be caught, and the return value 0 lets the other calls go ahead.
            if (++aufrufe == n) ::kill(::getpid(), SIGKILL);
            return 0;
        };
        // The child must end here in any case: an exception let through would unwind into the
        // parent's test code and run it a second time. _exit skips destructors and exit handlers.
        // 0 means carried out, 1 another result, 2 an exception, and 3 above a failed change of
        // directory.
        try {
            const bool ok = schritt(buch).art == A::Ausgefuehrt;
            ::_exit(ok ? 0 : 1);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Ended by a signal means that the kill came in time. Otherwise the step must have run through
    // with exit code 0.
    if (WIFSIGNALED(status)) return true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return false;
}

// beschreibung names the single command that the step takes back or restores; the offers are
// checked against it after the crash.
struct TAbsturzFall {
    const char* name;
    std::function<void(TTestBuch&)> vorbereiten;
    bool zuruecknehmen; // else restoring
    std::string beschreibung;
};

void PrintTo(const TAbsturzFall& f, std::ostream* os) {
    *os << f.name;
}

class KorrekturAbsturz : public ::testing::TestWithParam<TAbsturzFall> {};

// First runs the step once undisturbed to learn the end state and the number of calls. Then it
// repeats the step on fresh copies, killed one call later each time, and lets a new book start on
// what is left.
TEST_P(KorrekturAbsturz, BuchGanzDavorOderGanzDanachUndEsGehtWeiter) {
    const TAbsturzFall& f = GetParam();
    TTempVerzeichnis arbeit;
    const fs::path vorlage = arbeit / "vorlage";
    fs::create_directory(vorlage);
    std::map<std::string, std::string> davor, danach;
    int aufrufe = 0;
    {
        TTestBuch t;
        t.buch.Start();
        f.vorbereiten(t);
        // Copied before the counting run below changes the book, and with the hidden folder, since
        // the step needs the records in it.
        fs::copy(t.dir.Pfad(), vorlage, fs::copy_options::recursive);
        davor = Datendateien(t.dir.Pfad());
        // How many calls the step makes, on a durable file system as in the child.
        TAufzeichnendeOberflaeche ui;
        // Must be durable like the child's: if the two modes made different calls, the count would
        // not fit the kills.
        TDateisystem platte(true);
        // A second book on the same directory, because the counter has to hang on its own file
        // system object.
        TBuch buch(ui, platte, TRegion::Deutsch());
        buch.Start();
        platte.Stoerung = [&](TAufruf, const std::string&) {
            ++aufrufe;
            return 0;
        };
        ui.antworten = {true};
        Ja(f.zuruecknehmen ? buch.BefehlRueckgaengig() : buch.BefehlWiederherstellen());
        danach = Datendateien(t.dir.Pfad());
    }
    // With hardly any calls the loop below would prove next to nothing, for instance if the step
    // bypassed the counted file system.
    ASSERT_GT(aufrufe, 10);
    ASSERT_NE(davor, danach);
    // Takes the book as an argument because the step runs on different ones: in the child up to
    // the kill, and on the restarted book afterwards.
    const TSchritt schritt = [&](TBuch& b) {
        return f.zuruecknehmen ? b.BefehlRueckgaengig() : b.BefehlWiederherstellen();
    };
    const TSchritt gegenteil = [&](TBuch& b) {
        return f.zuruecknehmen ? b.BefehlWiederherstellen() : b.BefehlRueckgaengig();
    };
    int imStandDavor = 0, imStandDanach = 0;
    // Goes one beyond the count: with 40 calls, n = 1 to 40 are killed and n = 41 must run to its
    // end. That last round shows that the child makes no more calls than were counted.
    for (int n = 1; n <= aufrufe + 1; ++n) {
        SCOPED_TRACE("Tötung vor Aufruf " + std::to_string(n) + " von " + std::to_string(aufrufe));
        const fs::path buch = arbeit / ("buch" + std::to_string(n));
        // A fresh copy for each n, since the round before has changed its own.
        fs::copy(vorlage, buch, fs::copy_options::recursive);
        EXPECT_EQ(GetoetetBeiAufruf(buch, n, schritt), n <= aufrufe);

        // A fresh start puts back what the kill left and finds the book whole.
        TArbeitsverzeichnis imBuch(buch);
        TAufzeichnendeOberflaeche ui;
        TDateisystem platte(false);
        TBuch neu(ui, platte, TRegion::Deutsch());
        // The start is where an interrupted command is put back, so the checks below have to come
        // after it.
        neu.Start();
        for (const auto& e : fs::recursive_directory_iterator(buch))
            EXPECT_FALSE(IstTempDatei(e.path().filename().string())) << e.path();
        // A journal left behind would be applied again at the next start and undo commands that
        // were complete.
        EXPECT_FALSE(fs::exists(buch / JournalName));
        const auto stand = Datendateien(buch);
        // At most one of the two can be true, as the states were asserted to differ. Neither being
        // true would mean a half-done book.
        const bool vorher = stand == davor, nachher = stand == danach;
        EXPECT_TRUE(vorher || nachher);
        imStandDavor += vorher;
        imStandDanach += nachher;

        // The record agrees with the files: the step, or its reverse, goes on from here.
        const TKorrekturAngebot angebot = neu.Korrektur();
        // When taking back, the command is undone if the book is in the state after the step; when
        // restoring, if it is in the state before. With zuruecknehmen false and nachher false this
        // gives true, so restoring must be on offer.
        const bool zurueckgenommen = f.zuruecknehmen == nachher;
        EXPECT_EQ(zurueckgenommen ? angebot.wiederherstellen : angebot.rueckgaengig,
                  f.beschreibung);
        ui.antworten = {true};
        // Goes to the opposite state from wherever the kill left the book: forward with the same
        // step, or back with its reverse. This proves the records usable, not just the files
        // whole.
        Ja(vorher ? schritt(neu) : gegenteil(neu));
        EXPECT_EQ(Datendateien(buch), vorher ? danach : davor);
    }
    // Kills must have landed on both sides of the point where the step takes effect; if one state
    // never appeared, that side would be untested.
    EXPECT_GT(imStandDavor, 0);
    EXPECT_GT(imStandDanach, 0);
    std::printf("%s: %d Tötungen, %d im Stand davor, %d danach\n", f.name, aufrufe + 1,
                imStandDavor, imStandDanach);
}

// Both directions are covered for a closing. For restoring, the preparation itself takes the
// closing back, so that the restoring alone is counted and killed.
INSTANTIATE_TEST_SUITE_P(Faelle, KorrekturAbsturz,
                         ::testing::Values(TAbsturzFall{"MonatsabschlussZuruecknehmen",
                                                        [](TTestBuch& t) {
                                                            PaktUndEinzahlung(t);
                                                            Abschluss(t);
                                                        },
                                                        true, "Monatsabschluß 200603"},
                                           TAbsturzFall{"MonatsabschlussWiederherstellen",
                                                        [](TTestBuch& t) {
                                                            PaktUndEinzahlung(t);
                                                            Abschluss(t);
                                                            t.ui.antworten = {true};
                                                            Ja(t.buch.BefehlRueckgaengig());
                                                        },
                                                        false, "Monatsabschluß 200603"},
                                           TAbsturzFall{
                                               "EinzahlungZuruecknehmen", PaktUndEinzahlung, true,
                                               "Einzahlung von 100 für Elvorn am 15.03.2006"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the log ---------------------------------------------------------------------------------

// The second deposit in a month is refused; the first is taken back and booked again: the log
// keeps all of it, byte for byte as the fixture (regenerate with QVT_FIXTURES_NEU=1).
TEST(Protokoll, ZweiteEinzahlungRueckgaengigUndNeuGebucht) {
    TTestBuch t;
    t.buch.Start();
    PaktUndEinzahlung(t);
    // Elvorn already has a deposit for this month. The refusal leaves the first one in place, and
    // it is the one taken back next.
    EXPECT_EQ(t.buch.BefehlEinzahlen("Elvorn", "100").art, A::Abgelehnt);
    EXPECT_EQ(t.ui.hinweise.back(),
              "Für diesen Tag / Monat existiert eine Buchung. Bitte die Korrektur benutzen");
    t.ui.antworten = {true};
    Ja(t.buch.BefehlRueckgaengig());
    // The deposit had created the file, so taking it back removes the file rather than leaving an
    // empty one.
    EXPECT_FALSE(t.Da("Elvorn.qvt"));
    Ja(t.buch.BefehlEinzahlen("Elvorn", "100"));
    // The new deposit is worded like the one taken back but is a command of its own, so the
    // earlier one can no longer be restored.
    EXPECT_EQ(t.buch.BefehlWiederherstellen().art, A::Abgelehnt);
    t.ui.antworten = {false};
    EXPECT_EQ(t.buch.BefehlMonatAbschliessen().art, A::Abgebrochen); // no command: no line

    // Booked once.
    const std::string elvorn = t.Datei("Elvorn.qvt");
    // The match runs from the heading to the blank line behind the first entry, so a second
    // deposit in the section would break it.
    EXPECT_NE(elvorn.find("[Einzahlungen]\r\n200603_1=100\r\n\r\n"), std::string::npos) << elvorn;
    EXPECT_NE(elvorn.find("AnzahlEinz=1\r\n"), std::string::npos);
    EXPECT_EQ(t.buch.AnzeigeDaten().werte->einBuchungen, "1");

    const fs::path fixture = Testdaten("protokoll/zweite_einzahlung.txt");
    // Written before the comparison, so a run that regenerates the fixture also passes. The file
    // can be compared byte for byte because its times come from the surface's fixed date, not from
    // the clock.
    if (std::getenv("QVT_FIXTURES_NEU")) SchreibeDatei(fixture, t.Datei(ProtokollName));
    EXPECT_EQ(t.Datei(ProtokollName), LiesDatei(fixture));
}

TEST(Protokoll, FelderUeberstehenJedenText) {
    // The last text is a backslash followed by x41: if the backslash itself were not escaped,
    // reading back would turn it into an A. The bytes that are not UTF-8 must come back unchanged
    // too.
    const std::vector<std::string> texte = {"",
                                            "einfach",
                                            "Tab\tund\nZeilen\r",
                                            "Schräg\\strich \\t",
                                            "\x01\x7f",
                                            "kein UTF-8: \xff\xfe \xc3",
                                            "Ümlaute und €",
                                            "\\x41"};
    for (const std::string& text : texte) {
        const std::string feld = ProtokollFeld(text);
        // Tabs separate the fields and a line break ends the entry, so neither may appear raw
        // within a field.
        EXPECT_EQ(feld.find_first_of("\t\n\r"), std::string::npos) << feld;
        EXPECT_EQ(ProtokollFeldText(feld), text) << feld;
    }
    // The files are passed in unsorted and come out sorted, so the line does not depend on the
    // order in which a command touched them.
    const std::string zeile =
        ProtokollZeile("15.03.2006 10:00:00", 7, "einzahlen \"A\tB\" 100", "ausgeführt",
                       {"Zweite.qvt", "A_Kassendaten200603.qvt"});
    EXPECT_EQ(zeile, "15.03.2006 10:00:00\t7\teinzahlen \"A\\tB\" 100\tausgeführt\t"
                     "A_Kassendaten200603.qvt\tZweite.qvt\n");
    // The fields are read from a line without its line break, hence the last character is cut off.
    EXPECT_EQ(ProtokollFelder(zeile.substr(0, zeile.size() - 1)),
              (std::vector<std::string>{"15.03.2006 10:00:00", "7", "einzahlen \"A\tB\" 100",
                                        "ausgeführt", "A_Kassendaten200603.qvt", "Zweite.qvt"}));
    // A date counts days and the time is the fraction: 10:05:07 is 36307 of 86400 seconds, about
    // 0.42022. Such a fraction is rarely exact in binary, so cutting off instead of rounding could
    // give 06.
    EXPECT_EQ(ProtokollZeit(KodiereDatum(2026, 12, 24) + (10 * 3600 + 5 * 60 + 7) / 86400.0),
              "24.12.2026 10:05:07");
}

TEST(Protokoll, EineUnfertigeLetzteZeileWirdBeendet) {
    TTestBuch t;
    fs::create_directory(t.dir / BuchOrdner);
    // "halb" has no line break, as if writing had stopped in the middle. Reading returns just the
    // finished line.
    SchreibeDatei(t.dir / ProtokollName, "alt\nhalb");
    EXPECT_EQ(t.buch.Protokoll(), std::vector<std::string>{"alt"});
    t.buch.Start();
    PaktUndEinzahlung(t);
    const std::vector<std::string> zeilen = t.buch.Protokoll();
    // The two old lines, the line that begins the chain, the pact and the deposit. Without ending
    // "halb" first, the next entry would have been glued to it.
    ASSERT_EQ(zeilen.size(), 5u);
    EXPECT_EQ(zeilen[1], "halb");
    // A log from before the chain: a line that says so begins one.
    EXPECT_EQ(ProtokollFelder(zeilen[2]).at(3),
              "Kette begonnen; die Zeilen davor tragen keine Prüfsummen");
    EXPECT_EQ(ProtokollFelder(zeilen[3]).at(2), "pakt-anlegen");
}

// ---- the records ------------------------------------------------------------------------------

TEST(Befehlsdateien, BehaltenWerdenDie50NeuestenUndAllesSeitDemVorletztenAbschluss) {
    // The number of closings belongs to each command, since a replayed script can hold many.
    // ersterBehaltener is the lowest number that stays.
    struct TFall {
        std::size_t anzahl;
        std::map<std::uint64_t, std::uint64_t> abschluesse; // number: closings
        std::uint64_t ersterBehaltener;
    };
    // The first kept number is the smaller of two bounds. With 200 commands and closings at 100
    // and 200, the 50 newest begin at 151 and the second-to-last closing is 100, so 100 wins. With
    // 66 holding two closings, the second-to-last one is in 66 itself, and the 50 newest of 70,
    // from 21 on, reach further.
    const TFall faelle[] = {
        {10, {}, 1},
        {60, {}, 1}, // fewer than two closings: since the start
        {60, {{30, 1}}, 1},
        {60, {{5, 1}, {10, 1}}, 5},           // the second-to-last closing reaches further
        {60, {{5, 1}, {58, 1}, {59, 1}}, 11}, // the 50 newest reach further
        {200, {{100, 1}, {200, 1}}, 100},
        {70, {{1, 360}, {40, 1}}, 1},  // a replay with its closings
        {70, {{3, 360}, {66, 2}}, 21}, // one command with two closings
    };
    for (const TFall& f : faelle) {
        std::vector<TBefehlsDatei> alle;
        for (std::uint64_t n = 1; n <= f.anzahl; ++n) {
            // A number not listed in the case stands for a command without a closing.
            const auto a = f.abschluesse.count(n) ? f.abschluesse.at(n) : 0;
            alle.push_back({n, a, BefehlsDateiName(n, a)});
        }
        const auto weg = UeberzaehligeBefehle(alle);
        SCOPED_TRACE(std::to_string(f.anzahl) + " Befehle, erster behaltener " +
                     std::to_string(f.ersterBehaltener));
        // The superfluous ones must be the oldest without a gap, numbers 1 to ersterBehaltener -
        // 1, since taking back walks down the numbers one at a time.
        ASSERT_EQ(weg.size(), f.ersterBehaltener - 1);
        for (std::size_t i = 0; i < weg.size(); ++i)
            EXPECT_EQ(weg[i].nummer, i + 1);
    }
}

TEST(Befehlsdateien, NurDieNamenDesBuchs) {
    // The number has at least eight digits, padded with zeros, and may grow longer. Zero is no
    // valid number, and a count of zero closings is not written as a suffix, so "-a0" is rejected.
    // Names of temporary files and of the journal must not be taken for records.
    const std::pair<const char*, std::optional<std::uint64_t>> faelle[] = {
        {"befehl-00000007", 7},
        {"befehl-00000007-a2", 7},
        {"befehl-123456789", 123456789},
        {"befehl-7", std::nullopt},
        {"befehl-00000007-a0", std::nullopt},
        {"befehl-00000000", std::nullopt},
        {".befehl-00000007.tmp-Ab12Cd", std::nullopt},
        {"journal", std::nullopt},
        {"befehl-0000000x", std::nullopt}};
    for (const auto& [name, nummer] : faelle) {
        const auto d = BefehlsDateiAusName(name);
        EXPECT_EQ(d ? std::optional<std::uint64_t>(d->nummer) : std::nullopt, nummer) << name;
    }
    // The number of closings stands in the name, so it is known without opening the record.
    EXPECT_EQ(BefehlsDateiAusName("befehl-00000007-a2")->abschluesse, 2u);
}

// Commands of three months: the records of the oldest go, their log lines stay, and taking
// back reaches exactly as far as the records do.
TEST(Befehlsdateien, AeltereFallenWegUndRueckgaengigReichtBisDorthin) {
    TTestBuch t;
    t.buch.Start();
    t.ui.antworten = {true};
    Ja(t.buch.BefehlPaktAnlegen());
    // Thirty different names, because a second deposit for the same person in a month is refused.
    // Each round makes 31 commands, so with the pact there are 1 + 3 × 31 = 94.
    for (int monat = 0; monat < 3; ++monat) {
        for (int i = 0; i < 30; ++i)
            Ja(t.buch.BefehlEinzahlen("Teilhaber" + std::to_string(i), "100"));
        Abschluss(t);
    }
    // 94 commands; the closings are 32, 63 and 94: the 50 newest reach further back.
    const auto dateien = Befehlsdateien();
    ASSERT_EQ(dateien.size(), 50u);
    // 94 - 50 + 1 = 45. The second-to-last closing is number 63 and would keep fewer.
    EXPECT_EQ(dateien.front().nummer, 45u);
    EXPECT_EQ(t.buch.Protokoll().size(), 94u);
    // Takes back commands 94 down to 45, one for each record kept.
    for (int i = 0; i < 50; ++i) {
        t.ui.antworten = {true};
        Ja(t.buch.BefehlRueckgaengig());
    }
    EXPECT_EQ(t.buch.BefehlRueckgaengig().art, A::Abgelehnt);
    // Commands 1 to 44 still stand. The first closing, number 32, is among them and the second,
    // 63, is not, so the book is in its second month.
    EXPECT_EQ(t.buch.BuchMonat(), "200604");
}

// Records on disk hold these sums: they must not change from one version to the next, and
// must tell every change of a byte.
TEST(Journal, DateiSummeBleibtUndSiehtJedesByte) {
    // A sum is made of the length and a 64-bit value. An empty file has a fixed value of its own,
    // not zero.
    EXPECT_EQ(DateiSumme(""), (TDateiSumme{0, 0x27236bfffc663063ull}));
    EXPECT_EQ(DateiSumme("[Kasse]\r\nSumme=100\r\n\r\n"), (TDateiSumme{22, 0x94cc02e5ba49e874ull}));
    std::string text;
    // 41 is odd, so with any block size that is a power of two above one a remainder is left:
    // changes in the last, incomplete block are tested as well.
    for (int i = 0; i < 41; ++i)
        text += static_cast<char>('A' + i % 26);
    const TDateiSumme alt = DateiSumme(text);
    for (std::size_t i = 0; i < text.size(); ++i)
        for (unsigned char anders : {0x00, 0x80, 0xFF}) {
            // The final ^ 0x01 makes the three patterns 0x01, 0x81 and 0xFE. None is zero, so the
            // byte really changes, by one bit, by two or by seven.
            std::string geaendert = text;
            geaendert[i] = static_cast<char>(geaendert[i] ^ anders ^ 0x01);
            EXPECT_NE(DateiSumme(geaendert), alt) << i;
        }
    // An appended zero byte must not pass unnoticed; the length differs even where padding with
    // zeros would give the same content.
    EXPECT_NE(DateiSumme(text + '\0'), DateiSumme(text));
}

// A journal of the first format, left by an interrupted command of an older version, is put
// back at the start.
TEST(Journal, DasErsteFormatWirdBeimStartZurueckgelegt) {
    TTestBuch t;
    // The content the journal keeps, to which the half-written file must return.
    const std::string alt = AlsDatei("[Kopfdaten]\nTeilhaber=Elvorn\n\n");
    SchreibeDatei(t.dir / "Elvorn.qvt", "halb geschrieben");
    SchreibeDatei(t.dir / "Ruun.qvt", "neu");
    // A D entry gives the lengths of name and content, then both: Elvorn.qvt has 10 characters and
    // gets its old bytes back. An N entry names a file that did not exist before the command, so
    // it is deleted.
    std::string journal = "QVT-JOURNAL 1\nD 10 " + std::to_string(alt.size()) + "\nElvorn.qvt\n" +
                          alt + "\nN 8\nRuun.qvt\n";
    char summe[40];
    // The last line holds the checksum of everything before it as 16 hex digits; it has to be
    // computed before the line itself is appended.
    std::snprintf(summe, sizeof summe, "P %016llx\n",
                  static_cast<unsigned long long>(Pruefsumme(journal)));
    journal += summe;
    fs::create_directory(t.dir / BuchOrdner);
    SchreibeDatei(t.dir / JournalName, journal);
    t.buch.Start();
    EXPECT_EQ(t.Datei("Elvorn.qvt"), alt);
    EXPECT_FALSE(t.Da("Ruun.qvt"));
    // Removed once everything is put back, so that the next start does not do it again.
    EXPECT_FALSE(t.Da(JournalName));
    ASSERT_EQ(t.ui.hinweise.size(), 1u);
    EXPECT_EQ(t.ui.hinweise[0],
              "Ein unterbrochener Befehl wurde zurückgenommen: Elvorn.qvt, Ruun.qvt");
    const auto zeilen = t.buch.Protokoll();
    // Nothing but the start has written to the log. Its entry carries "-" in place of a number, as
    // putting back is not a command, and the files concerned. OhneKette strips what the chain adds
    // to the line.
    ASSERT_EQ(zeilen.size(), 1u);
    EXPECT_EQ(ProtokollFelder(OhneKette(zeilen[0])),
              (std::vector<std::string>{"15.03.2006 00:00:00", "-", "start",
                                        "ein unterbrochener Befehl wurde zurückgenommen",
                                        "Elvorn.qvt", "Ruun.qvt"}));
}

} // namespace
} // namespace qvt::test
