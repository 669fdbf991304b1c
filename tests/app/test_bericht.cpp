// The printed reports as PDF files, read back with pdftotext and pdfinfo: the month's figures
// and the statement's lines exactly as qvt prints them (the golden outputs of the fixture book),
// A4 pages, and a statement that spills onto a second page.
#include "app/bericht.h"
#include "app/verlauf.h"
#include "testbuch.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPrinter>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

void Nachspielen(TTestBuch& tb, const std::string& skript, const TTempVerzeichnis& ablage) {
    SchreibeDatei(ablage / "skript.txt", skript);
    tb.buch.Start();
    ASSERT_EQ(tb.buch.BefehlAutobuchen((ablage / "skript.txt").string(), nullptr).art,
              TBefehlsErgebnis::TArt::Ausgefuehrt);
}

std::string Ausfuehren(const std::string& befehl) {
    std::string aus;
    FILE* f = ::popen(befehl.c_str(), "r");
    if (!f) return aus;
    char puffer[4096];
    std::size_t n;
    while ((n = std::fread(puffer, 1, sizeof puffer, f)) > 0)
        aus.append(puffer, n);
    ::pclose(f);
    return aus;
}

// A line with its runs of spaces made one, as the columns of both texts differ in width.
std::string Eng(const std::string& zeile) {
    std::istringstream in(zeile);
    std::string wort, eng;
    while (in >> wort)
        eng += (eng.empty() ? "" : " ") + wort;
    return eng;
}

std::vector<std::string> EngeZeilen(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string z; std::getline(in, z);)
        if (!Eng(z).empty()) v.push_back(Eng(z));
    return v;
}

bool Enthaelt(const std::vector<std::string>& zeilen, const std::string& zeile) {
    return std::find(zeilen.begin(), zeilen.end(), zeile) != zeilen.end();
}

std::string PdfText(const fs::path& pdf, int seite = 0) {
    const std::string seiten =
        seite ? " -f " + std::to_string(seite) + " -l " + std::to_string(seite) : std::string();
    return Ausfuehren("pdftotext -layout" + seiten + " '" + pdf.string() + "' -");
}

void PruefeSeiten(const fs::path& pdf, int anzahl) {
    const std::string info = Ausfuehren("pdfinfo '" + pdf.string() + "'");
    EXPECT_TRUE(Enthaelt(EngeZeilen(info), "Pages: " + std::to_string(anzahl))) << info;
    EXPECT_TRUE(Enthaelt(EngeZeilen(info), "Page size: 595 x 842 pts (A4)")) << info;
}

class Berichte : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Ausfuehren("command -v pdftotext pdfinfo").empty())
            << "pdftotext and pdfinfo (poppler-utils) are needed";
        Nachspielen(tb_, LiesDatei(Testdaten("verlauf/skript.txt")), ablage_);
        stand_ = LiesBuch(tb_.dir.Pfad().string(), region_);
    }
    // The golden line of qvt's text output that starts with anfang.
    static std::string Golden(const std::string& datei, const std::string& anfang) {
        for (const std::string& z : EngeZeilen(LiesDatei(Testdaten("verlauf/erwartet/" + datei))))
            if (z.rfind(anfang, 0) == 0) return z;
        ADD_FAILURE() << anfang << " not in " << datei;
        return {};
    }
    TTempVerzeichnis ablage_;
    TTestBuch tb_;
    TRegion region_ = TRegion::Deutsch();
    TBuchStand stand_;
};

TEST_F(Berichte, MonatsberichtDrucktDieZahlenVonQvtVerlauf) {
    std::string fehler;
    const auto b = MonatsBericht(stand_, tb_.dir.Pfad().string(), "200612", region_, fehler);
    ASSERT_TRUE(b) << fehler;
    const fs::path pdf = ablage_ / "bericht.pdf";
    ASSERT_TRUE(SpeichereBerichtPdf(QString::fromStdString(pdf.string()), *b, region_, ""));
    PruefeSeiten(pdf, 1);
    const auto zeilen = EngeZeilen(PdfText(pdf));

    // qvt verlauf: 200612 ja 200,00 2 80,11 2 36,05 5,00 268,08 419,02 0,5500 0,5696
    std::istringstream verlauf(Golden("verlauf.txt", "200612 "));
    std::vector<std::string> w;
    for (std::string s; verlauf >> s;)
        w.push_back(s);
    ASSERT_EQ(w.size(), 12u);
    const std::pair<std::string, std::string> posten[] = {
        {"Übertrag aus dem Vormonat", w[8]},
        {"Einzahlungen (" + w[3] + ")", w[2]},
        {"Auszahlungen ohne Honorare (" + w[5] + ")", w[4]},
        {"davon Eigenanteile", w[6]},
        {"Honorare", w[7]},
        {"Kasse am Monatsende (Übertrag in den nächsten Monat)", w[9]},
        {"Sozialanteil im Monat", w[10]},
        {"Sozialanteil nach dem Abschluss", w[11]}};
    for (const auto& [text, wert] : posten)
        EXPECT_TRUE(Enthaelt(zeilen, text + " " + wert)) << text << " " << wert;

    // The month's bookings as qvt buchungen prints them, and each partner's sums.
    for (const char* tag :
         {"01.12.2006 200612 Elvorn", "01.12.2006 200612 Ruun",
          "20.12.2006 200612 Yselde Auszahlung 75,10", "20.12.2006 200612 Yselde Auszahlung 5,01"})
        EXPECT_TRUE(Enthaelt(zeilen, Golden("buchungen.txt", tag))) << tag;
    EXPECT_TRUE(Enthaelt(zeilen, "Yselde 0,00 0 80,11 2 44,06 36,05"));
    EXPECT_TRUE(Enthaelt(zeilen, "Elvorn 100,00 1 0,00 0 0,00 0,00"));
    EXPECT_TRUE(Enthaelt(zeilen, "Monatsbericht 12/2006"));
    EXPECT_TRUE(Enthaelt(zeilen, "Buch: " + tb_.dir.Pfad().string() + " Monat 12/2006"));
    EXPECT_TRUE(std::any_of(zeilen.begin(), zeilen.end(), [](const std::string& z) {
        return z.find("Seite 1 von 1") != std::string::npos;
    }));
}

