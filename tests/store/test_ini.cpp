// The INI store: load rules, lookups, writes in place, the saved layout.
#include "base/fehler.h"
#include "fs/dateisystem.h"
#include "store/ini.h"
#include "store/ini_inhalt.h"
#include "testhilfen.h"

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

namespace qvt::test {
namespace {

const TRegion Deutsch = TRegion::Deutsch();

struct TLeseFall {
    const char* name;
    const char* datei; // UTF-8 with \n, written as Windows-1252 bytes
    const char* sektion;
    const char* schluessel;
    const char* erwartet; // nullptr: key absent
};

class IniLesen : public ::testing::TestWithParam<TLeseFall> {};

TEST_P(IniLesen, ReadStringUndValueExists) {
    const TLeseFall& f = GetParam();
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir(dir.Pfad());
    SchreibeDatei(dir / "x.qvt", f.datei);
    TDateisystem platte;
    TTransaktion fs(platte);
    TIniStore ini("x.qvt", fs, Deutsch);
    EXPECT_EQ(ini.ValueExists(f.sektion, f.schluessel), f.erwartet != nullptr);
    EXPECT_EQ(ini.ReadString(f.sektion, f.schluessel, "<fehlt>"),
              f.erwartet ? f.erwartet : "<fehlt>");
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, IniLesen,
    ::testing::Values(
        TLeseFall{"einfach", "[Kasse]\r\nSumme=12,5\r\n", "Kasse", "Summe", "12,5"},
        TLeseFall{"ohneFall", "[kasse]\r\nSUMME = 12,5 \r\n", "KASSE", "summe", "12,5"},
        TLeseFall{"nurLf", "[a]\nk=1\nl=2", "a", "l", "2"},
        TLeseFall{"nurCr", "[a]\rk=1\rl=2\r", "a", "l", "2"},
        TLeseFall{"leerzeichenUmName", "  [ a ]  \r\n\tk\t=\t v w \r\n", "a", "k", "v w"},
        TLeseFall{"leererWert", "[a]\r\nk=\r\n", "a", "k", ""},
        TLeseFall{"kommentar", "[a]\r\n;k=1\r\n", "a", ";k", nullptr},
        TLeseFall{"vorErsterSektion", "k=1\r\n[a]\r\n", "a", "k", nullptr},
        TLeseFall{"letzteGewinnt", "[a]\r\nk=1\r\nK=2\r\n", "a", "k", "2"},
        TLeseFall{"doppelteSektion", "[a]\r\nk=1\r\n[b]\r\n[A]\r\nl=2\r\n", "a", "k", nullptr},
        TLeseFall{"doppelteSektionLetzte", "[a]\r\nk=1\r\n[A]\r\nk=3\r\n", "a", "k", "3"},
        TLeseFall{"ohneGleich", "[a]\r\nkeinSchluessel\r\n", "a", "keinSchluessel", nullptr},
        TLeseFall{"ersteGleich", "[a]\r\nk=x=y\r\n", "a", "k", "x=y"},
        TLeseFall{"nulEndet", "[a]\r\nk=1\r\n\0l=2\r\n", "a", "l", nullptr},
        TLeseFall{"fehlendeSektion", "[a]\r\nk=1\r\n", "b", "k", nullptr},
        TLeseFall{"umlautOhneFall", "[aktuelle Daten]\r\nSOZVERH\xC4LTNISREGLER=0,5\r\n",
                  "aktuelle Daten", "SozVerhältnisregler", "0,5"}),
    [](const auto& info) { return info.param.name; });

TEST(Ini, NulInDerZeile) {
    // A NUL byte ends the text: what follows it is never read.
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir(dir.Pfad());
    SchreibeDatei(dir / "x.qvt", std::string("[a]\r\nk=1\0\r\nl=2\r\n", 16));
    TDateisystem platte;
    TTransaktion fs(platte);
    TIniStore ini("x.qvt", fs, Deutsch);
    EXPECT_EQ(ini.ReadString("a", "k", "-"), "1");
    EXPECT_FALSE(ini.ValueExists("a", "l"));
}

TEST(Ini, VonHandBearbeiteteDateiBehaeltKopfUndVerliertLeerzeichen) {
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir(dir.Pfad());
    SchreibeDatei(dir / "k.qvt", "; von Hand\r\n[kasse]\r\nSumme  =  12,5\r\nohne Gleich\r\n");
    TDateisystem platte;
    TTransaktion fs(platte);
    TIniStore ini("k.qvt", fs, Deutsch);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Kasse", "Summe", -1), 12.5);
    ini.WriteFloat("Kasse", "Einzahlungen", 100);
    ini.UpdateFile();
    EXPECT_EQ(LiesDatei(dir / "k.qvt"),
              "[kasse]\r\nSumme=12,5\r\nohne Gleich\r\nEinzahlungen=100\r\n\r\n");
}

TEST(Ini, SchreibtAnDerStelleHaengtAnUndHaeltDasLayout) {
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir(dir.Pfad());
    TDateisystem platte;
    TTransaktion fs(platte);
    TIniStore ini("n.qvt", fs, Deutsch);
    ini.WriteString("Kopfdaten", "Beitrag", "100");
    ini.WriteString("Kasse", "Summe", "0");
    ini.WriteString("Kasse", "Einzahlungen", "0");
    ini.WriteString("kopfdaten", "BEITRAG", "200"); // in place, with the name as now passed
    ini.WriteInteger("Kasse", "Zähler", -2147483648LL);
    ini.WriteDateTime("Kopfdaten", "am", KodiereDatum(2006, 3, 15));
    ini.WriteString("Kasse", "Summe", " roh = ");
    ini.UpdateFile();
    EXPECT_EQ(LiesDatei(dir / "n.qvt"), AlsDatei("[Kopfdaten]\nBEITRAG=200\nam=15.03.2006\n\n"
                                                 "[Kasse]\nSumme= roh = \nEinzahlungen=0\n"
                                                 "Zähler=-2147483648\n\n"));
}

TEST(Ini, FehlendeDateiHinterlaesstNichtsLeererStoreSchreibtLeereDatei) {
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir(dir.Pfad());
    TDateisystem platte;
    TTransaktion fs(platte);
    {
        TIniStore ini("A_Quorvantel.qvt", fs, Deutsch);
        ini.WriteString("a", "k", "v"); // released without saving
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "A_Quorvantel.qvt"));
    TIniStore leer("leer.qvt", fs, Deutsch);
    leer.UpdateFile();
    EXPECT_EQ(LiesDatei(dir / "leer.qvt"), "");
}

TEST(Ini, BytesEinerVonHandBearbeitetenDateiUeberstehenDasSpeichern) {
    // Every byte, also the ones Windows-1252 leaves unassigned, comes back as it was.
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir(dir.Pfad());
    std::string alle = "[a]\r\nk=";
    for (int b = 128; b < 256; ++b)
        alle += static_cast<char>(b);
    alle += "\r\n\r\n";
    SchreibeDatei(dir / "b.qvt", alle);
    TDateisystem platte;
    TTransaktion fs(platte);
    TIniStore ini("b.qvt", fs, Deutsch);
    ini.UpdateFile();
    EXPECT_EQ(LiesDatei(dir / "b.qvt"), alle);
}

TEST(Ini, NachsichtigeIntegerUndReals) {
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir(dir.Pfad());
    SchreibeDatei(dir / "z.qvt", "[z]\r\nd=17\r\nneg=-5\r\nhex1=$1F\r\nhex2=0x10\r\nhex3=x0A\r\n"
                                 "text=abc\r\nleer=\r\nreal=12,5\r\npunkt=12.5\r\n");
    TDateisystem platte;
    TTransaktion fs(platte);
    TIniStore ini("z.qvt", fs, Deutsch);
    const std::pair<const char*, std::int32_t> ganz[] = {{"d", 17},    {"neg", -5},  {"hex1", 31},
                                                         {"hex2", 16}, {"hex3", 10}, {"text", 99},
                                                         {"leer", 99}, {"real", 99}, {"fehlt", 99}};
    for (auto [k, w] : ganz)
        EXPECT_EQ(ini.ReadInteger("z", k, 99), w) << k;
    EXPECT_DOUBLE_EQ(ini.ReadFloat("z", "real", -1), 12.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("z", "punkt", -1), -1); // a point is no German separator
    EXPECT_DOUBLE_EQ(ini.ReadFloat("z", "leer", -1), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("z", "d", -1), 17);
}

TEST(Ini, TausendeSchluesselInEinemAbschnittBleibenBillig) {
    // Index lookups: 20000 appends and reads would take minutes with linear scans.
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir(dir.Pfad());
    TDateisystem platte;
    TTransaktion fs(platte);
    TIniStore ini("g.qvt", fs, Deutsch);
    for (int i = 0; i < 20000; ++i)
        ini.WriteString("s", "k" + std::to_string(i), std::to_string(i));
    for (int i = 0; i < 20000; ++i)
        ini.WriteString("S", "K" + std::to_string(i), std::to_string(-i));
    EXPECT_EQ(ini.ReadString("s", "k19999", ""), "-19999");
    EXPECT_FALSE(ini.ValueExists("s", "k20000"));
}

TEST(Ini, NamensvergleichSiehtJedesByteJederLaenge) {
    // The word-wise comparison: lengths around its word sizes, a difference at each position,
    // names at odd places in memory.
    const std::string vorrat = "xSummeEingangsbuchungen01.03.2006_12345";
    for (std::size_t n = 0; n <= 24; ++n)
        for (std::size_t anfang : {0u, 1u, 3u}) {
            const std::string_view a(vorrat.data() + anfang, n);
            std::string b(a);
            EXPECT_TRUE(GleicheBytes(a, b)) << n;
            for (std::size_t i = 0; i < n; ++i) {
                b[i] ^= 0x20;
                EXPECT_FALSE(GleicheBytes(a, b)) << n << " " << i;
                b[i] ^= 0x20;
            }
            EXPECT_FALSE(GleicheBytes(a, b + "x")) << n;
        }
    // A key written right after another of the same length is not taken for it.
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir(dir.Pfad());
    TDateisystem platte;
    TTransaktion fs(platte);
    TIniStore ini("g.qvt", fs, Deutsch);
    ini.WriteString("s", "Eingangsbuchungen01.03.2006", "1");
    ini.WriteString("s", "Eingangsbuchungen01.03.2007", "2");
    EXPECT_EQ(ini.ReadString("s", "Eingangsbuchungen01.03.2006", ""), "1");
    EXPECT_EQ(ini.ReadString("s", "eingangsbuchungen01.03.2007", ""), "2");
}

// Names match without letter case for every letter pair of Windows-1252, also the pairs whose
// two forms have different bytes in UTF-8 (Y with diaeresis: C5 B8 and C3 BF); a name written
// again in the other case replaces the line and takes the name as now passed.
TEST(Ini, GrossUndKleinJedesWindows1252Paars) {
    const struct {
        const char* gross;
        const char* klein;
        bool gleich;
    } faelle[] = {
        {"ABC", "abc", true},     {"Äpfel", "äpfel", true}, {"Þorn", "þorn", true},
        {"Œuvre", "œuvre", true}, {"Šaš", "šaš", true},     {"Žena", "žena", true},
        {"Ÿves", "ÿves", true},   {"a×b", "a÷b", false},    {"ß", "ÿ", false},
        {"Ÿ", "ÿ", true},         {"xŸ", "xÿ", true},       {"Š", "Ÿ", false},
        {"Ölß", "ölß", true},     {"EŒ", "eœ", true},       {"s", "š", false},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.gross);
        TTempVerzeichnis dir;
        TArbeitsverzeichnis imDir(dir.Pfad());
        TDateisystem platte;
        TTransaktion fs(platte);
        {
            TIniStore ini("p.qvt", fs, Deutsch);
            ini.WriteString("Teilhaber", f.gross, "1");
            EXPECT_EQ(ini.ReadString("Teilhaber", f.klein, "-"), f.gleich ? "1" : "-");
            ini.WriteString("Teilhaber", f.klein, "2");
            EXPECT_EQ(ini.ReadString("Teilhaber", f.gross, "-"), f.gleich ? "2" : "1");
            ini.UpdateFile();
        }
        const std::string zeilen = f.gleich ? std::string(f.klein) + "=2\n"
                                            : std::string(f.gross) + "=1\n" + f.klein + "=2\n";
        EXPECT_EQ(LiesDatei(dir / "p.qvt"), AlsDatei("[Teilhaber]\n" + zeilen + "\n"));
        // And as a file holds them, loaded from its bytes.
        TIniStore geladen("p.qvt", fs, Deutsch);
        EXPECT_EQ(geladen.ReadString("TEILHABER", f.gross, "-"), f.gleich ? "2" : "1");
        EXPECT_EQ(geladen.ReadString("teilhaber", f.klein, "-"), "2");
    }
}

