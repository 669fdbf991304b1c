// A book written under German settings, worked by qvt under other ones (C.UTF-8, the default of
// many shells, and en_US.UTF-8): the same output and byte for byte the same files as under
// German settings, or, where the book's form cannot be told, the refusal and nothing changed.
#include "cli/qvtlauf.h"
#include "testhilfen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

const char* const Locales[] = {"de_DE.UTF-8", "C.UTF-8", "en_US.UTF-8"};

class QvtLaender : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    }

    // A book replayed from the script under German settings.
    fs::path Buch(const std::string& skript) {
        const fs::path buch = arbeit_ / "vorlage";
        fs::create_directory(buch);
        SchreibeDatei(buch / "skript.txt", AlsDatei(skript));
        const TLauf l = Qvt({"-C", buch.string(), "autobuchen", (buch / "skript.txt").string()});
        EXPECT_EQ(l.status, 0) << l.err;
        fs::remove(buch / "skript.txt");
        return buch;
    }

    // A copy of the book under the name of the locale.
    fs::path Kopie(const fs::path& buch, const std::string& locale) {
        const fs::path kopie = arbeit_ / locale;
        fs::copy(buch, kopie, fs::copy_options::recursive);
        return kopie;
    }

    TTempVerzeichnis arbeit_;
};

// What the commands print and leave, command after command.
struct TProtokoll {
    std::vector<std::string> ausgaben;
    std::map<std::string, std::string> dateien;
};

TProtokoll Arbeite(const fs::path& buch, const std::string& locale,
                   const std::vector<std::vector<std::string>>& befehle) {
    TProtokoll p;
    for (std::vector<std::string> befehl : befehle) {
        befehl.insert(befehl.begin(), {"-C", buch.string()});
        const TLauf l = Programm(QVT_PROGRAMM, befehl, {{"LC_ALL", locale}});
        p.ausgaben.push_back(std::to_string(l.status) + "|" + l.aus + "|" + l.err);
    }
    p.dateien = Bestand(buch);
    // The records of the commands hold the time they ran: the data files are the comparison.
    std::erase_if(p.dateien, [](const auto& d) { return d.first.rfind(".quorvantel/", 0) == 0; });
    return p;
}

TEST_F(QvtLaender, EinDeutschesBuchWirdUnterJedenEinstellungenDeutschGeschrieben) {
    const fs::path buch = Buch("NeuPakt,24.01.2006\n"
                               "Einzahlg,Elvorn,100\n"
                               "Einzahlg,Ruun,100\n"
                               "Datum,15.02.2006\n"
                               "Auszahlg,Elvorn,\"40,50\"\n"
                               "Monatsab,200601\n"
                               "Einzahlg,Elvorn,\"100,25\"\n");
    const std::vector<std::vector<std::string>> befehle = {
        {"status"},
        {"einzahlen", "Tamberlind"},
        {"auszahlen", "--ja", "Elvorn", "12,50"},
        {"monat-abschliessen", "--ja"},
        {"status"},
        {"verlauf", "--csv"},
        {"konto", "Elvorn"},
    };
    const TProtokoll deutsch = Arbeite(Kopie(buch, Locales[0]), Locales[0], befehle);
    ASSERT_EQ(deutsch.ausgaben[0].rfind("0|Buchungsmonat: 200602\n", 0), 0u) << deutsch.ausgaben[0];
    for (const std::string& a : deutsch.ausgaben)
        EXPECT_EQ(a.rfind("0|", 0), 0u) << a;
    for (const char* locale : {Locales[1], Locales[2]}) {
        SCOPED_TRACE(locale);
        if (!HatLocale(locale)) {
            std::printf("Locale %s fehlt (localedef), übersprungen\n", locale);
            continue;
        }
        const TProtokoll p = Arbeite(Kopie(buch, locale), locale, befehle);
        EXPECT_EQ(p.ausgaben, deutsch.ausgaben);
        EXPECT_EQ(p.dateien, deutsch.dateien);
    }
}

// Begun on a day that is its month, the start date does not tell day from month; with dots,
// only day first is in use, so the book is worked under other settings as under German ones.
TEST_F(QvtLaender, EinBuchMitTagGleichMonatWirdUnterJedenEinstellungenDeutschGeschrieben) {
    for (const char* beginn : {"03.03.2006", "01.01.2008", "12.12.2006"}) {
        SCOPED_TRACE(beginn);
        const fs::path buch = Buch("NeuPakt," + std::string(beginn) + "\nEinzahlg,Elvorn,100\n");
        const std::vector<std::vector<std::string>> befehle = {
            {"status"}, {"einzahlen", "Tamberlind"}, {"monat-abschliessen", "--ja"}, {"status"}};
        const TProtokoll deutsch = Arbeite(Kopie(buch, Locales[0]), Locales[0], befehle);
        for (const std::string& a : deutsch.ausgaben)
            EXPECT_EQ(a.rfind("0|", 0), 0u) << a;
        for (const char* locale : {Locales[1], Locales[2]}) {
            SCOPED_TRACE(locale);
            if (!HatLocale(locale)) continue;
            const TProtokoll p = Arbeite(Kopie(buch, locale), locale, befehle);
            EXPECT_EQ(p.ausgaben, deutsch.ausgaben);
            EXPECT_EQ(p.dateien, deutsch.dateien);
        }
        fs::remove_all(arbeit_.Pfad());
        fs::create_directory(arbeit_.Pfad());
    }
}

