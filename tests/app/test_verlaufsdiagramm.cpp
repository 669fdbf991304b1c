// The Verlauf chart's columns: which months it merges at which width, what a merged column
// shows, and the numbers of its amount axis.
#include "app/verlauf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvt::test {
namespace {

// anzahl months from JJJJMM on: deposits 100, 200, ..., withdrawals 10 × i plus a fee of 1,
// balance 1000 + i, share i / 1000; the last one open.
std::vector<TMonatsZahlen> Monate(int jahr, int monat, int anzahl) {
    std::vector<TMonatsZahlen> v;
    for (int i = 0; i < anzahl; ++i) {
        TMonatsZahlen m;
        const int j = jahr + (monat - 1 + i) / 12, mo = (monat - 1 + i) % 12 + 1;
        m.monat = std::to_string(j) + (mo < 10 ? "0" : "") + std::to_string(mo);
        m.offen = i == anzahl - 1;
        m.einzahlungen = Currency{(i + 1) * 100 * 10000LL};
        m.auszahlungen = Currency{i * 10 * 10000LL};
        m.honorare = Currency{10000};
        m.kasse = Currency{(1000 + i) * 10000LL};
        m.anteil = i / 1000.0;
        v.push_back(m);
    }
    return v;
}

std::vector<const TMonatsZahlen*> Zeiger(const std::vector<TMonatsZahlen>& v) {
    std::vector<const TMonatsZahlen*> z;
    for (const auto& m : v)
        z.push_back(&m);
    return z;
}

TEST(Verlaufsdiagramm, FasstMonateZusammenWoEineSaeuleSchmalerAlsDreiPixelWaere) {
    struct TFall {
        int jahr, monat, anzahl, breite;
        int monateJeSpalte, spalten;
        std::size_t ersteBis, letzteVon; // months of the first and the last column
    };
    const TFall faelle[] = {
        {2006, 11, 12, 600, 1, 12, 0, 11},
        {1996, 1, 361, 1083, 1, 361, 0, 360}, // exactly 3 px a month
        {1996, 1, 361, 1082, 3, 121, 2, 360}, // quarters; the open month alone in its own
        {1996, 1, 361, 363, 3, 121, 2, 360},
        {1996, 1, 361, 362, 12, 31, 11, 360}, // years
        {1996, 1, 361, 92, 24, 16, 23, 360},  // two years, from an even year
        {2006, 11, 14, 41, 3, 5, 1, 11},      // a book that began in November
        {2006, 11, 14, 14, 12, 2, 1, 2},      // 2006 holds two months, 2007 twelve
    };
    for (const TFall& f : faelle) {
        SCOPED_TRACE(std::to_string(f.anzahl) + " months at " + std::to_string(f.breite) + " px");
        const auto monate = Monate(f.jahr, f.monat, f.anzahl);
        const auto z = Zeiger(monate);
        ASSERT_EQ(MonateJeSpalte(z, f.breite), f.monateJeSpalte);
        const auto spalten = DiagrammSpalten(z, f.monateJeSpalte);
        ASSERT_EQ(static_cast<int>(spalten.size()), f.spalten);
        EXPECT_EQ(spalten.front().erster, 0u);
        EXPECT_EQ(spalten.front().letzter, f.ersteBis);
        EXPECT_EQ(spalten.back().erster, f.letzteVon);
        EXPECT_EQ(spalten.back().letzter, monate.size() - 1);
        for (std::size_t i = 1; i < spalten.size(); ++i)
            EXPECT_EQ(spalten[i].erster, spalten[i - 1].letzter + 1);
    }
}

TEST(Verlaufsdiagramm, EineZusammengefassteSaeuleSummiertDieFluesseUndNimmtDenStandAnIhremEnde) {
    auto monate = Monate(2006, 11, 14);
    // 4th quarter 2006: 200611 and 200612.
    auto spalten = DiagrammSpalten(Zeiger(monate), 3);
    EXPECT_EQ(spalten[0].einzahlungen, Currency{300 * 10000LL});
    EXPECT_EQ(spalten[0].ausMitHonoraren, Currency{(0 + 10 + 2) * 10000LL});
    EXPECT_EQ(spalten[0].kasse, Currency{1001 * 10000LL});
    EXPECT_EQ(spalten[0].anteil, 0.001);
    // 1st quarter 2007: 200701 to 200703, months 2 to 4.
    EXPECT_EQ(spalten[1].einzahlungen, Currency{(300 + 400 + 500) * 10000LL});
    EXPECT_EQ(spalten[1].kasse, Currency{1004 * 10000LL});

    // A month without figures adds nothing; a quarter without any has none; the balance at
    // the end is the last month's, a gap where it has none.
    monate[2].einzahlungen.reset();
    monate[2].auszahlungen.reset();
    monate[3].einzahlungen.reset();
    monate[4].einzahlungen.reset();
    monate[4].kasse.reset();
    spalten = DiagrammSpalten(Zeiger(monate), 3);
    EXPECT_FALSE(spalten[1].einzahlungen);
    EXPECT_EQ(spalten[1].ausMitHonoraren, Currency{(30 + 1 + 40 + 1) * 10000LL});
    EXPECT_FALSE(spalten[1].kasse);

    // Sums that would leave the 64 bits are a gap, not a wrapped number.
    monate[5].einzahlungen = Currency{INT64_MAX};
    spalten = DiagrammSpalten(Zeiger(monate), 3);
    EXPECT_FALSE(spalten[2].einzahlungen);
    EXPECT_TRUE(spalten[2].kasse);
}

TEST(Verlaufsdiagramm, AchsenzahlenHabenDieFormDerTabellen) {
    TRegion punkt;
    punkt.DezimalTrenner = '.';
    const struct {
        double betrag;
        const TRegion r;
        const char* text;
    } faelle[] = {
        {6000, TRegion::Deutsch(), "6000,00"},
        {1200, TRegion::Deutsch(), "1200,00"},
        {0, TRegion::Deutsch(), "0,00"},
        {0.5, TRegion::Deutsch(), "0,50"},
        {-500, TRegion::Deutsch(), "-500,00"},
        {1000000, TRegion::Deutsch(), "1000000,00"},
        {1200, punkt, "1200.00"},
        {0.25, punkt, "0.25"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(AchsenBetrag(f.betrag, f.r), QString::fromUtf8(f.text));
}

} // namespace
} // namespace qvt::test
