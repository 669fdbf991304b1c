// The book's form told from its pact file: the settings it was written with, or a refusal
// naming both forms where its texts cannot tell.
#include "book/buchform.h"
#include "store/fehler.h"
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

std::string Unklar(const std::string& buch, const TRegion& jetzt) {
    return "Die Ländereinstellungen des Buchs lassen sich nicht sicher erkennen: Die Paktdatei "
           "hat " +
           buch + ", die jetzigen Einstellungen haben Dezimaltrennzeichen \"" +
           std::string(1, jetzt.DezimalTrenner) + "\" und das Datumsformat \"" + jetzt.KurzesDatum +
           "\". Damit nichts in der falschen Form geschrieben wird, bleibt das Buch, wie es ist; "
           "bitte das Programm mit den Ländereinstellungen starten, unter denen es angelegt "
           "wurde";
}

TEST(Buchform, AusDenTextenDerPaktdatei) {
    const struct {
        const char* name;
        std::string pakt;
        TRegion jetzt;
        std::string erwartet; // separator and the 23rd of November 2033, or the refusal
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
        // Day and month alike: the order cannot be told, unless the settings write it so.
        {"TagGleichMonatUnterDeutsch", Pakt(",", "03.03.2006"), De, ", 23.11.2033"},
        {"TagGleichMonatUnterC", Pakt(",", "03.03.2006"), C,
         Unklar("Dezimaltrennzeichen \",\" und das Anfangsdatum \"03.03.2006\"", C)},
        {"GbTagGleichMonatUnterC", Pakt(".", "03/03/06"), C, ". 11/23/33"},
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
         Unklar("die Dezimaltrennzeichen \",\" und \".\" und das Anfangsdatum \"01.03.2006\"", C)},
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
        try {
            const TRegion r = RegionDesBuchs(pakt, f.jetzt);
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
// error and the files stay as they are.
TEST(Buchform, EinBuchUnklarerFormWirdNichtBeschrieben) {
    TTestBuch t;
    t.MitPakt(KodiereDatum(2006, 3, 3));
    t.buch.BefehlEinzahlen("Elvorn", "100");
    std::filesystem::remove(t.dir / "A_Kassendaten200603.qvt"); // the start would make it
    const auto vorher = Bestand(t.dir.Pfad());
    TBuch buch(t.ui, t.fs, C);
    try {
        buch.Start();
        ADD_FAILURE() << "kein Fehler";
    } catch (const TQvtFehler& e) {
        EXPECT_EQ(std::string(e.what()),
                  Unklar("Dezimaltrennzeichen \",\" und das Anfangsdatum \"03.03.2006\"", C));
    }
    EXPECT_THROW(buch.BefehlEinzahlen("Tamberlind", "100"), TQvtFehler);
    EXPECT_EQ(Bestand(t.dir.Pfad()), vorher);
}

} // namespace
} // namespace qvt::test
