// qvt on a damaged book: the commands that write refuse before they write and say where the
// damage is; those that read go on, and status reads what the store could not save.
#include "cli/qvtlauf.h"
#include "testhilfen.h"

#include <ctime>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qvt::test {
namespace {

std::string DieserMonat() {
    std::time_t jetzt = std::time(nullptr);
    std::tm t{};
    ::localtime_r(&jetzt, &t);
    const int m = t.tm_mon + 1;
    return std::to_string(t.tm_year + 1900) + (m < 10 ? "0" : "") + std::to_string(m);
}

class QvtBeschaedigt : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
        ASSERT_EQ(Im({"pakt-anlegen", "--ja"}).status, 0);
        ASSERT_EQ(Im({"einzahlen", "Elvorn"}).status, 0);
        kasse_ = "A_Kassendaten" + DieserMonat() + ".qvt";
    }
    TLauf Im(std::vector<std::string> argumente) {
        argumente.insert(argumente.begin(), {"-C", dir_.Pfad().string()});
        return Qvt(argumente);
    }
    std::string Datei(const std::string& name) const { return LiesDatei(dir_ / name); }
    void Ersetze(const std::string& name, const std::string& alt, const std::string& neu) {
        std::string bytes = Datei(name);
        const auto pos = bytes.find(alt);
        ASSERT_NE(pos, std::string::npos) << alt;
        SchreibeDatei(dir_ / name, bytes.replace(pos, alt.size(), neu));
    }

    TTempVerzeichnis dir_;
    std::string kasse_;
};

const char* const Pruefen =
    " \"qvt pruefen\" (im Fenster \"Buch prüfen …\") nennt, was im Buch beschädigt ist.\n";

TEST_F(QvtBeschaedigt, EineSummeDieKeineZahlIstHaeltDieBuchungenAuf) {
    Ersetze(kasse_, "\r\nSumme=100\r\n", "\r\nSumme=77,2x5\r\n");
    const auto vorher = Bestand(dir_.Pfad());
    const std::string schaden =
        "Fehler: Der Wert \"77,2x5\" von \"Summe\" in \"" + kasse_ + "\" [Kasse] ist keine Zahl";
    const struct {
        std::vector<std::string> befehl;
        const char* vorhaben;
    } befehle[] = {
        {{"einzahlen", "Tamberlind"}, "; die Buchung wurde nicht ausgeführt."},
        {{"auszahlen", "Elvorn", "10", "--ja"}, "; die Buchung wurde nicht ausgeführt."},
        {{"monat-abschliessen", "--ja"}, "; der Monatsabschluss wurde nicht ausgeführt."}};
    for (const auto& b : befehle) {
        SCOPED_TRACE(b.befehl[0]);
        const TLauf l = Im(b.befehl);
        EXPECT_EQ(l.status, 1);
        // The start names the file changed by hand first.
        EXPECT_EQ(l.err,
                  "Hinweis: Seit dem letzten Befehl außerhalb des Programms geändert: " + kasse_ +
                      ". \"qvt pruefen\" (im Fenster \"Buch prüfen …\") nennt alles, "
                      "was das Protokoll davon weiß.\n" +
                      schaden + b.vorhaben + Pruefen);
        EXPECT_EQ(Bestand(dir_.Pfad()), vorher);
    }
    // Reading goes on, showing the value as the display always did.
    const TLauf status = Im({"status"});
    EXPECT_EQ(status.status, 0);
    EXPECT_NE(status.aus.find("Kasse: -2147483648\n"), std::string::npos) << status.aus;
    EXPECT_EQ(Im({"verlauf"}).status, 0);
    EXPECT_EQ(Im({"protokoll"}).status, 0);
    const TLauf pruefen = Im({"pruefen"});
    EXPECT_EQ(pruefen.status, 1);
    EXPECT_NE(pruefen.aus.find("Summe"), std::string::npos) << pruefen.aus;
    EXPECT_EQ(Bestand(dir_.Pfad()), vorher);
}

// A pact file cut short: no month is opened, "A_Kassendaten.qvt" least of all.
TEST_F(QvtBeschaedigt, EineAbgeschnittenePaktdateiWirdNichtWeitergetragen) {
    std::string pakt = Datei("A_Quorvantel.qvt");
    pakt.resize(200);
    SchreibeDatei(dir_ / "A_Quorvantel.qvt", pakt);
    std::filesystem::remove(dir_ / kasse_);
    const auto vorher = Bestand(dir_.Pfad());
    const TLauf l = Im({"einzahlen", "Tamberlind"});
    EXPECT_EQ(l.status, 1);
    EXPECT_EQ(l.err.rfind("Fehler: Der Wert \"", 0), 0u) << l.err;
    EXPECT_NE(l.err.find("in \"A_Quorvantel.qvt\" [aktuelle Daten]"), std::string::npos) << l.err;
    EXPECT_EQ(Bestand(dir_.Pfad()), vorher);
    const TLauf status = Im({"status"});
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_EQ(Im({"protokoll"}).status, 0);
    EXPECT_EQ(Bestand(dir_.Pfad()), vorher);
}

// status reads a file with lines before its first section as the store reads it, dropping
// them, and says so; it never speaks of saving, which it does not do.
TEST_F(QvtBeschaedigt, StatusLiestEineZeileVorDemErstenAbschnitt) {
    for (const std::string& name : {std::string("A_Quorvantel.qvt"), kasse_}) {
        SCOPED_TRACE(name);
        SchreibeDatei(dir_ / name, "von Hand\r\n" + Datei(name));
        const auto vorher = Bestand(dir_.Pfad());
        const TLauf l = Im({"status"});
        EXPECT_EQ(l.status, 0) << l.err;
        EXPECT_EQ(l.aus, "Buchungsmonat: " + DieserMonat() +
                             "\nEingangsbuchungen: 1\nAusgangsbuchungen: 0\nKasse: 100\n"
                             "Sozialanteil: 0,5\nEigenanteil: 0,5\n");
        EXPECT_NE(l.err.find("Hinweis: In der Datei \"" +
                             (std::filesystem::canonical(dir_.Pfad()) / name).string() +
                             "\" wird nicht alles gelesen: Zeile 1 steht vor dem ersten "
                             "Abschnitt.\n"),
                  std::string::npos)
            << l.err;
        EXPECT_EQ(l.err.find("speichern"), std::string::npos) << l.err;
        EXPECT_EQ(Bestand(dir_.Pfad()), vorher);
    }
}

} // namespace
} // namespace qvt::test
