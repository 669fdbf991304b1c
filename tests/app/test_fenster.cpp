// The window on Qt's offscreen platform: start-up, layout, keys, commands and dialogs, with the
// dialogs answered by a recording double and today fixed.
#include "app/dialoge.h"
#include "app/hilfe.h"
#include "app/qvtbuchung.h"
#include "base/fehler.h"
#include "base/teilhabername.h"
#include "book/buch.h"
#include "fs/dateisystem.h"
#include "store/region.h"
#include "testhilfen.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

namespace {

using namespace qvt;
using namespace qvt::test;
namespace fs = std::filesystem;

// The day on which both the windows and the fixtures' books live. The month 200603 in file names,
// the section headings of 15.03.2006 and the expected log line all follow from it, so another day
// breaks those literals throughout the tests.
TDateTime Heute15032006() {
    return KodiereDatum(2006, 3, 15);
}

// Answers the window's dialogs from queues and records what was shown.
class TDialogAttrappe : public TDialoge {
public:
    // One dialog as shown. The title stays empty for kinds that pass none, and the text is UTF-8,
    // so it compares directly with the literals in the tests.
    struct TGezeigt {
        std::string art, titel, text;
    };
    // In the order of showing. The double belongs to the fixture and not to the window, so the
    // list outlives form_.reset() and a new Fenster(); a test that runs several cases clears it
    // between them.
    std::vector<TGezeigt> gezeigt;
    // Taken from the front, one for each question. An answer no question took stays for the next
    // one, which is why the cases assign a whole new list instead of adding to the old.
    std::deque<bool> antworten;
    // An empty queue and a queued empty string look the same to the window: the user closed the
    // file dialog without a choice.
    std::deque<QString> dateien;

    void Hinweis(QWidget*, const QString& text) override {
        gezeigt.push_back({"Hinweis", "", text.toStdString()});
    }
    // The question is recorded before the queue is looked at, so an unexpected one fails the test
    // and still appears in the list. It is then answered with No, which lets the command under
    // test end in the ordinary way.
    bool Frage(QWidget*, const QString& text, const QString& titel) override {
        gezeigt.push_back({"Frage", titel.toStdString(), text.toStdString()});
        if (antworten.empty()) {
            ADD_FAILURE() << "unerwartete Frage: " << text.toStdString();
            return false;
        }
        const bool a = antworten.front();
        antworten.pop_front();
        return a;
    }
    // Runs through Frage to use the same queue of answers, then renames the entry just added. This
    // relies on Frage adding exactly one entry on every path, also when no answer is left;
    // otherwise back() would rename an older dialog.
    bool Warnfrage(QWidget* w, const QString& text, const QString& titel) override {
        const bool a = Frage(w, text, titel);
        gezeigt.back().art = "Warnfrage";
        return a;
    }
    void Fehler(QWidget*, const QString& text) override {
        gezeigt.push_back({"Fehler", "", text.toStdString()});
    }
    QString DateiWaehlen(QWidget*) override {
        gezeigt.push_back({"Datei", "", ""});
        if (dateien.empty()) return {};
        QString d = dateien.front();
        dateien.pop_front();
        return d;
    }
    void Protokoll(QWidget*, const QStringList& zeilen) override {
        gezeigt.push_back({"Protokoll", "", zeilen.join('\n').toStdString()});
    }
    void Ueber(QWidget*, const QString& text) override {
        gezeigt.push_back({"Ueber", "", text.toStdString()});
    }
    void Zusammenfassung(QWidget*, const QString& titel, const QString& text) override {
        gezeigt.push_back({"Zusammenfassung", titel.toStdString(), text.toStdString()});
    }
    // The kinds alone, in order, so that one comparison shows both that the expected dialogs came
    // and that no other did. Tests assert on it before they index into the list, as a missing
    // entry would otherwise be read past the end.
    std::vector<std::string> Arten() const {
        std::vector<std::string> a;
        for (const auto& g : gezeigt)
            a.push_back(g.art);
        return a;
    }
};

// A front end that says yes and shows nothing, for building fixtures with the book itself.
class TStilleOberflaeche : public TOberflaeche {
public:
    void Anzeige(const TAnzeigeDaten&) override {}
    void Hinweis(const std::string&) override {}
    // Yes to everything, so that a fixture's command is never held up by a question.
    bool Frage(const std::string&, const std::string&) override { return true; }
    TDateTime Heute() override { return Heute15032006(); }
};

// A picture of the book's folder, file name to bytes, taken before and after a command to show
// that it changed nothing. Subfolders are not entered and count only by name. The hidden folder is
// left out, so a log line written there does not count as a change to the book.
std::map<std::string, std::string> Inhalt(const fs::path& verzeichnis) {
    std::map<std::string, std::string> dateien;
    for (const auto& e : fs::directory_iterator(verzeichnis))
        if (e.path().filename() != ".quorvantel") // the journal's folder
            dateien[e.path().filename().string()] =
                e.is_regular_file() ? LiesDatei(e.path()) : std::string("<Verzeichnis>");
    return dateien;
}

// Each test gets its own empty folder as the working directory, which is the book's folder. The
// order of the members matters: they are destroyed from the last to the first, so the window goes
// before the dialogs and the file system it works with, and the change of directory ends before
// the folder itself is removed.
class FensterTest : public ::testing::Test {
protected:
    TTempVerzeichnis dir_;
    TArbeitsverzeichnis cwd_{dir_.Pfad()};
    // The window works on this very object: a fault hook set on it after Fenster() still reaches
    // the window's next file access. Several tests use that to let the start succeed and a later
    // command fail.
    TDateisystem fs_{false};
    TDialogAttrappe dlg_;
    std::unique_ptr<TQvtBuchungForm> form_;

    // A pact begun on 15.03.2006, with one deposit for each name given.
    void LegePaktAn(std::initializer_list<const char*> einzahler) {
        // The book lives only inside this helper and is destroyed before a test opens the window
        // on the same folder. The pact is made by calling PaktNeu directly, not as a command, so
        // the log has no line for it; each deposit is a command and has one.
        TStilleOberflaeche ui;
        TDateisystem fs(false);
        TBuch buch(ui, fs, TRegion::Deutsch());
        buch.Start();
        buch.PaktNeu(Heute15032006());
        for (const char* name : einzahler)
            ASSERT_EQ(buch.BefehlEinzahlen(name, "100").art, TBefehlsErgebnis::TArt::Ausgefuehrt);
    }

    // The new window is built before the assignment destroys the previous one, so for a moment
    // both exist. Where the old one must be gone before the files change, the test calls
    // form_.reset() first. References and action pointers taken from the old window are invalid
    // after this call.
    TQvtBuchungForm& Fenster(TRegion region = TRegion::Deutsch()) {
        form_ = std::make_unique<TQvtBuchungForm>(fs_, std::move(region), dlg_,
                                                  [] { return Heute15032006(); });
        return *form_;
    }

    // Looks a control up by object name and type. A missing control, or one of another type,
    // throws with its name, which ends the test with a readable message instead of a null pointer
    // somewhere later.
    template <class T = QWidget> T* W(const char* name) {
        T* w = form_->findChild<T*>(QString::fromLatin1(name));
        if (!w) throw std::runtime_error(std::string("kein Steuerelement ") + name);
        return w;
    }
    // What the user reads on a control. The name must belong to a label, a line edit, a combo box
    // or a push button: the last cast is used without a check.
    std::string Text(const char* name) {
        QWidget* w = W(name);
        if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
        if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
        if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText().toStdString();
        return qobject_cast<QPushButton*>(w)->text().toStdString();
    }
    // The state of the six command buttons, in the order of their names below.
    std::string Knoepfe() {
        // One digit for each button, 1 for enabled. A book with a pact gives "111010": deposit,
        // closing, payout and program end are offered, new pact and script run are not. Without a
        // pact it is "000111", and a book open only for reading gives "000010", program end alone.
        std::string s;
        for (const char* n :
             {"BtnEinzahlen", "Button2", "BtnAuszahlen", "BtnNeu", "Button3", "BtnAuto"})
            s += W(n)->isEnabled() ? '1' : '0';
        return s;
    }
    // Page 0 holds the deposits, 1 the month's closing, 2 the payouts. The window must be active
    // before keys are sent, as QApplication::focusWidget() is null while no window of the
    // application has the focus. A failed wait ends only this helper; the test itself goes on.
    void Zeige(int seite) {
        form_->show();
        W<QTabWidget>("PageControl1")->setCurrentIndex(seite);
        QApplication::setActiveWindow(form_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    }
    // A key as the user presses it: at the control that has the focus.
    void Taste(const char* fokus, int taste, Qt::KeyboardModifiers mod = Qt::NoModifier) {
        // The key goes to whatever holds the focus after the call, so focus proxies and window
        // shortcuts take part as they do for a user. Call Zeige first: the control's page must be
        // visible for it to take the focus.
        W(fokus)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(taste), mod);
    }
    // The click is sent straight to the button, so the window need not be shown. On a disabled
    // button it has no effect.
    void Klick(const char* knopf) { QTest::mouseClick(W(knopf), Qt::LeftButton); }
};

TEST_F(FensterTest, ErsterStartImLeerenVerzeichnisSchreibtNichtsUndBietetNurDenAnfang) {
    Fenster();
    // Looked at before the window is shown and typed into, so what is proved here is that merely
    // opening it leaves the folder empty.
    EXPECT_TRUE(Inhalt(dir_.Pfad()).empty());
    EXPECT_TRUE(dlg_.gezeigt.empty());
    EXPECT_EQ(Text("EdEinBetrag"), "100");
    EXPECT_EQ(Text("EdBuchMonat"), "");
    for (const char* n :
         {"LabEinBuchungen", "LabAusBuchungen", "LabKassenbestand", "LabSozialanteil",
          "LabEigenanteil", "LabSozialanteilAbs", "LabEigenanteilAbs"})
        EXPECT_EQ(Text(n), "---") << n;
    // With no pact there is nothing to book on: only new pact, program end and script run are
    // offered.
    EXPECT_EQ(Knoepfe(), "000111");
    EXPECT_EQ(W<QTabWidget>("PageControl1")->currentWidget(), W("TabSheet1"));
    // Shown, the window has the focus in the partner field, ready for a name.
    Zeige(0);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // An editable combo box and its inner line edit can each be reported as the holder of the
    // focus; either will do for typing.
    EXPECT_TRUE(QApplication::focusWidget() == W("CBEinTeilhaber") ||
                QApplication::focusWidget()->parentWidget() == W("CBEinTeilhaber"))
        << QApplication::focusWidget()->objectName().toStdString();
    QTest::keyClicks(QApplication::focusWidget(), "Ruun");
    EXPECT_EQ(Text("CBEinTeilhaber"), "Ruun");
}

TEST_F(FensterTest, StartMitPaktZeigtSeineWerte) {
    LegePaktAn({"Elvorn", "Tamberlind"});
    Fenster();
    EXPECT_EQ(Text("EdBuchMonat"), "200603");
    EXPECT_EQ(Text("LabEinBuchungen"), "2");
    EXPECT_EQ(Text("LabAusBuchungen"), "0");
    // Two deposits of 100 each, as LegePaktAn books them, make 200.
    EXPECT_EQ(Text("LabKassenbestand"), "200");
    EXPECT_EQ(Text("LabSozialanteil"), "0,5");
    EXPECT_EQ(Text("LabEigenanteil"), "0,5");
    EXPECT_EQ(Knoepfe(), "111010");
    EXPECT_TRUE(dlg_.gezeigt.empty());
}

// The cash value keeps its place at the panel's right edge: one too wide for the room left is
// shortened there and shown whole in its tooltip; one that fits is shown as it is.
TEST_F(FensterTest, KassenwertWirdNieUnsichtbarAbgeschnitten) {
    LegePaktAn({"Elvorn"});
    const fs::path kasse = dir_ / "A_Kassendaten200603.qvt";
    const std::string text = LiesDatei(kasse);
    // One value that fits, one near the limit and one that is far too wide. Which of them fits
    // depends on the font, so the test measures the text itself instead of fixing the outcome for
    // each value.
    for (const std::string wert : {"100", "12345678,25", "1234567890123,45"}) {
        SCOPED_TRACE(wert);
        std::string neu = text;
        // The line breaks on both sides belong to the pattern, so that only the whole line
        // "Summe=100" matches and not a longer key or value that contains it.
        const std::string alt = "\r\nSumme=100\r\n";
        ASSERT_NE(neu.find(alt), std::string::npos);
        neu.replace(neu.find(alt), alt.size(), "\r\nSumme=" + wert + "\r\n");
        SchreibeDatei(kasse, neu);
        Fenster();
        Zeige(0);
        auto* l = W<QLabel>("LabKassenbestand");
        const QWidget* tafel = l->parentWidget();
        EXPECT_EQ(l->pos(), QPoint(528, 10));
        EXPECT_LE(l->geometry().right(), tafel->contentsRect().right());
        const QString ganz = QString::fromStdString(wert);
        // The room left for the value. QRect::right() is the last pixel inside, hence the + 1: in
        // the panel of 601 pixels with a frame of 3 it is 597, which leaves 597 + 1 - 528 = 70
        // pixels.
        if (l->fontMetrics().horizontalAdvance(ganz) <= tafel->contentsRect().right() + 1 - 528) {
            EXPECT_EQ(l->text(), ganz);
            EXPECT_TRUE(l->toolTip().isEmpty());
        } else {
            // U+2026 is the ellipsis. Shortened text must end with it, as a number merely cut off
            // would read as a smaller sum.
            EXPECT_TRUE(l->text().endsWith(QChar(0x2026))) << l->text().toStdString();
            EXPECT_EQ(l->toolTip(), ganz);
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width());
        }
        // Closes the window before the next turn rewrites the cash file under it.
        form_.reset();
    }
}

