// The Verlauf window on a replayed 30-year book under the offscreen platform: its months, the
// month under a point, the keyboard, the ranges, and PNG, SVG and CSV files that load; and the
// main window's two entries to the book's views.
#include "app/dialoge.h"
#include "app/qvtbuchung.h"
#include "app/verlauf.h"
#include "base/cp1252.h"
#include "geschichte.h"
#include "testbuch.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <QAction>

namespace qvt::test {
namespace {

// The answers are fixed: no to a question, an empty path for a file, nothing for the rest. Each
// call returns at once, so the main window runs through a test without a box waiting for a user.
class TStilleDialoge : public TDialoge {
public:
    void Hinweis(QWidget*, const QString&) override {}
    bool Frage(QWidget*, const QString&, const QString&) override { return false; }
    void Fehler(QWidget*, const QString&) override {}
    QString DateiWaehlen(QWidget*) override { return {}; }
    void Protokoll(QWidget*, const QStringList&) override {}
    void Ueber(QWidget*, const QString&) override {}
};

// Writes the script into ablage, beside the book and not in its directory, then starts the book
// and has it run the script. An ASSERT leaves only the function it stands in, so on a failure the
// calling test is marked as failed but still goes on.
void Nachspielen(TTestBuch& tb, const std::string& skript, const TTempVerzeichnis& ablage) {
    SchreibeDatei(ablage / "skript.txt", skript);
    tb.buch.Start();
    ASSERT_EQ(tb.buch.BefehlAutobuchen((ablage / "skript.txt").string(), nullptr).art,
              TBefehlsErgebnis::TArt::Ausgefuehrt);
}

TEST(Verlaufsfenster, BuchVonDreissigJahren) {
    TTempVerzeichnis ablage;
    TTestBuch tb;
    Nachspielen(tb, bench::ErzeugeGeschichte(30, 50).skript, ablage);
    // The window gets the directory's path, not tb.buch, so what it shows comes from what the
    // replay left there.
    TVerlaufFenster f(tb.dir.Pfad().string(), TRegion::Deutsch());
    f.show();
    QCoreApplication::processEvents();

    const auto& monate = f.Diagramm->Monate();
    // 30 years are 360 closed months, and the one after them is still open: 361.
    ASSERT_EQ(monate.size(), 361u);
    EXPECT_EQ(std::count_if(monate.begin(), monate.end(), [](auto* m) { return !m->offen; }), 360);
    EXPECT_TRUE(monate.back()->offen);
    EXPECT_EQ(f.TabMonate->rowCount(), 361);
    EXPECT_TRUE(f.TabMonate->isSortingEnabled());
    EXPECT_TRUE(f.Stand().warnungen.empty());

    // At 30 years a month would be narrower than three pixels: the chart shows quarters. The
    // column under the middle of each chosen one, by the mouse and then by the keys.
    const TDiagrammGeometrie g = f.Diagramm->Geometrie();
    // 361 months, three to a column, make 120 full quarters and a last column holding only
    // 01/2026, hence 121 columns. g is a copy for the present width, so it has to be fetched again
    // after each resize or change of range.
    ASSERT_EQ(g.monateJeSpalte, 3);
    ASSERT_EQ(g.Anzahl(), 121);
    const int mitteY = g.flaeche.center().y();
    // Column i begins 3 * i months after 01/1996. Column 3 begins nine months on, at 10/1996;
    // column 119 begins 357 months on, which is 29 years and nine months, at 10/2025. The texts
    // are compared as beginnings, so a case may stop before the amounts.
    const std::pair<int, const char*> faelle[] = {
        {0, "1. Quartal 1996 (01/1996–03/1996): Summen der 3 Monate: Einzahlungen "},
        {3, "4. Quartal 1996 (10/1996–12/1996)"},
        {4, "1. Quartal 1997 (01/1997–03/1997)"},
        {119, "4. Quartal 2025 (10/2025–12/2025)"},
        {120, "1. Quartal 2026 (01/2026, offen): Einzahlungen "}};
    for (auto [i, text] : faelle) {
        SCOPED_TRACE(text);
        const QPoint p(static_cast<int>(g.Mitte(i)), mitteY);
        // SpalteBei is asked first, by itself; the mouse event after it must then highlight the
        // same column.
        EXPECT_EQ(f.Diagramm->SpalteBei(p), i);
        QTest::mouseMove(f.Diagramm, p);
        EXPECT_EQ(f.Diagramm->Hervorgehoben(), i);
        EXPECT_TRUE(f.LabMonat->text().startsWith(QString::fromUtf8(text)))
            << f.LabMonat->text().toStdString();
    }
    // Left of the plot area there is no column, which is -1. Asking does not move the highlight:
    // it stays on 120, where the last case put it, and the Left key below steps from there to 119.
    EXPECT_EQ(f.Diagramm->SpalteBei(QPoint(g.flaeche.left() - 5, mitteY)), -1);
    f.Diagramm->setFocus();
    QTest::keyClick(f.Diagramm, Qt::Key_Left);
    EXPECT_EQ(f.Diagramm->Hervorgehoben(), 119);
    QTest::keyClick(f.Diagramm, Qt::Key_PageUp); // a year back
    // A year is four columns while the chart shows quarters: 119 - 4 = 115.
    EXPECT_EQ(f.Diagramm->Hervorgehoben(), 115);
    QTest::keyClick(f.Diagramm, Qt::Key_Home);
    EXPECT_EQ(f.Diagramm->Hervorgehoben(), 0);

    // Wide enough, the chart shows months again and keeps the highlighted month.
    QTest::keyClick(f.Diagramm, Qt::Key_PageDown); // 1. Quartal 1997
    // Column 4 covers the months with the indexes 12 to 14. When the chart changes to months the
    // highlight goes to the first of them, 12, which is 01/1997; back in quarters 12 / 3 gives
    // column 4 again. Pending events are run after each resize so that the chart has its new size
    // before its geometry is read.
    f.resize(1700, 560);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.Diagramm->Geometrie().monateJeSpalte, 1);
    EXPECT_EQ(f.Diagramm->Hervorgehoben(), 12);
    EXPECT_TRUE(f.LabMonat->text().startsWith(QStringLiteral("01/1997:")))
        << f.LabMonat->text().toStdString();
    f.resize(900, 560);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.Diagramm->Geometrie().monateJeSpalte, 3);
    EXPECT_EQ(f.Diagramm->Hervorgehoben(), 4);

