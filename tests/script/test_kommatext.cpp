/*
 * Checks two splitters: the one that takes a line apart at its commas and the one that takes a
 * script's bytes apart into lines. Two tests run over vector tables whose rows pair an input in
 * hex with the expected pieces as a JSON list, and JsonListe with AlsUtf8 turns that list into
 * strings to compare. The other tests hold inputs written out in the code: text cut by a NUL byte,
 * and one list object reused from line to line. Nothing is shared between the tests, so they can
 * run in whatever order.
 */
#include "base/cp1252.h"
#include "script/kommatext.h"
#include "testhilfen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <optional>
#include <stdexcept>

namespace qvt {
namespace {

void AlsUtf8(std::string& aus, std::uint32_t cp) {
    if (cp < 0x80) {
        aus += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // Two bytes carry 11 bits, the upper five in the lead byte: U+00E9 gives 0xC0|3 = C3 and
        // 0x80|0x29 = A9.
        aus += static_cast<char>(0xC0 | (cp >> 6));
        aus += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        aus += static_cast<char>(0xE0 | (cp >> 12));
        aus += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        aus += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        aus += static_cast<char>(0xF0 | (cp >> 18));
        aus += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        aus += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        aus += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A JSON list of strings, as the vector tables hold them; UTF-8 out.
std::vector<std::string> JsonListe(std::string_view j) {
    std::vector<std::string> liste;
    std::size_t i = 0;
    auto blanks = [&] {
        while (i < j.size() && (j[i] == ' ' || j[i] == '\t'))
            ++i;
    };
    // Throws and so never returns; the checks below rely on that and read j[i] right after it
    // without a guard of their own.
    auto fehler = [&] { throw std::runtime_error("bad JSON list: " + std::string(j)); };
    blanks();
    if (i >= j.size() || j[i++] != '[') fehler();
    blanks();
    // The empty list has to leave here, because the loop demands a string on each pass. For the
    // same reason a comma before the closing bracket is an error.
    if (i < j.size() && j[i] == ']') return liste;
    for (;;) {
        blanks();
        if (i >= j.size() || j[i++] != '"') fehler();
        std::string s;
        while (i < j.size() && j[i] != '"') {
            char c = j[i++];
            // Bytes other than a backslash are copied as they are, so UTF-8 written directly in
            // the table passes through unchanged.
            if (c != '\\') {
                s += c;
                continue;
            }
            if (i >= j.size()) fehler();
            char e = j[i++];
            switch (e) {
            case '"':
                s += '"';
                break;
            case '\\':
                s += '\\';
                break;
            case '/':
                s += '/';
                break;
            case 'b':
                s += '\b';
                break;
            case 'f':
                s += '\f';
                break;
            case 'n':
                s += '\n';
                break;
            case 'r':
                s += '\r';
                break;
            case 't':
                s += '\t';
                break;
            case 'u': {
                auto hex4 = [&] {
                    if (i + 4 > j.size()) fehler();
                    auto v = static_cast<std::uint32_t>(
                        std::stoul(std::string(j.substr(i, 4)), nullptr, 16));
                    i += 4;
                    return v;
                };
                std::uint32_t cp = hex4();
                if (cp >= 0xD800 && cp < 0xDC00 && j.substr(i, 2) == "\\u") {
                    i += 2;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (hex4() - 0xDC00);
                }
                AlsUtf8(s, cp);
                break;
            }
            default:
                fehler();
            }
        }
        // The inner loop also stops at the end of the input, which here means a string that was
        // not closed.
        if (i >= j.size()) fehler();
        ++i;
        liste.push_back(std::move(s));
        blanks();
        if (i < j.size() && j[i] == ',') {
            ++i;
            continue;
        }
        if (i < j.size() && j[i] == ']') break;
        fehler();
    }
    return liste;
}

TEST(KommaText, Vektortabelle) {
    auto tabelle = test::LiesTabelle("vektoren/comma_text.tsv");
    ASSERT_FALSE(tabelle.empty());
    int bestanden = 0;
    for (const auto& zeile : tabelle) {
        ASSERT_EQ(zeile.size(), 2u);
        std::vector<std::string> erwartet = JsonListe(zeile[1]);
        std::vector<std::string> ist;
        // The split works on the raw bytes; its items are converted afterwards because the
        // expected list is UTF-8.
        for (const auto& teil : KommaText(test::HexZuBytes(zeile[0])))
            ist.push_back(Cp1252ZuUtf8(teil));
        EXPECT_EQ(ist, erwartet) << "input_hex " << zeile[0];
        if (ist == erwartet) ++bestanden;
    }
    EXPECT_EQ(bestanden, static_cast<int>(tabelle.size()));
    std::cout << "comma_text.tsv: " << bestanden << "/" << tabelle.size() << " bestanden\n";
}

TEST(KommaText, NulBeendetDenText) {
    // The length is given explicitly, as a string_view made from the bare literal would end at the
    // NUL and hide what follows it.
    EXPECT_EQ(KommaText(std::string_view("a,b\0c,d", 7)), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(KommaText(std::string_view("\0,x", 3)), std::vector<std::string>{});
    // Also within quotes: the text ends before the quote closes.
    EXPECT_EQ(KommaText(std::string_view("a,\"b\0c\",d", 9)), (std::vector<std::string>{"a", ""}));
}

// A replay splits every line into the same list: what the line before left in it never shows.
TEST(KommaText, EineListeFuerAlleZeilen) {
    // Item counts rise and fall from line to line, so an item left over from a longer line would
    // show in a shorter one.
    const std::string_view zeilen[] = {"Auszahlg,Teilhaber07,\"93,60\"",
                                       "a",
                                       "\"x y\" , z,",
                                       "",
                                       "Einzahlg,Teilhaber01,100,",
                                       "\"a\"\"b\",c",
                                       ",",
                                       "\"offen"};
    auto texte = [](const TKommaTeile& t) {
        std::vector<std::string> v;
        for (std::size_t i = 0; i < t.Anzahl(); ++i)
            v.emplace_back(t[i]);
        return v;
    };
    std::vector<std::string> liste;
    TKommaTeile teile;
    for (const std::string_view zeile : zeilen) {
        KommaText(zeile, liste);
        KommaText(zeile, teile);
        // The overload that returns a fresh list is the yardstick for both reused objects.
        const std::vector<std::string> neu = KommaText(zeile);
        EXPECT_EQ(liste, neu) << zeile;
        EXPECT_EQ(texte(teile), neu) << zeile;
    }
    KommaText("Auszahlg,Teilhaber07,\"93,60\",", liste);
    EXPECT_EQ(liste, (std::vector<std::string>{"Auszahlg", "Teilhaber07", "93,60", ""}));
}

TEST(SkriptZeilen, Vektortabelle) {
    auto tabelle = test::LiesTabelle("vektoren/script_lines.tsv");
    ASSERT_FALSE(tabelle.empty());
    int bestanden = 0;
    for (const auto& zeile : tabelle) {
        ASSERT_EQ(zeile.size(), 2u);
        std::vector<std::string> erwartet = JsonListe(zeile[1]);
        std::vector<std::string> ist;
        // Both sides are compared as hex, so no character conversion can blur a difference in the
        // bytes.
        for (const auto& z : SkriptZeilen(test::HexZuBytes(zeile[0])))
            ist.push_back(test::BytesZuHex(z));
        EXPECT_EQ(ist, erwartet) << "file_hex " << zeile[0];
        if (ist == erwartet) ++bestanden;
    }
    EXPECT_EQ(bestanden, static_cast<int>(tabelle.size()));
    std::cout << "script_lines.tsv: " << bestanden << "/" << tabelle.size() << " bestanden\n";
}

} // namespace
} // namespace qvt