// Under other regional settings (C.UTF-8's) the window works a German book in its own form,
// as qvt does: the same start-up decides it.
TEST_F(FensterTest, EinDeutschesBuchUnterAnderenEinstellungen) {
    LegePaktAn({"Tamberlind"});
    TRegion c = TRegion::Rueckfall();
    // In this form the day would be 03/15/06. The book was written by the German fixture, so its
    // comma and its date form have to win over what the window was given.
    c.KurzesDatum = "MM/dd/yy";
    Fenster(c);
    EXPECT_TRUE(dlg_.gezeigt.empty());
    EXPECT_EQ(Text("LabSozialanteil"), "0,5");
    EXPECT_EQ(Text("EdEinBetrag"), "100");
    Zeige(0);
    W<QComboBox>("CBEinTeilhaber")->setEditText("Elvorn");
    Taste("CBEinTeilhaber", Qt::Key_Return);
    // The new deposit has to stand under the heading the fixture's deposit made. Had the window
    // used its own date form, a second section for the same day would appear and this text would
    // not be found.
    EXPECT_NE(
        LiesDatei(dir_ / "A_Kassendaten200603.qvt")
            .find("[TeilhaberEinzahlungen 15.03.2006]\r\nTamberlind_1=100\r\nElvorn_1=100\r\n"),
        std::string::npos);
    Zeige(2);
    W<QLineEdit>("EdAusBetrag")->setText("12,5");
    // Half of 12,5, read and shown with a decimal comma.
    EXPECT_EQ(Text("LabSozialanteilAbs"), "6,25");
}

TEST_F(FensterTest, StartMitPaktOhneKassendateiLegtSieAn) {
    // A pact file alone, with the cash file of its month missing. Its values differ from those of
    // a new pact, so that a default shown by mistake would be noticed.
    SchreibeDatei(dir_ / "A_Quorvantel.qvt", AlsDatei("[aktuelle Daten]\n"
                                                      "Buchungsmonat=200611\n"
                                                      "Beitrag=120,5\n"
                                                      "HonorarEingangsbuchung=0,5\n"
                                                      "HonorarAusgangsbuchung=2\n"
                                                      "Sozialanteil=0,25\n\n"));
    Fenster();
    // The month comes from the pact and not from the clock: today is still in March 2006, yet the
    // file made is that of 200611.
    EXPECT_TRUE(fs::is_regular_file(dir_ / "A_Kassendaten200611.qvt"));
    EXPECT_EQ(Text("EdEinBetrag"), "120,5");
    EXPECT_EQ(Text("EdBuchMonat"), "200611");
    EXPECT_EQ(Text("LabEinBuchungen"), "0");
    EXPECT_EQ(Text("LabKassenbestand"), "0");
    EXPECT_EQ(Text("LabSozialanteil"), "0,25");
    // The rest to one: 1 - 0,25 = 0,75.
    EXPECT_EQ(Text("LabEigenanteil"), "0,75");
}

// A book with a value that does not read: the start names it in one notice and writes
// nothing, the display shows what it reads, and the buttons book nothing on it.
TEST_F(FensterTest, StartAufEinemBeschaedigtenBuchWarntEinmal) {
    LegePaktAn({"Elvorn"});
    const std::string kasse = "A_Kassendaten200603.qvt";
    std::string bytes = LiesDatei(dir_ / kasse);
    // The 13 characters replaced are the nine of "Summe=100" and a line break of two characters on
    // each side.
    bytes.replace(bytes.find("\r\nSumme=100\r\n"), 13, "\r\nSumme=77,2x5\r\n");
    SchreibeDatei(dir_ / kasse, bytes);
    // Taken after the damage was done: the damaged bytes are what both the start and the refused
    // booking must leave as they are.
    const auto vorher = Inhalt(dir_.Pfad());
    Fenster();
    // The file changed by hand first, then what is damaged in it.
    ASSERT_EQ(dlg_.Arten(), (std::vector<std::string>{"Hinweis", "Hinweis"}));
    // rfind with position 0 can match only at the very beginning, so a result of 0 means "starts
    // with". The notice may go on after this part.
    EXPECT_EQ(dlg_.gezeigt[0].text.rfind("Seit dem letzten Befehl außerhalb des Programms "
                                         "geändert: " +
                                             kasse + ".",
                                         0),
              0u);
    // Drops the notice on the changed file, so that the one on the damage becomes entry 0 and the
    // error of the booking below entry 1.
    dlg_.gezeigt.erase(dlg_.gezeigt.begin());
    ASSERT_EQ(dlg_.Arten(), std::vector<std::string>{"Hinweis"});
    EXPECT_EQ(dlg_.gezeigt[0].text.rfind("Das Buch ist beschädigt: Der Wert \"77,2x5\" von "
                                         "\"Summe\" in \"" +
                                             kasse + "\" [Kasse] ist keine Zahl.",
                                         0),
              0u)
        << dlg_.gezeigt[0].text;
    // The sentinel as the window has always shown it; too wide for its place, whole in the tooltip.
    EXPECT_EQ(W("LabKassenbestand")->toolTip().toStdString(), "-2147483648");
    EXPECT_EQ(Inhalt(dir_.Pfad()), vorher);
    // The partner's name is a good one, so the unreadable sum is the only thing that can stop this
    // deposit. It is now an error and no longer a notice, because a command was asked for.
    W<QComboBox>("CBEinTeilhaber")->setEditText("Tamberlind");
    Klick("BtnEinzahlen");
    ASSERT_EQ(dlg_.Arten(), (std::vector<std::string>{"Hinweis", "Fehler"}));
    EXPECT_EQ(dlg_.gezeigt[1].text.rfind("Der Wert \"77,2x5\" von \"Summe\"", 0), 0u);
    EXPECT_EQ(Inhalt(dir_.Pfad()), vorher);
}