// Names and values up to 15 bytes stay in the line, longer ones go to the heap: every way a line
// text is made, copied, moved and replaced keeps its bytes, on both sides of that limit.
TEST(Ini, ZeilentexteBeiderseitsDerInlineGrenze) {
    std::string alle;
    for (int i = 0; i < 40; ++i)
        alle += static_cast<char>(i % 2 ? 'a' + i % 26 : '\0' + i); // NUL bytes too
    for (std::size_t n = 0; n <= alle.size(); ++n) {
        SCOPED_TRACE(n);
        const std::string_view t(alle.data(), n);
        TZeilenText a(t);
        EXPECT_EQ(std::string_view(a), t);
        EXPECT_EQ(a.size(), n);
        TZeilenText b(a);
        TZeilenText c(std::move(a));
        EXPECT_TRUE(a.empty());
        EXPECT_EQ(std::string_view(b), t);
        EXPECT_EQ(std::string_view(c), t);
        c.assign(std::string_view(c).substr(n / 2)); // from its own bytes
        EXPECT_EQ(std::string_view(c), t.substr(n / 2));
        b = c;
        EXPECT_EQ(std::string_view(b), t.substr(n / 2));
        b = TZeilenText(alle);
        EXPECT_EQ(std::string_view(b), alle);
        TZeilenText& selbst = b;
        b = std::move(selbst);
        EXPECT_EQ(std::string_view(b), alle);
    }
}

