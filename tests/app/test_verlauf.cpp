// The Verlauf window on a replayed 30-year book under the offscreen platform: its months, the
// month under a point, the keyboard, the ranges, and PNG, SVG and CSV files that load; and the
// main window's two entries to the book's views.
#include "app/dialoge.h"
#include "app/qvtbuchung.h"
#include "app/verlauf.h"
#include "geschichte.h"
#include "testbuch.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <QAction>

namespace qvt::test {
namespace {

class TStilleDialoge : public TDialoge {
public:
    void Hinweis(QWidget*, const QString&) override {}
    bool Frage(QWidget*, const QString&, const QString&) override { return false; }
    void Fehler(QWidget*, const QString&) override {}
    QString DateiWaehlen(QWidget*) override { return {}; }
    void Protokoll(QWidget*, const QStringList&) override {}
    void Ueber(QWidget*, const QString&) override {}
};

void Nachspielen(TTestBuch& tb, const std::string& skript, const TTempVerzeichnis& ablage) {
    SchreibeDatei(ablage / "skript.txt", skript);
    tb.buch.Start();
    ASSERT_EQ(tb.buch.BefehlAutobuchen((ablage / "skript.txt").string(), nullptr).art,
              TBefehlsErgebnis::TArt::Ausgefuehrt);
}

TEST(Verlaufsfenster, ThirtyYearBook) {
    TTempVerzeichnis ablage;
    TTestBuch tb;
    Nachspielen(tb, bench::ErzeugeGeschichte(30, 50).skript, ablage);
    TVerlaufFenster f(tb.dir.Pfad().string(), TRegion::Deutsch());
    f.show();
    QCoreApplication::processEvents();

    const auto& monate = f.Diagramm->Monate();
    ASSERT_EQ(monate.size(), 361u);
    EXPECT_EQ(std::count_if(monate.begin(), monate.end(), [](auto* m) { return !m->offen; }), 360);
    EXPECT_TRUE(monate.back()->offen);
    EXPECT_EQ(f.TabMonate->rowCount(), 361);
    EXPECT_TRUE(f.TabMonate->isSortingEnabled());
    EXPECT_TRUE(f.Stand().warnungen.empty());

    // The month under the middle of each chosen column, by the mouse and then by the keys.
    const auto g = DiagrammGeometrie(f.Diagramm->rect(), 361);
    const int mitteY = g.flaeche.center().y();
    const std::pair<int, const char*> faelle[] = {{0, "199601"},   {11, "199612"},
                                                  {12, "199701"},  {180, "201101"},
                                                  {359, "202512"}, {360, "202601"}};
    for (auto [i, monat] : faelle) {
        SCOPED_TRACE(monat);
        const QPoint p(static_cast<int>(g.Mitte(i)), mitteY);
        EXPECT_EQ(f.Diagramm->MonatBei(p), i);
        EXPECT_EQ(monate[i]->monat, monat);
        QTest::mouseMove(f.Diagramm, p);
        EXPECT_EQ(f.Diagramm->Hervorgehoben(), i);
        const std::string m(monat);
        EXPECT_TRUE(f.LabMonat->text().startsWith(
            QString::fromStdString(m.substr(4, 2) + "/" + m.substr(0, 4))))
            << f.LabMonat->text().toStdString();
    }
    EXPECT_EQ(f.Diagramm->MonatBei(QPoint(g.flaeche.left() - 5, mitteY)), -1);
    f.Diagramm->setFocus();
    QTest::keyClick(f.Diagramm, Qt::Key_Left);
    EXPECT_EQ(f.Diagramm->Hervorgehoben(), 359);
    QTest::keyClick(f.Diagramm, Qt::Key_Home);
    EXPECT_EQ(f.Diagramm->Hervorgehoben(), 0);

    f.SetzeZeitraum(TVerlaufFenster::TZeitraum::Jahr);
    ASSERT_EQ(f.Diagramm->Monate().size(), 12u);
    EXPECT_EQ(f.Diagramm->Monate().front()->monat, "202502");
    const auto g12 = DiagrammGeometrie(f.Diagramm->rect(), 12);
    EXPECT_EQ(f.Diagramm->MonatBei(QPoint(static_cast<int>(g12.Mitte(0)), mitteY)), 0);
    EXPECT_EQ(f.TabMonate->rowCount(), 12);
    f.SetzeZeitraum(TVerlaufFenster::TZeitraum::FuenfJahre);
    EXPECT_EQ(f.Diagramm->Monate().size(), 60u);
    f.SetzeZeitraum(TVerlaufFenster::TZeitraum::Alle);

    // The files load as what they are.
    const QString png = QString::fromStdString((ablage / "verlauf.png").string());
    const QString svg = QString::fromStdString((ablage / "verlauf.svg").string());
    const QString csv = QString::fromStdString((ablage / "monate.csv").string());
    const QString konto = QString::fromStdString((ablage / "konto.csv").string());
    ASSERT_TRUE(f.SpeichereBild(png));
    ASSERT_TRUE(f.SpeichereBild(svg));
    const QImage bild(png);
    EXPECT_FALSE(bild.isNull());
    EXPECT_EQ(bild.width(), 1920);
    QSvgRenderer svgBild(svg);
    EXPECT_TRUE(svgBild.isValid());
    EXPECT_EQ(svgBild.viewBox(), QRect(0, 0, 960, 480));
    ASSERT_TRUE(f.SpeichereCsv(csv, 0, true));
    const std::string monateCsv = LiesDatei(ablage / "monate.csv");
    EXPECT_EQ(std::count(monateCsv.begin(), monateCsv.end(), '\n'), 362);
    EXPECT_EQ(monateCsv.rfind("Monat;Abgeschlossen;Einzahlungen;Anzahl;Auszahlungen;Anzahl;"
                              "Eigenanteile;Honorare;\xDC"
                              "bertrag;Kasse;",
                              0),
              0u);
    f.CBTeilhaber->setCurrentText(QStringLiteral("Teilhaber07"));
    ASSERT_TRUE(f.SpeichereCsv(konto, 1, false));
    const std::string kontoCsv = LiesDatei(ablage / "konto.csv");
    const auto buchungen = BuchungenVon(f.Stand(), "", "Teilhaber07");
    EXPECT_EQ(static_cast<std::size_t>(std::count(kontoCsv.begin(), kontoCsv.end(), '\n')),
              buchungen.size() + 1);
    EXPECT_EQ(f.TabKonto->rowCount(), static_cast<int>(buchungen.size()));
    EXPECT_TRUE(
        f.LabKontoSummen->text().startsWith(QStringLiteral("Summen: Einzahlungen 36000,00")))
        << f.LabKontoSummen->text().toStdString();
    EXPECT_FALSE(f.SpeichereCsv(QStringLiteral("/nonexistent/x.csv"), 0, false));
}

TEST(Verlaufsfenster, MainWindowOpensItAndShowsTheCheck) {
    TTempVerzeichnis ablage, buch;
    {
        TTestBuch tb;
        SchreibeDatei(ablage / "skript.txt", LiesDatei(Testdaten("verlauf/skript.txt")));
        tb.buch.Start();
        tb.buch.BefehlAutobuchen((ablage / "skript.txt").string(), nullptr);
        for (const auto& e : std::filesystem::directory_iterator(tb.dir.Pfad()))
            if (e.is_regular_file())
                std::filesystem::copy_file(e.path(), buch / e.path().filename().string());
    }
    TArbeitsverzeichnis im(buch.Pfad());
    TDateisystem dfs(false);
    TStilleDialoge dialoge;
    TQvtBuchungForm form(dfs, TRegion::Deutsch(), dialoge, [] { return KodiereDatum(2007, 2, 2); });
    const QRect vorher = form.geometry();
    // From the menu "Buch", as a user opens it.
    auto* verlauf = form.findChild<QAction*>("MenuVerlauf");
    auto* pruefen = form.findChild<QAction*>("MenuPruefen");
    ASSERT_TRUE(verlauf && pruefen);
    EXPECT_EQ(verlauf->text(), QStringLiteral("&Verlauf …"));
    EXPECT_EQ(pruefen->text(), QString::fromUtf8("Buch prü&fen …"));
    verlauf->trigger();
    ASSERT_TRUE(form.Verlauf());
    EXPECT_TRUE(form.Verlauf()->isVisible());
    EXPECT_EQ(form.Verlauf()->Diagramm->Monate().size(), 4u);
    form.VerlaufZeigen(); // once more: the same window, read afresh
    EXPECT_EQ(form.Verlauf()->Diagramm->Monate().size(), 4u);

    pruefen->trigger();
    ASSERT_TRUE(form.Pruefung());
    EXPECT_TRUE(form.Pruefung()->isVisible());
    auto* befunde = form.Pruefung()->findChild<QPlainTextEdit*>("EdBefunde");
    ASSERT_TRUE(befunde);
    EXPECT_TRUE(befunde->isReadOnly());
    EXPECT_EQ(befunde->toPlainText(), QString());
    SchreibeDatei(buch / "notizen.txt", "x");
    form.BuchPruefen();
    befunde = form.Pruefung()->findChild<QPlainTextEdit*>("EdBefunde");
    EXPECT_EQ(befunde->toPlainText(), QStringLiteral("notizen.txt: gehört nicht zum Buch"));
    EXPECT_EQ(form.geometry(), vorher);

    // Modal, and checks again in place: the same dialog shows the book as it is now.
    QDialog* dialog = form.Pruefung();
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    auto* kopf = dialog->findChild<QLabel*>("LabPruefung");
    auto* erneut = dialog->findChild<QPushButton*>("BtnErneutPruefen");
    ASSERT_TRUE(kopf && erneut);
    EXPECT_EQ(erneut->text(), QString::fromUtf8("&Erneut prüfen"));
    EXPECT_TRUE(kopf->text().endsWith(QStringLiteral("1 Befund:"))) << kopf->text().toStdString();
    std::filesystem::remove(buch / "notizen.txt");
    QTest::mouseClick(erneut, Qt::LeftButton);
    EXPECT_EQ(form.Pruefung(), dialog);
    EXPECT_EQ(befunde->toPlainText(), QString());
    EXPECT_TRUE(kopf->text().startsWith(QStringLiteral("Das Buch ist stimmig")))
        << kopf->text().toStdString();
}

// Esc with a drop-down open closes the drop-down; the next Esc closes the window.
TEST(Verlaufsfenster, EscSchliesstErstDieAufgeklappteAuswahl) {
    TTempVerzeichnis buch;
    TVerlaufFenster fenster(buch.Pfad().string(), TRegion::Deutsch());
    fenster.show();
    QApplication::setActiveWindow(&fenster);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenster));
    for (QComboBox* auswahl : {fenster.CBZeitraum, fenster.CBKodierung}) {
        SCOPED_TRACE(auswahl->objectName().toStdString());
        auswahl->setFocus();
        auswahl->showPopup();
        QWidget* liste = QApplication::activePopupWidget();
        ASSERT_TRUE(liste);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(liste->isVisible());
        EXPECT_TRUE(fenster.isVisible());
    }
    // From any control that has no use for Esc.
    for (QWidget* fokus : std::initializer_list<QWidget*>{fenster.CBZeitraum, fenster.Diagramm}) {
        fenster.show();
        QApplication::setActiveWindow(&fenster);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&fenster));
        fokus->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(fenster.isVisible()) << fokus->metaObject()->className();
    }
}

} // namespace
} // namespace qvt::test
