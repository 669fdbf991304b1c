// The log: how a hostile argument stands in it, how its lines are read from the end, and how it
// is set aside past its limit.
#include "book/korrektur.h"
#include "testhilfen.h"
#include "transaction/journal.h"
#include "transaction/protokoll.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

struct TAufrufFall {
    const char* name;
    std::string argument;
    std::string imProtokoll; // the command's field as the line holds it
};

class ProtokollArgument : public testing::TestWithParam<TAufrufFall> {};

// Each argument is one word to a shell, expands nothing there, and no line of the log can begin
// inside it or be broken or turned by it where it is shown.
TEST_P(ProtokollArgument, StehtAlsEinWirkungslosesWortAufEinerZeile) {
    const TAufrufFall& f = GetParam();
    const std::string aufruf = AufrufText({"einzahlen", f.argument, "100"});
    const std::string zeile =
        ProtokollZeile("15.03.2006 10:00:00", 7, aufruf, "ausgeführt", {"Elvorn.qvt"});
    EXPECT_EQ(zeile, "15.03.2006 10:00:00\t7\t" + f.imProtokoll + "\tausgeführt\tElvorn.qvt\n");
    EXPECT_EQ(ProtokollFelder(zeile.substr(0, zeile.size() - 1)).at(2), aufruf);
    for (std::size_t i = 0; i + 1 < zeile.size(); ++i) {
        const auto c = static_cast<unsigned char>(zeile[i]);
        EXPECT_TRUE(c >= 0x20 || c == '\t') << i;
        EXPECT_FALSE(c == 0xC2 && static_cast<unsigned char>(zeile[i + 1]) < 0xA0) << i;
        EXPECT_NE(zeile.substr(i, 2), "\xE2\x80") << i; // U+2000-U+203F: separators, marks
    }
#ifndef _WIN32 // the quoting is a POSIX shell's; Windows has none to ask
    // The shell sees three words and runs nothing: the sentinel stays absent.
    TTempVerzeichnis dir;
    TArbeitsverzeichnis im(dir.Pfad());
    const std::string skript = "set -- " + aufruf + "; printf %s $#";
    FILE* sh = ::popen(skript.c_str(), "r");
    ASSERT_NE(sh, nullptr);
    char aus[16] = {};
    const std::size_t n = std::fread(aus, 1, sizeof aus - 1, sh);
    ::pclose(sh);
    EXPECT_EQ(std::string(aus, n), "3") << aufruf;
    EXPECT_FALSE(fs::exists(dir / "pwned")) << aufruf;
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, ProtokollArgument,
    testing::Values(
        // Plain arguments stand as before, byte for byte.
        TAufrufFall{"schlicht", "Elvorn", "einzahlen Elvorn 100"},
        TAufrufFall{"umlaut", "J\xC3\xB6rg", "einzahlen J\xC3\xB6rg 100"},
        TAufrufFall{"betrag", "-12,50", "einzahlen -12,50 100"},
        TAufrufFall{"semikolon", "Nora;echo INJECTED", "einzahlen 'Nora;echo INJECTED' 100"},
        TAufrufFall{"befehl", "$(touch pwned)", "einzahlen '$(touch pwned)' 100"},
        TAufrufFall{"rueckstrich", "`touch pwned`", "einzahlen '`touch pwned`' 100"},
        TAufrufFall{"hochkomma", "x';touch pwned;'", "einzahlen 'x'';touch pwned;''' 100"},
        TAufrufFall{"anfuehrung", "a\"b c", "einzahlen 'a\"b c' 100"},
        TAufrufFall{"leer", "", "einzahlen '' 100"},
        TAufrufFall{"zeilenende", "a\n15.03.2006 x\ttouch pwned",
                    "einzahlen 'a\\n15.03.2006 x\\ttouch pwned' 100"},
        TAufrufFall{"naechsteZeile",
                    "a\xC2\x85"
                    "b",
                    "einzahlen 'a\\xc2\\x85b' 100"},
        TAufrufFall{"zeilentrenner",
                    "a\xE2\x80\xA8"
                    "b",
                    "einzahlen 'a\\xe2\\x80\\xa8b' 100"},
        TAufrufFall{"absatztrenner",
                    "a\xE2\x80\xA9"
                    "b",
                    "einzahlen 'a\\xe2\\x80\\xa9b' 100"},
        TAufrufFall{"umkehrung",
                    "a\xE2\x80\xAE"
                    "b",
                    "einzahlen 'a\\xe2\\x80\\xaeb' 100"},
        TAufrufFall{"festesLeerzeichen",
                    "Ann\xC2\xA0"
                    "Berg",
                    "einzahlen 'Ann\xC2\xA0"
                    "Berg' 100"},
        TAufrufFall{"stern", "*", "einzahlen '*' 100"},
        TAufrufFall{"tilde", "~root", "einzahlen '~root' 100"},
        TAufrufFall{"kein_utf8", "a\xFF", "einzahlen 'a\\xff' 100"}),
    [](const auto& info) { return std::string(info.param.name); });

// Splits bytes as a reader of the whole file would: whole lines only.
std::vector<std::string> Zeilen(const std::string& bytes) {
    std::vector<std::string> zeilen;
    for (std::size_t anfang = 0, ende; (ende = bytes.find('\n', anfang)) != std::string::npos;
         anfang = ende + 1)
        zeilen.push_back(bytes.substr(anfang, ende - anfang));
    return zeilen;
}