// A number written is kept as the number until its text is needed; every read and the saved
// bytes must be what writing its text would give.
TEST(Ini, GeschriebeneZahlenLesenUndSpeichernSichAlsIhrText) {
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir(dir.Pfad());
    TDateisystem platte;
    TTransaktion fs(platte);
    TIniStore zahlen("zahlen.qvt", fs, Deutsch), texte("texte.qvt", fs, Deutsch);
    const double reals[] = {0, -0.0, 12.5, -80.04, 1e11, 0.541823, 1234567.89, 1e-300};
    const std::int64_t ganze[] = {0, -7, 2147483647, -2147483648LL, 2147483648LL, -9000000000LL};
    int i = 0;
    for (double v : reals) {
        const std::string k = "r" + std::to_string(i++);
        zahlen.WriteFloat("z", k, v);
        texte.WriteString("z", k, RealText(v, Deutsch));
    }
    for (std::int64_t v : ganze) {
        const std::string k = "g" + std::to_string(i++);
        zahlen.WriteInteger("z", k, v);
        texte.WriteString("z", k, IntegerText(v));
    }
    for (int j = 0; j < i; ++j) {
        const std::string k = (j < 8 ? "r" : "g") + std::to_string(j);
        SCOPED_TRACE(k);
        EXPECT_EQ(zahlen.ReadString("z", k, "-"), texte.ReadString("z", k, "-"));
        EXPECT_EQ(zahlen.ReadInteger("z", k, 99), texte.ReadInteger("z", k, 99));
        const double a = zahlen.ReadFloat("z", k, -1), b = texte.ReadFloat("z", k, -1);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a << " " << b;
    }
    EXPECT_EQ(zahlen.Text(), texte.Text());
}

