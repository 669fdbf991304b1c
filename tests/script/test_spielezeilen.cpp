// The replay's lines run against a book of the test's own: which calls a script makes, in
// which order, and what it skips, without a book folder.
#include "base/fehler.h"
#include "script/autobuchen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qvt::test {
namespace {

using F = TSkriptBuch::TFolge;

// Formats without the region and without leading zeros, so the expected texts do not depend on the
// date formatting of the code under test: 01.03.2006 becomes 1.3.2006.
std::string Tag(TDateTime d) {
    int jahr, monat, tag;
    DekodiereDatum(d, jahr, monat, tag);
    return std::to_string(tag) + "." + std::to_string(monat) + "." + std::to_string(jahr);
}

// raw counts ten-thousandths. Whole amounts print plainly, and a fraction is only marked by a
// plus: 12,5 is raw 125000 and gives "12+".
std::string Betrag(Currency c) {
    return std::to_string(c.raw / 10000) + (c.raw % 10000 ? "+" : "");
}

// Writes down every call; the partners named "Ohne…" have no file, "Gemeldet…" resolve to none
// with a notice, and withdrawals of more than 1000 are refused, of 999 with a notice.
class TProtokollBuch : public TSkriptBuch {
public:
    // The one record of a run. Calls and skip notices go into the same list, so a comparison
    // checks their order as well as their content.
    std::vector<std::string> aufrufe;
    // German settings, matching the scripts below with their decimal commas and dates such as
    // 01.03.2006.
    TRegion region = TRegion::Deutsch();

