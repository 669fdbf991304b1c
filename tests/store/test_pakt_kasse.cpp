// Start-up, pact creation and the cash file of a month.
#include "base/fehler.h"
#include "store/wertschaden.h"
#include "testbuch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace qvt::test {
namespace {

// Drives a book in a directory of its own through start-up, pact creation, month opening and
// saving, and checks the files left on disk as well as the results. PaktText and NeueKasse build
// the expected pact and cash file; AlsDatei turns their text into the file's form. TTestBuch joins
// the book with a user interface that records displays and questions, and with a file system whose
// calls can be made to fail. The tests on links and write protection need no book: SpeichereEinmal
// saves one store there, once directly and once inside a transaction.
std::string PaktText(const std::string& tag, const std::string& monat) {
    return AlsDatei("[Startdaten]\nQuorvantel begonnen am=" + tag + "\nBuchungsmonat=" + monat +
                    "\nBeitrag=100\nHonorarEingangsbuchung=0,5\nHonorarAusgangsbuchung=2\n"
                    "SozVerhältnisregler=0,5\nSozWichtung=0,85\n\n"
                    "[aktuelle Daten]\nBuchungsmonat=" +
                    monat +
                    "\nBeitrag=100\nHonorarEingangsbuchung=0,5\nHonorarAusgangsbuchung=2\n"
                    "SozVerhältnisregler=0,5\nSozialanteil=0,5\nSozWichtung=0,85\n\n");
}

// The opening date is fixed at 15.03.2006, the day the test book takes as today, so the text fits
// only files opened on that day. The two booking counters carry the month in their key: for 200603
// the first reads Eingangsbuchungen200603=0.
std::string NeueKasse(const std::string& monat, const std::string& summe = "0") {
    return AlsDatei("[Kopfdaten]\nKassendatei vom Monat " + monat +
                    " eröffnet am=15.03.2006\nBeitrag=100\nHonorarEingangsbuchung=0,5\n"
                    "HonorarAusgangsbuchung=2\n\n[Kasse]\nSumme=" +
                    summe + "\nEinzahlungen=0\nEigenanteile=0\nAuszahlungen=0\nEingangsbuchungen" +
                    monat + "=0\nAusgangsbuchungen" + monat + "=0\n\n");
}

// Without a pact a start must leave no trace in the directory, yet it still reports to the display
// once, with an empty month and no values.
TEST(Start, LeeresVerzeichnisSchreibtNichts) {
    TTestBuch t;
    t.buch.Start();
    EXPECT_TRUE(std::filesystem::is_empty(t.dir.Pfad()));
    EXPECT_EQ(t.buch.EinBetragText(), "100");
    // ASSERT, not EXPECT: the next lines index the first display, which must not happen on an
    // empty list.
    ASSERT_EQ(t.ui.anzeigen.size(), 1u);
    EXPECT_FALSE(t.ui.anzeigen[0].paktExistiert);
    EXPECT_EQ(t.ui.anzeigen[0].buchMonat, "");
    EXPECT_FALSE(t.ui.anzeigen[0].werte);
}

// The pact here has no [Startdaten], so this shows that the current section alone is enough to
// start. Its month selects the cash file that is created.
TEST(Start, MitPaktLegtDieFehlendeKassendateiAnUndZeigtSie) {
    TTestBuch t;
    SchreibeDatei(t.dir / "A_Quorvantel.qvt",
                  AlsDatei("[aktuelle Daten]\nBuchungsmonat=200603\nBeitrag=80\n"
                           "HonorarEingangsbuchung=0,5\nHonorarAusgangsbuchung=2\n"
                           "Sozialanteil=0,5418\n\n"));
    t.buch.Start();
    EXPECT_EQ(t.buch.EinBetragText(), "80");
    EXPECT_TRUE(t.Da("A_Kassendaten200603.qvt"));
    const TAnzeigeDaten& d = t.ui.anzeigen.back();
    EXPECT_TRUE(d.paktExistiert);
    EXPECT_EQ(d.buchMonat, "200603");
    // The values are optional and are dereferenced below, so the test has to stop here if they are
    // absent.
    ASSERT_TRUE(d.werte);
    EXPECT_EQ(d.werte->einBuchungen, "0");
    EXPECT_EQ(d.werte->ausBuchungen, "0");
    EXPECT_EQ(d.werte->kasse, "0");
    EXPECT_EQ(d.werte->sozialanteil, "0,5418");
    // The pact stores no such value; it is the rest to one: 1 - 0,5418 = 0,4582.
    EXPECT_EQ(d.werte->eigenanteil, "0,4582");
}

TEST(PaktNeu, SchreibtDenPaktByteFuerByte) {
    // The cases cover days and months that need a leading zero, the two-digit month 12, and a
    // change of year, so that month keys such as 200612 and 200701 are both checked.
    const struct {
        int jahr, monat, tag;
        const char* text;
        const char* buchMonat;
    } faelle[] = {{2006, 3, 1, "01.03.2006", "200603"},
                  {2006, 12, 24, "24.12.2006", "200612"},
                  {2007, 1, 2, "02.01.2007", "200701"}};
    for (const auto& f : faelle) {
        TTestBuch t;
        t.MitPakt(KodiereDatum(f.jahr, f.monat, f.tag));
        EXPECT_EQ(t.Datei("A_Quorvantel.qvt"), PaktText(f.text, f.buchMonat)) << f.text;
        EXPECT_EQ(t.buch.BuchMonat(), f.buchMonat);
        // The pact date decides the month of the cash file but not its opening date: a pact of
        // 02.01.2007 yields the file for 200701, opened on 15.03.2006.
        EXPECT_EQ(t.Datei("A_Kassendaten" + std::string(f.buchMonat) + ".qvt"),
                  NeueKasse(f.buchMonat));
        EXPECT_TRUE(t.ui.anzeigen.back().paktExistiert);
    }
}

// With no answer queued the question counts as declined, and the command ends as cancelled before
// a file is written. The second call finds a queued yes and creates the pact, dated with the
// book's own day because the command takes no date.
TEST(PaktNeu, BefehlMitNeinBeantwortetAendertNichts) {
    TTestBuch t;
    t.buch.Start();
    auto e = t.buch.BefehlPaktAnlegen();
    EXPECT_EQ(e.art, TBefehlsErgebnis::TArt::Abgebrochen);
    EXPECT_EQ(t.ui.fragen, std::vector<std::string>{"neuer Pakt: Neue Buchungsdateien anlegen?"});
    EXPECT_TRUE(std::filesystem::is_empty(t.dir.Pfad()));
    t.ui.antworten = {true};
    t.buch.BefehlPaktAnlegen();
    EXPECT_EQ(t.Datei("A_Quorvantel.qvt"), PaktText("15.03.2006", "200603"));
}

// Takes one month through the states that KassendateiAuf tells apart. The key ABGESCHLOSSEN in the
// header is what makes the second file a closed month.
TEST(KassendateiAuf, NeuerOffenerUndAbgeschlossenerMonat) {
    TTestBuch t;
    t.MitPakt();
    // Open month: nothing changes, but it is saved (a hand edit's blanks go).
    const std::string offen =
        AlsDatei("[Kopfdaten]\nKassendatei vom Monat 200603 eröffnet am=01.03.2006\n\n"
                 "[Kasse]\nSumme=17\nEingangsbuchungen200603=3\n\n");
    SchreibeDatei(t.dir / "A_Kassendaten200603.qvt", offen);
    // The day passed, 20.03.2006, must not reach the header of an open month, which stays opened
    // on 01.03.2006.
    t.buch.KassendateiAuf("200603", KodiereDatum(2006, 3, 20));
    EXPECT_EQ(t.Datei("A_Kassendaten200603.qvt"), offen);

    // Closed month: header and counters re-initialised, balance and the rest kept.
    SchreibeDatei(t.dir / "A_Kassendaten200603.qvt",
                  AlsDatei("[Kopfdaten]\nKassendatei vom Monat 200603 eröffnet am=01.03.2006\n"
                           "Beitrag=50\nABGESCHLOSSEN=31.03.2006\n\n[Kasse]\nSumme=1234,56\n"
                           "Einzahlungen=400\nEigenanteile=1\nAuszahlungen=108\n"
                           "Eingangsbuchungen200603=4\nAusgangsbuchungen200603=3\n"
                           "Eingangsbuchungen01.03.2006=4\nSummeVormonat=500\n\n"
                           "[TeilhaberEinzahlungen 01.03.2006]\nElvorn_1=100\n\n"));
    t.buch.KassendateiAuf("200603", KodiereDatum(2006, 3, 15));
    // Beitrag goes from 50 to the pact's 100 in its old place, while the two fee keys the header
    // lacked are added behind ABGESCHLOSSEN. Only the sums and the counters of the month return to
    // 0; the counter of the day 01.03.2006, SummeVormonat and the partner section stay.
    EXPECT_EQ(t.Datei("A_Kassendaten200603.qvt"),
              AlsDatei("[Kopfdaten]\nKassendatei vom Monat 200603 eröffnet am=15.03.2006\n"
                       "Beitrag=100\nABGESCHLOSSEN=31.03.2006\nHonorarEingangsbuchung=0,5\n"
                       "HonorarAusgangsbuchung=2\n\n[Kasse]\nSumme=1234,56\n"
                       "Einzahlungen=0\nEigenanteile=0\nAuszahlungen=0\n"
                       "Eingangsbuchungen200603=0\nAusgangsbuchungen200603=0\n"
                       "Eingangsbuchungen01.03.2006=4\nSummeVormonat=500\n\n"
                       "[TeilhaberEinzahlungen 01.03.2006]\nElvorn_1=100\n\n"));

    // New month.
    t.buch.KassendateiAuf("200604", KodiereDatum(2006, 3, 15));
    // The new month starts at Summe=0; the 1234,56 of month 200603 is not carried over by opening
    // it.
    EXPECT_EQ(t.Datei("A_Kassendaten200604.qvt"), NeueKasse("200604"));
}

// A month is not opened with rates the pact does not hold: they would be copied as
// -2147483648 and charged as fees.
TEST(KassendateiAuf, FehlendePaktwerteWerdenNichtAlsMarkeKopiert) {
    TTestBuch t;
    t.buch.Start();
    EXPECT_THROW(t.buch.KassendateiAuf("200603", KodiereDatum(2006, 3, 15)), TWertFehler);
    // The error has to come before the file is created, otherwise a later opening would find a
    // month that has no rates.
    EXPECT_FALSE(t.Da("A_Kassendaten200603.qvt"));
}

// Lets the save fail at opening, writing and renaming in turn. In all three cases the old pact
// must survive unchanged and the message must name the full path and the system's reason.
TEST(Speichern, GescheitertesSpeichernBehaeltDieAlteDateiUndMeldetDasAnlegen) {
    TTestBuch t;
    t.MitPakt();
    const std::string vorher = t.Datei("A_Quorvantel.qvt");
    for (TAufruf fehlerBei : {TAufruf::Oeffnen, TAufruf::Schreiben, TAufruf::Umbenennen}) {
        // The hook returns an errno value to make a call fail and 0 to let it through. It refers
        // to the loop variable, so it is removed again before the pass ends.
        t.fs.Stoerung = [&](TAufruf a, const std::string&) { return a == fehlerBei ? ENOSPC : 0; };
        try {
            t.buch.PaktNeu(KodiereDatum(2007, 5, 5));
            // Without this line a save that raised no error would pass the test unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const TQvtFehler& e) {
            // The first file of the save to fail may be the journal that comes before it.
            const std::string ende =
                "\" kann nicht erstellt werden. " + std::string(std::strerror(ENOSPC));
            const std::string meldung = e.what();
            EXPECT_TRUE(meldung == "Datei \"" + (t.dir / "A_Quorvantel.qvt").string() + ende ||
                        meldung == "Datei \"" + (t.dir / ".quorvantel/journal").string() + ende)
                << meldung;
        }
        t.fs.Stoerung = nullptr;
        EXPECT_EQ(t.Datei("A_Quorvantel.qvt"), vorher);
        // The search goes into the hidden folder too: the folder itself may stay, but a journal or
        // a temporary file left in it counts as a remnant.
        for (const auto& e : std::filesystem::recursive_directory_iterator(t.dir.Pfad()))
            EXPECT_TRUE(e.path().extension() == ".qvt" || e.path().filename() == ".quorvantel")
                << "left behind: " << e.path();
    }
}

TEST(Speichern, VerzeichnisWoDieDateiSeinSollte) {
    TTestBuch t;
    t.buch.Start();
    // Created only after Start, so that the obstacle is met by the save and not at start-up.
    std::filesystem::create_directory(t.dir / "A_Quorvantel.qvt");
    EXPECT_THROW(t.buch.PaktNeu(KodiereDatum(2006, 3, 1)), TQvtFehler);
    EXPECT_TRUE(std::filesystem::is_directory(t.dir / "A_Quorvantel.qvt"));
    // When the pact cannot be saved, no cash file for its month may be left either.
    EXPECT_FALSE(t.Da("A_Kassendaten200603.qvt"));
}

TEST(Speichern, BehaeltDieRechteDerErsetztenDatei) {
    TTestBuch t;
    t.MitPakt();
    // 0640 differs from the 0644 that new files get under the common umask 022, so rights that
    // were merely defaulted would show.
    std::filesystem::permissions(t.dir / "A_Quorvantel.qvt", std::filesystem::perms(0640));
    t.buch.PaktNeu(KodiereDatum(2006, 4, 1));
    EXPECT_EQ(std::filesystem::status(t.dir / "A_Quorvantel.qvt").permissions(),
              std::filesystem::perms(0640));
}

// One save of a store, as a unit of its own or inside a longer unit such as a script replay.
void SpeichereEinmal(bool gepuffert, const std::string& name, const std::string& wert) {
    TDateisystem platte{true};
    TTransaktion fs(platte);
    // Without Beginne the store's save goes straight to the disk; with it, the save is held until
    // Festschreiben.
    if (gepuffert) fs.Beginne();
    {
        // The inner block ends the store's life before the commit, so nothing it does on
        // destruction can come after Festschreiben.
        TIniStore ini(name, fs, TRegion::Deutsch());
        ini.WriteString("Kopfdaten", "Beitrag", wert);
        ini.UpdateFile();
    }
    if (gepuffert) fs.Festschreiben();
}

// Replacing a file by renaming would put a plain file where the link was and leave the target old.
// The save must therefore follow the link: the link stays and the file in the other directory gets
// the 120.
TEST(Speichern, DurchEinenSymbolischenVerweisInDieDateiDieErNennt) {
    for (bool gepuffert : {false, true}) {
        SCOPED_TRACE(gepuffert ? "gepuffert" : "direkt");
        TTempVerzeichnis dir;
        TArbeitsverzeichnis imDir(dir.Pfad());
        std::filesystem::create_directory(dir / "woanders");
        SchreibeDatei(dir / "woanders" / "Elvorn.qvt", AlsDatei("[Kopfdaten]\nBeitrag=100\n\n"));
        std::filesystem::create_symlink("woanders/Elvorn.qvt", dir / "Elvorn.qvt");
        SpeichereEinmal(gepuffert, "Elvorn.qvt", "120");
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "Elvorn.qvt"));
        EXPECT_EQ(LiesDatei(dir / "woanders" / "Elvorn.qvt"),
                  AlsDatei("[Kopfdaten]\nBeitrag=120\n\n"));
        // Both directories are searched, since a temporary file could have been put beside the
        // link or beside its target.
        for (const auto& d : {dir.Pfad(), dir / "woanders"})
            for (const auto& e : std::filesystem::directory_iterator(d))
                EXPECT_FALSE(IstTempDatei(e.path().filename().string())) << e.path();
    }
}