// A replay shares saved state between stores: a number kept for one region's separator is read
// by a store of another region as its text, and a write taken back restores the number.
TEST(Ini, GehalteneZahlenUeberRegionenHinwegUndZurueckgenommen) {
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir(dir.Pfad());
    TDateisystem platte;
    TTransaktion fs(platte);
    fs.Beginne();
    TRegion punkt = Deutsch;
    punkt.DezimalTrenner = '.';
    {
        TIniStore ini("x.qvt", fs, Deutsch);
        ini.WriteFloat("a", "k", 2.5);
        ini.WriteInteger("a", "n", 3);
        ini.UpdateFile();
        ini.WriteFloat("a", "k", 7.25); // released unsaved: taken back
        ini.WriteString("a", "n", "x");
    }
    {
        TIniStore ini("x.qvt", fs, punkt);
        EXPECT_EQ(ini.ReadString("a", "k", "-"), "2,5");
        EXPECT_EQ(ini.ReadFloat("a", "k", -1), -1); // "2,5" is no number with a point
        EXPECT_EQ(ini.ReadInteger("a", "n", 99), 3);
    }
    TIniStore ini("x.qvt", fs, Deutsch);
    EXPECT_EQ(ini.ReadFloat("a", "k", -1), 2.5);
    EXPECT_EQ(ini.Text(), "[a]\r\nk=2,5\r\nn=3\r\n\r\n");
    fs.Festschreiben();
}

