// Withdrawals: the split, both files byte for byte, numbering, and the refusals.
#include "base/fehler.h"
#include "testbuch.h"

#include <gtest/gtest.h>

namespace qvt::test {
namespace {

// Amounts and shares are raw Currency values, scaled by 10000: 1000000 is 100 and the share 5000
// is 0.5. The fields soz and eigen hold the two expected parts, both 0 where the split is refused.
struct TAufteilung {
    std::int64_t betrag, anteil;
    bool ok;
    std::int64_t soz, eigen;
};

TEST(Aufteilung, Tabelle) {
    // The social part is rounded to whole cents and the own part is the remainder, so the two add
    // up to the amount in each accepted row. For 333300 at 5000 the product is 166650, which
    // becomes 166600 and leaves 166700. A share above 1 therefore makes the own part negative:
    // 1000000 - 99999900 = -98999900.
    const TAufteilung faelle[] = {
        {1000000, 5000, true, 500000, 500000},        // 100 at 0.5
        {500, 5000, true, 300, 200},                  // 0,05: 0,025 / 0,01 lies above 2.5
        {333300, 5000, true, 166600, 166700},         // 33,33: 16,665 lies below the half
        {100, 5000, true, 0, 100},                    // 0,01: a true tie goes to the even 0
        {100050, 5000, true, 50000, 50000},           // 10,005: the parts add up to 10
        {333300, 10000, true, 333300, 0},             // share 1
        {1000000, 999999, true, 99999900, -98999900}, // share 99.9999 passes
        {1000000, 1000000, false, 0, 0},              // share 100 refused
        {1000000, 0, false, 0, 0},                    // share 0
        {0, 5000, false, 0, 0},                       // Betrag 0
        {-1000000, 5000, false, 0, 0},                // negative Betrag
    };
    for (const auto& f : faelle) {
        // Both outputs start at 7, so a refused row passes only if the function sets them to 0
        // itself.
        Currency soz{7}, eigen{7};
        EXPECT_EQ(BerechneAbsolutanteile(soz, eigen, Currency{f.betrag}, Currency{f.anteil}), f.ok)
            << f.betrag << " " << f.anteil;
        EXPECT_EQ(soz.raw, f.soz) << f.betrag << " " << f.anteil;
        EXPECT_EQ(eigen.raw, f.eigen) << f.betrag << " " << f.anteil;
    }
}

// One partner with a deposit of 100. The date moves to 20 March only after the deposit, so deposit
// and withdrawals land in different day sections and day counters of the cash file.
struct TMitTeilhaber : TTestBuch {
    TMitTeilhaber() {
        MitPakt();
        buch.BefehlEinzahlen("Elvorn", "100");
        ui.heute = KodiereDatum(2006, 3, 20);
    }
};

TEST(Auszahlung, AchtzigZurHaelfteByteFuerByteUndDieZweiteBekommtDenZusatz2) {
    TMitTeilhaber t;
    t.ui.antworten = {true, true};
    ASSERT_EQ(t.buch.BefehlAuszahlen("Elvorn", "80").art, TBefehlsErgebnis::TArt::Ausgefuehrt);
    EXPECT_EQ(t.ui.fragen.back(), "Leistungsbuchung: Ist der Eigenanteil auf dem Bankkonto?");
    // The partner file records the full 80 as paid out and the own half, 40, in its own section.
    // Each entry's key is the date plus a number for that day.
    EXPECT_EQ(
        t.Datei("Elvorn.qvt"),
        AlsDatei("[Kopfdaten]\nTeilhaber=Elvorn\nSummeEinz=100\nSummeEigen=40\n"
                 "SummeAusz=80\nAnzahlEinz=1\nAnzahlAusz=1\n\n[Einzahlungen]\n200603_1=100\n\n"
                 "[Eigenanteil]\n20.03.2006_1=40\n\n[Auszahlungen]\n20.03.2006_1=80\n\n"));
    const std::string kassenKopf =
        "[Kopfdaten]\nKassendatei vom Monat 200603 eröffnet am=15.03.2006\nBeitrag=100\n"
        "HonorarEingangsbuchung=0,5\nHonorarAusgangsbuchung=2\n\n";
    // The own part flows back into the cash box, so the balance is 100 + 40 - 80 = 60. Only the
    // withdrawal counts as an outgoing booking; the own part raises no counter.
    EXPECT_EQ(t.Datei("A_Kassendaten200603.qvt"),
              AlsDatei(kassenKopf +
                       "[Kasse]\nSumme=60\nEinzahlungen=100\nEigenanteile=40\nAuszahlungen=80\n"
                       "Eingangsbuchungen200603=1\nAusgangsbuchungen200603=1\n"
                       "Eingangsbuchungen15.03.2006=1\nAusgangsbuchungen20.03.2006=1\n\n"
                       "[TeilhaberEinzahlungen 15.03.2006]\nElvorn_1=100\n\n"
                       "[TeilhaberEigenanteil 20.03.2006]\nElvorn_1=40\n\n"
                       "[TeilhaberAuszahlungen 20.03.2006]\nElvorn_1=80\n\n"));

    // At share 0.5 the social part of 0,05 rounds up to 0,03 and leaves 0,02 as the own part. The
    // balance goes from 60 to 60 + 0,02 - 0,05 = 59,97.
    ASSERT_EQ(t.buch.BefehlAuszahlen("Elvorn", "0,05").art, TBefehlsErgebnis::TArt::Ausgefuehrt);
    const std::string partner = t.Datei("Elvorn.qvt");
    EXPECT_NE(partner.find("20.03.2006_2=0,02\r\n"), std::string::npos);
    EXPECT_NE(partner.find("20.03.2006_2=0,05\r\n"), std::string::npos);
    const std::string kasse = t.Datei("A_Kassendaten200603.qvt");
    for (const char* zeile :
         {"Summe=59,97\r\n", "Ausgangsbuchungen20.03.2006=2\r\n", "Elvorn_2=0,02\r\n",
          "Elvorn_2=0,05\r\n", "Eigenanteile=40,02\r\n", "Auszahlungen=80,05\r\n"})
        EXPECT_NE(kasse.find(zeile), std::string::npos) << zeile;
}

TEST(Auszahlung, NummernBeiderAbschnitteSindUnabhaengig) {
    TMitTeilhaber t;
    // A hand edit left an own part without its amount.
    auto text = t.Datei("Elvorn.qvt");
    // The day now has an own part numbered 1 but no withdrawal, so the next numbers of the two
    // sections must differ.
    SchreibeDatei(t.dir / "Elvorn.qvt", text + AlsDatei("[Eigenanteil]\n20.03.2006_1=1\n\n"));
    ASSERT_TRUE(t.buch.TeilhaberAuszahlung("Elvorn", Currency{800000}, t.ui.heute));
    const std::string partner = t.Datei("Elvorn.qvt");
    // The search text includes the section header because both sections use the same date keys; a
    // key alone would not show which section it stands in.
    EXPECT_NE(partner.find("[Eigenanteil]\r\n20.03.2006_1=1\r\n20.03.2006_2=40\r\n"),
              std::string::npos);
    EXPECT_NE(partner.find("[Auszahlungen]\r\n20.03.2006_1=80\r\n"), std::string::npos);
}

TEST(Auszahlung, AblehnungenBuchenNichtsUndLassenDieAnzeige) {
    TMitTeilhaber t;
    // These copies are taken after the deposit and before the first refusal, so the comparisons at
    // the end cover all the refused calls together.
    const std::string kasse = t.Datei("A_Kassendaten200603.qvt");
    const std::string partner = t.Datei("Elvorn.qvt");
    const std::size_t anzeigen = t.ui.anzeigen.size();
    using A = TBefehlsErgebnis::TArt;

    EXPECT_EQ(t.buch.BefehlAuszahlen("Niemand", "10").art, A::Abgelehnt);
    EXPECT_EQ(t.ui.hinweise, std::vector<std::string>{"Dieser Teilhaber existiert nicht."});
    EXPECT_EQ(t.buch.BefehlAuszahlen("Elvorn", "zehn").art, A::Still);
    EXPECT_EQ(t.buch.BefehlAuszahlen("Elvorn", "10").art, A::Abgebrochen); // No
    // With the answers now set to yes, the following refusals come from the amount and not from a
    // declined question.
    t.ui.antworten = {true, true};
    EXPECT_EQ(t.buch.BefehlAuszahlen("Elvorn", "0").art, A::Still); // refused split
    EXPECT_EQ(t.buch.BefehlAuszahlen("Elvorn", "-5").art, A::Still);
    // The direct call bypasses the command's own check for the partner, hence the different
    // message. It must not create a file for the unknown name either.
    EXPECT_FALSE(t.buch.TeilhaberAuszahlung("Niemand", Currency{10}, t.ui.heute));
    EXPECT_EQ(t.ui.hinweise.back(), "Teilhaberdatei existiert nicht");
    EXPECT_FALSE(t.Da("Niemand.qvt"));

    EXPECT_EQ(t.ui.anzeigen.size(), anzeigen);
    EXPECT_EQ(t.Datei("A_Kassendaten200603.qvt"), kasse);
    EXPECT_EQ(t.Datei("Elvorn.qvt"), partner);
}

TEST(Auszahlung, AnteilNullLehntJedeAuszahlungAb) {
    TMitTeilhaber t;
    // A share of 0 is refused by the split, as in the table above, and the day's counter must not
    // appear in the cash file.
    t.buch.PaktIni().WriteString("aktuelle Daten", "Sozialanteil", "0");
    EXPECT_FALSE(t.buch.TeilhaberAuszahlung("Elvorn", Currency{800000}, t.ui.heute));
    EXPECT_EQ(t.Datei("A_Kassendaten200603.qvt").find("Ausgangsbuchungen20.03.2006"),
              std::string::npos);
}

TEST(Vorschau, FolgtDemVerhaeltnisWaehrendDieBuchungDemAnteilFolgt) {
    TMitTeilhaber t;
    // The two keys get different values to show which one each path reads. The preview of 80 uses
    // 0,25 and gives 20 and 60; the booking uses 0,75, which leaves 20 as the own part.
    t.buch.PaktIni().WriteString("aktuelle Daten", "SozVerhältnisregler", "0,25");
    t.buch.PaktIni().WriteString("aktuelle Daten", "Sozialanteil", "0,75");
    EXPECT_EQ(t.buch.Vorschau("80"), std::make_pair(std::string("20"), std::string("60")));
    // 33,33 * 0,25 is 8,3325, rounded to 8,33, and the remainder is exactly 25.
    EXPECT_EQ(t.buch.Vorschau("33,33"), std::make_pair(std::string("8,33"), std::string("25")));
    EXPECT_EQ(t.buch.Vorschau("0"), std::make_pair(std::string("---"), std::string("---")));
    EXPECT_EQ(t.buch.Vorschau("8o"), std::make_pair(std::string("---"), std::string("---")));
    ASSERT_TRUE(t.buch.TeilhaberAuszahlung("Elvorn", Currency{800000}, t.ui.heute));
    EXPECT_NE(t.Datei("Elvorn.qvt").find("20.03.2006_1=20\r\n"), std::string::npos);
}

TEST(Vorschau, AnteilJenseitsDesCurrencyBereichsIstEinFehlerKeinUeberlauf) {
    TMitTeilhaber t;
    // 1E300 fits a double but is far beyond a 64-bit value scaled by 10000, so the conversion has
    // to throw instead of wrapping. The negative value below checks the same limit on the booking
    // path, through its own key.
    t.buch.PaktIni().WriteString("aktuelle Daten", "SozVerhältnisregler", "1E300");
    EXPECT_THROW(t.buch.Vorschau("80"), TQvtFehler);
    t.buch.PaktIni().WriteString("aktuelle Daten", "Sozialanteil", "-1E300");
    EXPECT_THROW(t.buch.TeilhaberAuszahlung("Elvorn", Currency{800000}, t.ui.heute), TQvtFehler);
}

} // namespace
} // namespace qvt::test