TEST_F(FensterTest, NamenPlaetzeUndBeschriftungenFolgenDerTabelle) {
    // One row for each control. Positions count from the parent's corner, not from the window's.
    struct TPlatz {
        const char* name;
        const char* eltern;
        int x, y, b, h; // b, h < 0: the control sizes itself
        const char* text;
        // Read for labels only. Each label in the table has a limit, and the check below makes no
        // exception for 0, so a new label needs a real one.
        int rechts; // a caption must end before this x (0: no neighbour)
    };
    // The tab pages carry zeros because the tab widget decides their place; for them only the
    // title, the tab and a least size are checked.
    const TPlatz tabelle[] = {
        {"Panel", "Clientbereich", 0, 0, 617, 449, "", 0},
        {"PageControl1", "Panel", 8, 8, 601, 329, "", 0},
        {"TabSheet1", "PageControl1", 0, 0, 0, 0, "Einzahlungen", 0},
        {"TabSheet2", "PageControl1", 0, 0, 0, 0, "Monatsabschluß", 0},
        {"TabSheet3", "PageControl1", 0, 0, 0, 0, "Auszahlungen", 0},
        {"Panel1", "TabSheet1", 0, 0, 593, 289, "", 0},
        {"Panel2", "TabSheet2", 0, 0, 593, 289, "", 0},
        {"Panel3", "TabSheet3", 0, 0, 593, 289, "", 0},
        {"Label1", "Panel1", 64, 48, -1, -1, "Teilhaber", 272},
        {"Label2", "Panel1", 272, 48, -1, -1, "Betrag", 392},
        {"CBEinTeilhaber", "Panel1", 64, 72, 169, 21, "", 0},
        {"EdEinBetrag", "Panel1", 272, 72, 81, 21, "100", 0},
        {"BtnEinzahlen", "Panel1", 392, 72, 147, 25, "Einzahlen [RETURN]", 0},
        {"Button2", "Panel2", 120, 32, 337, 25, "Monat abschließen", 0},
        {"BtnBericht", "Panel2", 120, 80, 337, 25, "Bericht des letzten Monats", 0},
        {"Label5", "Panel3", 80, 40, -1, -1, "Sozialanteil %", 184},
        {"LabSozialanteil", "Panel3", 184, 40, -1, -1, "---", 272},
        {"Label6", "Panel3", 272, 40, -1, -1, "Eigenanteil %", 376},
        {"LabEigenanteil", "Panel3", 376, 40, -1, -1, "---", 590},
        {"Label3", "Panel3", 64, 96, -1, -1, "Teilhaber", 264},
        {"Label4", "Panel3", 264, 96, -1, -1, "Betrag", 416},
        {"CBAusTeilhaber", "Panel3", 64, 120, 140, 21, "", 0},
        {"EdAusBetrag", "Panel3", 264, 120, 100, 21, "", 0},
        {"BtnAuszahlen", "Panel3", 416, 120, 115, 25, "Auszahlen", 0},
        {"Label7", "Panel3", 80, 168, -1, -1, "Sozialanteil", 184},
        {"LabSozialanteilAbs", "Panel3", 184, 168, -1, -1, "---", 272},
        {"Label8", "Panel3", 272, 168, -1, -1, "Eigenanteil", 376},
        {"LabEigenanteilAbs", "Panel3", 376, 168, -1, -1, "---", 590},
        {"Panel4", "Panel", 8, 336, 601, 105, "", 0},
        {"Label9", "Panel4", 48, 8, -1, -1, "Buchungsmonat", 208},
        {"EdBuchMonat", "Panel4", 48, 32, 105, 21, "", 0},
        {"Label10", "Panel4", 208, 10, -1, -1, "Eingangsbuchungen", 344},
        {"Label11", "Panel4", 208, 34, -1, -1, "Ausgangsbuchungen", 344},
        {"LabEinBuchungen", "Panel4", 344, 10, -1, -1, "---", 432},
        {"LabAusBuchungen", "Panel4", 344, 34, -1, -1, "---", 432},
        {"Label12", "Panel4", 432, 10, -1, -1, "Kasse", 528},
        {"LabKassenbestand", "Panel4", 528, 10, -1, -1, "---", 598},
        {"BtnNeu", "Panel4", 48, 64, 105, 25, "Pakt anlegen", 0},
        {"Button3", "Panel4", 192, 64, 225, 25, "Programmende [Ctrl][Q]", 0},
        {"BtnAuto", "Panel4", 456, 64, 105, 25, "Autobuchen", 0},
    };
    Fenster();
    form_->show();
    auto* seiten = W<QTabWidget>("PageControl1");
    for (const TPlatz& p : tabelle) {
        SCOPED_TRACE(p.name);
        QWidget* w = W(p.name);
        const QString text = QString::fromUtf8(p.text);
        // indexOf gives -1 for a widget that is no page, so the assertion also shows that the
        // sheet really belongs to this tab widget.
        const int seite = seiten->indexOf(w);
        if (std::string(p.eltern) == "PageControl1") {
            ASSERT_GE(seite, 0);
            EXPECT_EQ(seiten->tabText(seite), text);
            // Three tabs of 195 pixels take 585 of the tab widget's 601, so all of them fit
            // without scroll buttons. The caption may use 185 and keeps 10 pixels for the margins.
            EXPECT_EQ(seiten->tabBar()->tabRect(seite).width(), 195);
            EXPECT_LE(seiten->tabBar()->fontMetrics().horizontalAdvance(text), 185);
            EXPECT_GE(w->width(), 593);
            EXPECT_GE(w->height(), 289);
            // A page's direct parent is the tab widget's inner stack and not "PageControl1", so
            // the general checks of parent and position below do not apply to it.
            continue;
        }
        EXPECT_EQ(w->parentWidget()->objectName().toStdString(), p.eltern);
        EXPECT_EQ(w->pos(), QPoint(p.x, p.y));
        if (p.b >= 0) {
            EXPECT_EQ(w->size(), QSize(p.b, p.h));
        }
        if (auto* l = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(l->text(), text);
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(text));
            // Labels size themselves by their text and font, so a wider font could push one into
            // its neighbour. "Teilhaber" on the first page, for example, starts at 64 and has to
            // end before 272, where "Betrag" begins.
            EXPECT_LT(l->x() + l->width(), p.rechts);
        } else if (auto* k = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(k->text(), text);
            EXPECT_LE(k->fontMetrics().horizontalAdvance(text) + 8, k->width());
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            EXPECT_EQ(e->text(), text);
        }
        // Meant for "Panel1" to "Panel4". The outer "Panel" fills the client area and is left out
        // by name.
        if (auto* f = qobject_cast<QFrame*>(w);
            f && std::string(p.name).starts_with("Panel") && std::string(p.name) != "Panel") {
            EXPECT_EQ(f->frameStyle(), QFrame::Panel | QFrame::Raised);
            EXPECT_EQ(f->lineWidth(), 3);
        }
    }
    // The client area keeps the layout's size below the menu bar, which adds its own height.
    QWidget* client = W("Clientbereich");
    const QMenuBar* leiste = form_->menuBar();
    EXPECT_EQ(client->parentWidget(), form_.get());
    EXPECT_EQ(client->size(), QSize(617, 449));
    EXPECT_GT(leiste->height(), 0);
    EXPECT_EQ(leiste->geometry(), QRect(0, 0, 617, leiste->height()));
    EXPECT_EQ(client->pos(), QPoint(0, leiste->height()));
    // The menu bar comes on top of the layout: the window is as high as 449 and the bar together,
    // so no control has to move for it.
    EXPECT_EQ(form_->size(), QSize(617, 449 + leiste->height()));
    // Equal smallest and largest sizes mean that the user cannot resize the window; the positions
    // in the table are fixed.
    EXPECT_EQ(form_->minimumSize(), form_->maximumSize());
    EXPECT_EQ(form_->windowTitle().toStdString(),
              "Quorvantel Buchungsprogramm – © 2026 die Quorvantel-Entwickler, MIT-Lizenz");
    EXPECT_LE(form_->font().pointSizeF(), 8.5);

    for (const char* n : {"EdEinBetrag", "EdBuchMonat"}) {
        auto* e = W<QLineEdit>(n);
        EXPECT_TRUE(e->isReadOnly()) << n;
        // A read-only field shows by its colour that it takes no typing; it borrows that of
        // tooltips from the palette, so it follows the user's theme.
        EXPECT_EQ(e->palette().color(QPalette::Base), e->palette().color(QPalette::ToolTipBase));
    }
    EXPECT_FALSE(W<QLineEdit>("EdAusBetrag")->isReadOnly());
    for (const char* n : {"CBEinTeilhaber", "CBAusTeilhaber"}) {
        auto* c = W<QComboBox>(n);
        QStringList punkte;
        for (int i = 0; i < c->count(); ++i)
            punkte << c->itemText(i);
        EXPECT_EQ(punkte, QStringList({"Elvorn", "Tamberlind", "Ruun", "Yselde"})) << n;
        EXPECT_TRUE(c->isEditable());
        ASSERT_NE(c->completer(), nullptr);
        EXPECT_EQ(c->completer()->completionMode(), QCompleter::InlineCompletion);
        EXPECT_EQ(c->completer()->caseSensitivity(), Qt::CaseInsensitive);
        // The completer shares the box's own list, so the names offered and the names completed
        // cannot drift apart.
        EXPECT_EQ(c->completer()->model(), c->model());
    }

    // Tab order within each group, as the focus chain visits the named controls.
    const std::vector<std::vector<std::string>> gruppen = {
        {"CBEinTeilhaber", "EdEinBetrag", "BtnEinzahlen"},
        {"BtnAuszahlen", "CBAusTeilhaber", "EdAusBetrag"},
        {"Button3", "EdBuchMonat", "BtnAuto", "BtnNeu"}};
    // The focus chain is a ring through all widgets of the window. The walk starts behind the
    // window and ends on coming back to it, and it keeps only what the Tab key can reach.
    std::vector<std::string> kette;
    for (QWidget* w = form_->nextInFocusChain(); w != form_.get(); w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus) kette.push_back(w->objectName().toStdString());
    for (const auto& g : gruppen) {
        // Starts at the group's first control and collects the group's members in the order met;
        // controls of other groups in between are passed over. The order is thus fixed within a
        // group and left open between groups.
        auto it = std::find(kette.begin(), kette.end(), g.front());
        ASSERT_LE(std::distance(it, kette.end()), static_cast<long>(kette.size()));
        std::vector<std::string> folge;
        for (; it != kette.end() && folge.size() < g.size(); ++it)
            if (std::find(g.begin(), g.end(), *it) != g.end()) folge.push_back(*it);
        EXPECT_EQ(folge, g);
    }
}

TEST_F(FensterTest, TeilhaberfeldErgaenztGetippteNamen) {
    LegePaktAn({});
    Fenster();
    Zeige(0);
    W("CBEinTeilhaber")->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "Tam");
    // Three letters were typed and the rest is the inline completion. Return has to take the
    // completed name and not just "Tam".
    EXPECT_EQ(Text("CBEinTeilhaber"), "Tamberlind");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(fs::is_regular_file(dir_ / "Tamberlind.qvt"));
    // Booking a name must not add it to the list as one more entry, as an editable combo box can
    // do on Return.
    EXPECT_EQ(W<QComboBox>("CBEinTeilhaber")->count(), 4);
}

// Typing the start of a partner in small letters completes it in small letters; Enter books
// the partner whose file that is, once, under the file's name, which the box then shows, and the
// second deposit of the month is refused. With and without the partner's file before.
TEST_F(FensterTest, KleingeschriebenerAnfangBuchtDieDateiDesTeilhabersEinmal) {
    const std::string zweite =
        "Für diesen Tag / Monat existiert eine Buchung. Bitte die Korrektur benutzen";
    // The name must lead to "Elvorn.qvt" in both cases: once because that file is there, and once
    // because the name is in the list though no file is.
    for (bool dateiDa : {true, false}) {
        SCOPED_TRACE(dateiDa ? "mit Datei" : "ohne Datei");
        // Empties the folder with its hidden part, so that the log and the undo steps of the turn
        // before are gone as well.
        for (const auto& e : fs::directory_iterator(dir_.Pfad()))
            fs::remove_all(e.path());
        dlg_.gezeigt.clear();
        LegePaktAn({});
        if (dateiDa)
            SchreibeDatei(dir_ / "Elvorn.qvt",
                          AlsDatei("[Kopfdaten]\nTeilhaber=Elvorn\nSummeEinz=0\nSummeEigen=0\n"
                                   "SummeAusz=0\nAnzahlEinz=0\nAnzahlAusz=0\n\n"));
        Fenster();
        Zeige(0);
        for (int mal = 1; mal <= 2; ++mal) {
            SCOPED_TRACE(mal);
            const auto vorher = Inhalt(dir_.Pfad());
            // After the first booking the box shows "Elvorn"; without clearing it the letters
            // would be added to that name.
            W<QComboBox>("CBEinTeilhaber")->setEditText(QString());
            W("CBEinTeilhaber")->setFocus();
            QTest::keyClicks(QApplication::focusWidget(), "elv");
            EXPECT_EQ(Text("CBEinTeilhaber"), "elvorn");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // The box takes on the booked name only when pending events are handled, not during
            // the key press itself.
            QCoreApplication::processEvents();
            EXPECT_EQ(Text("CBEinTeilhaber"), "Elvorn");
            EXPECT_FALSE(fs::exists(dir_ / "elvorn.qvt"));
            EXPECT_EQ(Text("LabEinBuchungen"), "1");
            // The first turn books. The second meets the deposit of the same month, gets the
            // notice, and must leave each file as it was.
            if (mal == 1) {
                EXPECT_TRUE(dlg_.gezeigt.empty());
                EXPECT_NE(LiesDatei(dir_ / "Elvorn.qvt").find("[Einzahlungen]\r\n200603_1=100\r\n"),
                          std::string::npos);
            } else {
                ASSERT_EQ(dlg_.Arten(), std::vector<std::string>{"Hinweis"});
                EXPECT_EQ(dlg_.gezeigt[0].text, zweite);
                EXPECT_EQ(Inhalt(dir_.Pfad()), vorher);
            }
        }
        form_.reset();
    }
}

TEST_F(FensterTest, CtrlQSchliesstVonJederSeite) {
    LegePaktAn({});
    // One control for each page: a name field, a button and an amount field. The shortcut has to
    // work from all three, also where a text field sees the key first.
    const char* fokus[] = {"CBEinTeilhaber", "Button2", "EdAusBetrag"};
    for (int seite = 0; seite < 3; ++seite) {
        SCOPED_TRACE(seite);
        // The turn before closed its window, so each page starts with a new one.
        Fenster();
        Zeige(seite);
        Taste(fokus[seite], Qt::Key_Q, Qt::ControlModifier);
        EXPECT_FALSE(form_->isVisible());
    }
    EXPECT_TRUE(dlg_.gezeigt.empty());
}

TEST_F(FensterTest, EnterBuchtAufDerEinzahlungsseiteGenauEinmal) {
    struct TFall {
        bool pakt;
        int seite;
        const char* fokus;
        bool gebucht;
    };
    // Return books from each control of the deposit page once there is a pact. Without a pact, or
    // on the payout page, it must do nothing.
    const TFall faelle[] = {
        {false, 0, "CBEinTeilhaber", false}, {true, 0, "CBEinTeilhaber", true},
        {true, 0, "EdEinBetrag", true},      {true, 0, "BtnEinzahlen", true},
        {true, 2, "EdAusBetrag", false},
    };
    for (const TFall& f : faelle) {
        SCOPED_TRACE(std::string(f.fokus) + (f.pakt ? " mit Pakt" : " ohne Pakt"));
        for (const auto& e : fs::directory_iterator(dir_.Pfad()))
            fs::remove_all(e.path());
        dlg_.gezeigt.clear();
        if (f.pakt) LegePaktAn({});
        const auto vorher = Inhalt(dir_.Pfad());
        Fenster();
        Zeige(f.seite);
        // Filled in for the payout page too: a Return that wrongly reached the deposit command
        // would then have a valid name to book, and the test would notice.
        W<QComboBox>("CBEinTeilhaber")->setEditText("Elvorn");
        Taste(f.fokus, Qt::Key_Return);
        EXPECT_TRUE(dlg_.gezeigt.empty()); // a second booking would show the refusal
        EXPECT_EQ(fs::exists(dir_ / "Elvorn.qvt"), f.gebucht);
        if (f.gebucht)
            EXPECT_EQ(Text("LabEinBuchungen"), "1");
        else
            EXPECT_EQ(Inhalt(dir_.Pfad()), vorher);
        EXPECT_TRUE(form_->isVisible());
    }
}

TEST_F(FensterTest, PaktAnlegenFragtUndBerechnetDenKnopfNeu) {
    struct TFall {
        bool antwort;
        bool paktVonAussen; // the pact file appears while the window is open
        bool paktDanach;
    };
    // The middle case is the telling one: the user says No, yet the button goes grey, because its
    // state is worked out anew from the files on disk and not from the answer.
    for (const TFall f :
         {TFall{false, false, false}, TFall{false, true, true}, TFall{true, false, true}}) {
        SCOPED_TRACE(std::to_string(f.antwort) + std::to_string(f.paktVonAussen));
        for (const auto& e : fs::directory_iterator(dir_.Pfad()))
            fs::remove_all(e.path());
        dlg_.gezeigt.clear();
        Fenster();
        // An empty file is enough here, as its mere existence makes the book one with a pact.
        if (f.paktVonAussen) SchreibeDatei(dir_ / "A_Quorvantel.qvt", "");
        const auto vorher = Inhalt(dir_.Pfad());
        dlg_.antworten = {f.antwort};
        Klick("BtnNeu");
        ASSERT_EQ(dlg_.gezeigt.size(), 1u);
        EXPECT_EQ(dlg_.gezeigt[0].titel, "neuer Pakt");
        EXPECT_EQ(dlg_.gezeigt[0].text, "Neue Buchungsdateien anlegen?");
        EXPECT_EQ(W("BtnNeu")->isEnabled(), !f.paktDanach);
        if (f.antwort) {
            EXPECT_TRUE(fs::exists(dir_ / "A_Kassendaten200603.qvt"));
            EXPECT_EQ(Text("EdBuchMonat"), "200603");
            EXPECT_EQ(Knoepfe(), "111010");
        } else {
            // No means that nothing is written, also when a foreign pact file lies there.
            EXPECT_EQ(Inhalt(dir_.Pfad()), vorher);
        }
    }
}

