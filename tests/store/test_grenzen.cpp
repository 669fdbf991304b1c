// Values at the edges: counters at their largest value, reals beyond Currency, long month texts.
#include "closing/monatsabschluss.h"
#include "store/fehler.h"
#include "testbuch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qvt::test {
namespace {

TEST(Grenzen, ACounterAtItsLargestValueStopsTheBookingAndChangesNothing) {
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

TEST(Grenzen, MonthTextsOfAnyLength) {
    EXPECT_EQ(FolgeMonat("2006" + std::string(100000, '1')), "200612");
    EXPECT_THROW(FolgeMonat(""), TQvtFehler);
    EXPECT_THROW(FolgeMonat("2"), TQvtFehler);
    EXPECT_EQ(FolgeMonat("999912"), "1000001");
}

TEST(Grenzen, RealsBeyondTheCurrencyRangeAreErrors) {
    for (long double v : {1e300L, -1e300L, 922337203685477.5808L, static_cast<long double>(NAN),
                          static_cast<long double>(INFINITY)})
        EXPECT_THROW(RealZuCurrency(v), TQvtFehler) << static_cast<double>(v);
    EXPECT_EQ(RealZuCurrency(922337203685477.0L).raw, 9223372036854770000LL);
}

} // namespace
} // namespace qvt::test
