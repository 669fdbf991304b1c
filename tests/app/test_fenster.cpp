// The window on Qt's offscreen platform: start-up, layout, keys, commands and dialogs, with the
// dialogs answered by a recording double and today fixed.
#include "app/dialoge.h"
#include "app/qvtbuchung.h"
#include "book/buch.h"
#include "fs/dateisystem.h"
#include "store/fehler.h"
#include "store/region.h"
#include "store/teilhabername.h"
#include "testhilfen.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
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

TDateTime Heute15032006() {
    return KodiereDatum(2006, 3, 15);
}

// Answers the window's dialogs from queues and records what was shown.
class TDialogAttrappe : public TDialoge {
public:
    struct TGezeigt {
        std::string art, titel, text;
    };
    std::vector<TGezeigt> gezeigt;
    std::deque<bool> antworten;
    std::deque<QString> dateien;

    void Hinweis(QWidget*, const QString& text) override {
        gezeigt.push_back({"Hinweis", "", text.toStdString()});
    }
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
    bool Frage(const std::string&, const std::string&) override { return true; }
    TDateTime Heute() override { return Heute15032006(); }
};

std::map<std::string, std::string> Inhalt(const fs::path& verzeichnis) {
    std::map<std::string, std::string> dateien;
    for (const auto& e : fs::directory_iterator(verzeichnis))
        if (e.path().filename() != ".quorvantel") // the journal's folder
            dateien[e.path().filename().string()] =
                e.is_regular_file() ? LiesDatei(e.path()) : std::string("<Verzeichnis>");
    return dateien;
}

class FensterTest : public ::testing::Test {
protected:
    TTempVerzeichnis dir_;
    TArbeitsverzeichnis cwd_{dir_.Pfad()};
    TDateisystem fs_{false};
    TDialogAttrappe dlg_;
    std::unique_ptr<TQvtBuchungForm> form_;

    // A pact begun on 15.03.2006, with one deposit for each name given.
    void LegePaktAn(std::initializer_list<const char*> einzahler) {
        TStilleOberflaeche ui;
        TDateisystem fs(false);
        TBuch buch(ui, fs, TRegion::Deutsch());
        buch.Start();
        buch.PaktNeu(Heute15032006());
        for (const char* name : einzahler)
            ASSERT_EQ(buch.BefehlEinzahlen(name, "100").art, TBefehlsErgebnis::TArt::Ausgefuehrt);
    }

    TQvtBuchungForm& Fenster(TRegion region = TRegion::Deutsch()) {
        form_ = std::make_unique<TQvtBuchungForm>(fs_, std::move(region), dlg_,
                                                  [] { return Heute15032006(); });
        return *form_;
    }

    template <class T = QWidget> T* W(const char* name) {
        T* w = form_->findChild<T*>(QString::fromLatin1(name));
        if (!w) throw std::runtime_error(std::string("kein Steuerelement ") + name);
        return w;
    }
    std::string Text(const char* name) {
        QWidget* w = W(name);
        if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
        if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
        if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText().toStdString();
        return qobject_cast<QPushButton*>(w)->text().toStdString();
    }
    // The state of the six command buttons, in the order of their names below.
    std::string Knoepfe() {
        std::string s;
        for (const char* n :
             {"BtnEinzahlen", "Button2", "BtnAuszahlen", "BtnNeu", "Button3", "BtnAuto"})
            s += W(n)->isEnabled() ? '1' : '0';
        return s;
    }
    void Zeige(int seite) {
        form_->show();
        W<QTabWidget>("PageControl1")->setCurrentIndex(seite);
        QApplication::setActiveWindow(form_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    }
    // A key as the user presses it: at the control that has the focus.
    void Taste(const char* fokus, int taste, Qt::KeyboardModifiers mod = Qt::NoModifier) {
        W(fokus)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(taste), mod);
    }
    void Klick(const char* knopf) { QTest::mouseClick(W(knopf), Qt::LeftButton); }
};

