// Values at the edges: counters at their largest value, reals beyond Currency, long month texts.
#include "base/fehler.h"
#include "store/monate.h"
#include "testbuch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qvt::test {
namespace {

TEST(Grenzen, EinZaehlerAmGroesstenWertStopptDieBuchungUndAendertNichts) {
    const struct {
        const char* datei;
        const char* sektion;
        const char* schluessel;
        bool auszahlung;
    } faelle[] = {{"Elvorn.qvt", "Kopfdaten", "AnzahlEinz", false},
                  {"A_Kassendaten200603.qvt", "Kasse", "Eingangsbuchungen200603", false},
                  {"A_Kassendaten200603.qvt", "Kasse", "Eingangsbuchungen15.03.2006", false},
                  {"Elvorn.qvt", "Kopfdaten", "AnzahlAusz", true},
                  {"A_Kassendaten200603.qvt", "Kasse", "Ausgangsbuchungen200603", true},
                  {"A_Kassendaten200603.qvt", "Kasse", "Ausgangsbuchungen15.03.2006", true}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.schluessel);
        TTestBuch t;
        t.MitPakt();
        t.buch.BefehlEinzahlen("Elvorn", "100");
        // Written by hand, as a file could hold it.
        TIniStore ini(f.datei, t.hand, t.buch.Region());
        ini.WriteInteger(f.sektion, f.schluessel, 2147483647);
        ini.UpdateFile();
        t.buch.Start();
        const std::string kasse = t.Datei("A_Kassendaten200603.qvt");
        const std::string partner = t.Datei("Elvorn.qvt");
        try {
            if (f.auszahlung)
                t.buch.TeilhaberAuszahlung("Elvorn", Currency{800000}, t.ui.heute);
            else // another month's key, so the partner side does not refuse a second deposit
                t.buch.TeilhaberEinzahlung("Elvorn", "200604", Currency{1000000}, t.ui.heute);
            ADD_FAILURE() << "no error";
        } catch (const TQvtFehler& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Der Zähler \"") + f.schluessel +
                                                 "\" hat seinen größten Wert erreicht");
        }
        EXPECT_EQ(t.Datei("A_Kassendaten200603.qvt"), kasse);
        EXPECT_EQ(t.Datei("Elvorn.qvt"), partner);
        // Nor is the open cash file left half booked for the next save.
        t.buch.KassenIni()->UpdateFile();
        EXPECT_EQ(t.Datei("A_Kassendaten200603.qvt"), kasse);
    }
}

// A month text that reads as a day (a hand-edited pact) makes the month's and the day's
// counter one line, which a deposit counts twice: one below its largest value is already too
// large, and the booking stops before it writes anything.
TEST(Grenzen, EinZaehlerDerAuchDieTageIstStopptDieBuchungBevorSieSchreibt) {
    TTestBuch t;
    t.MitPakt();
    const std::string kasse = "A_Kassendaten15.03.2006.qvt";
    {
        TIniStore pakt(PaktDateiName, t.hand, t.buch.Region());
        pakt.WriteString("aktuelle Daten", "Buchungsmonat", "15.03.2006");
        pakt.UpdateFile();
    }
    t.buch.Start();
    ASSERT_EQ(t.buch.BefehlEinzahlen("Elvorn", "100").art, TBefehlsErgebnis::TArt::Ausgefuehrt);
    {
        TIniStore ini(kasse, t.hand, t.buch.Region());
        ASSERT_EQ(ini.ReadInteger("Kasse", "Eingangsbuchungen15.03.2006", 0), 2);
        ini.WriteInteger("Kasse", "Eingangsbuchungen15.03.2006", 2147483646);
        ini.UpdateFile();
    }
    t.buch.Start();
    const std::string vorher = t.Datei(kasse);
    try {
        t.buch.TeilhaberEinzahlung("Tamberlind", "15.03.2006", Currency{1000000}, t.ui.heute);
        ADD_FAILURE() << "no error";
    } catch (const TQvtFehler& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Der Zähler \"Eingangsbuchungen15.03.2006\" hat seinen größten Wert erreicht");
    }
    EXPECT_EQ(t.Datei(kasse), vorher);
    EXPECT_FALSE(t.Da("Tamberlind.qvt"));
    // Nor is the open cash file left half booked for the next save.
    t.buch.KassenIni()->UpdateFile();
    EXPECT_EQ(t.Datei(kasse), vorher);
}