// The other way round: a book replayed under C.UTF-8 is worked under German settings in its
// own form. Begun on the 3rd of March with nothing after it, it could as well be a book of
// en_GB.UTF-8: refused, naming the settings to start with, and left as it is; a booking on
// the 20th tells.
TEST_F(QvtLaender, EinBuchAusCWirdUnterDeutschenEinstellungenInSeinerFormGeschrieben) {
    if (!HatLocale("C.UTF-8")) GTEST_SKIP() << "Locale C.UTF-8 fehlt";
    auto buchUnterC = [&](const std::string& name, const std::string& skript) {
        const fs::path buch = arbeit_ / name;
        fs::create_directory(buch);
        SchreibeDatei(buch / "skript.txt", AlsDatei(skript));
        const TLauf l = Programm(
            QVT_PROGRAMM, {"-C", buch.string(), "autobuchen", (buch / "skript.txt").string()},
            {{"LC_ALL", "C.UTF-8"}});
        EXPECT_EQ(l.status, 0) << l.err;
        fs::remove(buch / "skript.txt");
        return buch;
    };
    const std::vector<std::vector<std::string>> befehle = {
        {"status"}, {"einzahlen", "Tamberlind"}, {"konto", "Elvorn"}, {"status"}};
    for (const std::string beginn : {"03/03/06", "03/05/06", "03/17/06"}) {
        SCOPED_TRACE(beginn);
        const std::string name = "buch" + beginn.substr(3, 2);
        const fs::path buch =
            buchUnterC(name, "NeuPakt," + beginn + "\nDatum,03/20/06\nEinzahlg,Elvorn,100\n");
        const TProtokoll c =
            Arbeite(Kopie(buch, "c" + buch.filename().string()), "C.UTF-8", befehle);
        const TProtokoll deutsch =
            Arbeite(Kopie(buch, "d" + buch.filename().string()), Locales[0], befehle);
        ASSERT_EQ(c.ausgaben[0].rfind("0|Buchungsmonat: 200603\n", 0), 0u) << c.ausgaben[0];
        EXPECT_EQ(deutsch.ausgaben, c.ausgaben);
        EXPECT_EQ(deutsch.dateien, c.dateien);
    }

    // Begun on a day that is its month, with no later date: taken as month first, as C writes.
    const fs::path nurPakt = buchUnterC("nurpakt", "NeuPakt,03/03/06\n");
    const TProtokoll c = Arbeite(Kopie(nurPakt, "cnurpakt"), "C.UTF-8", befehle);
    const TProtokoll deutsch = Arbeite(Kopie(nurPakt, "dnurpakt"), Locales[0], befehle);
    ASSERT_EQ(c.ausgaben[0].rfind("0|Buchungsmonat: 200603\n", 0), 0u) << c.ausgaben[0];
    EXPECT_EQ(deutsch.ausgaben, c.ausgaben);
    EXPECT_EQ(deutsch.dateien, c.dateien);
}

// A locale that is named but not installed leaves the program at C: qvt says which variable
// names it, once, and goes on; an installed one is taken without a word.
TEST(QvtLocale, EinFehlendesLocaleWirdMitSeinerVariablenGenannt) {
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    const std::map<std::string, std::string> ohne = {
        {"LC_ALL", ""},     {"LC_CTYPE", ""},    {"LC_NUMERIC", ""},  {"LC_TIME", ""},
        {"LC_COLLATE", ""}, {"LC_MONETARY", ""}, {"LC_MESSAGES", ""}, {"LANG", ""}};
    const struct {
        std::map<std::string, std::string> setzen;
        std::string genannt; // "" when nothing is to be said
    } faelle[] = {
        {{{"LC_ALL", "xx_YY.UTF-8"}}, "\"xx_YY.UTF-8\" aus LC_ALL"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_TIME", "xx_YY.UTF-8"}}, "\"xx_YY.UTF-8\" aus LC_TIME"},
        {{{"LANG", "xx_YY"}, {"LC_NUMERIC", "de_DE.UTF-8"}}, "\"xx_YY\" aus LANG"},
        {{{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "xx_YY"}}, ""},
    };
    for (const auto& f : faelle) {
        std::map<std::string, std::string> umgebung = ohne;
        for (const auto& [name, wert] : f.setzen)
            umgebung[name] = wert;
        SCOPED_TRACE(f.genannt);
        const TLauf l = Programm(QVT_PROGRAMM, {"--version"}, umgebung);
        EXPECT_EQ(l.status, 0);
        EXPECT_EQ(l.err, f.genannt.empty()
                             ? std::string()
                             : "Hinweis: Das Locale " + f.genannt +
                                   " ist nicht installiert; es gelten die Einstellungen von C "
                                   "(Dezimalpunkt, Datumsformat MM/dd/yy). Welche installiert "
                                   "sind, nennt \"locale -a\"\n");
    }
}

} // namespace
} // namespace qvt::test
