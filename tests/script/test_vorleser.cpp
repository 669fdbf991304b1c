#include "script/vorleser.h"
#include "store/cp1252.h"
#include "store/region.h"
#include "store/werte.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvt {
namespace {

// Lines of every shape the split knows: the usual, quoted, blank, with a lone CR, cut by a
// Ctrl-Z inside, empty, with fewer and more items, amounts good and bad, single-byte letters.
const std::vector<std::string> Formen = {
    "Einzahlg,Teilhaber01,100",
    "Auszahlg,Teilhaber02,12,5",
    "Auszahlg,\"Teil,haber\",\"7,25\"",
    "Einzahlg , Teilhaber03 , 3",
    "Datum,01.02.2003\r",
    "Einzahlg,Teil\rhaber04,1",
    "Einzahlg,Teilhaber05,9\x1Arest",
    "",
    "Monatsab",
    "Einzahlg,Teilhaber06,abc,mehr,noch",
    "Auszahlg,M\xFCller,1,5e3",
    "Einzahlg,\"unclosed,1",
    "\"\"\"\",x,\"\"",
};

std::string Skript(std::size_t zeilen) {
    std::string s;
    for (std::size_t i = 0; i < zeilen; ++i)
        s += Formen[i % Formen.size()] + (i % 3 == 0 ? "\r\n" : "\n");
    return s;
}

// What the replay read before the reader: each line split on its own, converted, the amount
// read.
void WieZeileFuerZeile(const std::string& text, bool utf8, std::size_t bis, char trenner) {
    TSkriptZeilen zeilen(text, utf8);
    TSkriptZeilen vergleich(text, utf8);
    const std::size_t anzahl = std::min(bis, zeilen.Anzahl());
    TRegion r;
    r.DezimalTrenner = trenner;
    TVorleser leser(zeilen, anzahl, trenner);
    for (std::size_t i = 0; i < anzahl; ++i) {
        std::string_view zeile;
        vergleich.Naechste(zeile);
        std::vector<std::string> teile = KommaText(zeile);
        if (!utf8)
            for (std::string& t : teile)
                t = Cp1252ZuUtf8(t);
        const TVorgeleseneZeile& z = leser.Naechste();
        ASSERT_EQ(z.anzahl, teile.size()) << "Zeile " << i;
        for (std::size_t k = 0; k < std::min<std::size_t>(3, teile.size()); ++k)
            EXPECT_EQ(z.item[k], teile[k]) << "Zeile " << i << ", Item " << k;
        ASSERT_EQ(z.betragGelesen, teile.size() >= 3) << "Zeile " << i;
        if (z.betragGelesen) {
            EXPECT_EQ(z.betrag, TextZuBetrag(teile[2], r)) << "Zeile " << i;
        }
    }
    EXPECT_THROW(leser.Naechste(), std::logic_error);
}

TEST(Vorleser, GibtDieZeilenWieZeileFuerZeile) {
    // In step with the replay (few lines) and on its own thread (many, over many batches).
    for (std::size_t zeilen :
         {std::size_t{0}, std::size_t{1}, std::size_t{40}, std::size_t{5000}, std::size_t{20011}}) {
        const std::string text = Skript(zeilen);
        SCOPED_TRACE(zeilen);
        WieZeileFuerZeile(text, false, zeilen, ',');
        WieZeileFuerZeile(text, true, zeilen, '.');
        // Fewer lines than the script has, as the replay of the lines before an error.
        WieZeileFuerZeile(text, false, zeilen / 2 + 1, ',');
    }
}

TEST(Vorleser, HoertMittenImSkriptAuf) {
    // A replay that stops at an error leaves the reader mid-way: it must end without waiting.
    const std::string text = Skript(50000);
    TSkriptZeilen zeilen(text, true);
    {
        TVorleser leser(zeilen, zeilen.Anzahl(), ',');
        for (int i = 0; i < 700; ++i)
            leser.Naechste();
    }
    TVorleser nochmal(zeilen, 10, ',');
    EXPECT_EQ(nochmal.Naechste().item[1], "Teilhaber01"); // from the first line again
}

} // namespace
} // namespace qvt