    void Zeile(std::size_t nr, std::size_t anzahl) override {
        aufrufe.push_back("Zeile " + std::to_string(nr) + "/" + std::to_string(anzahl));
    }
    void Ende(std::size_t anzahl) override { aufrufe.push_back("Ende " + std::to_string(anzahl)); }
    void Uebersprungen(std::size_t nr, const std::string& grund) override {
        aufrufe.push_back("übersprungen " + std::to_string(nr) + ": " + grund);
    }
    // A fixed day that no script here names, so results do not hang on the clock and a booking
    // dated today instead of by the script would stand out.
    TDateTime Heute() override { return KodiereDatum(2026, 12, 22); }
    const TRegion& Region() override { return region; }
    void NeuPakt(TDateTime datum) override { aufrufe.push_back("NeuPakt " + Tag(datum)); }
    // Three answers are possible: no value lets the booking go on, an empty string drops the line
    // without counting it as skipped, and a text becomes the reason in the skip notice. A partner
    // "Ohne…" is turned down only when a file is asked for, so a deposit would still pass.
    std::optional<std::string> Teilhaber(std::string_view name, bool mitDatei) override {
        aufrufe.push_back("Teilhaber " + std::string(name) + (mitDatei ? " mit Datei" : ""));
        if (name.starts_with("Gemeldet")) return std::string();
        if (mitDatei && name.starts_with("Ohne"))
            return "Teilhaber \"" + std::string(name) + "\" hat keine Datei";
        return std::nullopt;
    }
    F Einzahlung(Currency betrag, TDateTime datum) override {
        aufrufe.push_back("Einzahlung " + Betrag(betrag) + " am " + Tag(datum));
        return F::Gebucht;
    }
    // The call is noted before the decision, so refused withdrawals appear in the list too. The
    // limit itself still books: 1000 gives Gebucht, 5000 gives Abgelehnt, and exactly 999 gives
    // Gemeldet.
    F Auszahlung(Currency betrag, TDateTime datum) override {
        aufrufe.push_back("Auszahlung " + Betrag(betrag) + " am " + Tag(datum));
        if (betrag.raw == 999 * 10000) return F::Gemeldet;
        return betrag.raw > 1000 * 10000 ? F::Abgelehnt : F::Gebucht;
    }
    void Monatsabschluss(const std::string& monat, TDateTime datum) override {
        aufrufe.push_back("Monatsabschluss " + monat + " am " + Tag(datum));
    }
    void Ruhepunkt() override { aufrufe.push_back("Ruhepunkt"); }
};

// The blank third line is numbered like the others but makes no call. Datum makes none either, yet
// it moves the date of what follows: the deposit is dated 1.3., the withdrawal and the month's
// closing 15.3. Only the withdrawal asks for a partner with a file.
TEST(SpieleZeilen, EinKleinesSkriptMachtSeineAufrufeInDerReihe) {
    const std::string skript = "NeuPakt,01.03.2006\r\n"
                               "Einzahlg,Elvorn,100\r\n"
                               "\r\n"
                               "Datum,15.03.2006\r\n"
                               "Auszahlg,Elvorn,\"12,5\"\r\n"
                               "Monatsab,200603\r\n";
    TSkriptZeilen zeilen = SkriptZeilenAus(skript);
    TProtokollBuch buch;
    std::size_t zeile = 0;
    // SIZE_MAX as the bound lets the whole script run.
    const TAutobuchenBilanz b = SpieleZeilen(zeilen, SIZE_MAX, buch, zeile);
    const std::vector<std::string> erwartet = {"Zeile 1/6",
                                               "NeuPakt 1.3.2006",
                                               "Zeile 2/6",
                                               "Teilhaber Elvorn",
                                               "Einzahlung 100 am 1.3.2006",
                                               "Zeile 3/6",
                                               "Zeile 4/6",
                                               "Zeile 5/6",
                                               "Teilhaber Elvorn mit Datei",
                                               "Auszahlung 12+ am 15.3.2006",
                                               "Zeile 6/6",
                                               "Monatsabschluss 200603 am 15.3.2006",
                                               "Ruhepunkt",
                                               "Ende 6"};
    EXPECT_EQ(buch.aufrufe, erwartet);
    EXPECT_EQ(zeile, 5u);
    EXPECT_EQ(b.zeilen, 6u);
    // Deposit and withdrawal make up the two bookings; the month's closing is counted on its own.
    EXPECT_EQ(b.buchungen, 2u);
    EXPECT_EQ(b.einzahlungen, 1u);
    EXPECT_EQ(b.auszahlungen, 1u);
    EXPECT_EQ(b.abschluesse, 1u);
    EXPECT_EQ(b.uebersprungen, 0u);
}

// Each line after the pact's, alone: what is skipped (with its number) and what is counted.
TEST(SpieleZeilen, EineFalscheOderAbgelehnteZeileWirdMitIhrerNummerUebersprungen) {
    // The order of the checks shows in the calls. A deposit with a short name or a bad amount is
    // skipped before the book is asked for the partner, while a withdrawal asks for the partner
    // first and reads the amount after that.
    const struct {
        const char* zeile;
        std::vector<std::string> aufrufe; // after "Zeile 2/2"
        std::size_t buchungen, uebersprungen;
    } faelle[] = {
        {"Einzahlg,Abc,100",
         {"übersprungen 2: Teilhabername \"Abc\" hat höchstens drei Zeichen"},
         0,
         1},
        {"Einzahlg,Elvorn,zehn", {"übersprungen 2: Betrag \"zehn\" ist keine gültige Zahl"}, 0, 1},
        {"Auszahlg,Elvorn,zehn",
         {"Teilhaber Elvorn mit Datei", "übersprungen 2: Betrag \"zehn\" ist keine gültige Zahl"},
         0,
         1},
        {"Auszahlg,OhneDatei,10",
         {"Teilhaber OhneDatei mit Datei",
          "übersprungen 2: Teilhaber \"OhneDatei\" hat keine Datei"},
         0,
         1},
        {"Auszahlg,Elvorn,5000",
         {"Teilhaber Elvorn mit Datei", "Auszahlung 5000 am 1.3.2006",
          "übersprungen 2: Aufteilung abgelehnt: Betrag oder Sozialanteil außerhalb der Grenzen"},
         0,
         1},
        // The book's notice has said why: neither skipped nor booked.
        {"Auszahlg,Elvorn,999", {"Teilhaber Elvorn mit Datei", "Auszahlung 999 am 1.3.2006"}, 0, 0},
        {"Einzahlg,GemeldetX,10", {"Teilhaber GemeldetX"}, 0, 0},
        {"Buchung,Elvorn,10", {"übersprungen 2: unbekanntes Schlüsselwort \"Buchung\""}, 0, 1},
        {"Einzahlg,Elvorn,10", {"Teilhaber Elvorn", "Einzahlung 10 am 1.3.2006"}, 1, 0},
    };
    for (const auto& f : faelle) {
        // The pact line in front gives each case a date, 1.3.2006, and makes the line under test
        // number 2, the number its notice must carry.
        const std::string skript = "NeuPakt,01.03.2006\r\n" + std::string(f.zeile) + "\r\n";
        TSkriptZeilen zeilen = SkriptZeilenAus(skript);
        // A new book for each case keeps the calls of one out of the next.
        TProtokollBuch buch;
        std::size_t zeile = 0;
        const TAutobuchenBilanz b = SpieleZeilen(zeilen, SIZE_MAX, buch, zeile);
        std::vector<std::string> erwartet = {"Zeile 1/2", "NeuPakt 1.3.2006", "Zeile 2/2"};
        erwartet.insert(erwartet.end(), f.aufrufe.begin(), f.aufrufe.end());
        // The end is reported in each case: a skipped line does not stop the replay.
        erwartet.push_back("Ende 2");
        EXPECT_EQ(buch.aufrufe, erwartet) << f.zeile;
        EXPECT_EQ(b.buchungen, f.buchungen) << f.zeile;
        EXPECT_EQ(b.uebersprungen, f.uebersprungen) << f.zeile;
    }
}

// The lines before an error's are what a replay books again: bis stops there, and the error
// leaves zeile at its line.
TEST(SpieleZeilen, EinFehlerHaeltInSeinerZeileUndDieZeilenDavorLaufenAllein) {
    // An impossible date stops the replay with an exception, whereas a bad amount only skips its
    // line. The deposit for Ruun after it must therefore not be reached.
    const std::string skript = "NeuPakt,01.03.2006\r\n"
                               "Einzahlg,Elvorn,100\r\n"
                               "Datum,32.13.2006\r\n"
                               "Einzahlg,Ruun,5\r\n";
    TSkriptZeilen zeilen = SkriptZeilenAus(skript);
    TProtokollBuch buch;
    std::size_t zeile = 0;
    try {
        SpieleZeilen(zeilen, SIZE_MAX, buch, zeile);
        // Without this the test would pass over a replay that runs through without throwing.
        ADD_FAILURE() << "no error";
    } catch (const TQvtFehler& e) {
        EXPECT_EQ(std::string(e.what()),
                  "'32.13.2006' ist keine gültige Datums- und Uhrzeitangabe");
    }
    // Counted from zero, the failing third line is 2, which is also the number of lines before it.
    // That is why zeile can be handed on below as the bound.
    EXPECT_EQ(zeile, 2u);
    EXPECT_EQ(buch.aufrufe.back(), "Zeile 3/4"); // no end, no later line

    TProtokollBuch wieder;
    std::size_t z = 0;
    const TAutobuchenBilanz b = SpieleZeilen(zeilen, zeile, wieder, z);
    // The total stays that of the script, 4, in the line calls and in Ende, although only two
    // lines are played.
    const std::vector<std::string> erwartet = {
        "Zeile 1/4",        "NeuPakt 1.3.2006",           "Zeile 2/4",
        "Teilhaber Elvorn", "Einzahlung 100 am 1.3.2006", "Ende 4"};
    EXPECT_EQ(wieder.aufrufe, erwartet);
    EXPECT_EQ(b.einzahlungen, 1u);
}

} // namespace
} // namespace qvt::test