// A section a store creates holds its new lines as text; one read from a file holds parsed
// lines. The same writes, reads, changes and takings back must give the same values and bytes.
TEST(Ini, AlsTextGehalteneZeilenWirkenWieZerlegte) {
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir(dir.Pfad());
    SchreibeDatei(dir / "geparst.qvt", "[s]\r\n");
    TDateisystem platte;
    TTransaktion fs(platte);
    fs.Beginne();
    TIniStore text("text.qvt", fs, Deutsch), geparst("geparst.qvt", fs, Deutsch);
    auto beide = [&](auto schritt) {
        schritt(text);
        schritt(geparst);
    };
    auto gleich = [&](const char* wo) {
        SCOPED_TRACE(wo);
        EXPECT_EQ(text.Text(), geparst.Text());
        for (const char* k : {"a_1", "A_1", "b_1", "c", "ä", "Ä", "fehlt", "d"}) {
            SCOPED_TRACE(k);
            EXPECT_EQ(text.ValueExists("s", k), geparst.ValueExists("s", k));
            EXPECT_EQ(text.ReadString("s", k, "-"), geparst.ReadString("s", k, "-"));
            EXPECT_EQ(text.ReadInteger("s", k, 99), geparst.ReadInteger("s", k, 99));
            EXPECT_EQ(text.ReadFloat("s", k, -1), geparst.ReadFloat("s", k, -1));
        }
    };
    beide([](TIniStore& ini) {
        ini.WriteFloat("s", "a_1", 12.5);
        ini.WriteInteger("s", "b_1", -7);
        ini.WriteString("s", "c", "x=y");
        ini.WriteString("s", "ä", "Grüße");
        ini.WriteFloat("s", "d", 0.1);
        ini.UpdateFile();
    });
    gleich("angehängt");
    EXPECT_EQ(text.Text(), "[s]\r\na_1=12,5\r\nb_1=-7\r\nc=x=y\r\n\xE4=Gr\xFC\xDF"
                           "e\r\nd=0,1\r\n\r\n");
    beide([](TIniStore& ini) {
        ini.WriteFloat("s", "fehlt", 1); // appended and taken back
        ini.Verwerfen();
    });
    gleich("zurückgenommen");
    beide([](TIniStore& ini) {
        ini.WriteString("s", "A_1", "3"); // changes a line held as text: parsed from now
        ini.WriteInteger("s", "e", 4);
    });
    gleich("geändert");
    beide([](TIniStore& ini) { ini.Verwerfen(); });
    gleich("Änderung zurückgenommen");
    EXPECT_EQ(text.Text(), text.GespeicherterText());
    fs.Festschreiben();

    // Which form each took: new lines of a new section as text, until one of them changes.
    TIniInhalt neu, gelesen = TIniInhalt::AusBytes("[s]\r\n");
    const TIniInhalt::TZahl eins{1, 0, TIniInhalt::TForm::Real, ','};
    for (TIniInhalt* ini : {&neu, &gelesen}) {
        ini->Schreibe("s", "a", {}, eins, nullptr);
        ini->Schreibe("s", "b", {}, eins, nullptr);
    }
    EXPECT_EQ(neu.TextZeilen(), 2u);
    EXPECT_EQ(gelesen.TextZeilen(), 0u);
    neu.Schreibe("s", "a", "2", {}, nullptr);
    EXPECT_EQ(neu.TextZeilen(), 0u);
    EXPECT_EQ(neu.Text("x"), "[s]\r\na=2\r\nb=1\r\n\r\n");
}

