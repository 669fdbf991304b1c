#include "app/qvtbuchung.h"

#include "app/hilfe.h"
#include "app/verlauf.h" // the windows the form owns

#include "base/fehler.h"
#include "transaction/journal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace qvt {

namespace {

// Fills both partner boxes as suggestions only; the boxes are editable, so other names can be
// typed and reach the book.
const QStringList Teilhaber{"Elvorn", "Tamberlind", "Ruun", "Yselde"};

// Page buttons 195 pixels wide: 185 of text area, 3 of padding and 2 of border on each side.
// Page buttons 195 wide, whatever their caption. A tab bar of its own rather than a style
// sheet: a style sheet would put every control of the window through the slower sheet style.
class TSeitenleiste : public QTabBar {
protected:
    QSize tabSizeHint(int index) const override {
        QSize groesse = QTabBar::tabSizeHint(index);
        groesse.setWidth(195);
        return groesse;
    }
};

class TSeiten : public QTabWidget {
public:
    // setTabBar() is protected, hence the subclass, and it has to be called before the first page
    // is added.
    explicit TSeiten(QWidget* eltern) : QTabWidget(eltern) { setTabBar(new TSeitenleiste); }
};

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// A progress dialog the user cannot close: the script runs to its end or to its error.
class TFortschrittsDialog : public QProgressDialog {
public:
    using QProgressDialog::QProgressDialog;

protected:
    // Esc would otherwise cancel the dialog. Together with the two overrides below, this leaves
    // fortschritt_.reset() as the way to remove it, since a destructor asks neither closeEvent()
    // nor reject().
    void keyPressEvent(QKeyEvent* taste) override {
        if (taste->key() == Qt::Key_Escape) return;
        QProgressDialog::keyPressEvent(taste);
    }
    void closeEvent(QCloseEvent* ereignis) override { ereignis->ignore(); }
    void reject() override {}
};

// What a field held when it last started afresh, and whether the user typed since: the
// inline completion sets the text anew, which leaves the field no undo steps of its own.
constexpr const char* Anfangstext = "qvtAnfangstext";
constexpr const char* Getippt = "qvtGetippt";

void MerkeGetipptes(QLineEdit* e) {
    QObject::connect(e, &QLineEdit::textEdited, e, [e] { e->setProperty(Getippt, true); });
}

void BeginneNeu(QLineEdit* e) {
    e->setProperty(Anfangstext, e->text());
    e->setProperty(Getippt, false);
}

// Like the helpers below, returns a control that belongs to its parent, so nobody deletes it by
// hand. The place is given in the parent's coordinates.
QFrame* Tafel(QWidget* eltern, const char* name, QRect platz, int randBreite) {
    auto* f = new QFrame(eltern);
    f->setObjectName(name);
    f->setFrameStyle(QFrame::Panel | QFrame::Raised);
    f->setLineWidth(randBreite);
    f->setGeometry(platz);
    return f;
}

QLabel* Beschriftung(QWidget* eltern, const char* name, const QString& text, int x, int y) {
    auto* l = new QLabel(text, eltern);
    l->setObjectName(name);
    l->move(x, y);
    // No layout manages the labels, so they have to take the size of their text themselves.
    l->adjustSize();
    return l;
}

QPushButton* Knopf(QWidget* eltern, const char* name, const QString& text, QRect platz) {
    auto* b = new QPushButton(text, eltern);
    b->setObjectName(name);
    b->setGeometry(platz);
    return b;
}

QLineEdit* Feld(QWidget* eltern, const char* name, QRect platz, bool nurLesen) {
    auto* e = new QLineEdit(eltern);
    e->setObjectName(name);
    e->setGeometry(platz);
    if (nurLesen) {
        e->setReadOnly(true);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
        p.setColor(QPalette::Text, p.color(QPalette::ToolTipText));
        e->setPalette(p);
    }
    MerkeGetipptes(e);
    return e;
}

QComboBox* Auswahl(QWidget* eltern, const char* name, QRect platz) {
    auto* c = new QComboBox(eltern);
    c->setObjectName(name);
    c->setEditable(true);
    c->addItems(Teilhaber);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCurrentIndex(-1);
    c->setEditText(QString());
    // The editable box's own completer completes the names inline, without letter case; a
    // second one would only cost the start its models.
    MerkeGetipptes(c->lineEdit());
    c->setGeometry(platz);
    return c;
}

// The name the partner box shows once Enter has completed it: the item that matches the typed
// text without letter case, as the box picks it then, else the text itself.
std::string AngezeigterName(const QComboBox* c) {
    const QString text = c->currentText();
    // MatchFixedString compares the whole text without letter case: "ruun" returns "Ruun", while
    // "Ru" finds nothing and is passed on as typed.
    const int i = c->findText(text, Qt::MatchFixedString);
    return (i >= 0 ? c->itemText(i) : text).toStdString();
}

// Shows the name a booking was made for, as the partner's file has it.
void ZeigeGebuchtenNamen(QComboBox* c, const std::string& name) {
    if (name.empty()) return;
    const QString q = QString::fromStdString(name);
    c->setEditText(q);
    // The key that booked reaches the box afterwards, which then completes its text itself.
    // Set again in any case: the field starts afresh, with nothing of its own to take back.
    QTimer::singleShot(0, c, [c, q] {
        c->setEditText(q);
        BeginneNeu(c->lineEdit());
    });
}

// A value at its place, as wide as it is; one wider than the room left to the panel's edge is
// shortened with "…" and shown whole as the label's tooltip.
void SetzeWert(QLabel* l, const std::string& text) {
    const QString wert = Q(text);
    l->setText(wert);
    l->adjustSize();
    const int platz = l->parentWidget()->contentsRect().right() + 1 - l->x();
    if (l->width() <= platz) {
        l->setToolTip(QString());
        return;
    }
    l->setText(l->fontMetrics().elidedText(wert, Qt::ElideRight, platz));
    l->setToolTip(wert);
    l->resize(platz, l->height());
}

// A command's description in a menu entry: an "&" of its own is no access key.
QString OhneZugriffstaste(const std::string& text) {
    return Q(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

// buch_ receives this form before any control exists, so the constructor of the book must not call
// back into the display. The filter sits on the application because a key press goes to the
// focused control, not to the window.
TQvtBuchungForm::TQvtBuchungForm(TDateisystem& fs, TRegion region, TDialoge& dialoge, THeute heute,
                                 QWidget* parent)
    : QMainWindow(parent), dialoge_(dialoge), heute_(std::move(heute)),
      buch_(*this, fs, std::move(region)) {
    FormCreate();
    qApp->installEventFilter(this);
}

TQvtBuchungForm::~TQvtBuchungForm() {
    // Taken off before the members are destroyed, so that no event reaches a half-dismantled form.
    qApp->removeEventFilter(this);
}

// The date source main() hands to the constructor. It yields the day alone; Jetzt() adds the time
// of day as a fraction.
TDateTime TQvtBuchungForm::LokalesHeute() {
    const QDate d = QDate::currentDate();
    return KodiereDatum(d.year(), d.month(), d.day());
}

void TQvtBuchungForm::FormCreate() {
    ErzeugeSteuerelemente();
    // Asked before the start, which may have to write: a book that cannot be written is only
    // read, as it is on disk.
    nurLesen_ = buch_.Fs().Schreibschutz(BuchOrdner);
    const bool paktDa = buch_.PaktExistiert();
    BtnNeu->setEnabled(!paktDa);
    try {
        if (nurLesen_)
            buch_.StartNurLesen();
        else
            buch_.Start();
        if (auto schaden = buch_.SchadensHinweis()) dialoge_.Hinweis(this, Q(*schaden));
    } catch (const std::exception& e) {
        startFehler_ = e.what();
        dialoge_.Fehler(this, Q(FehlerboxText(e.what())));
        TAnzeigeDaten d;
        d.paktExistiert = buch_.PaktExistiert();
        d.buchMonat = buch_.BuchMonat();
        Anzeige(d);
        BtnNeu->setEnabled(!paktDa && !nurLesen_);
        BtnAuto->setEnabled(!paktDa && !nurLesen_);
    }
    EdEinBetrag->setText(Q(buch_.EinBetragText()));
    BuchordnerZeigen();
    MenueAktualisieren();
    if (nurLesen_) NurLesenZeigen();
}

QString TQvtBuchungForm::NurLesenText() const {
    return QStringLiteral("Nur lesen: ") + Q(nurLesen_.value_or(std::string()));
}

void TQvtBuchungForm::NurLesenZeigen() {
    const QString text = NurLesenText();
    setWindowTitle(QString::fromUtf8(Titelzeile) + QString::fromUtf8(" – ") + text);
    for (QWidget* w :
         std::initializer_list<QWidget*>{BtnEinzahlen, Button2, BtnAuszahlen, BtnNeu, BtnAuto})
        w->setToolTip(text);
    for (QAction* a : {MenuRueckgaengig, MenuWiederherstellen})
        a->setToolTip(text);
    KnoepfeAktualisieren();
    std::string hinweis = *nurLesen_ + ". Das Buch wird nur angezeigt: Buchen, Abschließen, "
                                       "Autobuchen und Rückgängig gehen erst, wenn es beschreibbar "
                                       "ist";
    // What a crash left cannot be put back here: the files may show a command half written.
    if (!buch_.Fs().Fehlt(JournalName))
        hinweis += ". Ein unterbrochener Befehl liegt noch im Journal \"" +
                   VollerName(JournalName) +
                   "\"; das Buch kann deshalb einen halb geschriebenen Stand zeigen, bis ein "
                   "Start auf dem beschreibbaren Buch ihn zurücknimmt";
    dialoge_.Hinweis(this, QStringLiteral("Nur lesen: ") + Q(hinweis) + QLatin1Char('.'));
}

bool TQvtBuchungForm::NurLesenGemeldet() {
    if (!nurLesen_) return false;
    dialoge_.Hinweis(this, NurLesenText() + QLatin1Char('.'));
    return true;
}

void TQvtBuchungForm::BuchordnerZeigen() {
    // The working directory is the book's folder (-C, --buchordner, QUORVANTEL_BUCH).
    const QString ordner = QDir::toNativeSeparators(QDir::currentPath());
    setWindowFilePath(QDir::currentPath());
    const QString text = QStringLiteral("Buch: ") + ordner +
                         (nurLesen_ ? QStringLiteral(" (nur lesen)") : QString());
    EdBuchMonat->setToolTip(text);
    MenuBuchordner->setToolTip(text);
    // A long path is shortened in its middle; the tooltip has it whole.
    QString kurz = QFontMetrics(MenuBuch->font()).elidedText(ordner, Qt::ElideMiddle, 420);
    MenuBuchordner->setText(QStringLiteral("&Buch: ") + kurz.replace('&', QStringLiteral("&&")) +
                            (nurLesen_ ? QStringLiteral(" (nur lesen)") : QString()));
}

void TQvtBuchungForm::ErzeugeSteuerelemente() {
    setObjectName("QvtBuchungForm");
    setWindowTitle(QString::fromUtf8(Titelzeile));
    setFont(QFont(QStringLiteral("DejaVu Sans"), 8));

    // The client area below the menu bar, where the layout's places are measured.
    Clientbereich = new QWidget(this);
    Clientbereich->setObjectName("Clientbereich");
    Clientbereich->setFixedSize(617, 449);
    setCentralWidget(Clientbereich);

    Panel = new QFrame(Clientbereich);
    Panel->setObjectName("Panel");
    Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel->setGeometry(0, 0, 617, 449);

    PageControl1 = new TSeiten(Panel);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setGeometry(8, 8, 601, 329);
    PageControl1->setUsesScrollButtons(false);
    PageControl1->tabBar()->setExpanding(false);
    PageControl1->tabBar()->setDrawBase(false);

    auto seite = [&](const char* name, const char* text) {
        auto* s = new QWidget;
        s->setObjectName(name);
        PageControl1->addTab(s, QString::fromUtf8(text));
        return s;
    };
    TabSheet1 = seite("TabSheet1", "Einzahlungen");
    TabSheet2 = seite("TabSheet2", "Monatsabschluß");
    TabSheet3 = seite("TabSheet3", "Auszahlungen");

    Panel1 = Tafel(TabSheet1, "Panel1", {0, 0, 593, 289}, 3);
    Panel2 = Tafel(TabSheet2, "Panel2", {0, 0, 593, 289}, 3);
    Panel3 = Tafel(TabSheet3, "Panel3", {0, 0, 593, 289}, 3);
    Panel4 = Tafel(Panel, "Panel4", {8, 336, 601, 105}, 3);

    // Einzahlungen
    Beschriftung(Panel1, "Label1", "Teilhaber", 64, 48);
    Beschriftung(Panel1, "Label2", "Betrag", 272, 48);
    CBEinTeilhaber = Auswahl(Panel1, "CBEinTeilhaber", {64, 72, 169, 21});
    EdEinBetrag = Feld(Panel1, "EdEinBetrag", {272, 72, 81, 21}, true);
    BtnEinzahlen = Knopf(Panel1, "BtnEinzahlen", "Einzahlen [RETURN]", {392, 72, 147, 25});

    // Monatsabschluß
    Button2 = Knopf(Panel2, "Button2", QString::fromUtf8("Monat abschließen"), {120, 32, 337, 25});
    BtnBericht = Knopf(Panel2, "BtnBericht", QString::fromUtf8("Bericht des letzten Monats"),
                       {120, 80, 337, 25});
    {
        auto* menue = new QMenu(BtnBericht);
        connect(menue->addAction(QStringLiteral("Als &PDF speichern …")), &QAction::triggered, this,
                [this] { LetzterMonatsbericht(false); });
        connect(menue->addAction(QStringLiteral("&Drucken …")), &QAction::triggered, this,
                [this] { LetzterMonatsbericht(true); });
        BtnBericht->setMenu(menue);
    }

    // Auszahlungen
    Beschriftung(Panel3, "Label5", "Sozialanteil %", 80, 40);
    Beschriftung(Panel3, "Label6", "Eigenanteil %", 272, 40);
    LabSozialanteil = Beschriftung(Panel3, "LabSozialanteil", "---", 184, 40);
    LabEigenanteil = Beschriftung(Panel3, "LabEigenanteil", "---", 376, 40);
    Beschriftung(Panel3, "Label3", "Teilhaber", 64, 96);
    Beschriftung(Panel3, "Label4", "Betrag", 264, 96);
    CBAusTeilhaber = Auswahl(Panel3, "CBAusTeilhaber", {64, 120, 140, 21});
    EdAusBetrag = Feld(Panel3, "EdAusBetrag", {264, 120, 100, 21}, false);
    BtnAuszahlen = Knopf(Panel3, "BtnAuszahlen", "Auszahlen", {416, 120, 115, 25});
    Beschriftung(Panel3, "Label7", "Sozialanteil", 80, 168);
    Beschriftung(Panel3, "Label8", "Eigenanteil", 272, 168);
    LabSozialanteilAbs = Beschriftung(Panel3, "LabSozialanteilAbs", "---", 184, 168);
    LabEigenanteilAbs = Beschriftung(Panel3, "LabEigenanteilAbs", "---", 376, 168);

    // Status and program commands
    Beschriftung(Panel4, "Label9", "Buchungsmonat", 48, 8);
    EdBuchMonat = Feld(Panel4, "EdBuchMonat", {48, 32, 105, 21}, true);
    Beschriftung(Panel4, "Label10", "Eingangsbuchungen", 208, 10);
    Beschriftung(Panel4, "Label11", "Ausgangsbuchungen", 208, 34);
    Beschriftung(Panel4, "Label12", "Kasse", 432, 10);
    LabEinBuchungen = Beschriftung(Panel4, "LabEinBuchungen", "---", 344, 10);
    LabAusBuchungen = Beschriftung(Panel4, "LabAusBuchungen", "---", 344, 34);
    LabKassenbestand = Beschriftung(Panel4, "LabKassenbestand", "---", 528, 10);
    BtnNeu = Knopf(Panel4, "BtnNeu", "Pakt anlegen", {48, 64, 105, 25});
    Button3 = Knopf(Panel4, "Button3", "Programmende [Ctrl][Q]", {192, 64, 225, 25});
    BtnAuto = Knopf(Panel4, "BtnAuto", "Autobuchen", {456, 64, 105, 25});

    setTabOrder(PageControl1, CBEinTeilhaber);
    setTabOrder(CBEinTeilhaber, EdEinBetrag);
    setTabOrder(EdEinBetrag, BtnEinzahlen);
    setTabOrder(BtnEinzahlen, Button2);
    setTabOrder(Button2, BtnBericht);
    setTabOrder(BtnBericht, BtnAuszahlen);
    setTabOrder(BtnAuszahlen, CBAusTeilhaber);
    setTabOrder(CBAusTeilhaber, EdAusBetrag);
    setTabOrder(EdAusBetrag, Button3);
    setTabOrder(Button3, EdBuchMonat);
    setTabOrder(EdBuchMonat, BtnAuto);
    setTabOrder(BtnAuto, BtnNeu);

    connect(BtnNeu, &QPushButton::clicked, this, &TQvtBuchungForm::BtnNeuClick);
    connect(BtnEinzahlen, &QPushButton::clicked, this, &TQvtBuchungForm::BtnEinzahlenClick);
    connect(Button2, &QPushButton::clicked, this, &TQvtBuchungForm::BtnMonatsendeClick);
    connect(EdAusBetrag, &QLineEdit::textChanged, this, &TQvtBuchungForm::EdAusBetragChange);
    connect(BtnAuszahlen, &QPushButton::clicked, this, &TQvtBuchungForm::BtnAuszahlenClick);
    connect(BtnAuto, &QPushButton::clicked, this, &TQvtBuchungForm::BtnAutoClick);
    connect(Button3, &QPushButton::clicked, this, &TQvtBuchungForm::BtnCloseClick);

    PageControl1->setCurrentWidget(TabSheet1);
    ErzeugeMenue();
    setFixedSize(617, 449 + menuBar()->sizeHint().height());
    // The first thing to type is a partner's name.
    CBEinTeilhaber->setFocus();
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void TQvtBuchungForm::ErzeugeMenue() {
    using F = TQvtBuchungForm;
    struct TPunkt {
        QAction* F::*aktion = nullptr; // where the window keeps it, if it does
        const char* name = nullptr;    // nullptr: a separator
        const char* text = nullptr;    // with its access key
        QList<QKeySequence> tasten;
        void (F::*klick)() = nullptr;
    };
    struct TMenue {
        QMenu* F::*menue;
        const char* name;
        const char* text;
        std::vector<TPunkt> punkte;
    };
    // Further menus and entries go into this table.
    const std::vector<TMenue> menues = {
        {&F::MenuBuch,
         "MenuBuch",
         "&Buch",
         {
             {&F::MenuBuchordner, "MenuBuchordner", "&Buch:", {}, nullptr},
             {},
             {&F::MenuRueckgaengig,
              "MenuRueckgaengig",
              "&Rückgängig",
              {QKeySequence(Qt::CTRL | Qt::Key_Z)},
              &F::MenuRueckgaengigClick},
             {&F::MenuWiederherstellen,
              "MenuWiederherstellen",
              "&Wiederherstellen",
              {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
              &F::MenuWiederherstellenClick},
             {},
             {&F::MenuProtokoll, "MenuProtokoll", "&Protokoll …", {}, &F::MenuProtokollClick},
             {nullptr, "MenuVerlauf", "&Verlauf …", {}, &F::VerlaufZeigen},
             {nullptr, "MenuPruefen", "Buch prü&fen …", {}, &F::BuchPruefen},
             {},
             {nullptr, "MenuSichern", "&Sichern …", {}, &F::SichernWaehlen},
             {nullptr, "MenuEinspielen", "Sicherung e&inspielen …", {}, &F::EinspielenWaehlen},
             {nullptr,
              "MenuSicherungsordner",
              "Sicherungs&ordner …",
              {},
              &F::SicherungsordnerWaehlen},
             {},
             {&F::MenuProgrammende,
              "MenuProgrammende",
              "Programm&ende",
              {QKeySequence(Qt::CTRL | Qt::Key_Q)},
              &F::BtnCloseClick},
         }},
        {&F::MenuHilfe,
         "MenuHilfe",
         "&Hilfe",
         {{&F::MenuHandbuch,
           "MenuHandbuch",
           "&Handbuch …",
           {QKeySequence(QKeySequence::HelpContents)},
           &F::HilfeZeigen},
          {&F::MenuUeber, "MenuUeber", "&Über Quorvantel", {}, &F::MenuUeberClick}}},
    };
    QMenuBar* leiste = menuBar();
    leiste->setObjectName("Menueleiste");
    for (const TMenue& m : menues) {
        QMenu* menue = leiste->addMenu(QString::fromUtf8(m.text));
        menue->setObjectName(m.name);
        menue->setFont(font()); // a popup is a window of its own: no font reaches it
        this->*m.menue = menue;
        for (const TPunkt& p : m.punkte) {
            if (!p.name) {
                menue->addSeparator();
                continue;
            }
            QAction* a = menue->addAction(QString::fromUtf8(p.text));
            a->setObjectName(p.name);
            a->setShortcuts(p.tasten);
            if (p.klick)
                connect(a, &QAction::triggered, this, p.klick);
            else
                a->setEnabled(false); // an entry that only tells
            if (p.aktion) this->*p.aktion = a;
        }
        menue->setToolTipsVisible(true);
    }
}

void TQvtBuchungForm::MenueAktualisieren() {
    const TKorrekturAngebot angebot = buch_.Korrektur();
    MenuRueckgaengig->setText(angebot.rueckgaengig ? QString::fromUtf8("&Rückgängig: ") +
                                                         OhneZugriffstaste(*angebot.rueckgaengig)
                                                   : QString::fromUtf8("&Rückgängig"));
    MenuRueckgaengig->setEnabled(angebot.rueckgaengig.has_value() && !nurLesen_);
    MenuWiederherstellen->setText(angebot.wiederherstellen
                                      ? QString::fromUtf8("&Wiederherstellen: ") +
                                            OhneZugriffstaste(*angebot.wiederherstellen)
                                      : QString::fromUtf8("&Wiederherstellen"));
    MenuWiederherstellen->setEnabled(angebot.wiederherstellen.has_value() && !nurLesen_);
}

namespace {

// The text field a control types into: a line edit itself, or an editable box's.
QLineEdit* Textfeld(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e;
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->lineEdit();
    return nullptr;
}

enum class TKorrekturZiel { Feld, Buch };

// A field claims Ctrl+Z and Ctrl+Y even with nothing to take back; then they are the book's.
// Typing the completion took the steps of goes back whole, to what the field began with.
std::optional<TKorrekturZiel> KorrekturZiel(QWidget* w, QKeyEvent* taste) {
    QLineEdit* e = Textfeld(w);
    if (!e || e->isReadOnly()) return std::nullopt;
    if (taste->matches(QKeySequence::Undo)) {
        if (e->isUndoAvailable()) return std::nullopt;
        const QString anfang = e->property(Anfangstext).toString();
        if (!e->property(Getippt).toBool() || e->text() == anfang) return TKorrekturZiel::Buch;
        e->setText(anfang);
        e->setProperty(Getippt, false);
        return TKorrekturZiel::Feld;
    }
    const bool wieder = taste->matches(QKeySequence::Redo) ||
                        taste->keyCombination() == QKeyCombination(Qt::CTRL | Qt::Key_Y);
    if (wieder && !e->isRedoAvailable()) return TKorrekturZiel::Buch;
    return std::nullopt;
}

} // namespace

bool TQvtBuchungForm::eventFilter(QObject* objekt, QEvent* ereignis) {
    if (ereignis->type() == QEvent::ShortcutOverride && objekt->isWidgetType()) {
        auto* w = static_cast<QWidget*>(objekt);
        auto* taste = static_cast<QKeyEvent*>(ereignis);
        if (w != focusWidget() || w->window() != this) return false;
        const auto ziel = KorrekturZiel(w, taste);
        if (!ziel) return false;
        // Ignored, the menu's shortcut takes the key; accepted, the field has it (and, with no
        // undo steps left, does nothing more with it).
        taste->setAccepted(*ziel == TKorrekturZiel::Feld);
        return true;
    }
    if (ereignis->type() != QEvent::KeyPress || !objekt->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(objekt);
    // Only the first receiver: a key the focused control ignores travels on to its parents.
    QWidget* erster = focusWidget() ? focusWidget() : this;
    if (w != erster || w->window() != this) return false;
    FormKeyDown(static_cast<QKeyEvent*>(ereignis));
    return false;
}

// Enter books a deposit from any control of the window, but only on the first page and only while
// the button is enabled, as a direct call of the handler would not check that itself.
void TQvtBuchungForm::FormKeyDown(QKeyEvent* taste) {
    if (skriptLaeuft_) return;
    const bool enter = taste->key() == Qt::Key_Return || taste->key() == Qt::Key_Enter;
    if (enter && PageControl1->currentWidget() == TabSheet1 && BtnEinzahlen->isEnabled())
        BtnEinzahlenClick();
    if (taste->key() == Qt::Key_Q && (taste->modifiers() & Qt::ControlModifier)) close();
}

// Runs a command to its end before returning, so the handlers' lambdas may capture local variables
// by reference. With nurLesen the correction entries are left alone: the preview passes it, since
// it runs at each change of the amount and books nothing.
void TQvtBuchungForm::Befehl(const std::function<void()>& befehl, bool nurLesen) {
    try {
        befehl();
    } catch (const std::exception& e) {
        dialoge_.Fehler(this, Q(FehlerboxText(e.what())));
        // The display stays as it was, but the commands offered follow the book on disk: a
        // script may have made the pact before its error.
        KnoepfeAktualisieren();
    }
    // Every command may change what can be taken back.
    if (!nurLesen) MenueAktualisieren();
}

void TQvtBuchungForm::KnoepfeAktualisieren() {
    KnoepfeSetzen(buch_.PaktExistiert());
}

void TQvtBuchungForm::KnoepfeSetzen(bool paktDa) {
    const bool schreiben = !nurLesen_;
    BtnEinzahlen->setEnabled(paktDa && schreiben);
    Button2->setEnabled(paktDa && schreiben);
    BtnAuszahlen->setEnabled(paktDa && schreiben);
    BtnNeu->setEnabled(!paktDa && schreiben);
    BtnAuto->setEnabled(!paktDa && schreiben);
}

// Returns true when the start error has been shown and the caller must stop. Returns false if the
// start succeeded or if KassenIni() has meanwhile become available, so that booking works again
// without restarting the program.
bool TQvtBuchungForm::StartFehlerGemeldet() {
    if (!startFehler_ || buch_.KassenIni()) return false;
    dialoge_.Fehler(this, Q(FehlerboxText(*startFehler_)));
    return true;
}

void TQvtBuchungForm::BtnNeuClick() {
    if (NurLesenGemeldet()) return;
    Befehl([&] { buch_.BefehlPaktAnlegen(); });
    // In every case, also when a pact made meanwhile refused the command.
    KnoepfeAktualisieren();
}

void TQvtBuchungForm::BtnEinzahlenClick() {
    if (NurLesenGemeldet() || StartFehlerGemeldet()) return;
    Befehl([&] {
        const TBefehlsErgebnis e = buch_.BefehlEinzahlen(AngezeigterName(CBEinTeilhaber),
                                                         EdEinBetrag->text().toStdString());
        ZeigeGebuchtenNamen(CBEinTeilhaber, e.teilhaber);
    });
}

void TQvtBuchungForm::BtnMonatsendeClick() {
    if (NurLesenGemeldet() || StartFehlerGemeldet()) return;
    bool abgeschlossen = false;
    Befehl([&] {
        abgeschlossen = buch_.BefehlMonatAbschliessen().art == TBefehlsErgebnis::TArt::Ausgefuehrt;
    });
    if (abgeschlossen) NachAbschlussSichern();
}

void TQvtBuchungForm::EdAusBetragChange() {
    SetzeWert(LabSozialanteilAbs, "---");
    SetzeWert(LabEigenanteilAbs, "---");
    if ((startFehler_ || nurLesen_) && !buch_.KassenIni()) return;
    Befehl(
        [&] {
            const auto [soz, eigen] = buch_.Vorschau(EdAusBetrag->text().toStdString());
            SetzeWert(LabSozialanteilAbs, soz);
            SetzeWert(LabEigenanteilAbs, eigen);
        },
        true);
}

void TQvtBuchungForm::BtnAuszahlenClick() {
    if (NurLesenGemeldet() || StartFehlerGemeldet()) return;
    Befehl([&] {
        const TBefehlsErgebnis e = buch_.BefehlAuszahlen(AngezeigterName(CBAusTeilhaber),
                                                         EdAusBetrag->text().toStdString());
        ZeigeGebuchtenNamen(CBAusTeilhaber, e.teilhaber);
    });
}

void TQvtBuchungForm::BtnAutoClick() {
    if (NurLesenGemeldet()) return;
    const QString datei = dialoge_.DateiWaehlen(this);
    if (datei.isEmpty()) return;
    skriptMeldungen_.clear();
    skriptHinweise_ = 0;
    TAutobuchenBilanz bilanz;
    bool ausgefuehrt = false;
    Befehl([&] {
        struct TLauf {
            TQvtBuchungForm& f;
            ~TLauf() {
                f.skriptLaeuft_ = false;
                f.fortschritt_.reset();
            }
        } lauf{*this};
        skriptLaeuft_ = true;
        ausgefuehrt = buch_.BefehlAutobuchen(QFile::encodeName(datei).toStdString(), &bilanz).art ==
                      TBefehlsErgebnis::TArt::Ausgefuehrt;
    });
    // After an error (shown already) only what its lines before reported, if anything.
    if (ausgefuehrt || !skriptMeldungen_.isEmpty())
        SkriptZusammenfassung(QFileInfo(datei).fileName(), ausgefuehrt ? &bilanz : nullptr);
    skriptMeldungen_.clear();
    // No backup after a replay, as with qvt: the script is the book's source.
}

void TQvtBuchungForm::SkriptZusammenfassung(const QString& skript,
                                            const TAutobuchenBilanz* bilanz) {
    auto zahl = [](std::size_t n) { return QString::number(static_cast<qulonglong>(n)); };
    QString text = QString::fromUtf8("Buchungsskript \"") + skript + QStringLiteral("\"\n");
    if (bilanz) {
        text += QStringLiteral("Zeilen gelesen: ") + zahl(bilanz->zeilen) +
                QStringLiteral("\nBuchungen: ") + zahl(bilanz->buchungen) +
                QStringLiteral(" (Einzahlungen: ") + zahl(bilanz->einzahlungen) +
                QStringLiteral(", Auszahlungen: ") + zahl(bilanz->auszahlungen) +
                QString::fromUtf8(")\nAbschlüsse: ") + zahl(bilanz->abschluesse) +
                QString::fromUtf8("\nÜbersprungen: ") + zahl(bilanz->uebersprungen) +
                QStringLiteral("\n");
        if (skriptHinweise_ > 0)
            text += QStringLiteral("Hinweise: ") + zahl(skriptHinweise_) + QStringLiteral("\n");
    } else {
        text += QString::fromUtf8("Mit einem Fehler beendet; davor gemeldet:\n");
    }
    if (!skriptMeldungen_.isEmpty())
        text += QLatin1Char('\n') + skriptMeldungen_.join(QLatin1Char('\n')) + QLatin1Char('\n');
    dialoge_.Zusammenfassung(this, QStringLiteral("Autobuchen"), text);
}

void TQvtBuchungForm::BtnCloseClick() {
    // Fortschritt() processes events in the middle of a script, so a request to close can arrive
    // while the book is still working; it is ignored then.
    if (!skriptLaeuft_) close();
}

void TQvtBuchungForm::MenuRueckgaengigClick() {
    if (skriptLaeuft_ || NurLesenGemeldet()) return;
    Befehl([&] { buch_.BefehlRueckgaengig(); });
}

void TQvtBuchungForm::MenuWiederherstellenClick() {
    if (skriptLaeuft_ || NurLesenGemeldet()) return;
    Befehl([&] { buch_.BefehlWiederherstellen(); });
}

void TQvtBuchungForm::MenuProtokollClick() {
    // The newest lines of a log of any size: a list of more is not read.
    constexpr std::size_t Zeilen = 10000;
    Befehl(
        [&] {
            QStringList zeilen;
            for (const std::string& z : buch_.Protokoll(Zeilen))
                zeilen << Q(z);
            dialoge_.Protokoll(this, zeilen);
        },
        true);
}

void TQvtBuchungForm::HilfeZeigen() {
    // Made on first use: the start shows no help.
    if (!hilfe_) hilfe_ = std::make_unique<THilfeFenster>(this);
    hilfe_->show();
    hilfe_->raise();
    hilfe_->activateWindow();
}

void TQvtBuchungForm::MenuUeberClick() {
    QString text = QString::fromUtf8(Titelzeile);
    // main() sets the version; where none is set, the paragraph is left out.
    if (!QCoreApplication::applicationVersion().isEmpty())
        text += QStringLiteral("\n\nVersion ") + QCoreApplication::applicationVersion();
    text += QString::fromUtf8("\n\nKassenbuch für einen Pakt von Teilhabern: Einzahlungen, "
                              "Auszahlungen, Monatsabschluss und Buchungsskripte; jeder Befehl "
                              "lässt sich zurücknehmen.");
    dialoge_.Ueber(this, text);
}

void TQvtBuchungForm::Anzeige(const TAnzeigeDaten& daten) {
    KnoepfeSetzen(daten.paktExistiert);
    EdBuchMonat->setText(Q(daten.buchMonat));
    if (!daten.werte) return;
    const TAnzeigeDaten::TWerte& w = *daten.werte;
    SetzeWert(LabEinBuchungen, w.einBuchungen);
    SetzeWert(LabAusBuchungen, w.ausBuchungen);
    SetzeWert(LabKassenbestand, w.kasse);
    SetzeWert(LabSozialanteil, w.sozialanteil);
    SetzeWert(LabEigenanteil, w.eigenanteil);
}

void TQvtBuchungForm::Hinweis(const std::string& text) {
    dialoge_.Hinweis(this, Q(text));
}

bool TQvtBuchungForm::Frage(const std::string& text, const std::string& titel) {
    return dialoge_.Frage(this, Q(text), Q(titel));
}

bool TQvtBuchungForm::Warnfrage(const std::string& text, const std::string& titel) {
    return dialoge_.Warnfrage(this, Q(text), Q(titel));
}

// Comes from the function given to the constructor, so the booking day can be set from outside;
// Jetzt() reads the clock directly.
TDateTime TQvtBuchungForm::Heute() {
    return heute_();
}

TDateTime TQvtBuchungForm::Jetzt() {
    // Read once, so that date and time belong to the same moment even around midnight.
    const QDateTime jetzt = QDateTime::currentDateTime();
    const QDate d = jetzt.date();
    // Adds the time as a fraction of the 86,400,000 milliseconds of a day: 18:00 is 64,800,000 of
    // them and adds 0.75.
    return KodiereDatum(d.year(), d.month(), d.day()) +
           jetzt.time().msecsSinceStartOfDay() / 86400000.0;
}

void TQvtBuchungForm::Uebersprungen(std::size_t zeile, const std::string& grund) {
    if (skriptLaeuft_)
        skriptMeldungen_ << QString::fromUtf8("Übersprungen: Zeile ") +
                                QString::number(static_cast<qulonglong>(zeile)) +
                                QStringLiteral(": ") + Q(grund);
}

void TQvtBuchungForm::SkriptHinweis(std::size_t zeile, const std::string& text) {
    // Gathered for the summary: a long script would otherwise stop at every such line.
    if (!skriptLaeuft_) return Hinweis(text);
    ++skriptHinweise_;
    skriptMeldungen_ << QStringLiteral("Hinweis: Zeile ") +
                            QString::number(static_cast<qulonglong>(zeile)) + QStringLiteral(": ") +
                            Q(text);
}

// Called by the book during a script. The dialog is created on the first call that reports enough
// lines; shorter scripts return here each time without one. Later calls only move the bar.
void TQvtBuchungForm::Fortschritt(std::size_t erledigt, std::size_t gesamt) {
    if (!skriptLaeuft_) return;
    if (!fortschritt_) {
        if (gesamt < FortschrittAbZeilen) return;
        fortschritt_ = std::make_unique<TFortschrittsDialog>(this);
        fortschritt_->setWindowTitle(windowTitle());
        fortschritt_->setLabelText(QString::fromUtf8("Das Buchungsskript wird ausgeführt …"));
        fortschritt_->setCancelButton(nullptr);
        fortschritt_->setWindowModality(Qt::ApplicationModal);
        // By default the dialog would reset and hide itself on reaching the maximum. Here it stays
        // until BtnAutoClick() removes it.
        fortschritt_->setAutoClose(false);
        fortschritt_->setAutoReset(false);
        // Shows the dialog at once; the default would wait a few seconds.
        fortschritt_->setMinimumDuration(0);
        // The dialog counts in int, so larger totals are capped at INT_MAX here and again for the
        // value below, instead of overflowing.
        fortschritt_->setRange(0, static_cast<int>(std::min<std::size_t>(gesamt, INT_MAX)));
        fortschritt_->show();
    } else if (erledigt != gesamt && takt_.isValid() && takt_.elapsed() < 50) {
        // Less than 50 ms after the last update, a report is dropped so that painting does not
        // slow the script: one after 20 ms is skipped, one after 60 ms is shown. The final report,
        // with erledigt equal to gesamt, passes regardless.
        return;
    }
    fortschritt_->setValue(static_cast<int>(std::min<std::size_t>(erledigt, INT_MAX)));
    // Input to the window is blocked by the modal dialog; this only lets it paint.
    QCoreApplication::processEvents();
    // Started after the painting, so the time that took does not count towards the 50 ms.
    takt_.start();
}

} // namespace qvt