TEST_F(FensterTest, ErsterStartImLeerenVerzeichnisSchreibtNichtsUndBietetNurDenAnfang) {
    Fenster();
    EXPECT_TRUE(Inhalt(dir_.Pfad()).empty());
    EXPECT_TRUE(dlg_.gezeigt.empty());
    EXPECT_EQ(Text("EdEinBetrag"), "100");
    EXPECT_EQ(Text("EdBuchMonat"), "");
    for (const char* n :
         {"LabEinBuchungen", "LabAusBuchungen", "LabKassenbestand", "LabSozialanteil",
          "LabEigenanteil", "LabSozialanteilAbs", "LabEigenanteilAbs"})
        EXPECT_EQ(Text(n), "---") << n;
    EXPECT_EQ(Knoepfe(), "000111");
    EXPECT_EQ(W<QTabWidget>("PageControl1")->currentWidget(), W("TabSheet1"));
    // Shown, the window has the focus in the partner field, ready for a name.
    Zeige(0);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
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
    EXPECT_EQ(Text("LabKassenbestand"), "200");
    EXPECT_EQ(Text("LabSozialanteil"), "0,5");
    EXPECT_EQ(Text("LabEigenanteil"), "0,5");
    EXPECT_EQ(Knoepfe(), "111010");
    EXPECT_TRUE(dlg_.gezeigt.empty());
}

// Under other regional settings (C.UTF-8's) the window works a German book in its own form,
// as qvt does: the same start-up decides it.
TEST_F(FensterTest, EinDeutschesBuchUnterAnderenEinstellungen) {
    LegePaktAn({"Tamberlind"});
    TRegion c = TRegion::Rueckfall();
    c.KurzesDatum = "MM/dd/yy";
    Fenster(c);
    EXPECT_TRUE(dlg_.gezeigt.empty());
    EXPECT_EQ(Text("LabSozialanteil"), "0,5");
    EXPECT_EQ(Text("EdEinBetrag"), "100");
    Zeige(0);
    W<QComboBox>("CBEinTeilhaber")->setEditText("Elvorn");
    Taste("CBEinTeilhaber", Qt::Key_Return);
    EXPECT_NE(
        LiesDatei(dir_ / "A_Kassendaten200603.qvt")
            .find("[TeilhaberEinzahlungen 15.03.2006]\r\nTamberlind_1=100\r\nElvorn_1=100\r\n"),
        std::string::npos);
    Zeige(2);
    W<QLineEdit>("EdAusBetrag")->setText("12,5");
    EXPECT_EQ(Text("LabSozialanteilAbs"), "6,25");
}

TEST_F(FensterTest, StartMitPaktOhneKassendateiLegtSieAn) {
    SchreibeDatei(dir_ / "A_Quorvantel.qvt", AlsDatei("[aktuelle Daten]\n"
                                                      "Buchungsmonat=200611\n"
                                                      "Beitrag=120,5\n"
                                                      "Sozialanteil=0,25\n\n"));
    Fenster();
    EXPECT_TRUE(fs::is_regular_file(dir_ / "A_Kassendaten200611.qvt"));
    EXPECT_EQ(Text("EdEinBetrag"), "120,5");
    EXPECT_EQ(Text("EdBuchMonat"), "200611");
    EXPECT_EQ(Text("LabEinBuchungen"), "0");
    EXPECT_EQ(Text("LabKassenbestand"), "0");
    EXPECT_EQ(Text("LabSozialanteil"), "0,25");
    EXPECT_EQ(Text("LabEigenanteil"), "0,75");
}