    // A year is months again.
    f.SetzeZeitraum(TVerlaufFenster::TZeitraum::Jahr);
    // The open month counts as one of the twelve, so the year runs from 02/2025 to 01/2026.
    ASSERT_EQ(f.Diagramm->Monate().size(), 12u);
    EXPECT_EQ(f.Diagramm->Monate().front()->monat, "202502");
    const TDiagrammGeometrie g12 = f.Diagramm->Geometrie();
    EXPECT_EQ(g12.monateJeSpalte, 1);
    EXPECT_EQ(g12.Anzahl(), 12);
    for (auto [i, monat] : {std::pair{0, "02/2025"}, std::pair{11, "01/2026 (offen)"}}) {
        QTest::mouseMove(f.Diagramm, QPoint(static_cast<int>(g12.Mitte(i)), mitteY));
        EXPECT_EQ(f.Diagramm->Hervorgehoben(), i);
        EXPECT_TRUE(f.LabMonat->text().startsWith(QString::fromUtf8(monat)))
            << f.LabMonat->text().toStdString();
    }
    // The table follows the range as the chart does.
    EXPECT_EQ(f.TabMonate->rowCount(), 12);
    f.SetzeZeitraum(TVerlaufFenster::TZeitraum::FuenfJahre);
    EXPECT_EQ(f.Diagramm->Monate().size(), 60u);
    // Back to the whole book: the pixel test and the line count of the CSV file below rely on all
    // 361 months.
    f.SetzeZeitraum(TVerlaufFenster::TZeitraum::Alle);