TEST_F(Berichte, KontoauszugDrucktDieZeilenVonQvtKontoUndDieKettenzeile) {
    std::string fehler;
    const auto b = KontoBericht(stand_, "buch", "Elvorn", "", "", region_, fehler);
    ASSERT_TRUE(b) << fehler;
    const fs::path pdf = ablage_ / "konto.pdf";
    ASSERT_TRUE(SpeichereBerichtPdf(QString::fromStdString(pdf.string()), *b, region_,
                                    "Protokollkette: unversehrt"));
    PruefeSeiten(pdf, 1);
    const auto zeilen = EngeZeilen(PdfText(pdf));
    const auto konto = EngeZeilen(LiesDatei(Testdaten("verlauf/erwartet/konto_elvorn.txt")));
    ASSERT_EQ(konto.size(), 7u);
    for (std::size_t i = 1; i < konto.size(); ++i) // all but the titles, which wrap
        EXPECT_TRUE(Enthaelt(zeilen, konto[i])) << konto[i];
    EXPECT_TRUE(Enthaelt(zeilen, "Buch: buch Monate 11/2006 bis 02/2007"));
    EXPECT_TRUE(Enthaelt(zeilen, "Protokollkette: unversehrt"));

    // Without a line on the chain the footer holds only the date and the page.
    ASSERT_TRUE(SpeichereBerichtPdf(QString::fromStdString(pdf.string()), *b, region_, ""));
    EXPECT_FALSE(Enthaelt(EngeZeilen(PdfText(pdf)), "Protokollkette: unversehrt"));

    // Over a period: its bookings only, the running totals from its start.
    const auto teil = KontoBericht(stand_, "buch", "Elvorn", "200612", "200702", region_, fehler);
    ASSERT_TRUE(teil) << fehler;
    ASSERT_TRUE(SpeichereBerichtPdf(QString::fromStdString(pdf.string()), *teil, region_, ""));
    const auto teilZeilen = EngeZeilen(PdfText(pdf));
    EXPECT_TRUE(Enthaelt(teilZeilen, "Buch: buch Monate 12/2006 bis 02/2007"));
    EXPECT_TRUE(
        Enthaelt(teilZeilen, "01.02.2007 200702 Einzahlung 100,00 – – 200,00 0,00 0,00 0,00"));
    EXPECT_FALSE(Enthaelt(teilZeilen, konto[1]));
}

// The printer takes the same pages: here a printer that prints into a PDF file.
TEST_F(Berichte, EinDruckerBekommtDieselbenSeiten) {
    std::string fehler;
    const auto b = MonatsBericht(stand_, "buch", "200611", region_, fehler);
    ASSERT_TRUE(b) << fehler;
    const fs::path pdf = ablage_ / "gedruckt.pdf";
    {
        QPrinter drucker(QPrinter::HighResolution);
        drucker.setOutputFormat(QPrinter::PdfFormat);
        drucker.setOutputFileName(QString::fromStdString(pdf.string()));
        drucker.setPageSize(QPageSize(QPageSize::A4));
        EXPECT_EQ(ZeichneBericht(drucker, *b, region_, ""), 1);
    }
    PruefeSeiten(pdf, 1);
    const auto zeilen = EngeZeilen(PdfText(pdf));
    EXPECT_TRUE(Enthaelt(zeilen, "Kasse am Monatsende (Übertrag in den nächsten Monat) 268,08"));
    EXPECT_TRUE(Enthaelt(zeilen, "Sozialanteil nach dem Abschluss 0,5500"));
}