// A key remembers where a store found it; it must find and write what the names would, also
// after the line it was found at was taken back and another took its place.
TEST(Ini, SchluesselFindenUndSchreibenWasIhreNamenWuerden) {
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir(dir.Pfad());
    SchreibeDatei(dir / "x.qvt", "[K]\r\nsumme=1\r\nSumme=2\r\n[k]\r\nn=3\r\n");
    TDateisystem platte;
    TTransaktion fs(platte);
    fs.Beginne();
    {
        TIniStore ini("x.qvt", fs, Deutsch);
        const TSchluessel summe("k", "SUMME"), n("K", "n");
        for (int runde = 0; runde < 2; ++runde) { // the second from what the first remembered
            EXPECT_EQ(ini.ReadFloat(summe, -1), ini.ReadFloat("k", "SUMME", -1));
            EXPECT_EQ(ini.ValueExists(summe), ini.ValueExists("k", "SUMME"));
            EXPECT_EQ(ini.ReadInteger(n, -1), 3);
        }
        ini.WriteInteger(n, 4);
        EXPECT_EQ(ini.ReadString("k", "n", "-"), "4");
    }
    TIniStore a("a.qvt", fs, Deutsch), b("b.qvt", fs, Deutsch);
    TSchluessel x("s", "x");
    a.WriteFloat(x, 1.5);
    b.WriteFloat("s", "x", 1.5);
    a.Verwerfen(); // x's line goes; y takes its place
    b.Verwerfen();
    a.WriteFloat("s", "y", 2);
    b.WriteFloat("s", "y", 2);
    EXPECT_FALSE(a.ValueExists(x));
    a.WriteFloat(x, 5);
    b.WriteFloat("s", "x", 5);
    x.Setze("s", "y"); // another text: nothing of x's place counts
    a.WriteInteger(x, 7);
    b.WriteInteger("s", "y", 7);
    EXPECT_EQ(a.Text(), b.Text());
    EXPECT_EQ(a.Text(), "[s]\r\ny=7\r\nx=5\r\n\r\n");
    fs.Festschreiben();
}

// A booking's line goes under the first free key of its prefix, whatever the letter case of
// the keys there, in a section read from a file as in one the store makes.
TEST(Ini, SchreibtUnterDemErstenFreienSchluessel) {
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir(dir.Pfad());
    SchreibeDatei(dir / "x.qvt", "[s]\r\nx_1=1\r\nX_2=2\r\nx_4=4\r\n");
    TDateisystem platte;
    TTransaktion fs(platte);
    fs.Beginne();
    TIniStore ini("x.qvt", fs, Deutsch);
    ini.WriteFloatUnterFreiem("s", "x", 3.5);
    ini.WriteFloatUnterFreiem("S", "x", 5);
    ini.WriteFloatUnterFreiem("t", "x", 1);
    ini.WriteFloatUnterFreiem("t", "x", 2);
    EXPECT_EQ(ini.Text(), "[s]\r\nx_1=1\r\nX_2=2\r\nx_4=4\r\nx_3=3,5\r\nx_5=5\r\n\r\n"
                          "[t]\r\nx_1=1\r\nx_2=2\r\n\r\n");
    ini.Verwerfen(); // the new section goes with its lines
    EXPECT_EQ(ini.Text(), "[s]\r\nx_1=1\r\nX_2=2\r\nx_4=4\r\n\r\n");
    fs.Festschreiben();
}

// A file's sections are parsed when asked for; a save writes every section as the load rule
// reads it, those never asked for included, duplicates and lines without "=" among them.
TEST(Ini, NieGefragteAbschnitteWerdenWieGelesenGespeichert) {
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir(dir.Pfad());
    SchreibeDatei(dir / "x.qvt",
                  "[a]\r\nk=1\n\r\n;c\r[b]\r\n ohne \r\n l = 2 \r\n[A]\nk=3\r\n[c]\r\nm=4");
    TDateisystem platte;
    TTransaktion fs(platte);
    fs.Beginne();
    TIniStore ini("x.qvt", fs, Deutsch);
    EXPECT_EQ(ini.ReadString("a", "k", "-"), "3"); // the last section of the name
    ini.WriteString("c", "n", "5");
    EXPECT_EQ(ini.Text(), "[a]\r\nk=1\r\n\r\n[b]\r\nohne\r\nl=2\r\n\r\n[A]\r\nk=3\r\n\r\n"
                          "[c]\r\nm=4\r\nn=5\r\n\r\n");
    EXPECT_EQ(ini.ReadString("b", "l", "-"), "2");
    fs.Festschreiben();
}