TEST_F(FensterTest, NamenPlaetzeUndBeschriftungenFolgenDerTabelle) {
    struct TPlatz {
        const char* name;
        const char* eltern;
        int x, y, b, h; // b, h < 0: the control sizes itself
        const char* text;
        int rechts; // a caption must end before this x (0: no neighbour)
    };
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
        const int seite = seiten->indexOf(w);
        if (std::string(p.eltern) == "PageControl1") {
            ASSERT_GE(seite, 0);
            EXPECT_EQ(seiten->tabText(seite), text);
            EXPECT_EQ(seiten->tabBar()->tabRect(seite).width(), 195);
            EXPECT_LE(seiten->tabBar()->fontMetrics().horizontalAdvance(text), 185);
            EXPECT_GE(w->width(), 593);
            EXPECT_GE(w->height(), 289);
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
            EXPECT_LT(l->x() + l->width(), p.rechts);
        } else if (auto* k = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(k->text(), text);
            EXPECT_LE(k->fontMetrics().horizontalAdvance(text) + 8, k->width());
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            EXPECT_EQ(e->text(), text);
        }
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
    EXPECT_EQ(form_->size(), QSize(617, 449 + leiste->height()));
    EXPECT_EQ(form_->minimumSize(), form_->maximumSize());
    EXPECT_EQ(form_->windowTitle().toStdString(),
              "Quorvantel Buchungsprogramm – © 2026 die Quorvantel-Entwickler, MIT-Lizenz");
    EXPECT_LE(form_->font().pointSizeF(), 8.5);

    for (const char* n : {"EdEinBetrag", "EdBuchMonat"}) {
        auto* e = W<QLineEdit>(n);
        EXPECT_TRUE(e->isReadOnly()) << n;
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
        EXPECT_EQ(c->completer()->model(), c->model());
    }

    // Tab order within each group, as the focus chain visits the named controls.
    const std::vector<std::vector<std::string>> gruppen = {
        {"CBEinTeilhaber", "EdEinBetrag", "BtnEinzahlen"},
        {"BtnAuszahlen", "CBAusTeilhaber", "EdAusBetrag"},
        {"Button3", "EdBuchMonat", "BtnAuto", "BtnNeu"}};
    std::vector<std::string> kette;
    for (QWidget* w = form_->nextInFocusChain(); w != form_.get(); w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus) kette.push_back(w->objectName().toStdString());
    for (const auto& g : gruppen) {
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
    EXPECT_EQ(Text("CBEinTeilhaber"), "Tamberlind");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(fs::is_regular_file(dir_ / "Tamberlind.qvt"));
    EXPECT_EQ(W<QComboBox>("CBEinTeilhaber")->count(), 4);
}

// Typing the start of a partner in small letters completes it in small letters; Enter books
// the partner whose file that is, once, under the file's name, which the box then shows, and the
// second deposit of the month is refused. With and without the partner's file before.
TEST_F(FensterTest, KleingeschriebenerAnfangBuchtDieDateiDesTeilhabersEinmal) {
    const std::string zweite =
        "Für diesen Tag / Monat existiert eine Buchung. Bitte die Korrektur benutzen";
    for (bool dateiDa : {true, false}) {
        SCOPED_TRACE(dateiDa ? "mit Datei" : "ohne Datei");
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
            W<QComboBox>("CBEinTeilhaber")->setEditText(QString());
            W("CBEinTeilhaber")->setFocus();
            QTest::keyClicks(QApplication::focusWidget(), "elv");
            EXPECT_EQ(Text("CBEinTeilhaber"), "elvorn");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();
            EXPECT_EQ(Text("CBEinTeilhaber"), "Elvorn");
            EXPECT_FALSE(fs::exists(dir_ / "elvorn.qvt"));
            EXPECT_EQ(Text("LabEinBuchungen"), "1");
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
    const char* fokus[] = {"CBEinTeilhaber", "Button2", "EdAusBetrag"};
    for (int seite = 0; seite < 3; ++seite) {
        SCOPED_TRACE(seite);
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
    for (const TFall f :
         {TFall{false, false, false}, TFall{false, true, true}, TFall{true, false, true}}) {
        SCOPED_TRACE(std::to_string(f.antwort) + std::to_string(f.paktVonAussen));
        for (const auto& e : fs::directory_iterator(dir_.Pfad()))
            fs::remove_all(e.path());
        dlg_.gezeigt.clear();
        Fenster();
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
            EXPECT_EQ(Inhalt(dir_.Pfad()), vorher);
        }
    }
}

// After an error the commands offered follow the book on disk (the values stay as they were),
// and "Pakt anlegen" refuses, even when still offered, while a pact file exists.
TEST_F(FensterTest, NachEinemFehlerFolgenDieKnoepfeDemBuch) {
    TTempVerzeichnis skripte;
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
        ASSERT_EQ(Knoepfe(), "000111");
        f.befehl();
        ASSERT_EQ(dlg_.Arten(), f.arten);
        EXPECT_EQ(dlg_.gezeigt.back().text, f.meldung);
        EXPECT_EQ(Knoepfe(), "111010");
        EXPECT_EQ(Text("LabEinBuchungen"), "---");
        if (std::string(f.name) == "PaktVonAussen") {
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
    const std::string alt = "SozVerh\xE4ltnisregler=0,5\r\n";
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
    EXPECT_EQ(Text("LabSozialanteilAbs"), "20");
    EXPECT_EQ(Text("LabEigenanteilAbs"), "80");
    dlg_.antworten = {true};
    Klick("BtnAuszahlen");
    ASSERT_EQ(dlg_.Arten(), std::vector<std::string>{"Frage"});
    EXPECT_EQ(dlg_.gezeigt[0].titel, "Leistungsbuchung");
    EXPECT_EQ(dlg_.gezeigt[0].text, "Ist der Eigenanteil auf dem Bankkonto?");
    const std::string teilhaber = LiesDatei(dir_ / "Elvorn.qvt");
    EXPECT_NE(teilhaber.find("[Eigenanteil]\r\n15.03.2006_1=50\r\n"), std::string::npos);
    EXPECT_EQ(Text("LabKassenbestand"), "50");
    EXPECT_EQ(Text("LabAusBuchungen"), "1");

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
    auto pruefePunkt = [&](const std::string& text) {
        EXPECT_EQ(text.rfind(erstellen, 0), 0u) << text;
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.back(), '.');
        EXPECT_GT(static_cast<unsigned char>(text[text.size() - 2]), '.') << text;
    };

    // At start-up: the window still opens, and booking says why it cannot.
    LegePaktAn({});
    fs::remove(dir_ / kasse);
    fs_.Stoerung = [&](TAufruf a, const std::string& name) {
        return a == TAufruf::Oeffnen && name == kasse ? ENOSPC : 0;
    };
    Fenster();
    ASSERT_EQ(dlg_.Arten(), std::vector<std::string>{"Fehler"});
    pruefePunkt(dlg_.gezeigt[0].text);
    EXPECT_EQ(Knoepfe(), "111010");
    EXPECT_EQ(Text("EdBuchMonat"), "200603");
    W<QComboBox>("CBEinTeilhaber")->setEditText("Elvorn");
    Klick("BtnEinzahlen");
    ASSERT_EQ(dlg_.Arten(), (std::vector<std::string>{"Fehler", "Fehler"}));
    pruefePunkt(dlg_.gezeigt[1].text);
    EXPECT_FALSE(fs::exists(dir_ / "Elvorn.qvt"));

    // During a booking: the command ends, the window goes on.
    fs_.Stoerung = nullptr;
    dlg_.gezeigt.clear();
    Fenster();
    ASSERT_TRUE(dlg_.gezeigt.empty());
    // Once: the book is read again after the error and shows what the disk holds.
    fs_.Stoerung = [&, einmal = true](TAufruf a, const std::string& name) mutable {
        const bool treffer = einmal && a == TAufruf::Oeffnen && name == kasse;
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
    for (std::size_t i = 0; i < TQvtBuchungForm::FortschrittAbZeilen; ++i)
        lang += "Datum,02.03.2006\r\n";
    lang += "Einzahlg,Elvorn,100\r\n";
    SchreibeDatei(skripte / "lang.txt", lang);

    struct TFall {
        const char* skript;
        bool fortschritt;
        const char* einBuchungen;
    };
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
        if (f.fortschritt)
            QTimer::singleShot(0, [&] {
                gesehen = true;
                auto* d = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
                modal = d && d->isVisible() && d->windowModality() == Qt::ApplicationModal;
                if (QWidget* fokus = form_->focusWidget())
                    QTest::keyClick(fokus, Qt::Key_Q, Qt::ControlModifier);
                blieb = form_->isVisible();
            });
        Klick("BtnAuto");
        if (f.fortschritt) {
            EXPECT_TRUE(gesehen);
            EXPECT_TRUE(modal);
            EXPECT_TRUE(blieb);
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(fs::current_path(), dir_.Pfad());
        EXPECT_EQ(Text("LabEinBuchungen"), f.einBuchungen);
        EXPECT_EQ(fs::exists(dir_ / "A_Quorvantel.qvt"), *f.skript != 0);
        EXPECT_EQ(Inhalt(skripte.Pfad()).size(), 2u);
        EXPECT_EQ(dlg_.Arten(), std::vector<std::string>{"Datei"});
        EXPECT_EQ(W("BtnAuto")->isEnabled(), *f.skript == 0);
        form_.reset();
    }
}

TEST_F(FensterTest, MenueNenntDenBefehlUndBlendetAbWasNichtGeht) {
    Fenster();
    Zeige(0);
    auto* zurueck = form_->MenuRueckgaengig;
    auto* wieder = form_->MenuWiederherstellen;
    const std::string einzahlung = "Einzahlung von 100 für Elvorn am 15.03.2006";
    const std::string pakt = "Anlegen des Pakts am 15.03.2006";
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
        EXPECT_EQ(fs::exists(dir_ / "Elvorn.qvt"), s.elvorn);
    }

    // A file changed by hand: the notice names it, and nothing changes.
    const std::string elvorn = LiesDatei(dir_ / "Elvorn.qvt");
    SchreibeDatei(dir_ / "Elvorn.qvt", elvorn + "\r\n");
    const auto vorher = Inhalt(dir_.Pfad());
    dlg_.gezeigt.clear();
    dlg_.antworten = {true};
    zurueck->trigger();
    ASSERT_EQ(dlg_.Arten(), (std::vector<std::string>{"Frage", "Hinweis"}));
    EXPECT_EQ(dlg_.gezeigt[1].text,
              "Rückgängig nicht möglich: Die Datei \"Elvorn.qvt\" wurde nach dem Befehl geändert.");
    EXPECT_EQ(Inhalt(dir_.Pfad()), vorher);
    pruefe(einzahlung, "");

    // The edit undone, a new window offers the same, and taking back the pact as well gives the
    // window of a book without one.
    SchreibeDatei(dir_ / "Elvorn.qvt", elvorn);
    Fenster();
    Zeige(0);
    zurueck = form_->MenuRueckgaengig;
    wieder = form_->MenuWiederherstellen;
    pruefe(einzahlung, "");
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
    EXPECT_NE(Text("EdAusBetrag"), "12");
    W("CBAusTeilhaber")->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "Ruu");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(dlg_.gezeigt.empty());
    EXPECT_EQ(Inhalt(dir_.Pfad()), vorher);

    // A read-only field has no typing to take back: the command is asked for.
    Zeige(0);
    dlg_.antworten = {false};
    Taste("EdEinBetrag", Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dlg_.Arten(), std::vector<std::string>{"Frage"});
}

TEST_F(FensterTest, MenuesHabenZugriffstastenUndEinNameIstKeine) {
    Fenster();
    Zeige(0);
    // One access key each, none twice in a menu bar or a menu.
    auto taste = [](const QString& text) {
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
    EXPECT_EQ(dlg_.gezeigt[0].text, "15.03.2006 00:00:00\t1\teinzahlen Elvorn 100\tausgeführt\t"
                                    "A_Kassendaten200603.qvt\tElvorn.qvt");
    form_->MenuUeber->trigger();
    ASSERT_EQ(dlg_.Arten(), (std::vector<std::string>{"Protokoll", "Ueber"}));
    EXPECT_EQ(dlg_.gezeigt[1].text.rfind(Titelzeile, 0), 0u);
    form_->show();
    form_->MenuProgrammende->trigger();
    EXPECT_FALSE(form_->isVisible());
}

// A folder in the log's place: the deposit is booked with a notice naming the log, and the
// log's dialog is an error naming it.
TEST_F(FensterTest, EinOrdnerAnStelleDesProtokollsIstEinHinweisUndBeimLesenEinFehler) {
    LegePaktAn({"Elvorn"});
    fs::remove(dir_ / ".quorvantel/protokoll");
    fs::create_directory(dir_ / ".quorvantel/protokoll");
    Fenster();
    W<QComboBox>("CBEinTeilhaber")->setEditText("Bertholt");
    Klick("BtnEinzahlen");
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
        EXPECT_EQ(titel, "neuer Pakt");
        EXPECT_EQ(symbol, QMessageBox::NoIcon);
        knoepfe.sort();
        EXPECT_EQ(knoepfe, QStringList({"Ja", "Nein"}));
    }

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

TEST(QtDialoge, DateiauswahlLaesstDasArbeitsverzeichnis) {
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
        QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
    });
    EXPECT_EQ(dlg.DateiWaehlen(nullptr), ziel);
    EXPECT_TRUE(filterlos);
    EXPECT_EQ(fs::current_path(), arbeit.Pfad());
}

TEST(AnwendungsTitel, ErstesZeichenBleibtDerRestKlein) {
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

int main(int argc, char** argv) {
    // Test discovery runs this binary at build time, without the tests' environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