// A booking that would take a total of the cash or partner file, or what the next closing
// computes from them, beyond Currency is refused with a notice before anything is written; a
// book already beyond it still opens and shows its values.
TEST(Grenzen, BuchungenJenseitsDesCurrencyBereichsWerdenAbgelehnt) {
    const std::string kasse = "A_Kassendaten200603.qvt";
    const TRegion deutsch = TRegion::Deutsch();
    auto meldung = [&](const std::string& schluessel, const std::string& datei, double wert,
                       bool abschluss) {
        return "Die Buchung wird nicht ausgeführt: \"" + schluessel + "\" in \"" + datei +
               "\" käme" + (abschluss ? " beim nächsten Monatsabschluss" : "") + " auf " +
               RealText(wert, deutsch) +
               " und läge außerhalb des Währungsbereichs (±922337203685477,5807).";
    };
    const struct {
        const char* name;
        const char* summe;   // the cash file's balance, set by hand; nullptr: as booked
        const char* anzeige; // how the display shows it
        bool mitElvorn;      // Elvorn has deposited 100 in the month
        std::vector<std::pair<bool, std::string>> vorher; // bookings that pass: payout?, amount
        bool auszahlung;
        const char* betrag;
        std::string hinweis;
    } faelle[] = {
        {"HoechstbetragAusgezahlt",
         nullptr,
         nullptr,
         true,
         {},
         true,
         "922337203685477,5807",
         meldung("SummeAusz", "Elvorn.qvt", 922337203685477.5807, false)},
        {"ErstDieVierteAuszahlung",
         nullptr,
         nullptr,
         true,
         {{true, "300000000000000"}, {true, "300000000000000"}, {true, "300000000000000"}},
         true,
         "300000000000000",
         meldung("SummeAusz", "Elvorn.qvt", 1.2e15, false)},
        {"EinzahlungUeberDieGrenze",
         "922337203685400",
         "922337203685400",
         true,
         {},
         false,
         "100",
         meldung("Summe", kasse, 922337203685500, false)},
        {"ErstDerAbschlussNachDenHonoraren",
         "-922337203685477",
         "-922337203685477",
         false,
         {},
         false,
         "0",
         meldung("Summe", kasse, -922337203685478, true)},
        // The file holds the text of 15 digits, which lies beyond the range.
        {"SummeAlsText",
         "-922337203685477,5",
         "-922337203685478",
         false,
         {},
         false,
         "0",
         meldung("Summe", kasse, -922337203685478, false)},
        {"BuchSchonAusserhalb",
         "-1,4E15",
         "-1,4E15",
         true,
         {},
         false,
         "100",
         meldung("Summe", kasse, -1.4e15 + 100, false)},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        TTestBuch t;
        t.MitPakt();
        if (f.mitElvorn) t.buch.BefehlEinzahlen("Elvorn", "100");
        t.ui.antworten.assign(f.vorher.size() + 1, true);
        for (const auto& [auszahlung, betrag] : f.vorher)
            ASSERT_EQ((auszahlung ? t.buch.BefehlAuszahlen("Elvorn", betrag)
                                  : t.buch.BefehlEinzahlen("Tamberlind", betrag))
                          .art,
                      TBefehlsErgebnis::TArt::Ausgefuehrt);
        if (f.summe) {
            TIniStore ini(kasse, t.hand, deutsch);
            ini.WriteString("Kasse", "Summe", f.summe);
            ini.UpdateFile();
        }
        t.buch.Start(); // also a book beyond the range opens
        ASSERT_TRUE(t.ui.anzeigen.back().werte);
        if (f.anzeige) {
            EXPECT_EQ(t.ui.anzeigen.back().werte->kasse, f.anzeige);
        }
        const auto vorher = Bestand(t.dir.Pfad());
        t.ui.hinweise.clear();
        const TBefehlsErgebnis e = f.auszahlung ? t.buch.BefehlAuszahlen("Elvorn", f.betrag)
                                                : t.buch.BefehlEinzahlen("Tamberlind", f.betrag);
        EXPECT_EQ(e.art, TBefehlsErgebnis::TArt::Abgelehnt);
        EXPECT_EQ(e.grund, f.hinweis);
        EXPECT_EQ(t.ui.hinweise, std::vector<std::string>{f.hinweis});
        EXPECT_EQ(Bestand(t.dir.Pfad()), vorher);
    }
}