    // The bars are whole pixels in the legend's colours: just above the zero line, right of
    // where the balance line starts, nothing but white, green and red.
    {
        const QImage bild = f.Diagramm->grab().toImage();
        const TDiagrammGeometrie ga = f.Diagramm->Geometrie();
        // Y(0) is the zero line, rounded to a pixel row; one less is the row just above it, which
        // bars standing on the line pass through.
        const int zeile = static_cast<int>(std::lround(ga.Y(0))) - 1;
        // qRgb sets the alpha byte to 255. Masking with 0xffffff drops it on both sides, so only
        // red, green and blue are compared.
        const QRgb ein = qRgb(0x4c, 0xa0, 0x5a), aus = qRgb(0xc8, 0x4b, 0x4b);
        int gruen = 0, rot = 0;
        for (int x = ga.Links(20); x < ga.flaeche.right(); ++x) {
            const QRgb c = bild.pixel(x, zeile) & 0xffffff;
            gruen += c == (ein & 0xffffff);
            rot += c == (aus & 0xffffff);
            // A bar edge lying on a fraction of a pixel would be blended with the white and give a
            // fourth colour, which fails here.
            EXPECT_TRUE(c == (ein & 0xffffff) || c == (aus & 0xffffff) || c == 0xffffff)
                << "x " << x << ": " << std::hex << c;
        }
        // The loop alone would also pass on a row that is white throughout; the two counts show
        // that bars of both kinds were met.
        EXPECT_GT(gruen, 100);
        EXPECT_GT(rot, 100);
    }

    // The files load as what they are.
    const QString png = QString::fromStdString((ablage / "verlauf.png").string());
    const QString svg = QString::fromStdString((ablage / "verlauf.svg").string());
    const QString csv = QString::fromStdString((ablage / "monate.csv").string());
    const QString konto = QString::fromStdString((ablage / "konto.csv").string());
    // The two calls differ only in the file name, so its ending chooses the format.
    ASSERT_TRUE(f.SpeichereBild(png));
    ASSERT_TRUE(f.SpeichereBild(svg));
    const QImage bild(png);
    EXPECT_FALSE(bild.isNull());
    // The PNG has twice the width of the SVG's view box, 960.
    EXPECT_EQ(bild.width(), 1920);
    QSvgRenderer svgBild(svg);
    EXPECT_TRUE(svgBild.isValid());
    EXPECT_EQ(svgBild.viewBox(), QRect(0, 0, 960, 480));
    // The axis with its title and its numbers as the tables print them; sums per quarter.
    const std::string svgText = LiesDatei(ablage / "verlauf.svg");
    for (const char* t : {">Betrag<", ">600000,00<", ">200000,00<", ">0,00<",
                          ">Einzahlungen je Quartal<", ">Kasse am Quartalsende<"})
        EXPECT_NE(svgText.find(t), std::string::npos) << t;
    // U+202F is the narrow no-break space, which some locales put between groups of digits. The
    // axis has to write 600000,00 without it.
    EXPECT_EQ(svgText.find("\u202F"), std::string::npos);
    ASSERT_TRUE(f.SpeichereCsv(csv, 0, true));
    const std::string monateCsv = LiesDatei(ablage / "monate.csv");
    // One line for the header and one for each of the 361 months.
    EXPECT_EQ(std::count(monateCsv.begin(), monateCsv.end(), '\n'), 362);
    // Searching backwards from position 0 can match only at the very start, so this tests how the
    // file begins. \xDC is Ü in Windows-1252. The literal is split behind it because a hex escape
    // takes in every hex digit that follows, and the b and e of "bertrag" are such digits.
    EXPECT_EQ(monateCsv.rfind("Monat;Abgeschlossen;Einzahlungen;Anzahl;Auszahlungen;Anzahl;"
                              "Eigenanteile;Honorare;\xDC"
                              "bertrag;Kasse;",
                              0),
              0u);
    // Choosing a name fills the account table, which is table 1 for SpeichereCsv; the months are
    // table 0.
    f.CBTeilhaber->setCurrentText(QStringLiteral("Teilhaber07"));
    ASSERT_TRUE(f.SpeichereCsv(konto, 1, false));
    const std::string kontoCsv = LiesDatei(ablage / "konto.csv");
    const auto buchungen = BuchungenVon(f.Stand(), "", "Teilhaber07");
    // The expected number comes from the same state the window shows, plus one line for the
    // header.
    EXPECT_EQ(static_cast<std::size_t>(std::count(kontoCsv.begin(), kontoCsv.end(), '\n')),
              buchungen.size() + 1);
    EXPECT_EQ(f.TabKonto->rowCount(), static_cast<int>(buchungen.size()));
    EXPECT_TRUE(
        f.LabKontoSummen->text().startsWith(QStringLiteral("Summen: Einzahlungen 36000,00")))
        << f.LabKontoSummen->text().toStdString();
    // With no such folder the save reports the failure through its return value.
    EXPECT_FALSE(f.SpeichereCsv(QStringLiteral("/nonexistent/x.csv"), 0, false));
}

