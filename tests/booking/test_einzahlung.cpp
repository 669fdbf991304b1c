// Deposits: both files byte for byte, the monthly refusal, and the refused partner names.
#include "base/fehler.h"
#include "book/korrektur.h"
#include "store/wertschaden.h"
#include "testbuch.h"
#include "transaction/protokoll.h"

#include <gtest/gtest.h>

#include <map>

namespace qvt::test {
namespace {

// The tests compare this whole text with the recorded notices, so any change to the refusal's
// wording, even its punctuation, has to be made here too.
const std::string Zweite =
    "Für diesen Tag / Monat existiert eine Buchung. Bitte die Korrektur benutzen";

// The head a month's cash file gets when it is opened, written with bare line feeds and UTF-8
// umlauts; AlsDatei turns it into the bytes the file holds.
std::string KassenKopf() {
    return "[Kopfdaten]\nKassendatei vom Monat 200603 eröffnet am=15.03.2006\nBeitrag=100\n"
           "HonorarEingangsbuchung=0,5\nHonorarAusgangsbuchung=2\n\n";
}

// Both partners pay 100 on the same day, so the cash file sums them (100 + 100 = 200) and its
// month and day counters both reach 2, while the entries are numbered per partner: Elvorn_1 and
// Tamberlind_1.
TEST(Einzahlung, ZweiTeilhaberAnEinemTagByteFuerByte) {
    TTestBuch t;
    t.MitPakt();
    ASSERT_EQ(t.buch.BefehlEinzahlen("Elvorn", "100").art, TBefehlsErgebnis::TArt::Ausgefuehrt);
    ASSERT_EQ(t.buch.BefehlEinzahlen("Tamberlind", "100").art, TBefehlsErgebnis::TArt::Ausgefuehrt);
    // Comparing the complete file also pins the order of sections and keys, which a search for
    // single lines would miss.
    EXPECT_EQ(t.Datei("Elvorn.qvt"),
              AlsDatei("[Kopfdaten]\nTeilhaber=Elvorn\nSummeEinz=100\nSummeEigen=0\nSummeAusz=0\n"
                       "AnzahlEinz=1\nAnzahlAusz=0\n\n[Einzahlungen]\n200603_1=100\n\n"));
    EXPECT_EQ(t.Datei("A_Kassendaten200603.qvt"),
              AlsDatei(KassenKopf() + "[Kasse]\nSumme=200\nEinzahlungen=200\nEigenanteile=0\n"
                                      "Auszahlungen=0\nEingangsbuchungen200603=2\n"
                                      "Ausgangsbuchungen200603=0\nEingangsbuchungen15.03.2006=2\n\n"
                                      "[TeilhaberEinzahlungen 15.03.2006]\nElvorn_1=100\n"
                                      "Tamberlind_1=100\n\n"));
    // The last display belongs to the second deposit; its values may be absent, hence the check
    // before they are read.
    const auto& w = t.ui.anzeigen.back().werte;
    ASSERT_TRUE(w);
    EXPECT_EQ(w->einBuchungen, "2");
    EXPECT_EQ(w->kasse, "200");
}

TEST(Einzahlung, ZweiteImMonatWirdAbgelehntUndEineNeueDateiBehaeltIhrenNullblock) {
    TTestBuch t;
    t.MitPakt();
    t.buch.BefehlEinzahlen("Elvorn", "100");
    const std::string kasse = t.Datei("A_Kassendaten200603.qvt");
    const std::string partner = t.Datei("Elvorn.qvt");
    // Only the day moves on, the booking month stays 200603, so the existing key 200603_1 refuses
    // the deposit although the 20th has no booking.
    t.ui.heute = KodiereDatum(2006, 3, 20); // another day of the same booking month
    EXPECT_EQ(t.buch.BefehlEinzahlen("Elvorn", "100").art, TBefehlsErgebnis::TArt::Abgelehnt);
    EXPECT_EQ(t.ui.hinweise, std::vector<std::string>{Zweite});
    EXPECT_EQ(t.Datei("A_Kassendaten200603.qvt"), kasse);
    EXPECT_EQ(t.Datei("Elvorn.qvt"), partner);

    // A partner file that holds this month's deposit but is new to the cash file.
    SchreibeDatei(t.dir / "Ruun.qvt", AlsDatei("[Einzahlungen]\n200603_1=5\n\n"));
    // Currency counts ten-thousandths, so 1000000 is 100. The file has no [Kopfdaten], yet the
    // call returns false instead of throwing: the month's entry is found before the missing totals
    // matter.
    EXPECT_FALSE(t.buch.TeilhaberEinzahlung("Ruun", "200603", Currency{1000000}, t.ui.heute));
    EXPECT_EQ(t.Datei("A_Kassendaten200603.qvt"), kasse);
    // An empty file has no totals to raise: nothing is booked on it.
    std::filesystem::remove(t.dir / "Ruun.qvt");
    SchreibeDatei(t.dir / "Ruun.qvt", "");
    EXPECT_THROW(t.buch.TeilhaberEinzahlung("Ruun", "200603", Currency{1000000}, t.ui.heute),
                 TWertFehler);
    // The failure on the partner's side must leave the cash file untouched too, or the two files
    // would disagree about the deposit.
    EXPECT_EQ(t.Datei("A_Kassendaten200603.qvt"), kasse);
    EXPECT_EQ(t.Datei("Ruun.qvt"), "");
}

TEST(Einzahlung, NullUndNegativeBetraegeWerdenWieJederAndereGebucht) {
    TTestBuch t;
    t.MitPakt();
    EXPECT_TRUE(t.buch.TeilhaberEinzahlung("Elvorn", "200603", Currency{0}, t.ui.heute));
    // -125000 ten-thousandths are -12,5. After the zero deposit the cash sum is 0 - 12,5 = -12,5,
    // and the counter still reaches 2 because it counts bookings whatever their amount.
    EXPECT_TRUE(t.buch.TeilhaberEinzahlung("Yselde", "200603", Currency{-125000}, t.ui.heute));
    const std::string kasse = t.Datei("A_Kassendaten200603.qvt");
    EXPECT_NE(kasse.find("Summe=-12,5\r\n"), std::string::npos);
    EXPECT_NE(kasse.find("Eingangsbuchungen200603=2\r\n"), std::string::npos);
    EXPECT_NE(t.Datei("Yselde.qvt").find("200603_1=-12,5\r\n"), std::string::npos);
}

TEST(Einzahlung, StilleAblehnungen) {
    TTestBuch t;
    t.MitPakt();
    // Three letters are too few for a name where four pass, and "Äöü" shows that letters are
    // counted, not its six UTF-8 bytes. "12.5" fails because the decimal sign is a comma.
    for (auto [name, betrag] :
         {std::pair{"Bob", "100"}, {"Ruun", "abc"}, {"Ruun", "12.5"}, {"Äöü", "100"}}) {
        EXPECT_EQ(t.buch.BefehlEinzahlen(name, betrag).art, TBefehlsErgebnis::TArt::Still) << name;
    }
    // A silent refusal differs from Abgelehnt in just this: the user gets no notice.
    EXPECT_TRUE(t.ui.hinweise.empty());
    // Too short for the command, but the operations refuse them too: they name directories.
    EXPECT_THROW(t.buch.TeilhaberEinzahlung(".", "200603", Currency{1}, t.ui.heute), TQvtFehler);
    EXPECT_THROW(t.buch.TeilhaberEinzahlung("..", "200603", Currency{1}, t.ui.heute), TQvtFehler);
    EXPECT_FALSE(t.Da("Bob.qvt"));
    EXPECT_FALSE(t.Da("Ruun.qvt"));
}

class UnzulaessigerName : public ::testing::TestWithParam<const char*> {};

TEST_P(UnzulaessigerName, WirdMitEinemHinweisAbgelehntUndNichtsWirdGeschrieben) {
    TTestBuch t;
    t.MitPakt();
    // The folder exists so that "unter/Elvorn" would be a writable path; only the check of the
    // name keeps a file from appearing there.
    std::filesystem::create_directory(t.dir / "unter");
    // Every file but the log, which gets the refusal's line.
    auto vorher = [&] {
        // Keyed by path with the bytes as value, so a file added, removed or altered makes two
        // snapshots differ.
        std::map<std::string, std::string> inhalt;
        for (const auto& e : std::filesystem::recursive_directory_iterator(t.dir.Pfad()))
            if (e.is_regular_file() && e.path() != t.dir / ProtokollName)
                inhalt[e.path().string()] = LiesDatei(e.path());
        return inhalt;
    };
    const auto davor = vorher();
    const std::string name = GetParam();
    auto e = t.buch.BefehlEinzahlen(name, "100");
    EXPECT_EQ(e.art, TBefehlsErgebnis::TArt::Abgelehnt);
    ASSERT_EQ(t.ui.hinweise.size(), 1u);
    EXPECT_EQ(t.ui.hinweise[0], e.grund);
    EXPECT_EQ(vorher(), davor);
    // One line, whatever the name holds, and it gives back the name as it was typed.
    const std::vector<std::string> protokoll = t.buch.Protokoll();
    ASSERT_EQ(protokoll.size(), 1u);
    const std::vector<std::string> felder = ProtokollFelder(OhneKette(protokoll[0]));
    ASSERT_EQ(felder.size(), 4u) << protokoll[0];
    EXPECT_EQ(felder[2], AufrufText({"einzahlen", name, "100"}));
    EXPECT_EQ(felder[3], "abgelehnt: " + e.grund);
    // With a yes waiting, a refused payout can't be mistaken for one the user declined.
    t.ui.antworten = {true};
    EXPECT_EQ(t.buch.BefehlAuszahlen(name, "10").art, TBefehlsErgebnis::TArt::Abgelehnt);
    EXPECT_EQ(vorher(), davor);
    // Called directly, the operation throws where the command returns Abgelehnt, so callers that
    // bypass the command are held to the same names.
    EXPECT_THROW(t.buch.TeilhaberEinzahlung(name, "200603", Currency{1}, t.ui.heute), TQvtFehler);
    EXPECT_EQ(vorher(), davor);
}

// A name becomes both a file name and a key such as Elvorn_1, so path parts, wildcards, the book's
// own file names in any letter case, and the INI signs "=", ";" and "[" are refused. "Łukasz" and
// U+0081 have no place in Windows-1252, and \xff\xfe is not valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Namen, UnzulaessigerName,
    ::testing::Values("unter/Elvorn", "..\\Elvorn", "C:Elvorn", "Elv*rn", "Elvorn?", "A_Quorvantel",
                      "a_quorvantel", "A_Kassendaten200603", "a_kassendaten200604",
                      "A_Anwaltshonorare200603", "Elv=orn", "Elv\torn", "Elv\norn", ";Elvorn",
                      "[Elvorn", " Elvorn", "Elvorn ", "Elvorn\x7f", "Łukasz", "Elvorn\xc2\x81",
                      "Elv\xff\xfeorn",
                      "Elvoooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooo"
                      "oooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooo"
                      "oooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooo"
                      "ooooooooooooooooooooooooooooooooooooooooooooooooooooooooorn"));

// Names Windows keeps for devices, or whose file it would name otherwise.
INSTANTIATE_TEST_SUITE_P(Windows, UnzulaessigerName,
                         ::testing::Values("COM1", "lpt9.qvt", "Nul.txt", "conout$", "COM\xC2\xB2",
                                           "Elvorn.",
                                           "\xC2\xA0"
                                           "Elvorn",
                                           "Elvorn\xC2\xA0"));

TEST(Einzahlung, AngenommeneUngewoehnlicheNamen) {
    TTestBuch t;
    t.MitPakt();
    // The counterparts to the refused names: a blank is fine inside a name though not at its ends,
    // and "€" passes because Windows-1252 has it.
    for (const char* name : {"Müller", "Ann-Kathrin", "O'Brien", "Jean Luc", "€uro"}) {
        EXPECT_EQ(t.buch.BefehlEinzahlen(name, "100").art, TBefehlsErgebnis::TArt::Ausgefuehrt)
            << name;
        EXPECT_TRUE(t.Da(std::string(name) + ".qvt")) << name;
    }
    // The key is stored in Windows-1252, where "ü" is the single byte FC, not the two bytes the
    // name was passed with.
    EXPECT_NE(t.Datei("A_Kassendaten200603.qvt").find("M\xfcller_1=100\r\n"), std::string::npos);
}

} // namespace
} // namespace qvt::test