// A save copies a section it never parsed only where parsing would compose the same bytes.
TEST(Ini, WieGelesenKopierteAbschnitteSetzenSichWieZerlegteZusammen) {
    using namespace std::literals;
    const std::string kopf = "[k]\r\nx=1\r\n\r\n[s]\r\n";
    const std::string_view koerper[] = {
        "a=1\r\nb=zwei Worte\r\n\r\n"sv, // as this program writes them; then é in Windows-1252
        "a=1\r\nb=caf\xE9\r\n\r\n"sv,
        "=1\r\nk=\r\nohne\r\n[kein Kopf\r\na b=c d\r\nx=\x7F\r\n\r\n"sv,
        "\r\n"sv,
        "a=1 \r\n\r\n"sv, // to trim: after the value, before and after "=", at the start
        "a =1\r\n\r\n"sv,
        "a= 1\r\n\r\n"sv,
        " a=1\r\n\r\n"sv,
        "a=1\tb\r\n\r\n"sv,
        "a=1\r\n;Kommentar\r\n\r\n"sv,
        "a=1\r\n\r\nb=2\r\n\r\n"sv, // an empty line inside
        "a=1\r\n"sv,                // no empty line at the end, or two
        "a=1\r\n\r\n\r\n"sv,
        "a=1\nb=2\r\n\r\n"sv, // other line ends
        "a=1\rb=2\r\n\r\n"sv,
        "a=1\r\n\n"sv,
        "a=1"sv,
        "a=1\r\n\r\n\0b=2\r\n\r\n"sv,
    };
    for (const std::string_view k : koerper) {
        for (const std::string_view hinten : {""sv, "[t]\r\ny=2\r\n\r\n"sv}) {
            const std::string bytes = kopf + std::string(k) + std::string(hinten);
            const auto kopiert = TIniDatei::Lies(bytes);
            const auto geparst = TIniDatei::Lies(bytes);
            static_cast<const TIniDatei&>(*geparst).inhalt.Sektionen(); // every section parsed
            EXPECT_EQ(kopiert->Bytes("x.qvt"), geparst->Bytes("x.qvt")) << k;
        }
    }
}

// After the first section only lines that start with "[" are looked at; a NUL makes the load
// go line by line, to count the line it is in, and serves here as the measure.
TEST(Ini, AbschnittskoepfeWieZeilenweiseGefunden) {
    using namespace std::literals;
    const std::string_view texte[] = {
        "[a]\r\nk=[v]\r\n [b] \r\n\t[c]\n;[d]\r\nx[e]\r\n[f]g\r\n\r[h]\r\n[i]"sv,
        "k=1\r\n[a]\r\n[b]\r\n\r\n[]\r\n[ c ]\r\n\n\n[d]\r[e]\n\r[f]"sv,
        "[a]\r\n\v\f [b]\r\n  \r\n[[c]]\r\n[x\r\n]\r\nk=1"sv,
        "[a]"sv,
        "[a]\r\n"sv,
        "kein Abschnitt\r\n[k]"sv,
    };
    for (const std::string_view t : texte) {
        const auto zeilenweise = TIniDatei::Lies(std::string(t) + '\0');
        EXPECT_EQ(TIniDatei::Lies(t)->Bytes("x.qvt"), zeilenweise->Bytes("x.qvt")) << t;
    }
}

TEST(Ini, UnlesbareDateiGibtDieMeldungDesOeffnens) {
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir(dir.Pfad());
    SchreibeDatei(dir / "x.qvt", "[a]\r\n");
    TDateisystem platte;
    platte.Stoerung = [](TAufruf a, const std::string&) {
        return a == TAufruf::Oeffnen ? EACCES : 0;
    };
    TTransaktion fs(platte);
    try {
        TIniStore ini("x.qvt", fs, Deutsch);
        FAIL() << "no error";
    } catch (const TQvtFehler& e) {
        EXPECT_EQ(std::string(e.what()), "Datei " + (dir / "x.qvt").string() +
                                             " kann nicht geöffnet werden. " +
                                             std::strerror(EACCES));
    }
}

} // namespace
} // namespace qvt::test