// After an error the commands offered follow the book on disk (the values stay as they were),
// and "Pakt anlegen" refuses, even when still offered, while a pact file exists.
TEST_F(FensterTest, NachEinemFehlerFolgenDieKnoepfeDemBuch) {
    // The scripts have a folder of their own, as the loop below empties the book's folder before
    // each case.
    TTempVerzeichnis skripte;
    // The first two lines are good and stay booked; only the impossible date in the third ends the
    // run. So an error is shown while a pact and a partner's file are on disk.
    SchreibeDatei(skripte / "fehler.txt", AlsDatei("NeuPakt,01.03.2006\nEinzahlg,Elvorn,100\n"
                                                   "Datum,32.13.2006\n"));
    const std::string pakt = AlsDatei("[aktuelle Daten]\nBuchungsmonat=200603\n\n");
    struct TFall {
        const char* name;
        std::function<void()> befehl;
        std::vector<std::string> arten;
        std::string meldung; // of the last dialog
    };
    const TFall faelle[] = {
        {"SkriptLegtDenPaktAnUndEndetMitFehler",
         [&] {
             dlg_.dateien = {QString::fromStdString((skripte / "fehler.txt").string())};
             Klick("BtnAuto");
         },
         {"Datei", "Fehler"},
         "'32.13.2006' ist keine gültige Datums- und Uhrzeitangabe."},
        {"PaktVonAussen",
         [&] {
             SchreibeDatei(dir_ / "A_Quorvantel.qvt", pakt);
             dlg_.antworten = {true};
             Klick("BtnNeu");
         },
         {"Frage", "Hinweis"},
         "Es existiert bereits ein Pakt."},
    };
    for (const TFall& f : faelle) {
        SCOPED_TRACE(f.name);
        for (const auto& e : fs::directory_iterator(dir_.Pfad()))
            fs::remove_all(e.path());
        dlg_.gezeigt.clear();
        Fenster();
        // The starting point of both cases is a window without a pact, so the change to "111010"
        // below can only come from what the command left on disk.
        ASSERT_EQ(Knoepfe(), "000111");
        f.befehl();
        ASSERT_EQ(dlg_.Arten(), f.arten);
        EXPECT_EQ(dlg_.gezeigt.back().text, f.meldung);
        EXPECT_EQ(Knoepfe(), "111010");
        EXPECT_EQ(Text("LabEinBuchungen"), "---");
        if (std::string(f.name) == "PaktVonAussen") {
            // Refusing means that the foreign pact keeps its bytes and that no cash file is made
            // beside it.
            EXPECT_EQ(LiesDatei(dir_ / "A_Quorvantel.qvt"), pakt);
            EXPECT_FALSE(fs::exists(dir_ / "A_Kassendaten200603.qvt"));
        } else {
            EXPECT_TRUE(fs::exists(dir_ / "Elvorn.qvt"));
        }
        form_.reset();
    }
}

TEST_F(FensterTest, VorschauFolgtDemReglerUndDieBuchungDemSozialanteil) {
    LegePaktAn({"Elvorn"});
    std::string pakt = LiesDatei(dir_ / "A_Quorvantel.qvt");
    // The file holds the umlaut as one byte, E4, so the key is written with an escape and not as
    // UTF-8. The escape ends before the l, which is no hex digit.
    const std::string alt = "SozVerh\xE4ltnisregler=0,5\r\n";
    // The search starts at this section, so the same key further up in the file stays untouched.
    // Were the section missing, the second search would fail as well and the assertion would stop
    // the test.
    const auto aktuell = pakt.find("[aktuelle Daten]");
    const auto stelle = pakt.find(alt, aktuell);
    ASSERT_NE(stelle, std::string::npos);
    pakt.replace(stelle, alt.size(), "SozVerh\xE4ltnisregler=0,2\r\n");
    SchreibeDatei(dir_ / "A_Quorvantel.qvt", pakt);

    Fenster();
    Zeige(2);
    W<QComboBox>("CBAusTeilhaber")->setEditText("Elvorn");
    W("EdAusBetrag")->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "100");
    // The preview follows the regulator changed above: 100 * 0,2 = 20, and 80 are left for the
    // partner's own share.
    EXPECT_EQ(Text("LabSozialanteilAbs"), "20");
    EXPECT_EQ(Text("LabEigenanteilAbs"), "80");
    dlg_.antworten = {true};
    Klick("BtnAuszahlen");
    // The pact changed by hand is named once, before the command asks.
    ASSERT_EQ(dlg_.Arten(), (std::vector<std::string>{"Hinweis", "Frage"}));
    EXPECT_EQ(dlg_.gezeigt[0].text,
              "Seit dem letzten Befehl außerhalb des Programms geändert: A_Quorvantel.qvt. "
              "\"qvt pruefen\" (im Fenster \"Buch prüfen …\") nennt alles, was das Protokoll "
              "davon weiß.");
    dlg_.gezeigt.erase(dlg_.gezeigt.begin());
    EXPECT_EQ(dlg_.gezeigt[0].titel, "Leistungsbuchung");
    EXPECT_EQ(dlg_.gezeigt[0].text, "Ist der Eigenanteil auf dem Bankkonto?");
    const std::string teilhaber = LiesDatei(dir_ / "Elvorn.qvt");
    // The booking follows the social share, still 0,5, and not the regulator: the own share is 50
    // and not the 80 of the preview. The cash goes from 100 to 50.
    EXPECT_NE(teilhaber.find("[Eigenanteil]\r\n15.03.2006_1=50\r\n"), std::string::npos);
    EXPECT_EQ(Text("LabKassenbestand"), "50");
    EXPECT_EQ(Text("LabAusBuchungen"), "1");

    // Makes "10x" out of "100". An amount that does not read gives dashes, so that no result of an
    // earlier amount stays on view.
    QTest::keyClick(W("EdAusBetrag"), Qt::Key_Backspace);
    QTest::keyClicks(W("EdAusBetrag"), "x");
    EXPECT_EQ(Text("LabSozialanteilAbs"), "---");
    EXPECT_EQ(Text("LabEigenanteilAbs"), "---");
}

TEST_F(FensterTest, AbgelehnteAuszahlungLaesstAnzeigeUndDateienWieSieWaren) {
    struct TFall {
        const char* betrag;
        std::vector<bool> antworten;
        std::vector<std::string> arten;
    };
    // The first three get as far as the question: one is answered No, two are answered Yes and
    // refused afterwards without a further dialog. The last never gets to a question, as its
    // amount is no number.
    const TFall faelle[] = {
        {"80", {false}, {"Frage"}}, // No
        {"0", {true}, {"Frage"}},   // split refused
        {"-5", {true}, {"Frage"}},  // split refused
        {"8x0", {}, {}},            // amount unreadable
    };
    LegePaktAn({"Elvorn"});
    for (const TFall& f : faelle) {
        SCOPED_TRACE(f.betrag);
        dlg_.gezeigt.clear();
        Fenster();
        Zeige(2);
        W<QComboBox>("CBAusTeilhaber")->setEditText("Elvorn");
        W<QLineEdit>("EdAusBetrag")->setText(QString::fromLatin1(f.betrag));
        // A text the program would never put there. Any refresh of the display would overwrite it,
        // even with an unchanged sum, so its survival shows that the refused command did not touch
        // the display.
        W<QLabel>("LabKassenbestand")->setText("wie vorher");
        const auto vorher = Inhalt(dir_.Pfad());
        dlg_.antworten.assign(f.antworten.begin(), f.antworten.end());
        Klick("BtnAuszahlen");
        EXPECT_EQ(dlg_.Arten(), f.arten);
        EXPECT_EQ(Text("LabKassenbestand"), "wie vorher");
        EXPECT_EQ(Inhalt(dir_.Pfad()), vorher);
    }
}

TEST_F(FensterTest, AbgelehnteNamenUndBuchungenZeigenEinenHinweis) {
    struct TFall {
        int seite;
        const char* name;
        std::string hinweis;
    };
    // The expected text is mostly asked from the name rule itself, so the window is held to the
    // same wording; the one for COM1 is spelled out. "A_Kassendaten200603" is refused because
    // partner files are the name with ".qvt", which would make it the month's cash file.
    const TFall faelle[] = {
        {0, "Elv/orn", *TeilhaberNameFehler("Elv/orn")},
        {0, "Elvorn",
         "Für diesen Tag / Monat existiert eine Buchung. Bitte die Korrektur benutzen"},
        {2, "Niemand", "Dieser Teilhaber existiert nicht."},
        {2, "A_Kassendaten200603", *TeilhaberNameFehler("A_Kassendaten200603")},
        {0, "COM1",
         "Der Teilhabername \"COM1\" ist nicht zulässig: \"COM1\" ist unter Windows "
         "ein Gerätename."},
        {2, "nul.txt", *TeilhaberNameFehler("nul.txt")},
    };
    // This deposit is what makes the second "Elvorn" in the table a duplicate for the month.
    LegePaktAn({"Elvorn"});
    for (const TFall& f : faelle) {
        SCOPED_TRACE(f.name);
        dlg_.gezeigt.clear();
        Fenster();
        Zeige(f.seite);
        const auto vorher = Inhalt(dir_.Pfad());
        if (f.seite == 0) {
            W<QComboBox>("CBEinTeilhaber")->setEditText(QString::fromUtf8(f.name));
            Klick("BtnEinzahlen");
        } else {
            W<QComboBox>("CBAusTeilhaber")->setEditText(QString::fromUtf8(f.name));
            // A readable amount, so that the name is the only reason left for a refusal.
            W<QLineEdit>("EdAusBetrag")->setText("10");
            Klick("BtnAuszahlen");
        }
        ASSERT_EQ(dlg_.Arten(), std::vector<std::string>{"Hinweis"});
        EXPECT_EQ(dlg_.gezeigt[0].text, f.hinweis);
        EXPECT_EQ(Inhalt(dir_.Pfad()), vorher);
    }
}