// The window saves a table as qvt prints it: the same bytes as the golden outputs of
// "qvt verlauf --csv" and "qvt konto Elvorn --csv", UTF-8 behind its byte-order mark, and
// Windows-1252 without one.
TEST(Verlaufsfenster, CsvDateienSindDieBytesDieQvtAusgibt) {
    TTempVerzeichnis ablage;
    TTestBuch tb;
    Nachspielen(tb, LiesDatei(Testdaten("verlauf/skript.txt")), ablage);
    TVerlaufFenster f(tb.dir.Pfad().string(), TRegion::Deutsch());
    f.CBTeilhaber->setCurrentText(QStringLiteral("Elvorn"));
    const std::string monate = LiesDatei(Testdaten("verlauf/erwartet/verlauf.csv"));
    const std::string konto = LiesDatei(Testdaten("verlauf/erwartet/konto_elvorn.csv"));
    // The last case below cuts three bytes off this text with substr(3). This makes sure that they
    // are the byte-order mark and not part of the header.
    ASSERT_EQ(monate.rfind("\xEF\xBB\xBFMonat;", 0), 0u);
    // The third case has no golden file of its own: it expects the UTF-8 one without its mark,
    // converted to Windows-1252.
    const struct {
        const char* datei;
        int tabelle;
        bool cp1252;
        std::string erwartet;
    } faelle[] = {
        {"monate.csv", 0, false, monate},
        {"konto.csv", 1, false, konto},
        {"monate-1252.csv", 0, true, *Utf8ZuCp1252(monate.substr(3))},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.datei);
        const std::filesystem::path datei = ablage / fall.datei;
        ASSERT_TRUE(
            f.SpeichereCsv(QString::fromStdString(datei.string()), fall.tabelle, fall.cp1252));
        EXPECT_EQ(LiesDatei(datei), fall.erwartet);
    }
}