// Under POSIX a rename needs write permission on the directory, not on the file replaced, so mode
// 0444 alone would not stop a save. The save has to refuse by itself, in both modes.
TEST(Speichern, EineSchreibgeschuetzteDateiWirdNichtErsetzt) {
    for (bool gepuffert : {false, true}) {
        SCOPED_TRACE(gepuffert ? "gepuffert" : "direkt");
        TTempVerzeichnis dir;
        TArbeitsverzeichnis imDir(dir.Pfad());
        const std::string alt = AlsDatei("[Kopfdaten]\nBeitrag=100\n\n");
        SchreibeDatei(dir / "Elvorn.qvt", alt);
        // Root passes over these permission bits, which is why the save below runs without root
        // rights.
        std::filesystem::permissions(dir / "Elvorn.qvt", std::filesystem::perms(0444));
        // Only the result crosses from the child process: the check is done there.
        EXPECT_TRUE(OhneRootRechte(dir.Pfad(), [&] {
            try {
                SpeichereEinmal(gepuffert, "Elvorn.qvt", "120");
                return false;
            } catch (const TQvtFehler& e) {
                return std::string(e.what()) == "Datei \"" + (dir / "Elvorn.qvt").string() +
                                                    "\" kann nicht erstellt werden. " +
                                                    std::strerror(EACCES) &&
                       LiesDatei(dir / "Elvorn.qvt") == alt;
            }
        }));
        // Checked once more from the parent, independently of what the child reported.
        EXPECT_EQ(LiesDatei(dir / "Elvorn.qvt"), alt);
    }
}

// A text that ends in a letter gets the full stop, one that ends in a closing bracket does not.
TEST(Fehlerbox, HaengtEinenPunktNachDerPunktregelAn) {
    EXPECT_EQ(FehlerboxText("Datei nicht gefunden"), "Datei nicht gefunden.");
    EXPECT_EQ(FehlerboxText("Listenindex überschreitet das Maximum (2)"),
              "Listenindex überschreitet das Maximum (2)");
}

} // namespace
} // namespace qvt::test