TEST_F(FensterTest, FehlerErreichenDenFehlerkastenMitDerPunktregel) {
    const std::string kasse = "A_Kassendaten200603.qvt";
    const std::string erstellen =
        "Datei \"" + VollerName(kasse) + "\" kann nicht erstellt werden. ";
    // Checks that the system's reason was joined with exactly one period. The character before it
    // must sort after the period in ASCII, which rules out a second period, a space or a comma;
    // the cast keeps UTF-8 bytes above 127 from counting as negative.
    auto pruefePunkt = [&](const std::string& text) {
        EXPECT_EQ(text.rfind(erstellen, 0), 0u) << text;
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.back(), '.');
        EXPECT_GT(static_cast<unsigned char>(text[text.size() - 2]), '.') << text;
    };

    // At start-up: the window still opens, and booking says why it cannot.
    LegePaktAn({});
    fs::remove(dir_ / kasse);
    // The hook is asked before a file call and gives the error number it should fail with, or 0 to
    // let it through. Here opening the month's cash file fails as on a full disk, each time it is
    // tried.
    fs_.Stoerung = [&](TAufruf a, const std::string& name) {
        return a == TAufruf::Oeffnen && name == kasse ? ENOSPC : 0;
    };
    Fenster();
    ASSERT_EQ(dlg_.Arten(), std::vector<std::string>{"Fehler"});
    pruefePunkt(dlg_.gezeigt[0].text);
    // The pact itself was read, so its commands are offered; it is the command that then reports
    // why it cannot be done.
    EXPECT_EQ(Knoepfe(), "111010");
    EXPECT_EQ(Text("EdBuchMonat"), "200603");
    W<QComboBox>("CBEinTeilhaber")->setEditText("Elvorn");
    Klick("BtnEinzahlen");
    ASSERT_EQ(dlg_.Arten(), (std::vector<std::string>{"Fehler", "Fehler"}));
    pruefePunkt(dlg_.gezeigt[1].text);
    // The booking must fail before the partner's file is made, or one file would show a deposit
    // that the cash file does not know.
    EXPECT_FALSE(fs::exists(dir_ / "Elvorn.qvt"));

    // During a booking: the command ends, the window goes on.
    fs_.Stoerung = nullptr;
    dlg_.gezeigt.clear();
    Fenster();
    ASSERT_TRUE(dlg_.gezeigt.empty());
    // Once: the book is read again after the error and shows what the disk holds.
    fs_.Stoerung = [&, einmal = true](TAufruf a, const std::string& name) mutable {
        const bool treffer = einmal && a == TAufruf::Oeffnen && name == kasse;
        // Spent at the first hit. The flag lives in the hook's own copy, which is why the lambda
        // is mutable; the window's second reading of the cash file then goes through.
        einmal = einmal && !treffer;
        return treffer ? EACCES : 0;
    };
    W<QComboBox>("CBEinTeilhaber")->setEditText("Elvorn");
    Klick("BtnEinzahlen");
    ASSERT_EQ(dlg_.Arten(), std::vector<std::string>{"Fehler"});
    pruefePunkt(dlg_.gezeigt[0].text);
    EXPECT_EQ(Text("LabEinBuchungen"), "0");

    // A script that is not there: the message gets its period.
    fs_.Stoerung = nullptr;
    for (const auto& e : fs::directory_iterator(dir_.Pfad()))
        fs::remove_all(e.path());
    dlg_.gezeigt.clear();
    Fenster();
    dlg_.dateien = {QString::fromStdString((dir_ / "fehlt.txt").string())};
    Klick("BtnAuto");
    ASSERT_EQ(dlg_.Arten(), (std::vector<std::string>{"Datei", "Fehler"}));
    EXPECT_EQ(dlg_.gezeigt[1].text, "Datei nicht gefunden.");
    EXPECT_TRUE(form_->isEnabled());
}