TEST(Verlaufsfenster, HauptfensterOeffnetEsUndZeigtDiePruefung) {
    TTempVerzeichnis ablage, buch;
    {
        // The book is replayed in a directory of its own and its files are copied to buch. The
        // block ends the life of tb before the main window opens the copy.
        TTestBuch tb;
        SchreibeDatei(ablage / "skript.txt", LiesDatei(Testdaten("verlauf/skript.txt")));
        tb.buch.Start();
        tb.buch.BefehlAutobuchen((ablage / "skript.txt").string(), nullptr);
        for (const auto& e : std::filesystem::directory_iterator(tb.dir.Pfad()))
            if (e.is_regular_file())
                std::filesystem::copy_file(e.path(), buch / e.path().filename().string());
    }
    // The form is given no directory, so the working directory has to be the book's before the
    // form is built. The form is declared last and thus destroyed first, while the objects it was
    // given still exist.
    TArbeitsverzeichnis im(buch.Pfad());
    TDateisystem dfs(false);
    TStilleDialoge dialoge;
    // The date comes from a function handed to the form, so the test runs on the same day every
    // time.
    TQvtBuchungForm form(dfs, TRegion::Deutsch(), dialoge, [] { return KodiereDatum(2007, 2, 2); });
    // Compared again further down: opening the two views must neither move nor resize the main
    // window.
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
    // Still four: the second reading replaces the months and does not add to them.
    EXPECT_EQ(form.Verlauf()->Diagramm->Monate().size(), 4u);

    // trigger() comes back with the dialog open, so the dialog does not hold up its caller
    // although it is modal.
    pruefen->trigger();
    ASSERT_TRUE(form.Pruefung());
    EXPECT_TRUE(form.Pruefung()->isVisible());
    auto* befunde = form.Pruefung()->findChild<QPlainTextEdit*>("EdBefunde");
    ASSERT_TRUE(befunde);
    EXPECT_TRUE(befunde->isReadOnly());
    EXPECT_EQ(befunde->toPlainText(), QString());
    SchreibeDatei(buch / "notizen.txt", "x");
    form.BuchPruefen();
    // Looked up again, because the earlier pointer would hold only if BuchPruefen had kept the
    // same dialog.
    befunde = form.Pruefung()->findChild<QPlainTextEdit*>("EdBefunde");
    // A file of the user's is a remark, not a finding.
    EXPECT_EQ(befunde->toPlainText(),
              QStringLiteral("Hinweis: notizen.txt: gehört nicht zum Buch"));
    // Without a name findChild returns the first label it finds, so the summary has to come before
    // other labels in the dialog.
    EXPECT_TRUE(form.Pruefung()->findChild<QLabel*>()->text().startsWith(
        QStringLiteral("Das Buch ist stimmig: ")));
    EXPECT_EQ(form.geometry(), vorher);

    // Modal, and checks again in place: the same dialog shows the book as it is now.
    QDialog* dialog = form.Pruefung();
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    auto* kopf = dialog->findChild<QLabel*>("LabPruefung");
    auto* erneut = dialog->findChild<QPushButton*>("BtnErneutPruefen");
    ASSERT_TRUE(kopf && erneut);
    EXPECT_EQ(erneut->text(), QString::fromUtf8("&Erneut prüfen"));
    EXPECT_TRUE(kopf->text().endsWith(QStringLiteral(", 1 Hinweis.")))
        << kopf->text().toStdString();
    // The file goes while the dialog is open; only the click on the button lets the dialog notice
    // it.
    std::filesystem::remove(buch / "notizen.txt");
    QTest::mouseClick(erneut, Qt::LeftButton);
    // The button refills the open dialog, so befunde and kopf, fetched before the click, show the
    // new result.
    EXPECT_EQ(form.Pruefung(), dialog);
    EXPECT_EQ(befunde->toPlainText(), QString());
    EXPECT_TRUE(kopf->text().startsWith(QStringLiteral("Das Buch ist stimmig")))
        << kopf->text().toStdString();
    EXPECT_TRUE(kopf->text().endsWith(QStringLiteral("keine Befunde.")))
        << kopf->text().toStdString();
}

// Esc with a drop-down open closes the drop-down; the next Esc closes the window.
TEST(Verlaufsfenster, EscSchliesstErstDieAufgeklappteAuswahl) {
    // The directory stays empty: the keyboard test needs no book behind the window.
    TTempVerzeichnis buch;
    TVerlaufFenster fenster(buch.Pfad().string(), TRegion::Deutsch());
    fenster.show();
    QApplication::setActiveWindow(&fenster);
    // Until the window is active, setFocus does not make the control the application's focus
    // widget, and the keys below would have no receiver.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenster));
    for (QComboBox* auswahl : {fenster.CBZeitraum, fenster.CBKodierung}) {
        SCOPED_TRACE(auswahl->objectName().toStdString());
        auswahl->setFocus();
        auswahl->showPopup();
        QWidget* liste = QApplication::activePopupWidget();
        ASSERT_TRUE(liste);
        // The key goes to whatever has the focus at this moment, as a real one would, not to a
        // control picked by the test.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(liste->isVisible());
        EXPECT_TRUE(fenster.isVisible());
    }
    // From any control that has no use for Esc.
    for (QWidget* fokus : std::initializer_list<QWidget*>{fenster.CBZeitraum, fenster.Diagramm}) {
        // The Esc of the round before has closed the window. It lives on the stack, so closing
        // only hides it, and it can be shown and activated again.
        fenster.show();
        QApplication::setActiveWindow(&fenster);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&fenster));
        fokus->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(fenster.isVisible()) << fokus->metaObject()->className();
    }
}

