// The book's form told from its pact file: the settings it was written with, or a refusal
// naming both forms where its texts cannot tell.
#include "base/fehler.h"
#include "book/buchform.h"
#include "testbuch.h"

#include <gtest/gtest.h>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

TRegion Region(char dezimal, char datum, const char* format) {
    TRegion r = TRegion::Rueckfall();
    r.DezimalTrenner = dezimal;
    r.DatumTrenner = datum;
    r.KurzesDatum = format;
    return r;
}

// The settings of C.UTF-8, en_US.UTF-8 and en_GB.UTF-8 as TRegion::AusLocale reads them.
const TRegion C = Region('.', '/', "MM/dd/yy");
const TRegion Us = Region('.', '/', "MM/dd/yyyy");
const TRegion Gb = Region('.', '/', "dd/MM/yy");
const TRegion De = TRegion::Deutsch();

// The start values of a pact as PaktNeu writes them, with the separator and start date given.
std::string Pakt(const std::string& trenner, const std::string& begonnen,
                 const std::string& monat = "200603") {
    return "[Startdaten]\nQuorvantel begonnen am=" + begonnen + "\nBuchungsmonat=" + monat +
           "\nBeitrag=100\nHonorarEingangsbuchung=0" + trenner +
           "5\nHonorarAusgangsbuchung=2\nSozVerhältnisregler=0" + trenner + "5\nSozWichtung=0" +
           trenner + "85\n\n[aktuelle Daten]\nBuchungsmonat=" + monat +
           "\nBeitrag=100\nSozialanteil=0" + trenner + "5\n\n";
}

// The pact in a later booking month.
std::string ImMonat(std::string pakt, const std::string& monat) {
    const std::string aktuell = "[aktuelle Daten]\nBuchungsmonat=";
    pakt.replace(pakt.find(aktuell) + aktuell.size(), monat.size(), monat);
    return pakt;
}

// The refusal; vorschlag: the settings it names, as ", etwa mit LC_ALL=..." or empty for none.
std::string Unklar(const std::string& buch, const TRegion& jetzt,
                   const std::string& vorschlag = ", etwa mit LC_ALL=de_DE.UTF-8") {
    return "Die Ländereinstellungen des Buchs lassen sich nicht sicher erkennen: Die Paktdatei "
           "hat " +
           buch + ", die jetzigen Einstellungen haben Dezimaltrennzeichen \"" +
           std::string(1, jetzt.DezimalTrenner) + "\" und das Datumsformat \"" + jetzt.KurzesDatum +
           "\". Damit nichts in der falschen Form geschrieben wird, bleibt das Buch, wie es ist; "
           "bitte das Programm mit den Ländereinstellungen starten, unter denen es angelegt "
           "wurde (LC_NUMERIC für das Dezimaltrennzeichen und LC_TIME für das Datumsformat, oder "
           "LC_ALL für beide)" +
           vorschlag + ".";
}

const std::string WieDeutsch = ", etwa mit LC_ALL=de_DE.UTF-8 (Datumsformat \"dd.MM.yyyy\")";

// A cash file with the given sections, as the files of the book have them.
std::string Kasse(const std::string& eroeffnet, const std::string& weiter = "") {
    return "[Kopfdaten]\nKassendatei vom Monat 200603 eröffnet am=" + eroeffnet +
           "\nBeitrag=100\n\n[Kasse]\nSumme=100\nEingangsbuchungen200603=1\n" + weiter;
}

