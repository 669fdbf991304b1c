// A book written under German settings, worked by qvt under other ones (C.UTF-8, the default of
// many shells, and en_US.UTF-8): the same output and byte for byte the same files as under
// German settings, or, where the book's form cannot be told, the refusal and nothing changed.
#include "cli/qvtlauf.h"
#include "testhilfen.h"

#include <gtest/gtest.h>

#include <filesystem>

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
        const TLauf l = Qvt({"-C", buch.string(), "autobuchen", "skript.txt"});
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

// Begun on the 3rd of March, the start date does not tell day from month: under other settings
// the book is refused with both forms named, and stays as it is; under German ones it is worked.
TEST_F(QvtLaender, EinBuchUnklarerFormWirdAbgelehntUndBleibtWieEsIst) {
    const fs::path buch = Buch("NeuPakt,03.03.2006\nEinzahlg,Elvorn,100\n");
    const std::vector<std::vector<std::string>> befehle = {
        {"status"}, {"einzahlen", "Tamberlind"}, {"monat-abschliessen", "--ja"}};
    auto vorher = Bestand(buch);
    std::erase_if(vorher, [](const auto& d) { return d.first.rfind(".quorvantel/", 0) == 0; });
    for (const char* locale : {Locales[1], Locales[2]}) {
        SCOPED_TRACE(locale);
        if (!HatLocale(locale)) continue;
        const std::string format = std::string(locale) == "C.UTF-8" ? "MM/dd/yy" : "MM/dd/yyyy";
        const std::string meldung =
            "Fehler: Die Ländereinstellungen des Buchs lassen sich nicht sicher erkennen: Die "
            "Paktdatei hat Dezimaltrennzeichen \",\" und das Anfangsdatum \"03.03.2006\", die "
            "jetzigen Einstellungen haben Dezimaltrennzeichen \".\" und das Datumsformat \"" +
            format +
            "\". Damit nichts in der falschen Form geschrieben wird, bleibt das Buch, wie es ist; "
            "bitte das Programm mit den Ländereinstellungen starten, unter denen es angelegt "
            "wurde.\n";
        const TProtokoll p = Arbeite(Kopie(buch, locale), locale, befehle);
        for (const std::string& a : p.ausgaben)
            EXPECT_EQ(a, "1||" + meldung);
        EXPECT_EQ(p.dateien, vorher);
    }
    const TProtokoll deutsch = Arbeite(Kopie(buch, Locales[0]), Locales[0], befehle);
    for (const std::string& a : deutsch.ausgaben)
        EXPECT_EQ(a.rfind("0|", 0), 0u) << a;
}

} // namespace
} // namespace qvt::test