// The save dialogs' folder, with home, the documents folder and the settings in a scratch folder.
class Exportordner : public ::testing::Test {
protected:
    // XDG_CONFIG_HOME would take precedence over HOME, so it is unset. Changing the environment is
    // not enough for QSettings, which keeps its user path once it has worked it out; setPath
    // replaces that path. GoogleTest builds a new fixture for each test, so each has a home of its
    // own.
    void SetUp() override {
        heimAlt_ = qgetenv("HOME");
        konfigAlt_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QByteArray::fromStdString(heim.Pfad().string()));
        qunsetenv("XDG_CONFIG_HOME");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((heim / ".config").string()));
    }
    void TearDown() override {
        qputenv("HOME", heimAlt_);
        // qgetenv returns an empty array for an unset variable as well as for an empty one. Both
        // are restored as unset, which means the same for this variable.
        if (konfigAlt_.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", konfigAlt_);
    }
    // An empty unter stands for the home folder itself, as in the cases that expect "".
    QString Pfad(const std::string& unter) const {
        return QString::fromStdString((heim / unter).string());
    }
    TTempVerzeichnis heim;

private:
    QByteArray heimAlt_, konfigAlt_;
};

// The order under test: the last export folder if it still exists and is not the book, then the
// documents folder under the same two conditions, then home. In the fifth case the last export
// went to the book itself, so Documents is next; in the sixth Documents is the book, which leaves
// home.
TEST_F(Exportordner, DerLetzteExportordnerOderDieDokumenteNieDasBuch) {
    struct TFall {
        const char* name;
        bool dokumente;      // ~/Documents exists
        const char* zuletzt; // the folder of the last export, if any
        // False with a zuletzt given means a folder that is remembered but no longer exists.
        bool zuletztDa;
        const char* buch;
        const char* erwartet; // "" for home
    };
    const TFall faelle[] = {
        {"documents when nothing was exported", true, nullptr, false, "buch", "Documents"},
        {"home without a documents folder", false, nullptr, false, "buch", ""},
        {"the last export folder", true, "exporte", true, "buch", "exporte"},
        {"the last folder is gone", true, "weg", false, "buch", "Documents"},
        {"the last export went into the book", true, "buch", true, "buch", "Documents"},
        {"the book kept in the documents folder", true, nullptr, false, "Documents", ""},
    };
    for (const TFall& f : faelle) {
        SCOPED_TRACE(f.name);
        std::filesystem::remove_all(heim.Pfad() / "Documents");
        // The remembered folder must not reach the next case. The fifth case remembers "buch"; if
        // that survived, the sixth, whose book is Documents, would propose "buch" instead of home.
        std::filesystem::remove_all(heim.Pfad() / ".config");
        if (f.dokumente) std::filesystem::create_directory(heim / "Documents");
        // The folder may exist already: "buch" from an earlier case, or Documents from the line
        // above in the last one.
        std::filesystem::create_directories(heim / f.buch);
        if (f.zuletzt) {
            if (f.zuletztDa) std::filesystem::create_directories(heim / f.zuletzt);
            // MerkeExportOrdner takes the path of the exported file and keeps its folder, so a
            // file name is appended; the file itself is never written.
            MerkeExportOrdner(Pfad(f.zuletzt) + QStringLiteral("/monate.csv"));
        }
        // canonicalPath resolves symbolic links, which the path of a scratch folder may contain,
        // and returns an empty string for a folder that does not exist. The expected folder exists
        // in every case.
        EXPECT_EQ(ExportOrdner(Pfad(f.buch)), QDir(Pfad(f.erwartet)).canonicalPath());
    }
}