TEST(Buchform, AusDenTextenDerPaktdatei) {
    const struct {
        const char* name;
        std::string pakt;
        TRegion jetzt;
        std::string erwartet; // separator and the 23rd of November 2033, or the refusal
        std::map<std::string, std::string> kassen = {};
    } faelle[] = {
        {"DeutschUnterDeutsch", Pakt(",", "01.03.2006"), De, ", 23.11.2033"},
        {"DeutschUnterC", Pakt(",", "01.03.2006"), C, ", 23.11.2033"},
        {"DeutschUnterUs", Pakt(",", "24.12.2026", "202612"), Us, ", 23.11.2033"},
        {"CUnterDeutsch", Pakt(".", "03/01/06"), De, ". 11/23/33"},
        {"CUnterC", Pakt(".", "03/01/06"), C, ". 11/23/33"},
        {"UsUnterC", Pakt(".", "03/24/2006"), C, ". 11/23/2033"},
        {"GbUnterC", Pakt(".", "24/03/06"), C, ". 23/11/33"},
        {"IsoUnterDeutsch", Pakt(",", "2006-03-24"), De, ", 2033-11-23"},
        {"MitUhrzeit", Pakt(",", "01.03.2006 10:30:00"), C, ", 23.11.2033"},
        // Day and month alike: no settings put the month first between dots or dashes.
        {"TagGleichMonatUnterDeutsch", Pakt(",", "03.03.2006"), De, ", 23.11.2033"},
        {"TagGleichMonatUnterC", Pakt(",", "03.03.2006"), C, ", 23.11.2033"},
        {"TagGleichMonatUnterUs", Pakt(",", "12.12.2006", "200612"), Us, ", 23.11.2033"},
        {"IsoTagGleichMonatUnterC", Pakt(",", "2006-03-03"), C, ", 2033-11-23"},
        {"GbTagGleichMonatUnterC", Pakt(".", "03/03/06"), C, ". 11/23/33"},
        // Between slashes both orders are in use: the cash files' dates tell, where they can,
        // and where none does the month comes first, as C and en_US write it.
        {"CTagGleichMonatUnterDeutsch",
         Pakt(".", "03/03/06"),
         De,
         ". 11/23/33",
         {{"A_Kassendaten200603.qvt", Kasse("03/03/06", "Eingangsbuchungen03/03/06=1\n")}}},
        {"UsTagGleichMonatUnterDeutsch", Pakt(".", "03/03/2006"), De, ". 11/23/2033"},
        {"CErkanntAmTagDerEinzahlung",
         Pakt(".", "03/03/06"),
         De,
         ". 11/23/33",
         {{"A_Kassendaten200603.qvt",
           Kasse("03/03/06", "\n[TeilhaberEinzahlungen 03/20/06]\nElvorn_1=100\n")}}},
        {"GbErkanntAmZaehler",
         Pakt(".", "03/03/06"),
         De,
         ". 23/11/33",
         {{"A_Kassendaten200603.qvt", Kasse("03/03/06", "Ausgangsbuchungen21/03/06=1\n")}}},
        {"CErkanntAmAbschlussEinesArchivmonats",
         ImMonat(Pakt(".", "03/03/06"), "200604") + "[Monat200603]\nSozialanteil=0.5\n\n",
         De,
         ". 11/23/33",
         {{"A_Kassendaten200604.qvt", Kasse("04/01/06")},
          {"A_Kassendaten200603.qvt", "[Kopfdaten]\nABGESCHLOSSEN=03/31/06\n\n"}}},
        {"FremdeTexteZaehlenNicht",
         Pakt(".", "03/03/06"),
         De,
         ". 23/11/33",
         {{"A_Kassendaten200603.qvt",
           Kasse("irgendwann",
                 "Ausgangsbuchungen21/03/06=1\n\n[TeilhaberEinzahlungen 33/33/06]\n")}}},
        // Only current values: the separator shows, the date format does not.
        {"OhneStartdatenUnterDeutsch",
         "[aktuelle Daten]\nBuchungsmonat=200611\nBeitrag=120,5\nSozialanteil=0,25\n\n", De,
         ", 23.11.2033"},
        {"OhneStartdatenUnterC",
         "[aktuelle Daten]\nBuchungsmonat=200611\nBeitrag=120,5\nSozialanteil=0,25\n\n", C,
         Unklar("Dezimaltrennzeichen \",\" und kein Anfangsdatum", C)},
        {"LeererPakt", "", C, ". 11/23/33"},
        // Start values edited by hand in two forms: the settings' one is taken when it is one
        // of them and the date fits.
        {"ZweiTrennerUnterDeutsch",
         "[Startdaten]\nQuorvantel begonnen am=01.03.2006\nBuchungsmonat=200603\n"
         "HonorarEingangsbuchung=0,5\nSozWichtung=0.85\n\n",
         De, ", 23.11.2033"},
        {"ZweiTrennerUnterC",
         "[Startdaten]\nQuorvantel begonnen am=01.03.2006\nBuchungsmonat=200603\n"
         "HonorarEingangsbuchung=0,5\nSozWichtung=0.85\n\n",
         C,
         Unklar("die Dezimaltrennzeichen \",\" und \".\" und das Anfangsdatum \"01.03.2006\"", C,
                WieDeutsch)},
        {"DatumPasstZuKeinemMonat", Pakt(",", "01.03.2006", "200704"), C,
         Unklar("Dezimaltrennzeichen \",\" und das Anfangsdatum \"01.03.2006\"", C)},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        TTempVerzeichnis dir;
        TArbeitsverzeichnis imDir(dir.Pfad());
        SchreibeDatei(dir / "A_Quorvantel.qvt", AlsDatei(f.pakt));
        TDateisystem platte(false);
        TTransaktion tx(platte);
        TIniStore pakt("A_Quorvantel.qvt", tx, f.jetzt);
        std::string ergebnis;
        const TBuchDateiLeser lies = [&](const std::string& name) -> std::optional<std::string> {
            const auto k = f.kassen.find(name);
            if (k == f.kassen.end()) return std::nullopt;
            return AlsDatei(k->second);
        };
        try {
            const TRegion r = RegionDesBuchs(pakt, f.jetzt, lies);
            ergebnis =
                std::string(1, r.DezimalTrenner) + " " + DatumText(KodiereDatum(2033, 11, 23), r);
            EXPECT_EQ(r.LangeZeit, f.jetzt.LangeZeit);
        } catch (const TQvtFehler& e) {
            ergebnis = e.what();
        }
        EXPECT_EQ(ergebnis, f.erwartet);
    }
}