// Lines of every length around the reading block, an unfinished last line or none, empty lines:
// the last n lines found from the end are those a whole reading gives.
TEST(ProtokollLesen, DieLetztenZeilenVomEndeSindDieDerGanzenDatei) {
    TTempVerzeichnis dir;
    TArbeitsverzeichnis im(dir.Pfad());
    EXPECT_TRUE(ProtokollZeilen().empty()); // no hidden folder, no log
    fs::create_directory(dir / BuchOrdner);
    EXPECT_TRUE(ProtokollZeilen(3).empty());
    std::mt19937 zufall(29);
    const std::size_t laengen[] = {0, 1, 2, 100, 65535, 65536, 65537, 200000};
    for (int runde = 0; runde < 12; ++runde) {
        std::string bytes;
        const int anzahl = 1 + static_cast<int>(zufall() % 9);
        for (int i = 0; i < anzahl; ++i) {
            const std::size_t n = laengen[zufall() % std::size(laengen)];
            std::string zeile(n, 'a' + static_cast<char>(i));
            if (n > 3) zeile[n / 2] = '\r';
            bytes += zeile + "\n";
        }
        if (runde % 3 == 0) bytes += "halb"; // an append that did not finish
        SchreibeDatei(dir / ProtokollName, bytes);
        const std::vector<std::string> alle = Zeilen(bytes);
        ASSERT_EQ(ProtokollZeilen().size(), alle.size());
        for (std::size_t n :
             {std::size_t{0}, std::size_t{1}, std::size_t{2}, alle.size(), alle.size() + 5}) {
            SCOPED_TRACE("Runde " + std::to_string(runde) + ", letzte " + std::to_string(n));
            const std::size_t ab = n < alle.size() ? alle.size() - n : 0;
            std::string erwartet;
            for (std::size_t i = ab; i < alle.size(); ++i)
                erwartet += alle[i] + "\n";
            std::string gelesen;
            ProtokollAusgeben(n, [&](std::string_view s) { gelesen += s; });
            EXPECT_EQ(gelesen, erwartet);
            const std::vector<std::string> zeilen = ProtokollZeilen(n);
            ASSERT_EQ(zeilen.size(), alle.size() - ab);
            for (std::size_t i = 0; i < zeilen.size(); ++i)
                EXPECT_EQ(zeilen[i], alle[ab + i].substr(0, ProtokollZeileHoechstens));
        }
        std::string ganz;
        ProtokollAusgeben(std::nullopt, [&](std::string_view s) { ganz += s; });
        EXPECT_EQ(ganz, bytes.substr(0, bytes.rfind('\n') + 1));
    }
}

// Past the limit the log is renamed, never cut, and the next begins by naming it; a second
// rotation within the same second takes the next free name.
TEST(ProtokollWechsel, DasVolleProtokollBleibtUnterEigenemNamenUndDasNaechsteNenntEs) {
    TTempVerzeichnis dir;
    TArbeitsverzeichnis im(dir.Pfad());
    TDateisystem platte(false);
    const std::string alt = "15.03.2006 09:00:00\t-\tstart\tausgeführt\n";
    const std::string eins = ProtokollZeile("15.03.2006 10:00:00", 1, "einzahlen Elvorn 100",
                                            "ausgeführt", {"Elvorn.qvt"});
    ASSERT_EQ(Protokolliere(platte, alt, 100), std::nullopt);
    ASSERT_EQ(Protokolliere(platte, eins, 100), std::nullopt); // past 100
    const std::string abgelegt = std::string(BuchOrdner) + "/protokoll-20060315-100000";
    EXPECT_EQ(OhneKette(LiesDatei(dir / abgelegt)), alt);
    // The next log's first line names the last and begins a chain of its own.
    const std::string fortsetzung = "15.03.2006 10:00:00\t-\tprotokoll\tFortsetzung von "
                                    "\"protokoll-20060315-100000\"; Kette begonnen\n";
    EXPECT_EQ(OhneKette(LiesDatei(dir / ProtokollName)), fortsetzung + eins);
    const auto erste = KettenZeile(Zeilen(LiesDatei(dir / ProtokollName)).front());
    ASSERT_TRUE(erste);
    EXPECT_TRUE(erste->anfang && erste->stimmt);
    // Full again at once: the same second's name is taken.
    ASSERT_EQ(Protokolliere(platte, eins, 100), std::nullopt);
    EXPECT_EQ(OhneKette(LiesDatei(dir / abgelegt)), alt);
    EXPECT_EQ(OhneKette(LiesDatei(dir / (abgelegt + "-2"))), fortsetzung + eins);
    EXPECT_EQ(OhneKette(LiesDatei(dir / ProtokollName)),
              "15.03.2006 10:00:00\t-\tprotokoll\tFortsetzung von "
              "\"protokoll-20060315-100000-2\"; Kette begonnen\n" +
                  eins);
    // A line larger than the limit alone still goes into a log of its own.
    const std::string lang =
        ProtokollZeile("15.03.2006 11:00:00", 2, std::string(300, 'x'), "ausgeführt", {});
    ASSERT_EQ(Protokolliere(platte, lang, 100), std::nullopt);
    EXPECT_EQ(OhneKette(Zeilen(LiesDatei(dir / ProtokollName)).back() + "\n"), lang);
    std::size_t dateien = 0;
    for (const auto& e : fs::directory_iterator(dir / BuchOrdner))
        dateien += e.path().filename().string().rfind("protokoll", 0) == 0;
    EXPECT_EQ(dateien, 4u);
}

} // namespace
} // namespace qvt::test
