// A script's lines read ahead on a thread are those read one by one, batch after batch.
#include "script/vorleser.h"
#include "store/fehler.h"

#include <gtest/gtest.h>

#include <string>

namespace qvt {
namespace {

std::string Skript() {
    // Lines of every kind, more than a few batches of them, in Windows-1252.
    const char* const arten[] = {"Datum,01.02.2003",
                                 "Datum,31.02.2003",
                                 "Datum,\"01.02.2003 12:30\"",
                                 "NeuPakt,03.02.96",
                                 "Einzahlg,Teilhaber07,100",
                                 "Einzahlg,Ab,\"7,5\"",
                                 "Auszahlg,Teilhaber07,\"93,60\"",
                                 "Auszahlg,Nie/mand,x",
                                 "Einzahlg,\xc4rger,12",
                                 "Auszahlg",
                                 "",
                                 "  Monatsab , 200302 ",
                                 "\"Datum\",\"02.02.2003\",",
                                 "Einzahlg,\"Mit \"\"Zitat\"\"\",1"};
    std::string s;
    for (std::size_t i = 0; i < 5 * TVorleser::StapelGroesse + 7; ++i)
        s.append(arten[(i * 5) % std::size(arten)]).append("\r\n");
    return s;
}

void Gleich(const TGeleseneZeile& a, const TGeleseneZeile& b, std::size_t nr) {
    ASSERT_EQ(a.items, b.items) << nr;
    EXPECT_EQ(a.nameGeprueft, b.nameGeprueft) << nr;
    EXPECT_EQ(a.nameZeichen, b.nameZeichen) << nr;
    EXPECT_EQ(a.namensFehler, b.namensFehler) << nr;
    EXPECT_EQ(a.betragGelesen, b.betragGelesen) << nr;
    EXPECT_EQ(a.betrag.has_value(), b.betrag.has_value()) << nr;
    if (a.betrag && b.betrag) {
        EXPECT_EQ(a.betrag->raw, b.betrag->raw) << nr;
    }
    EXPECT_EQ(a.datumGelesen, b.datumGelesen) << nr;
    EXPECT_EQ(a.datum, b.datum) << nr;
}

TEST(Vorleser, MitFadenWieOhne) {
    const std::string text = Skript();
    const TSkriptZeilen zeilen(text, false);
    const std::size_t anzahl = zeilen.Anzahl();
    const TRegion r = TRegion::Deutsch();
    TVorleser mit(zeilen, anzahl, r, 45000, true), ohne(zeilen, anzahl, r, 45000, false);
    ASSERT_TRUE(mit.MitFaden());
    ASSERT_FALSE(ohne.MitFaden());
    std::size_t gelesen = 0, betraege = 0, daten = 0, fehler = 0;
    for (std::size_t i = 0; i < anzahl; ++i) {
        const TGeleseneZeile& a = mit.Naechste();
        Gleich(a, ohne.Naechste(), i);
        gelesen += !a.items.empty();
        betraege += a.betrag.has_value();
        daten += a.datum.has_value();
        fehler += a.namensFehler.has_value();
    }
    // Each kind came through, in UTF-8.
    EXPECT_GT(gelesen, anzahl / 2);
    EXPECT_GT(betraege, 0u);
    EXPECT_GT(daten, 0u);
    EXPECT_GT(fehler, 0u);
    EXPECT_THROW(mit.Naechste(), std::logic_error);
    EXPECT_THROW(ohne.Naechste(), std::logic_error);
}

// A replay that ends at an error leaves the thread reading: it stops without the rest.
TEST(Vorleser, HoertAufWoDieWiedergabeAufhoert) {
    const std::string text = Skript();
    const TSkriptZeilen zeilen(text, false);
    for (std::size_t genommen : {std::size_t{0}, std::size_t{1}, TVorleser::StapelGroesse + 3}) {
        TVorleser leser(zeilen, zeilen.Anzahl(), TRegion::Deutsch(), 45000, true);
        for (std::size_t i = 0; i < genommen; ++i)
            leser.Naechste();
    }
}

TEST(Vorleser, NurDieErstenZeilen) {
    const std::string text = Skript();
    const TSkriptZeilen zeilen(text, false);
    TVorleser leser(zeilen, 3, TRegion::Deutsch(), 45000, true);
    EXPECT_EQ(leser.Naechste().items, (std::vector<std::string>{"Datum", "01.02.2003"}));
    leser.Naechste();
    leser.Naechste();
    EXPECT_THROW(leser.Naechste(), std::logic_error);
}

} // namespace
} // namespace qvt