// Such a book is refused at start-up, before anything is written: the window and qvt show the
// error and the files stay as they are. Begun under C.UTF-8 on the 3rd of March, with nothing
// booked yet, it could as well be one of en_GB.UTF-8.
TEST(Buchform, EinBuchUnklarerFormWirdNichtBeschrieben) {
    TTestBuch t;
    TBuch c(t.ui, t.fs, C);
    t.ui.heute = KodiereDatum(2006, 3, 3);
    c.Start();
    c.PaktNeu(KodiereDatum(2006, 3, 3));
    std::filesystem::remove(t.dir / "A_Kassendaten200603.qvt"); // the start would make it
    // A first month edited by hand to one the start date does not lie in: no form fits.
    std::string pakt = t.Datei("A_Quorvantel.qvt");
    const std::string monat = "Buchungsmonat=200603\r\nBeitrag";
    ASSERT_NE(pakt.find(monat), std::string::npos) << pakt;
    pakt.replace(pakt.find(monat), monat.size(), "Buchungsmonat=200704\r\nBeitrag");
    SchreibeDatei(t.dir / "A_Quorvantel.qvt", pakt);
    const auto vorher = Bestand(t.dir.Pfad());
    TBuch buch(t.ui, t.fs, De);
    try {
        buch.Start();
        ADD_FAILURE() << "kein Fehler";
    } catch (const TQvtFehler& e) {
        EXPECT_EQ(std::string(e.what()),
                  Unklar("Dezimaltrennzeichen \".\" und das Anfangsdatum \"03/03/06\"", De,
                         ", etwa mit LC_ALL=C.UTF-8 oder mit LC_ALL=en_US.UTF-8 oder mit "
                         "LC_ALL=en_GB.UTF-8"));
    }
    EXPECT_THROW(buch.BefehlEinzahlen("Tamberlind", "100"), TQvtFehler);
    EXPECT_EQ(Bestand(t.dir.Pfad()), vorher);
}