// The real dialogs of the Verlauf window: what they propose, and that the folder the user
// chose is proposed next time.
TEST_F(Exportordner, DieSpeicherdialogeDesFenstersBeginnenDortUndMerkenSichDenOrdner) {
    TTempVerzeichnis ablage;
    TTestBuch tb;
    Nachspielen(tb, LiesDatei(Testdaten("verlauf/skript.txt")), ablage);
    std::filesystem::create_directory(heim / "Documents");
    std::filesystem::create_directory(heim / "anderswo");
    TVerlaufFenster f(tb.dir.Pfad().string(), TRegion::Deutsch());
    f.show();
    QCoreApplication::processEvents();
    // Finds a button by its exact text, with the & of the shortcut and the ellipsis, or returns
    // null. The cast gives both returns the same type, which a lambda without a declared return
    // type needs.
    auto knopf = [&](const QString& text) {
        for (auto* k : f.findChildren<QPushButton*>())
            if (k->text() == text) return k;
        return static_cast<QPushButton*>(nullptr);
    };
    QPushButton* csv = knopf(QStringLiteral("Tabelle als &CSV …"));
    QPushButton* bild = knopf(QStringLiteral("&Bild speichern …"));
    ASSERT_TRUE(csv && bild);

    // Answers the next file dialog: notes what it proposes, then saves as datei or cancels.
    QString vorschlag;
    // Has to be called before the click: click() returns only when the dialog is closed, and the
    // timer fires in the dialog's own event loop. datei is captured by value because the lambda
    // outlives this call, vorschlag by reference because the test reads it afterwards.
    auto antworte = [&](const QString& datei) {
        vorschlag.clear();
        auto* zeit = new QTimer(&f);
        zeit->setInterval(10);
        QObject::connect(zeit, &QTimer::timeout, [zeit, datei, &vorschlag] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // The dialog is not up yet; the next tick looks again.
            if (!d) return;
            // Stopped before the dialog is answered, so that one call of antworte answers one
            // dialog. deleteLater, because this code runs inside the timer's own signal.
            zeit->stop();
            zeit->deleteLater();
            // value(0) gives an empty string if nothing is selected, where an index would be out
            // of range.
            vorschlag = d->selectedFiles().value(0);
            if (datei.isEmpty()) {
                d->reject();
            } else {
                d->selectFile(datei);
                // accept() is protected in QFileDialog, so it is called by name through the
                // meta-object.
                QMetaObject::invokeMethod(d, "accept"); // as the "Speichern" button does
            }
        });
        zeit->start();
    };
    const QString dokumente = QDir(Pfad("Documents")).canonicalPath();
    const QString anderswo = QDir(Pfad("anderswo")).canonicalPath();
    antworte(anderswo + QStringLiteral("/monate.csv"));
    csv->click();
    // Nothing has been exported in this home yet, so the documents folder is proposed, although
    // the file is then saved elsewhere.
    EXPECT_EQ(vorschlag, dokumente + QStringLiteral("/monate.csv"));
    EXPECT_TRUE(std::filesystem::exists(heim / "anderswo" / "monate.csv"));
    EXPECT_FALSE(std::filesystem::exists(tb.dir / "monate.csv"));

    antworte({});
    bild->click();
    // The CSV export and the picture share the remembered folder; only the proposed file name
    // differs.
    EXPECT_EQ(vorschlag, anderswo + QStringLiteral("/verlauf.png"));
    // The dialog was cancelled, so no picture may be written.
    EXPECT_FALSE(std::filesystem::exists(heim / "anderswo" / "verlauf.png"));
}

} // namespace
} // namespace qvt::test