TEST_F(FensterTest, AutobuchenBuchtImArbeitsverzeichnisUndSperrtDasFenster) {
    TTempVerzeichnis skripte;
    SchreibeDatei(skripte / "kurz.txt", AlsDatei("NeuPakt,01.03.2006\n"
                                                 "Einzahlg,Elvorn,100\n"
                                                 "Einzahlg,Ruun,100\n"));
    std::string lang = "NeuPakt,01.03.2006\r\n";
    // As many date lines as the limit for the progress dialog, with the pact and the deposit on
    // top, so the script surely reaches it. The date lines book nothing, so the one deposit at the
    // end is all that is counted.
    for (std::size_t i = 0; i < TQvtBuchungForm::FortschrittAbZeilen; ++i)
        lang += "Datum,02.03.2006\r\n";
    lang += "Einzahlg,Elvorn,100\r\n";
    SchreibeDatei(skripte / "lang.txt", lang);

    struct TFall {
        const char* skript;
        bool fortschritt;
        const char* einBuchungen;
    };
    // The empty name stands for a file dialog closed without a choice: nothing runs, no summary
    // comes, and the script button stays enabled.
    for (const TFall& f :
         {TFall{"", false, "---"}, TFall{"kurz.txt", false, "2"}, TFall{"lang.txt", true, "1"}}) {
        SCOPED_TRACE(f.skript);
        for (const auto& e : fs::directory_iterator(dir_.Pfad()))
            fs::remove_all(e.path());
        dlg_.gezeigt.clear();
        Fenster();
        Zeige(0);
        const fs::path skript = *f.skript ? skripte / f.skript : fs::path();
        dlg_.dateien = {QString::fromStdString(skript.string())};

        // What the window offers while the script runs, seen from inside the run.
        bool gesehen = false, modal = false, blieb = false;
        // The click below returns only when the script is done, so what happens meanwhile must be
        // seen from a timer. It fires as soon as the run lets events through.
        if (f.fortschritt)
            QTimer::singleShot(0, [&] {
                gesehen = true;
                auto* d = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
                modal = d && d->isVisible() && d->windowModality() == Qt::ApplicationModal;
                // Sent to the main window's own control, past the progress dialog: Ctrl+Q must not
                // close the window while its script is still booking.
                if (QWidget* fokus = form_->focusWidget())
                    QTest::keyClick(fokus, Qt::Key_Q, Qt::ControlModifier);
                blieb = form_->isVisible();
            });
        Klick("BtnAuto");
        if (f.fortschritt) {
            // Without this the two checks after it could only tell that the timer never fired.
            EXPECT_TRUE(gesehen);
            EXPECT_TRUE(modal);
            EXPECT_TRUE(blieb);
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // The script lies in another folder, but the book is the one in the working directory: the
        // directory stays, and the scripts' folder still holds just its two files.
        EXPECT_EQ(fs::current_path(), dir_.Pfad());
        EXPECT_EQ(Text("LabEinBuchungen"), f.einBuchungen);
        EXPECT_EQ(fs::exists(dir_ / "A_Quorvantel.qvt"), *f.skript != 0);
        EXPECT_EQ(Inhalt(skripte.Pfad()).size(), 2u);
        const std::vector<std::string> arten =
            *f.skript ? std::vector<std::string>{"Datei", "Zusammenfassung"}
                      : std::vector<std::string>{"Datei"};
        EXPECT_EQ(dlg_.Arten(), arten);
        EXPECT_EQ(W("BtnAuto")->isEnabled(), *f.skript == 0);
        form_.reset();
    }
}

// A run ends with its figures and every line that booked nothing, by number and reason, in one
// dialog; notices of single lines wait for it instead of stopping the run.
TEST_F(FensterTest, AutobuchenEndetMitEinerZusammenfassungMitZeilennummern) {
    TTempVerzeichnis skripte;
    SchreibeDatei(skripte / "s6.txt", AlsDatei("NeuPakt,01.03.2006\n"
                                               "Einzahlg,Elvorn,100\n"
                                               "Einzahlg,Bob,100\n"
                                               "Einzahlg,Elvorn,100\n"
                                               "Auszahlg,Niemand,5\n"
                                               "Auszahlg,Elvorn,\"40,50\"\n"
                                               "Monatsab,200603\n"));
    SchreibeDatei(skripte / "fehler.txt", AlsDatei("NeuPakt,01.03.2006\n"
                                                   "Buchen,Elvorn\n"
                                                   "Datum,32.13.2006\n"));
    // The seven lines add up: two bookings, one closing, two skipped and one notice, and the pact
    // that the first line makes, which has no count of its own.
    const std::string kopf = "Buchungsskript \"s6.txt\"\n"
                             "Zeilen gelesen: 7\n"
                             "Buchungen: 2 (Einzahlungen: 1, Auszahlungen: 1)\n"
                             "Abschlüsse: 1\n"
                             "Übersprungen: 2\n"
                             "Hinweise: 1\n"
                             "\n";
    struct TFall {
        const char* skript;
        std::vector<std::string> arten;
        std::string text;
    };
    const TFall faelle[] = {
        {"s6.txt",
         {"Datei", "Zusammenfassung"},
         kopf + "Übersprungen: Zeile 3: Teilhabername \"Bob\" hat höchstens drei Zeichen\n"
                "Hinweis: Zeile 4: Für diesen Tag / Monat existiert eine Buchung. Bitte die "
                "Korrektur benutzen\n"
                "Übersprungen: Zeile 5: Teilhaber \"Niemand\" hat keine Datei\n"},
        // The error box first, then what the lines before it reported.
        {"fehler.txt",
         {"Datei", "Fehler", "Zusammenfassung"},
         "Buchungsskript \"fehler.txt\"\nMit einem Fehler beendet; davor gemeldet:\n\n"
         "Übersprungen: Zeile 2: unbekanntes Schlüsselwort \"Buchen\"\n"},
    };
    for (const TFall& f : faelle) {
        SCOPED_TRACE(f.skript);
        for (const auto& e : fs::directory_iterator(dir_.Pfad()))
            fs::remove_all(e.path());
        dlg_.gezeigt.clear();
        Fenster();
        Zeige(0);
        dlg_.dateien = {QString::fromStdString((skripte / f.skript).string())};
        Klick("BtnAuto");
        ASSERT_EQ(dlg_.Arten(), f.arten);
        EXPECT_EQ(dlg_.gezeigt.back().titel, "Autobuchen");
        EXPECT_EQ(dlg_.gezeigt.back().text, f.text);
        form_.reset();
    }
    // A notice after the run is a notice again.
    Fenster();
    // The window opens on the pact the last script left. Of the two deposits the first books, and
    // the second brings its notice at once, as no run is collecting any more.
    dlg_.gezeigt.clear();
    for (int i = 0; i < 2; ++i) {
        W<QComboBox>("CBEinTeilhaber")->setEditText("Elvorn");
        Klick("BtnEinzahlen");
    }
    EXPECT_EQ(dlg_.Arten(), std::vector<std::string>{"Hinweis"});
}

// A book that cannot be written opens for reading, also where the start would have to make
// the month's cash file: it says so at the start, in the caption and at every command that
// writes, whose buttons are disabled with the reason, and writes nothing. As root writes any
// folder, the system's answer comes through the file system's seam.
TEST_F(FensterTest, SchreibgeschuetztesBuchOeffnetZumLesen) {
    // Messages name the folder with links resolved, and the temporary folder may be reached
    // through one.
    const std::string buch = fs::canonical(dir_.Pfad()).string();
    struct TFall {
        const char* name;
        std::string ordner;
        int fehler;
        bool kassendatei;
        std::string grund;
    };
    // The error number picks the reason shown: EROFS blames the medium, EACCES the user's rights.
    // The folder that fails picks the subject: the book's folder or its hidden one.
    const TFall faelle[] = {
        {"Datenträger", ".", EROFS, true,
         "Das Buchungsverzeichnis \"" + buch +
             "\" ist schreibgeschützt: es liegt auf einem Datenträger, der nur zum Lesen "
             "eingehängt ist"},
        {"verborgener Ordner", ".quorvantel", EACCES, true,
         "Der Ordner \"" + buch +
             "/.quorvantel\" des Buchs ist schreibgeschützt: dieser Benutzer hat dort kein "
             "Schreibrecht"},
        {"ohne Kassendatei", ".", EACCES, false,
         "Das Buchungsverzeichnis \"" + buch +
             "\" ist schreibgeschützt: dieser Benutzer hat dort kein Schreibrecht"},
    };
    for (const TFall& f : faelle) {
        SCOPED_TRACE(f.name);
        for (const auto& e : fs::directory_iterator(dir_.Pfad()))
            fs::remove_all(e.path());
        LegePaktAn({"Elvorn"});
        // A start normally makes the missing cash file. On this book it must not try, so the
        // values of the month stay dashes.
        if (!f.kassendatei) fs::remove(dir_ / "A_Kassendaten200603.qvt");
        const auto vorher = Bestand(dir_.Pfad());
        const std::string protokoll = LiesDatei(dir_ / ".quorvantel/protokoll");
        // Set only after the fixture has written its book, and in force when the window opens, as
        // that is when the window finds out.
        fs_.SchreibschutzStoerung = [&f](const std::string& ordner) {
            return ordner == f.ordner ? f.fehler : 0;
        };
        dlg_.gezeigt.clear();
        Fenster();
        const std::string nurLesen = "Nur lesen: " + f.grund;
        ASSERT_EQ(dlg_.Arten(), std::vector<std::string>{"Hinweis"});
        EXPECT_EQ(dlg_.gezeigt[0].text,
                  nurLesen + ". Das Buch wird nur angezeigt: Buchen, Abschließen, Autobuchen und "
                             "Rückgängig gehen erst, wenn es beschreibbar ist.");
        EXPECT_EQ(form_->windowTitle().toStdString(), std::string(Titelzeile) + " – " + nurLesen);
        EXPECT_EQ(Text("EdBuchMonat"), "200603");
        EXPECT_EQ(Text("LabEinBuchungen"), f.kassendatei ? "1" : "---");
        // Program end is the only one of the six that writes nothing.
        EXPECT_EQ(Knoepfe(), "000010");
        for (const char* n : {"BtnEinzahlen", "Button2", "BtnAuszahlen", "BtnNeu", "BtnAuto"})
            EXPECT_EQ(W(n)->toolTip().toStdString(), nurLesen) << n;
        EXPECT_FALSE(form_->MenuRueckgaengig->isEnabled());
        EXPECT_EQ(form_->MenuRueckgaengig->toolTip().toStdString(), nurLesen);
        EXPECT_EQ(form_->MenuBuchordner->text().toStdString(), "&Buch: " + buch + " (nur lesen)");

        // Keys and the payout preview write nothing either.
        dlg_.gezeigt.clear();
        Zeige(0);
        W<QComboBox>("CBEinTeilhaber")->setEditText("Ruun");
        Taste("CBEinTeilhaber", Qt::Key_Return);
        Taste("BtnAuto", Qt::Key_Z, Qt::ControlModifier);
        Zeige(2);
        W<QLineEdit>("EdAusBetrag")->setText("10");
        // The preview only calculates, 10 * 0,5 = 5, so it works without the right to write.
        // Without the cash file it shows dashes.
        EXPECT_EQ(Text("LabSozialanteilAbs"), f.kassendatei ? "5" : "---");
        EXPECT_TRUE(dlg_.gezeigt.empty()) << dlg_.gezeigt[0].text;
        // Reading goes on.
        form_->MenuProtokoll->trigger();
        EXPECT_EQ(dlg_.Arten(), std::vector<std::string>{"Protokoll"});
        // Compared after all the keys, the preview and the reading of the log, so it covers each
        // of them.
        EXPECT_EQ(Bestand(dir_.Pfad()), vorher);
        EXPECT_EQ(LiesDatei(dir_ / ".quorvantel/protokoll"), protokoll);
        form_.reset();
    }
}

// Which book is open: the first entry of the "Buch" menu names its folder (disabled, for it
// only tells), as do the month field's tooltip and the window's file path; the caption stays.
TEST_F(FensterTest, DasOffeneBuchIstImMenueUndAmMonatsfeldGenannt) {
    const fs::path kurz = dir_ / "Pakt & Co";
    // Each of the two names stays below the usual limit of 255 characters for a file name, while
    // the path as a whole is much too long for a menu entry.
    const fs::path lang = dir_ / std::string(120, 'a') / std::string(120, 'b');
    fs::create_directories(kurz);
    fs::create_directories(lang);
    for (const fs::path& ordner : {dir_.Pfad(), kurz, lang}) {
        SCOPED_TRACE(ordner.string());
        // Holds for this turn of the loop only. The window is reset at the end of the turn, while
        // its folder is still the working directory.
        TArbeitsverzeichnis imOrdner(ordner);
        const std::string pfad = fs::canonical(ordner).string();
        Fenster();
        // value(0) gives a null pointer for an empty menu, so the comparison fails instead of
        // crashing.
        EXPECT_EQ(form_->MenuBuch->actions().value(0), form_->MenuBuchordner);
        EXPECT_FALSE(form_->MenuBuchordner->isEnabled());
        EXPECT_EQ(form_->MenuBuchordner->toolTip().toStdString(), "Buch: " + pfad);
        EXPECT_EQ(W("EdBuchMonat")->toolTip().toStdString(), "Buch: " + pfad);
        EXPECT_EQ(form_->windowFilePath().toStdString(), pfad);
        EXPECT_EQ(form_->windowTitle().toStdString(), Titelzeile);
        const QString text = form_->MenuBuchordner->text();
        if (ordner == lang) {
            // Shortened in the middle, the folder's own name still there.
            EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();
            // The end of the path tells one book from another, so it has to survive the
            // shortening.
            EXPECT_TRUE(text.endsWith(QString(8, 'b'))) << text.toStdString();
        } else {
            QString erwartet = QString::fromStdString(pfad);
            // A single "&" in a menu text marks an access key and is not shown; doubled, it
            // appears as itself. The folder "Pakt & Co" puts this to the test.
            EXPECT_EQ(text, QStringLiteral("&Buch: ") + erwartet.replace('&', "&&"));
        }
        form_.reset();
    }
}

// A script run taken back with Ctrl+Z: the question says what goes and proposes No.
TEST_F(FensterTest, SkriptlaufZuruecknehmenNenntWasGehtUndSchlaegtNeinVor) {
    TTempVerzeichnis skripte;
    SchreibeDatei(skripte / "kurz.txt", AlsDatei("NeuPakt,01.03.2006\n"
                                                 "Einzahlg,Elvorn,100\n"
                                                 "Einzahlg,Ruun,100\n"));
    Fenster();
    Zeige(0);
    dlg_.dateien = {QString::fromStdString((skripte / "kurz.txt").string())};
    Klick("BtnAuto");
    ASSERT_TRUE(fs::exists(dir_ / "Ruun.qvt"));
    const auto vorher = Inhalt(dir_.Pfad());
    dlg_.gezeigt.clear();
    // The whole script run is one step to take back. Declining has to leave both deposits and the
    // pact in place.
    dlg_.antworten = {false};
    Taste("CBEinTeilhaber", Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(dlg_.Arten(), std::vector<std::string>{"Warnfrage"});
    EXPECT_EQ(dlg_.gezeigt[0].titel + ": " + dlg_.gezeigt[0].text,
              "Rückgängig: Buchungsskript \"kurz.txt\" zurücknehmen? Das nimmt 2 Buchungen des "
              "Monats 200603 zurück.");
    EXPECT_EQ(Inhalt(dir_.Pfad()), vorher);
}

TEST_F(FensterTest, MenueNenntDenBefehlUndBlendetAbWasNichtGeht) {
    Fenster();
    Zeige(0);
    auto* zurueck = form_->MenuRueckgaengig;
    auto* wieder = form_->MenuWiederherstellen;
    const std::string einzahlung = "Einzahlung von 100 für Elvorn am 15.03.2006";
    const std::string pakt = "Anlegen des Pakts am 15.03.2006";
    // Checks both entries at once. An empty string means that there is nothing to take back or to
    // restore: the entry then shows its bare word and is disabled.
    auto pruefe = [&](const std::string& r, const std::string& w) {
        EXPECT_EQ(zurueck->text().toStdString(), "&Rückgängig" + (r.empty() ? "" : ": " + r));
        EXPECT_EQ(zurueck->isEnabled(), !r.empty());
        EXPECT_EQ(wieder->text().toStdString(), "&Wiederherstellen" + (w.empty() ? "" : ": " + w));
        EXPECT_EQ(wieder->isEnabled(), !w.empty());
    };
    pruefe("", "");
    dlg_.antworten = {true};
    Klick("BtnNeu");
    pruefe(pakt, "");
    W<QComboBox>("CBEinTeilhaber")->setEditText("Elvorn");
    Klick("BtnEinzahlen");
    pruefe(einzahlung, "");

    // Keys as users know them, with the focus on a button: the command goes, or comes back.
    struct TSchritt {
        int taste;
        Qt::KeyboardModifiers mod;
        std::string frage, rueckgaengig, wiederherstellen, einBuchungen;
        bool elvorn;
    };
    const Qt::KeyboardModifiers strg = Qt::ControlModifier;
    // The steps build on each other and must keep their order: take back, restore with Ctrl+Y,
    // take back again, restore with Ctrl+Shift+Z. What one step takes back is what the next one
    // offers to restore.
    const TSchritt schritte[] = {
        {Qt::Key_Z, strg, "Rückgängig: " + einzahlung + " zurücknehmen?", pakt, einzahlung, "0",
         false},
        {Qt::Key_Y, strg, "Wiederherstellen: " + einzahlung + " wiederherstellen?", einzahlung, "",
         "1", true},
        {Qt::Key_Z, strg, "Rückgängig: " + einzahlung + " zurücknehmen?", pakt, einzahlung, "0",
         false},
        {Qt::Key_Z, strg | Qt::ShiftModifier,
         "Wiederherstellen: " + einzahlung + " wiederherstellen?", einzahlung, "", "1", true},
    };
    for (const TSchritt& s : schritte) {
        SCOPED_TRACE(s.frage);
        dlg_.gezeigt.clear();
        dlg_.antworten = {true};
        Taste("BtnEinzahlen", s.taste, s.mod);
        ASSERT_EQ(dlg_.Arten(), std::vector<std::string>{"Frage"});
        EXPECT_EQ(dlg_.gezeigt[0].titel + ": " + dlg_.gezeigt[0].text, s.frage);
        pruefe(s.rueckgaengig, s.wiederherstellen);
        EXPECT_EQ(Text("LabEinBuchungen"), s.einBuchungen);
        // Taking back the partner's first deposit removes the file it made, and restoring brings
        // it back; an emptied file would not do.
        EXPECT_EQ(fs::exists(dir_ / "Elvorn.qvt"), s.elvorn);
    }

    // A file changed by hand: the notice names it, and nothing changes.
    const std::string elvorn = LiesDatei(dir_ / "Elvorn.qvt");
    // One more line break is enough: the file no longer has the bytes the command left, so putting
    // back the old state would lose a change made by hand.
    SchreibeDatei(dir_ / "Elvorn.qvt", elvorn + "\r\n");
    const auto vorher = Inhalt(dir_.Pfad());
    dlg_.gezeigt.clear();
    dlg_.antworten = {true};
    zurueck->trigger();
    ASSERT_EQ(dlg_.Arten(), (std::vector<std::string>{"Frage", "Hinweis"}));
    EXPECT_EQ(dlg_.gezeigt[1].text,
              "Rückgängig nicht möglich: Die Datei \"Elvorn.qvt\" wurde nach dem Befehl geändert.");
    EXPECT_EQ(Inhalt(dir_.Pfad()), vorher);
    // The refusal does not use up the step; it can be taken back once the file is as it was.
    pruefe(einzahlung, "");

    // The edit undone, a new window offers the same, and taking back the pact as well gives the
    // window of a book without one.
    SchreibeDatei(dir_ / "Elvorn.qvt", elvorn);
    Fenster();
    Zeige(0);
    // The actions belonged to the window just replaced. Both pointers are fetched anew before the
    // next check, and since the lambda holds them by reference it sees the new ones.
    zurueck = form_->MenuRueckgaengig;
    wieder = form_->MenuWiederherstellen;
    pruefe(einzahlung, "");
    // One answer for the deposit and one for the pact, taken back in that order. The steps come
    // from the book's folder, not from the window that made them.
    dlg_.antworten = {true, true};
    zurueck->trigger();
    zurueck->trigger();
    pruefe("", pakt);
    EXPECT_EQ(Knoepfe(), "000111");
    EXPECT_TRUE(Inhalt(dir_.Pfad()).empty());
}

TEST_F(FensterTest, EinTextfeldMitFokusBehaeltSeinEigenesRueckgaengig) {
    LegePaktAn({"Elvorn"});
    Fenster();
    Zeige(2);
    const auto vorher = Inhalt(dir_.Pfad());
    W("EdAusBetrag")->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "12");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    // Only that the typing was taken back is checked, not how much of it, as the field groups its
    // own steps.
    EXPECT_NE(Text("EdAusBetrag"), "12");
    W("CBAusTeilhaber")->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "Ruu");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    // A question here would mean that the key had reached the book, whose last deposit is there to
    // be taken back.
    EXPECT_TRUE(dlg_.gezeigt.empty());
    EXPECT_EQ(Inhalt(dir_.Pfad()), vorher);

    // A read-only field has no typing to take back: the command is asked for.
    Zeige(0);
    dlg_.antworten = {false};
    Taste("EdEinBetrag", Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dlg_.Arten(), std::vector<std::string>{"Frage"});
}