// A booking is judged by the value its file will hold, the text of 15 digits the closing reads
// back: near the bound that text may lie beyond the range while the value does not. What the
// check lets through, the month's closing can close.
TEST(Grenzen, EinWertZaehltWieDieDateiIhnHaelt) {
    const auto meldung = [](const char* schluessel, const char* datei, const char* wert,
                            bool imAbschluss) {
        return std::string("Die Buchung wird nicht ausgeführt: \"") + schluessel + "\" in \"" +
               datei + "\" käme" + (imAbschluss ? " beim nächsten Monatsabschluss" : "") + " auf " +
               wert + " und läge außerhalb des Währungsbereichs (±922337203685477,5807).";
    };
    const char* kasse = "A_Kassendaten202003.qvt";
    const struct {
        const char* name;
        std::vector<std::string> zeilen; // after NeuPakt,01.03.2020
        std::vector<std::string> hinweise;
        const char* summe; // of the closed month
    } faelle[] = {
        {"TextUeberDerGrenze",
         {"Einzahlg,Aaaa,\"922337203685477,5\""},
         {meldung("SummeEinz", "Aaaa.qvt", "922337203685478", false)},
         "0"},
        {"ErstDasHonorarUeberDieGrenze",
         {"Einzahlg,Aaaa,\"-922337203685476\"", "Einzahlg,Dddd,\"-0,5\""},
         {meldung("Summe", kasse, "-922337203685478", true)},
         "-922337203685477"},
        {"TextAnDerGrenze", {"Einzahlg,Aaaa,\"922337203685477\""}, {}, "922337203685477"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        TTestBuch t;
        t.buch.Start();
        std::string skript = "NeuPakt,01.03.2020\n";
        for (const std::string& z : f.zeilen)
            skript += z + "\n";
        skript += "Monatsab,202003\n";
        SchreibeDatei(t.dir / "skript.txt", skript);
        const TAutobuchenBilanz b = t.buch.Autobuchen("skript.txt");
        EXPECT_EQ(b.abschluesse, 1u);
        EXPECT_EQ(t.ui.hinweise, f.hinweise);
        EXPECT_NE(t.Datei(kasse).find("ABGESCHLOSSEN="), std::string::npos);
        const std::string neu = t.Datei("A_Kassendaten202004.qvt");
        EXPECT_NE(neu.find(std::string("\r\nSumme=") + f.summe + "\r\n"), std::string::npos) << neu;
    }
}

TEST(Grenzen, MonatstexteJederLaenge) {
    EXPECT_EQ(FolgeMonat("2006" + std::string(100000, '1')), "200612");
    EXPECT_THROW(FolgeMonat(""), TQvtFehler);
    EXPECT_THROW(FolgeMonat("2"), TQvtFehler);
    EXPECT_EQ(FolgeMonat("999912"), "1000001");
}

TEST(Grenzen, RealsJenseitsDesCurrencyBereichsSindFehler) {
    for (long double v : {1e300L, -1e300L, 922337203685477.5808L, static_cast<long double>(NAN),
                          static_cast<long double>(INFINITY)})
        EXPECT_THROW(RealZuCurrency(v), TQvtFehler) << static_cast<double>(v);
    EXPECT_EQ(RealZuCurrency(922337203685477.0L).raw, 9223372036854770000LL);
}

} // namespace
} // namespace qvt::test
