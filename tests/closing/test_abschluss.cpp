// Month-end closing: fee settlement, share adaptation and the rollover, through real closings.
#include "base/fehler.h"
#include "store/monate.h"
#include "testbuch.h"

#include <gtest/gtest.h>

namespace qvt::test {
namespace {

// A booked month as the deposits and withdrawals would leave it, written into the cash file.
void SetzeMonat(TTestBuch& t, const std::string& summe, const std::string& ein,
                const std::string& aus, int nEin, int nAus, const std::string* vormonat = nullptr) {
    // KassenIni() is dereferenced at once, so a cash file has to be open already: the tests call
    // MitPakt() first.
    TIniStore& k = *t.buch.KassenIni();
    const std::string m = t.buch.BuchMonat();
    k.WriteString("Kasse", "Summe", summe);
    k.WriteString("Kasse", "Einzahlungen", ein);
    k.WriteString("Kasse", "Auszahlungen", aus);
    // The two booking counts carry the month in their key, as in Eingangsbuchungen200603, while
    // the three amounts have fixed keys. The suffix comes from BuchMonat(), so the counts belong
    // to the month the book stands in when this runs.
    k.WriteInteger("Kasse", "Eingangsbuchungen" + m, nEin);
    k.WriteInteger("Kasse", "Ausgangsbuchungen" + m, nAus);
    // Without a previous balance the key stays absent, which is how a first month looks. The
    // closing then writes no Kassengewinn; writing "0" here would make it a month with a
    // predecessor.
    if (vormonat) k.WriteString("Kasse", "SummeVormonat", *vormonat);
    k.UpdateFile();
}

// Returns the wanted line itself if found and a "<fehlt: ...>" marker otherwise, so a failed
// EXPECT_EQ prints which line is missing. The line end is part of the search, so
// "Sozialanteil=0,5" does not match "Sozialanteil=0,5418". The start is not anchored: a key that
// ends another key, such as Kassengewinn in MittlererKassengewinn, is told apart by its value.
std::string Zeile(const std::string& text, const std::string& zeile) {
    return text.find(zeile + "\r\n") != std::string::npos ? zeile : "<fehlt: " + zeile + ">";
}

TEST(Monatsabschluss, HonorareUndDasDurchgerechneteAnteilsbeispielByteFuerByte) {
    TTestBuch t;
    t.MitPakt();
    // With the rates 0,5 per deposit and 2 per payout the fees are 4 * 0,5 + 3 * 2 = 8. They leave
    // the balance (508 - 8 = 500) and are added to the payouts (100 + 8 = 108).
    SetzeMonat(t, "508", "400", "100", 4, 3);
    // The closing date differs from the test's today, 15.03.2006, so the expected files show which
    // date goes where: 31.03. for the calculation and the closing, 15.03. for the opening of the
    // next month's file.
    t.buch.Monatsabschluss("200603", KodiereDatum(2006, 3, 31));

    EXPECT_EQ(t.Datei("A_Anwaltshonorare200603.qvt"),
              AlsDatei("[Honorarberechnung]\nBuchungsmonat=200603\nberechnet am=31.03.2006\n\n"
                       "[Honorare]\nHonorare aus Einbuchungen=2\nHonorare aus Ausbuchungen=6\n"
                       "Honorare gesamt=8\n\n"));
    // The whole file is compared, so the order of sections and keys counts too: ABGESCHLOSSEN goes
    // to the end of the existing Kopfdaten, and Honorarbuchung follows as a new section.
    EXPECT_EQ(t.Datei("A_Kassendaten200603.qvt"),
              AlsDatei("[Kopfdaten]\nKassendatei vom Monat 200603 eröffnet am=15.03.2006\n"
                       "Beitrag=100\nHonorarEingangsbuchung=0,5\nHonorarAusgangsbuchung=2\n"
                       "ABGESCHLOSSEN=31.03.2006\n\n[Kasse]\nSumme=500\nEinzahlungen=400\n"
                       "Eigenanteile=0\nAuszahlungen=108\nEingangsbuchungen200603=4\n"
                       "Ausgangsbuchungen200603=3\n\n[Honorarbuchung]\nDatum=31.03.2006\n"
                       "Honorare aus Einbuchungen=2\nHonorare aus Ausbuchungen=6\n"
                       "Honorare gesamt=8\n\n"));
    const std::string pakt = t.Datei("A_Quorvantel.qvt");
    // The archive section keeps the share the month was run with, 0,5, while the current data
    // already holds the adapted 0,5418. Archiving after the adaptation would put the new share
    // into both.
    EXPECT_NE(
        pakt.find(AlsDatei("[aktuelle Daten]\nBuchungsmonat=200604\nBeitrag=100\n"
                           "HonorarEingangsbuchung=0,5\nHonorarAusgangsbuchung=2\n"
                           "SozVerhältnisregler=0,5\nSozialanteil=0,5418\nSozWichtung=0,85\n\n"
                           "[Monat200603]\nBeitrag=100\nHonorarEingangsbuchung=0,5\n"
                           "HonorarAusgangsbuchung=2\nSozVerhältnisregler=0,5\n"
                           "Sozialanteil=0,5\nSozWichtung=0,85\nEingangsbuchungen=4\n"
                           "Summe=500\n\n")),
        std::string::npos)
        << pakt;
    // The first month has no predecessor: no result keys; the next month carries the balance.
    EXPECT_EQ(t.Datei("A_Kassendaten200603.qvt").find("Kassengewinn"), std::string::npos);
    // The closing balance of 500 appears twice: as Summe, which further bookings change, and as
    // SummeVormonat, against which the next closing measures its gain.
    EXPECT_EQ(t.Datei("A_Kassendaten200604.qvt"),
              AlsDatei("[Kopfdaten]\nKassendatei vom Monat 200604 eröffnet am=15.03.2006\n"
                       "Beitrag=100\nHonorarEingangsbuchung=0,5\nHonorarAusgangsbuchung=2\n\n"
                       "[Kasse]\nSumme=500\nEinzahlungen=0\nEigenanteile=0\nAuszahlungen=0\n"
                       "Eingangsbuchungen200604=0\nAusgangsbuchungen200604=0\n"
                       "SummeVormonat=500\n\n"));
    EXPECT_EQ(t.buch.BuchMonat(), "200604");
}

TEST(Monatsabschluss, ZweiterMonatSchreibtDasErgebnis) {
    TTestBuch t;
    t.MitPakt();
    const std::string vormonat = "500";
    // Fees of 8 bring the balance from 628 to 620, and 620 - 500 from the previous month gives the
    // gain of 120.
    SetzeMonat(t, "628", "400", "100", 4, 3, &vormonat);
    t.buch.Monatsabschluss("200603", t.ui.heute);
    const std::string kasse = t.Datei("A_Kassendaten200603.qvt");
    EXPECT_EQ(Zeile(kasse, "Summe=620"), "Summe=620");
    EXPECT_EQ(Zeile(kasse, "Kassengewinn=120"), "Kassengewinn=120");
    EXPECT_EQ(Zeile(kasse, "MittlererKassengewinn=125"), "MittlererKassengewinn=125");
    const std::string neu = t.Datei("A_Kassendaten200604.qvt");
    EXPECT_EQ(Zeile(neu, "Summe=620"), "Summe=620");
    EXPECT_EQ(Zeile(neu, "SummeVormonat=620"), "SummeVormonat=620");
}

TEST(Monatsabschluss, LeererMonatUndDasJahresende) {
    TTestBuch t;
    // December is the month whose successor changes the year. The test's today stays 15.03.2006,
    // so the month is closed with a date before its own start, and the closing accepts that.
    t.MitPakt(KodiereDatum(2006, 12, 1));
    t.buch.Monatsabschluss("200612", t.ui.heute);
    const std::string kasse = t.Datei("A_Kassendaten200612.qvt");
    for (const char* z :
         {"Honorare gesamt=0", "Summe=0", "Auszahlungen=0", "ABGESCHLOSSEN=15.03.2006"})
        EXPECT_EQ(Zeile(kasse, z), z);
    EXPECT_TRUE(t.Da("A_Kassendaten200701.qvt"));
    EXPECT_EQ(t.buch.BuchMonat(), "200701");
    // No deposits and no reserve: the target is 0, the share moves 15 % towards it.
    EXPECT_EQ(Zeile(t.Datei("A_Quorvantel.qvt"), "Sozialanteil=0,425"), "Sozialanteil=0,425");
}

TEST(Monatsabschluss, NachDemEroeffnenGeaenderteSaetzeZaehlenNicht) {
    TTestBuch t;
    t.MitPakt();
    SetzeMonat(t, "508", "400", "100", 4, 3);
    // The cash file took over 0,5 and 2 when MitPakt() opened it, and the closing settles by that
    // copy. With the pact's new rates the fees would be 4 * 10 + 3 * 10 = 70 instead of 8.
    t.buch.PaktIni().WriteString("aktuelle Daten", "HonorarEingangsbuchung", "10");
    t.buch.PaktIni().WriteString("aktuelle Daten", "HonorarAusgangsbuchung", "10");
    t.buch.PaktIni().UpdateFile();
    t.buch.Monatsabschluss("200603", t.ui.heute);
    EXPECT_EQ(Zeile(t.Datei("A_Anwaltshonorare200603.qvt"), "Honorare gesamt=8"),
              "Honorare gesamt=8");
    // The next month is opened with the pact's rates as they are now.
    EXPECT_EQ(Zeile(t.Datei("A_Kassendaten200604.qvt"), "HonorarEingangsbuchung=10"),
              "HonorarEingangsbuchung=10");
}

TEST(Sozialanteil, ZielEinerVollenKasseUndEinerLeeren) {
    const struct {
        const char *summe, *ein, *aus, *neu;
    } faelle[] = {
        // Reserve 2000 per booking (x = 1): target 1 whatever the payouts were.
        {"8008", "400", "10000", "Sozialanteil=0,575"},
        // Closing balance below zero (X = 0): target = deposit ratio 400 / 508.
        {"-92", "400", "100", "Sozialanteil=0,5431"},
    };
    // Each case needs its own book, since a closing moves both the month and the share. The fees
    // are 8 in both: 8008 - 8 = 8000 over 4 deposits gives the 2000, and 0,85 * 0,5 + 0,15 * 1 =
    // 0,575. In the second, -92 - 8 = -100 is below zero, and 0,425 + 0,15 * 400 / 508 gives
    // 0,5431.
    for (const auto& f : faelle) {
        TTestBuch t;
        t.MitPakt();
        SetzeMonat(t, f.summe, f.ein, f.aus, 4, 3);
        t.buch.Monatsabschluss("200603", t.ui.heute);
        EXPECT_EQ(Zeile(t.Datei("A_Quorvantel.qvt"), f.neu), f.neu) << f.summe;
    }
}

TEST(Sozialanteil, OhnePositivenNennerEndetDerAbschlussVorDemAnteil) {
    TTestBuch t;
    t.MitPakt();
    // No bookings means no fees, so the denominator of the deposit ratio is 100 + (-108) = -8.
    SetzeMonat(t, "100", "100", "-108", 0, 0);
    try {
        t.buch.Monatsabschluss("200603", t.ui.heute);
        FAIL() << "no error";
    } catch (const TQvtFehler& e) {
        EXPECT_NE(std::string(e.what()).find("Sozialanteil kann nicht berechnet werden"),
                  std::string::npos);
    }
    EXPECT_EQ(Zeile(t.Datei("A_Quorvantel.qvt"), "Sozialanteil=0,5"), "Sozialanteil=0,5");
    EXPECT_TRUE(t.Da("A_Anwaltshonorare200603.qvt")); // the fees were settled and saved
    // The month has not moved on although the fee file exists: this direct call keeps the steps
    // done before the error. The command tested further down leaves no fee file after its error.
    EXPECT_EQ(t.buch.BuchMonat(), "200603");
}

TEST(Monatsabschluss, KassenstandAusserhalbDesCurrencyBereichsIstEinKlarerFehler) {
    TTestBuch t;
    t.MitPakt();
    // 1E300 is a well-formed number, so reading it succeeds and the range check has to be what
    // reports it.
    SetzeMonat(t, "1E300", "400", "100", 4, 3);
    try {
        t.buch.Monatsabschluss("200603", t.ui.heute);
        FAIL() << "no error";
    } catch (const TQvtFehler& e) {
        EXPECT_NE(std::string(e.what()).find("Währungsbereich"), std::string::npos) << e.what();
    }
    EXPECT_EQ(t.buch.BuchMonat(), "200603");
}

// The first four characters are read as the year and the rest as the month, the year first:
// "FEHLER" fails on 'FEHL', "2006" on an empty month. The month is written with two digits, and
// December carries into the year.
TEST(FolgeMonat, Tabelle) {
    EXPECT_EQ(FolgeMonat("200603"), "200604");
    EXPECT_EQ(FolgeMonat("200612"), "200701");
    EXPECT_EQ(FolgeMonat("200609"), "200610");
    for (auto [monat, meldung] : {std::pair{"20x603", "'20x6' ist kein gültiger Integerwert"},
                                  {"2006", "'' ist kein gültiger Integerwert"},
                                  {"2006MÄ", "'MÄ' ist kein gültiger Integerwert"},
                                  {"FEHLER", "'FEHL' ist kein gültiger Integerwert"}}) {
        try {
            FolgeMonat(monat);
            ADD_FAILURE() << monat;
        } catch (const TQvtFehler& e) {
            EXPECT_EQ(std::string(e.what()), meldung);
        }
    }
}

// An error after the fees and the share are computed leaves nothing of the closing: a retry
// once the month is mended closes it exactly once.
TEST(Monatsabschluss, FalscherMonatLaesstDasBuchWieEsWar) {
    TTestBuch t;
    t.MitPakt();
    t.buch.PaktIni().WriteString("aktuelle Daten", "Buchungsmonat", "20063x");
    t.buch.PaktIni().UpdateFile();
    t.buch.Start(); // the month as the pact now says
    ASSERT_EQ(t.buch.BuchMonat(), "20063x");
    // Both snapshots are taken after Start(), which has opened the cash file of the odd month.
    // Whatever differs later can therefore come from the closing alone.
    const std::string pakt = t.Datei("A_Quorvantel.qvt");
    const std::string kasse = t.Datei("A_Kassendaten20063x.qvt");
    t.ui.antworten = {true};
    try {
        // The month after "20063x" is worked out from '3x', which fails once the fees and the
        // share are computed.
        t.buch.BefehlMonatAbschliessen();
        ADD_FAILURE() << "no error";
    } catch (const TQvtFehler& e) {
        EXPECT_EQ(std::string(e.what()), "'3x' ist kein gültiger Integerwert");
    }
    EXPECT_EQ(t.Datei("A_Quorvantel.qvt"), pakt);
    EXPECT_EQ(t.Datei("A_Kassendaten20063x.qvt"), kasse);
    EXPECT_FALSE(t.Da("A_Anwaltshonorare20063x.qvt"));
    EXPECT_EQ(t.buch.BuchMonat(), "20063x");
    // The window's stores show the book as it is on disk, not the closing's half.
    EXPECT_FALSE(t.buch.KassenIni()->ValueExists("Kopfdaten", "ABGESCHLOSSEN"));
    EXPECT_FALSE(t.buch.PaktIni().SectionExists("Monat20063x"));
}

TEST(Monatsabschluss, BefehlFragtUndFrischtNachJaUndNeinAuf) {
    TTestBuch t;
    t.MitPakt();
    std::size_t vorher = t.ui.anzeigen.size();
    // No answer is prepared, and the question then counts as declined. The display is refreshed
    // once even so, but nothing is written.
    EXPECT_EQ(t.buch.BefehlMonatAbschliessen().art, TBefehlsErgebnis::TArt::Abgebrochen);
    EXPECT_EQ(t.ui.fragen.back(), "Monatsabschluß: Den Monat 200603 abschließen?");
    EXPECT_EQ(t.ui.anzeigen.size(), vorher + 1);
    EXPECT_FALSE(t.Da("A_Anwaltshonorare200603.qvt"));
    t.ui.antworten = {true};
    t.buch.BefehlMonatAbschliessen();
    EXPECT_EQ(t.ui.anzeigen.back().buchMonat, "200604");
}

TEST(PaktNeu, NeuAnlegenNachAbschluessenBehaeltDasArchiv) {
    TTestBuch t;
    t.MitPakt();
    SetzeMonat(t, "508", "400", "100", 4, 3);
    t.buch.Monatsabschluss("200603", t.ui.heute);
    t.buch.PaktNeu(KodiereDatum(2006, 6, 1));
    const std::string pakt = t.Datei("A_Quorvantel.qvt");
    EXPECT_NE(pakt.find("[Monat200603]"), std::string::npos);
    EXPECT_NE(pakt.find(AlsDatei("[aktuelle Daten]\nBuchungsmonat=200606\n")), std::string::npos);
    // The archived month holds this pair of lines too. That the current share is back at 0,5 is
    // shown by the next check, since 0,5418 stood in the current data and nowhere else.
    EXPECT_NE(pakt.find("Sozialanteil=0,5\r\nSozWichtung"), std::string::npos);
    EXPECT_EQ(pakt.find("0,5418"), std::string::npos);
}

} // namespace
} // namespace qvt::test