// Right after a booking the fields have nothing of their own to take back: Ctrl+Z and Ctrl+Y
// at the partner field that booked reach the book; typed again, the field takes them.
TEST_F(FensterTest, NachDerBuchungErreichenStrgZUndStrgYDasBuch) {
    LegePaktAn({});
    Fenster();
    Zeige(0);
    const std::string einzahlung = "Einzahlung von 100 für Tamberlind am 15.03.2006";
    W("CBEinTeilhaber")->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "Tam");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(fs::is_regular_file(dir_ / "Tamberlind.qvt"));
    QApplication::processEvents(); // the box shows the booked name
    // The following keys go to the focus without setting it again, so it has to stay in the field
    // that booked.
    ASSERT_EQ(QApplication::focusWidget(), W("CBEinTeilhaber"));
    EXPECT_EQ(Text("CBEinTeilhaber"), "Tamberlind");

    struct TSchritt {
        int taste;
        Qt::KeyboardModifiers mod;
        std::string frage;
        bool tamberlind;
    };
    const Qt::KeyboardModifiers strg = Qt::ControlModifier;
    // Each step starts from the state the one before left. The deposit comes and goes, while the
    // name in the field stays, so that it can be booked again at once.
    for (const TSchritt& s :
         {TSchritt{Qt::Key_Z, strg, "Rückgängig: " + einzahlung + " zurücknehmen?", false},
          TSchritt{Qt::Key_Y, strg, "Wiederherstellen: " + einzahlung + " wiederherstellen?", true},
          TSchritt{Qt::Key_Z, strg, "Rückgängig: " + einzahlung + " zurücknehmen?", false},
          TSchritt{Qt::Key_Z, strg | Qt::ShiftModifier,
                   "Wiederherstellen: " + einzahlung + " wiederherstellen?", true}}) {
        SCOPED_TRACE(s.frage);
        dlg_.gezeigt.clear();
        dlg_.antworten = {true};
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(s.taste), s.mod);
        ASSERT_EQ(dlg_.Arten(), std::vector<std::string>{"Frage"});
        EXPECT_EQ(dlg_.gezeigt[0].titel + ": " + dlg_.gezeigt[0].text, s.frage);
        EXPECT_EQ(fs::exists(dir_ / "Tamberlind.qvt"), s.tamberlind);
        EXPECT_EQ(Text("CBEinTeilhaber"), "Tamberlind");
    }

    // New typing is the field's again, to take back and to restore, and then the book's.
    dlg_.gezeigt.clear();
    // Puts the cursor behind the name and drops any selection, so that the x is added and does not
    // replace the name.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), "x");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, strg);
    EXPECT_EQ(Text("CBEinTeilhaber"), "Tamberlind");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, strg);
    EXPECT_EQ(Text("CBEinTeilhaber"), "Tamberlindx");
    EXPECT_TRUE(dlg_.gezeigt.empty());
    // The first Ctrl+Z takes the x back. The field then has nothing of its own left, so the second
    // one reaches the book and asks; the answer No keeps the deposit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, strg);
    dlg_.antworten = {false};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, strg);
    EXPECT_EQ(dlg_.Arten(), std::vector<std::string>{"Frage"});
    EXPECT_TRUE(fs::exists(dir_ / "Tamberlind.qvt"));

    // A name the completion filled in, which leaves no steps, goes back whole to the booked one.
    dlg_.gezeigt.clear();
    // With the booked name selected, the two letters replace it and the completion makes "Ruun" of
    // them.
    W<QComboBox>("CBEinTeilhaber")->lineEdit()->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), "Ru");
    ASSERT_EQ(Text("CBEinTeilhaber"), "Ruun");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, strg);
    EXPECT_EQ(Text("CBEinTeilhaber"), "Tamberlind");
    EXPECT_TRUE(dlg_.gezeigt.empty());
}

TEST_F(FensterTest, MenuesHabenZugriffstastenUndEinNameIstKeine) {
    Fenster();
    Zeige(0);
    // One access key each, none twice in a menu bar or a menu.
    auto taste = [](const QString& text) {
        // A doubled "&" is a visible character and no access key, so it goes before counting.
        // Exactly one mark must remain, and the letter after it is lowered because access keys do
        // not tell capitals from small letters.
        QString ohne = text;
        ohne.replace(QStringLiteral("&&"), QString());
        EXPECT_EQ(ohne.count('&'), 1) << text.toStdString();
        return ohne.mid(ohne.indexOf('&') + 1, 1).toLower();
    };
    QStringList oben;
    for (QAction* m : form_->menuBar()->actions()) {
        oben << taste(m->text());
        QStringList unten;
        for (QAction* a : m->menu()->actions())
            if (!a->isSeparator()) unten << taste(a->text());
        // removeDuplicates returns how many entries it removed, so 0 means that all the letters of
        // this menu differ.
        EXPECT_EQ(unten.removeDuplicates(), 0) << m->text().toStdString();
    }
    EXPECT_EQ(oben, QStringList({"b", "h"}));
    EXPECT_EQ(form_->MenuBuch->title(), "&Buch");
    EXPECT_EQ(form_->MenuHilfe->title(), "&Hilfe");
    EXPECT_EQ(form_->MenuProtokoll->text(), QString::fromUtf8("&Protokoll …"));
    EXPECT_EQ(form_->MenuProgrammende->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(form_->MenuUeber->text(), QString::fromUtf8("&Über Quorvantel"));

    // Alt and the letter open the menu.
    QTest::keyClick(form_.get(), Qt::Key_B, Qt::AltModifier);
    EXPECT_TRUE(form_->MenuBuch->isVisible());
    form_->MenuBuch->close();

    // A partner's "&" shows as itself.
    dlg_.antworten = {true};
    Klick("BtnNeu");
    // Unless doubled, the "&" in this name would make B a second access key of the entry and
    // vanish from the name.
    W<QComboBox>("CBEinTeilhaber")->setEditText("Anna&Bert");
    Klick("BtnEinzahlen");
    EXPECT_EQ(form_->MenuRueckgaengig->text().toStdString(),
              "&Rückgängig: Einzahlung von 100 für Anna&&Bert am 15.03.2006");
}

TEST_F(FensterTest, ProtokollUndUeberQuorvantel) {
    LegePaktAn({"Elvorn"});
    Fenster();
    form_->MenuProtokoll->trigger();
    ASSERT_EQ(dlg_.Arten(), std::vector<std::string>{"Protokoll"});
    // The pact was made by the operation itself, no command: only the deposit's line.
    EXPECT_EQ(OhneKette(dlg_.gezeigt[0].text),
              "15.03.2006 00:00:00\t1\teinzahlen Elvorn 100\tausgeführt\t"
              "A_Kassendaten200603.qvt\tElvorn.qvt");
    form_->MenuUeber->trigger();
    ASSERT_EQ(dlg_.Arten(), (std::vector<std::string>{"Protokoll", "Ueber"}));
    EXPECT_EQ(dlg_.gezeigt[1].text.rfind(Titelzeile, 0), 0u);
    // The window has to be visible first, or finding it hidden afterwards would prove nothing.
    form_->show();
    form_->MenuProgrammende->trigger();
    EXPECT_FALSE(form_->isVisible());
}

// A folder in the log's place: the deposit is booked with a notice naming the log, and the
// log's dialog is an error naming it.
TEST_F(FensterTest, EinOrdnerAnStelleDesProtokollsIstEinHinweisUndBeimLesenEinFehler) {
    LegePaktAn({"Elvorn"});
    fs::remove(dir_ / ".quorvantel/protokoll");
    // A folder under the log's name makes opening the log for writing fail for any user, also for
    // root, whom file rights would not stop.
    fs::create_directory(dir_ / ".quorvantel/protokoll");
    Fenster();
    W<QComboBox>("CBEinTeilhaber")->setEditText("Bertholt");
    Klick("BtnEinzahlen");
    // The booking stands although its log line could not be written: a failing log gives a notice
    // and does not take the deposit back.
    EXPECT_TRUE(fs::exists(dir_ / "Bertholt.qvt"));
    ASSERT_EQ(dlg_.Arten(), std::vector<std::string>{"Hinweis"});
    const std::string name = VollerName(".quorvantel/protokoll");
    EXPECT_EQ(dlg_.gezeigt[0].text.rfind("Eine Zeile fehlt im Protokoll", 0), 0u);
    EXPECT_NE(dlg_.gezeigt[0].text.find(name), std::string::npos) << dlg_.gezeigt[0].text;
    form_->MenuProtokoll->trigger();
    ASSERT_EQ(dlg_.Arten(), (std::vector<std::string>{"Hinweis", "Fehler"}));
    EXPECT_NE(dlg_.gezeigt[1].text.find(name), std::string::npos) << dlg_.gezeigt[1].text;
}

// The real dialogs, answered by a timer that finds the open dialog.
void Beantworte(std::function<void(QWidget*)> antwort) {
    // Call this before the dialog opens. A modal dialog blocks its caller in an event loop of its
    // own, and the timer fires in there with the dialog as the active modal widget. The callback
    // is copied, as this function has returned by then; what it refers to must live until the
    // dialog has closed. It gets null if no dialog is open.
    QTimer::singleShot(0, [antwort] { antwort(QApplication::activeModalWidget()); });
}

TEST(QtDialoge, SindDeutschOhneSymbolUndMitDemTitel) {
    TQtDialoge dlg(QStringLiteral("Quorvantel"));
    struct TFall {
        const char* druecke; // button text, or "Esc" / "Enter"
        bool ja;
    };
    for (const TFall f :
         {TFall{"Ja", true}, TFall{"Nein", false}, TFall{"Esc", false}, TFall{"Enter", true}}) {
        // "Esc" and "Enter" are sent as keys to find the default button and the cancelling one;
        // the other two are looked up by the text on the button.
        SCOPED_TRACE(f.druecke);
        QStringList knoepfe;
        QString titel;
        QMessageBox::Icon symbol = QMessageBox::Critical;
        Beantworte([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) return;
            titel = box->windowTitle();
            symbol = box->icon();
            for (auto* k : box->buttons())
                knoepfe << k->text();
            const QString d = QString::fromLatin1(f.druecke);
            if (d == "Esc" || d == "Enter")
                QTest::keyClick(box, d == "Esc" ? Qt::Key_Escape : Qt::Key_Return);
            else
                for (auto* k : box->buttons())
                    if (k->text() == d) k->click();
        });
        EXPECT_EQ(dlg.Frage(nullptr, "Neue Buchungsdateien anlegen?", "neuer Pakt"), f.ja);
        // The warning question is the same box with "Nein" for Enter.
        Beantworte([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) return;
            const QString d = QString::fromLatin1(f.druecke);
            if (d == "Esc" || d == "Enter")
                QTest::keyClick(box, d == "Esc" ? Qt::Key_Escape : Qt::Key_Return);
            else
                for (auto* k : box->buttons())
                    if (k->text() == d) k->click();
        });
        // Enter differs on purpose between the two questions: it means "Ja" for the plain one and
        // "Nein" for the warning, so that of the four ways only a press on "Ja" confirms the
        // warning.
        EXPECT_EQ(dlg.Warnfrage(nullptr, "Alles zurücknehmen?", "Rückgängig"),
                  f.ja && QString::fromLatin1(f.druecke) != "Enter");
        // Title, icon and buttons were recorded by the first callback only, so these checks are
        // about the plain question.
        EXPECT_EQ(titel, "neuer Pakt");
        EXPECT_EQ(symbol, QMessageBox::NoIcon);
        // The order of the buttons depends on the platform's style, so only their texts are
        // compared.
        knoepfe.sort();
        EXPECT_EQ(knoepfe, QStringList({"Ja", "Nein"}));
    }

    // A box with a single button has to close by Return and by Escape alike, both as an error and
    // as a notice.
    for (int taste : {Qt::Key_Return, Qt::Key_Escape}) {
        for (bool fehler : {false, true}) {
            QStringList knoepfe;
            QString titel, text;
            QMessageBox::Icon symbol = QMessageBox::Warning;
            bool offen = false;
            Beantworte([&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box) return;
                titel = box->windowTitle();
                text = box->text();
                symbol = box->icon();
                for (auto* k : box->buttons())
                    knoepfe << k->text();
                QTest::keyClick(box, static_cast<Qt::Key>(taste));
                // Read straight after the key, while still inside the box's event loop, so it
                // tells whether this key closed it.
                offen = box->isVisible();
            });
            if (fehler)
                dlg.Fehler(nullptr, "Datei nicht gefunden.");
            else
                dlg.Hinweis(nullptr, "Dieser Teilhaber existiert nicht.");
            EXPECT_EQ(titel, "Quorvantel");
            EXPECT_EQ(text, fehler ? "Datei nicht gefunden." : "Dieser Teilhaber existiert nicht.");
            EXPECT_EQ(symbol, fehler ? QMessageBox::Critical : QMessageBox::NoIcon);
            EXPECT_EQ(knoepfe, QStringList({"OK"}));
            EXPECT_FALSE(offen);
        }
    }
}