TEST_F(Berichte, LehntAbWasSichNichtBerichtenLaesst) {
    const char* erwartet[] = {
        "Der Monat 200702 ist noch nicht abgeschlossen.", "Das Buch hat keinen Monat 200801.",
        "Dieser Teilhaber existiert nicht.", "Das Buch hat keinen Monat in diesem Zeitraum."};
    std::string fehler[4];
    EXPECT_FALSE(MonatsBericht(stand_, "buch", "200702", region_, fehler[0]));
    EXPECT_FALSE(MonatsBericht(stand_, "buch", "200801", region_, fehler[1]));
    EXPECT_FALSE(KontoBericht(stand_, "buch", "Niemand", "", "", region_, fehler[2]));
    EXPECT_FALSE(KontoBericht(stand_, "buch", "Elvorn", "200801", "", region_, fehler[3]));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fehler[i], erwartet[i]);
    // A file that cannot be written is reported, and no file is left.
    std::string f;
    const auto b = KontoBericht(stand_, "buch", "Elvorn", "", "", region_, f);
    ASSERT_TRUE(b);
    const fs::path pdf = ablage_ / "fehlt" / "konto.pdf";
    EXPECT_FALSE(SpeichereBerichtPdf(QString::fromStdString(pdf.string()), *b, region_, ""));
    EXPECT_FALSE(fs::exists(pdf));
}

// The Verlauf window proposes the month in the chart when it is closed, else the last closed
// one, and prints the statement of the chosen partner over the chosen range.
TEST_F(Berichte, DasVerlaufsfensterBerichtetWasEsZeigt) {
    TVerlaufFenster f(tb_.dir.Pfad().string(), region_);
    f.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.BerichtsMonat(), "200701");
    f.Diagramm->Hervorheben(0);
    EXPECT_EQ(f.BerichtsMonat(), "200611");
    f.Diagramm->Hervorheben(3); // the open month
    EXPECT_EQ(f.BerichtsMonat(), "200701");
    std::string fehler;
    const auto monat = f.MonatsBerichtVon("200611", fehler);
    ASSERT_TRUE(monat) << fehler;
    EXPECT_EQ(monat->zeitraum, "Monat 11/2006");
    EXPECT_FALSE(f.MonatsBerichtVon("200702", fehler));

    f.CBTeilhaber->setCurrentText(QStringLiteral("Ruun"));
    auto konto = f.KontoBerichtJetzt(fehler);
    ASSERT_TRUE(konto) << fehler;
    EXPECT_EQ(konto->titel, "Kontoauszug Ruun");
    EXPECT_EQ(konto->zeitraum, "Monate 11/2006 bis 02/2007");
    EXPECT_EQ(konto->teile.size(), 2u); // the bookings and the totals lines
    f.SetzeZeitraum(TVerlaufFenster::TZeitraum::Jahr);
    konto = f.KontoBerichtJetzt(fehler);
    ASSERT_TRUE(konto) << fehler;
    EXPECT_EQ(konto->teile.size(), 1u);
}

TEST(LangerKontoauszug, LaeuftAufEineZweiteSeiteMitIhrenUeberschriften) {
    TTempVerzeichnis ablage;
    TTestBuch tb;
    // A deposit in each of 100 months, each month closed: 100 lines do not fit on one page.
    std::string skript = "NeuPakt,01.01.2000\r\n";
    for (int i = 0; i < 100; ++i) {
        const std::string j = std::to_string(2000 + i / 12), m = std::to_string(i % 12 + 1);
        skript += "Datum,1." + m + "." + j + "\r\nEinzahlg,Elvorn,10\r\nDatum,28." + m + "." + j +
                  "\r\nMonatsab," + j + (m.size() == 1 ? "0" : "") + m + "\r\n";
    }
    Nachspielen(tb, skript, ablage);
    const TRegion r = TRegion::Deutsch();
    const TBuchStand st = LiesBuch(tb.dir.Pfad().string(), r);
    std::string fehler;
    const auto b = KontoBericht(st, "buch", "Elvorn", "", "", r, fehler);
    ASSERT_TRUE(b) << fehler;
    const fs::path pdf = ablage / "lang.pdf";
    ASSERT_TRUE(SpeichereBerichtPdf(QString::fromStdString(pdf.string()), *b, r, ""));
    PruefeSeiten(pdf, 2);
    const std::string eins = PdfText(pdf, 1), zwei = PdfText(pdf, 2);
    EXPECT_NE(eins.find("Seite 1 von 2"), std::string::npos);
    EXPECT_NE(zwei.find("Seite 2 von 2"), std::string::npos);
    // The second page has the header and the column titles again, and the last booking.
    EXPECT_NE(zwei.find("Kontoauszug Elvorn"), std::string::npos);
    EXPECT_NE(zwei.find("Sozialanteil"), std::string::npos);
    EXPECT_TRUE(Enthaelt(EngeZeilen(zwei),
                         "01.04.2008 200804 Einzahlung 10,00 – – 1000,00 0,00 0,00 0,00"));
    EXPECT_TRUE(Enthaelt(EngeZeilen(zwei), "Summen: Einzahlungen 1000,00 (100), Auszahlungen "
                                           "0,00 (0), Sozialanteile 0,00, Eigenanteile 0,00"));
}

} // namespace
} // namespace qvt::test