// Every start date of a leap year, in both directions: a book written under one kind of
// settings is worked under the other in its own form, so that a deposit on the 23rd writes its
// day section and counter as the writing settings would. Every fifth book has a deposit on the
// 23rd and its first month closed. None is refused: a book begun between slashes on a day that
// is its month, with no later date that tells, is taken as month first, as C and en_US write.
TEST(Buchform, JederAnfangstagEinesSchaltjahrsInBeideRichtungen) {
    const struct {
        const char* name;
        TRegion schreibt, liest;
    } richtungen[] = {
        {"DeutschUnterC", De, C},
        {"DeutschUnterUs", De, Us},
        {"CUnterDeutsch", C, De},
        {"UsUnterDeutsch", Us, De},
    };
    const TDateTime probe = KodiereDatum(2033, 11, 23);
    for (const auto& r : richtungen) {
        SCOPED_TRACE(r.name);
        for (int i = 0; i < 366; ++i) {
            const TDateTime beginn = KodiereDatum(2024, 1, 1) + i;
            int jahr, monat, tag;
            DekodiereDatum(beginn, jahr, monat, tag);
            // jahr and monat: the booking month
            SCOPED_TRACE(DatumText(beginn, De));
            TTestBuch t;
            t.ui.heute = beginn;
            {
                TBuch schreiber(t.ui, t.fs, r.schreibt);
                schreiber.Start();
                schreiber.PaktNeu(beginn);
                if (i % 5 == 0) {
                    ASSERT_EQ(schreiber
                                  .BefehlEinzahlen("Elvorn", std::string("100") +
                                                                 r.schreibt.DezimalTrenner + "5")
                                  .art,
                              TBefehlsErgebnis::TArt::Ausgefuehrt);
                    t.ui.heute = KodiereDatum(jahr, monat, 23);
                    ASSERT_EQ(schreiber.BefehlEinzahlen("Ruun", "100").art,
                              TBefehlsErgebnis::TArt::Ausgefuehrt);
                    t.ui.heute = monat == 12 ? KodiereDatum(jahr + 1, 1, 1)
                                             : KodiereDatum(jahr, monat + 1, 1);
                    t.ui.antworten = {true};
                    ASSERT_EQ(schreiber.BefehlMonatAbschliessen().art,
                              TBefehlsErgebnis::TArt::Ausgefuehrt);
                    if (monat == 12) {
                        ++jahr;
                        monat = 0;
                    }
                    ++monat;
                }
            }
            const TDateTime heute = KodiereDatum(jahr, monat, 23);
            t.ui.heute = heute;
            TBuch leser(t.ui, t.fs, r.liest);
            ASSERT_NO_THROW(leser.Start());
            EXPECT_EQ(DatumText(probe, leser.Region()), DatumText(probe, r.schreibt));
            EXPECT_EQ(leser.Region().DezimalTrenner, r.schreibt.DezimalTrenner);
            ASSERT_EQ(leser.BefehlEinzahlen("Neuling", "100").art,
                      TBefehlsErgebnis::TArt::Ausgefuehrt);
            char monatText[8];
            std::snprintf(monatText, sizeof monatText, "%04d%02d", jahr, monat);
            const std::string kasse = t.Datei("A_Kassendaten" + std::string(monatText) + ".qvt");
            const std::string tagText = DatumText(heute, r.schreibt);
            EXPECT_NE(kasse.find("\r\nEingangsbuchungen" + tagText + "=1\r\n"), std::string::npos)
                << kasse;
            EXPECT_NE(
                kasse.find("\r\n[TeilhaberEinzahlungen " + tagText + "]\r\nNeuling_1=100\r\n"),
                std::string::npos)
                << kasse;
        }
    }
}

} // namespace
} // namespace qvt::test