TEST(QtDialoge, ProtokollIstEineListeZumLesen) {
    TQtDialoge dlg(QStringLiteral("Quorvantel"));
    QStringList kopf, erste, letzte;
    int zeilen = 0;
    // Both start with the value the test does not want: if the callback never found the list, the
    // checks at the end would fail.
    bool bearbeitbar = true, offen = true;
    QString titel;
    Beantworte([&](QWidget* w) {
        auto* liste = w ? w->findChild<QTreeWidget*>("LstProtokoll") : nullptr;
        if (!liste) return;
        titel = w->windowTitle();
        for (int i = 0; i < liste->columnCount(); ++i)
            kopf << liste->headerItem()->text(i);
        zeilen = liste->topLevelItemCount();
        for (int i = 0; i < liste->columnCount(); ++i) {
            erste << liste->topLevelItem(0)->text(i);
            letzte << liste->topLevelItem(zeilen - 1)->text(i);
        }
        bearbeitbar = liste->editTriggers() != QAbstractItemView::NoEditTriggers;
        QTest::keyClick(w, Qt::Key_Escape);
        offen = w->isVisible();
    });
    // The fields are separated by tabs, and those from the fifth on are files, which share one
    // column. The first line has six fields, so its two files are joined with a comma; the second
    // has four and leaves the column empty.
    dlg.Protokoll(nullptr, {QString::fromUtf8("15.03.2006 10:00:00\t1\tpakt-anlegen\tausgeführt\t"
                                              "A_Kassendaten200603.qvt\tA_Quorvantel.qvt"),
                            QString::fromUtf8("15.03.2006 10:01:00\t-\teinzahlen Bob 100\t"
                                              "abgelehnt: zu kurz")});
    EXPECT_EQ(titel, "Protokoll");
    EXPECT_EQ(kopf, QStringList({"Zeit", "Nr.", "Befehl", "Ergebnis", "Dateien"}));
    EXPECT_EQ(zeilen, 2);
    EXPECT_EQ(erste, QStringList({"15.03.2006 10:00:00", "1", "pakt-anlegen",
                                  QString::fromUtf8("ausgeführt"),
                                  "A_Kassendaten200603.qvt, A_Quorvantel.qvt"}));
    EXPECT_EQ(letzte, QStringList({"15.03.2006 10:01:00", "-", "einzahlen Bob 100",
                                   "abgelehnt: zu kurz", ""}));
    EXPECT_FALSE(bearbeitbar);
    EXPECT_FALSE(offen);
}

TEST(QtDialoge, ZusammenfassungIstZumLesenUndKopieren) {
    TQtDialoge dlg(QStringLiteral("Quorvantel"));
    const QString text = QString::fromUtf8("Zeilen gelesen: 6\n\nÜbersprungen: Zeile 3: Grund\n");
    QString titel, gezeigt, kopiert;
    bool nurLesen = false, offen = true;
    // Text left by another program or test must not pass for the copied summary.
    QGuiApplication::clipboard()->clear();
    Beantworte([&](QWidget* w) {
        auto* feld = w ? w->findChild<QPlainTextEdit*>("TxtZusammenfassung") : nullptr;
        auto* kopieren = w ? w->findChild<QPushButton*>("BtnKopieren") : nullptr;
        if (!feld || !kopieren) return;
        titel = w->windowTitle();
        gezeigt = feld->toPlainText();
        nurLesen = feld->isReadOnly();
        // The click also gives the copy button the focus, which makes the following Return a real
        // test of the default button.
        QTest::mouseClick(kopieren, Qt::LeftButton);
        kopiert = QGuiApplication::clipboard()->text();
        // Enter is "OK", not the button just clicked.
        QTest::keyClick(w, Qt::Key_Return);
        offen = w->isVisible();
    });
    dlg.Zusammenfassung(nullptr, QStringLiteral("Autobuchen"), text);
    EXPECT_EQ(titel, "Autobuchen");
    EXPECT_EQ(gezeigt, text);
    EXPECT_TRUE(nurLesen);
    EXPECT_EQ(kopiert, text);
    EXPECT_FALSE(offen);
}

TEST(QtDialoge, DateiauswahlLaesstDasArbeitsverzeichnis) {
    // The script lies outside the working directory, as it does when a user browses to it. The
    // working directory is the book's folder, so a dialog that changed it would lead the next
    // booking into another book.
    TTempVerzeichnis arbeit, anderswo;
    TArbeitsverzeichnis cwd(arbeit.Pfad());
    SchreibeDatei(anderswo / "skript.txt", "NeuPakt,01.03.2006\r\n");
    const QString ziel = QString::fromStdString((anderswo / "skript.txt").string());
    TQtDialoge dlg(QStringLiteral("Quorvantel"));
    bool filterlos = false;
    Beantworte([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        if (!d) return;
        filterlos = d->nameFilters().size() == 1 && d->nameFilters()[0].endsWith("(*)");
        if (!filterlos) ADD_FAILURE() << d->nameFilters().join("|").toStdString();
        d->selectFile(ziel);
        // accept is protected in QFileDialog, so it is called by name; the direct connection runs
        // it at once, inside the dialog's event loop.
        QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
    });
    EXPECT_EQ(dlg.DateiWaehlen(nullptr), ziel);
    EXPECT_TRUE(filterlos);
    EXPECT_EQ(fs::current_path(), arbeit.Pfad());
}

// F1 from any control, and the menu entry, open the help: the README's first steps and the two
// manual pages as the build rendered them; a second F1 shows the same window again.
TEST_F(FensterTest, F1OeffnetDieHilfe) {
    Fenster();
    Zeige(0);
    EXPECT_EQ(form_->MenuHandbuch->text(), QString::fromUtf8("&Handbuch …"));
    EXPECT_EQ(form_->MenuHandbuch->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(form_->Hilfe(), nullptr); // nothing of it at the start
    Taste("CBEinTeilhaber", Qt::Key_F1);
    // Kept to compare with after closing: the window must only be hidden by that, so that the menu
    // entry shows the same one again with its text already loaded.
    THilfeFenster* hilfe = form_->Hilfe();
    ASSERT_TRUE(hilfe);
    EXPECT_TRUE(hilfe->isVisible());
    const QString schritte = hilfe->ErsteSchritteText->toPlainText();
    EXPECT_TRUE(schritte.startsWith(QStringLiteral("Erste Schritte"))) << schritte.toStdString();
    EXPECT_TRUE(schritte.contains(QStringLiteral("Pakt anlegen")));
    EXPECT_TRUE(schritte.contains(QStringLiteral("qvt pakt-anlegen --ja")));
    // The README is cut to its section on the first steps; the heading of another section would
    // mean that the cut failed.
    EXPECT_FALSE(schritte.contains(QStringLiteral("Was das Programm tut")));
    const QString fenster = hilfe->FensterText->toPlainText();
    const QString befehle = hilfe->QvtText->toPlainText();
    EXPECT_TRUE(fenster.contains(QStringLiteral("QUORVANTEL(1)")))
        << fenster.left(200).toStdString();
    EXPECT_TRUE(fenster.contains(QStringLiteral("ÜBERSICHT")));
    EXPECT_TRUE(befehle.contains(QStringLiteral("rueckgaengig")));
    EXPECT_FALSE(befehle.contains(QLatin1Char('\b'))); // no overstrike left as such
    EXPECT_EQ(hilfe->Seiten->count(), 3);
    hilfe->close();
    form_->MenuHandbuch->trigger();
    EXPECT_EQ(form_->Hilfe(), hilfe);
    EXPECT_TRUE(hilfe->isVisible());
}

TEST(Hilfe, ManseiteBehaeltFettUndKursiv) {
    // Manual pages mark bold by striking a character over itself, N, backspace, N, and italics by
    // an underscore, a backspace and the character. Neighbours of the same kind share one tag, so
    // four struck letters give one bold NAME. The last row strikes a letter of two UTF-8 bytes,
    // which only works when whole characters are compared and not bytes.
    const struct {
        const char* text;
        const char* html;
    } faelle[] = {
        {"", "<pre></pre>"},
        {"a < b", "<pre>a &lt; b</pre>"},
        {"N\bNA\bAM\bME\bE\n", "<pre><b>NAME</b>\n</pre>"},
        {"q\bqv\bvt\bt [_\bD_\bA]", "<pre><b>qvt</b> [<i>DA</i>]</pre>"},
        {"\xC3\x9C\b\xC3\x9C", "<pre><b>\xC3\x9C</b></pre>"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(ManseiteAlsHtml(QString::fromUtf8(f.text)), QString::fromUtf8(f.html)) << f.text;
    // The section runs from its heading to the next one of the same level. The deeper "### b"
    // stays inside, "## Weiter" ends it. Without a following heading it runs to the end of the
    // text, and without the section the result is empty.
    EXPECT_EQ(ErsteSchritte(QStringLiteral("# T\n## Erste Schritte\n\n1. a\n### b\n## Weiter\n")),
              QStringLiteral("## Erste Schritte\n\n1. a\n### b\n"));
    EXPECT_EQ(ErsteSchritte(QStringLiteral("# T\n## Erste Schritte\nx")),
              QStringLiteral("## Erste Schritte\nx"));
    EXPECT_EQ(ErsteSchritte(QStringLiteral("# T\n")), QString());
}

TEST(OrdnerFehlerText, NenntDenOrdner) {
    EXPECT_EQ(OrdnerFehlerText(QStringLiteral("Das Buchungsverzeichnis wird bereits von einem "
                                              "anderen Quorvantel-Programm benutzt."),
                               QStringLiteral("/home/elvorn/Quorvantel")),
              QStringLiteral("Das Buchungsverzeichnis wird bereits von einem anderen "
                             "Quorvantel-Programm benutzt.\n\nOrdner: /home/elvorn/Quorvantel"));
}

TEST(AnwendungsTitel, ErstesZeichenBleibtDerRestKlein) {
    // Folder and ending are dropped, the first character stays as it is and the rest is made
    // small. "QUORVANTEL.EXE" thus gives "Quorvantel", while "quorvantel" keeps its small q.
    const std::pair<const char*, const char*> faelle[] = {
        {"/usr/bin/quorvantel", "quorvantel"},
        {"/opt/QUORVANTEL.EXE", "Quorvantel"},
        {"/opt/Quorvantel.exe", "Quorvantel"},
        {"QuorVantel", "Quorvantel"},
    };
    for (const auto& [pfad, titel] : faelle)
        EXPECT_EQ(AnwendungsTitel(QString::fromLatin1(pfad)).toStdString(), titel) << pfad;
}

} // namespace

// A main of its own, because widgets need a QApplication before the first test makes one. Tests
// register themselves during static initialisation, so those defined below this function run as
// well.
int main(int argc, char** argv) {
    // Test discovery runs this binary at build time, without the tests' environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Has to come after the platform is set above, since the constructor loads the platform
    // plugin.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Every closing leaves an automatic backup of the book; the first one, beside the book, says
// once that a backup on the same disk is no backup, and never again for this book.
TEST_F(FensterTest, JederAbschlussSichertUndDerHinweisAufDieGleichePlatteKommtEinmal) {
    // The book starts in 200603. The first closing leaves a backup named after 200604 and the
    // second one after 200605, the months they lead into.
    LegePaktAn({"Elvorn"});
    Fenster();
    Zeige(1);
    for (int i = 0; i < 2; ++i) {
        // Each closing asks once, so each click has its own Yes.
        dlg_.antworten.push_back(true);
        Klick("Button2");
    }
    std::vector<std::string> zips;
    for (const auto& e : std::filesystem::directory_iterator(".quorvantel/sicherungen"))
        zips.push_back(e.path().filename().string());
    // A folder is listed in no fixed order. The month stands at the front of the name, so sorting
    // puts the first closing's backup first.
    std::sort(zips.begin(), zips.end());
    ASSERT_EQ(zips.size(), 2u);
    EXPECT_EQ(zips[0].rfind("Quorvantel-200604-", 0), 0u) << zips[0];
    EXPECT_EQ(zips[1].rfind("Quorvantel-200605-", 0), 0u) << zips[1];
    EXPECT_NE(zips[1].find("-auto.zip"), std::string::npos);
    int hinweise = 0;
    for (const auto& g : dlg_.gezeigt)
        if (g.art == "Hinweis") {
            ++hinweise;
            EXPECT_NE(g.text.find("auf derselben Platte wie das Buch"), std::string::npos)
                << g.text;
        }
    // Two closings and one notice: the second closing must stay quiet.
    EXPECT_EQ(hinweise, 1);
    // The book remembers in this file that the notice was shown. It lies in the book's hidden
    // folder, so the memory goes with the book and not with the user or the window.
    EXPECT_EQ(LiesDatei(".quorvantel/einstellungen"), "hinweis-gleiche-platte=gezeigt\n");
}
