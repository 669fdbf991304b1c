// A bare Qt window with the controls and the menu bar of the book's window at their places, and
// no book: the yardstick for the window's start-up time and memory. Shows itself and ends.
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {

// Gives a raised frame with a line width of 3, placed relative to its parent. The parent owns it,
// so callers may drop the returned pointer, as the tab loop in main does.
QFrame* Panel(QWidget* eltern, int x, int y, int b, int h) {
    auto* p = new QFrame(eltern);
    p->setFrameStyle(QFrame::Panel | QFrame::Raised);
    p->setLineWidth(3);
    p->setGeometry(x, y, b, h);
    return p;
}

// Returns the widget under its own type, not as QWidget, so that one expression can create it,
// place it and go on with calls such as setReadOnly.
template <class T> T* An(T* w, int x, int y, int b, int h) {
    w->setGeometry(x, y, b, h);
    return w;
}

void Beschriftung(QWidget* p, const char* text, int x, int y) {
    An(new QLabel(QString::fromUtf8(text), p), x, y, 120, 16);
}

} // namespace

int main(int argc, char** argv) {
    // Must exist before any widget is built, and outlives the window because it is declared first.
    QApplication app(argc, argv);
    QFont schrift(QStringLiteral("DejaVu Sans"));
    schrift.setPointSize(8);
    // Set before the first widget, so that size hints come from this font, among them the menu
    // bar's height used at the end.
    QApplication::setFont(schrift);

    QMainWindow fenster;
    auto* client = new QWidget(&fenster);
    client->setFixedSize(617, 449);
    fenster.setCentralWidget(client);
    QMenu* buch = fenster.menuBar()->addMenu(QStringLiteral("&Buch"));
    for (const char* eintrag :
         {"&Rückgängig", "&Wiederherstellen", "&Protokoll …", "Programm&ende"})
        buch->addAction(QString::fromUtf8(eintrag));
    fenster.menuBar()->addMenu(QStringLiteral("&Hilfe"))->addAction(QString::fromUtf8("&Über"));
    QFrame* panel = Panel(client, 0, 0, 617, 449);
    auto* seiten = An(new QTabWidget(panel), 8, 8, 601, 329);
    const QStringList namen = {"Elvorn", "Tamberlind", "Ruun", "Yselde"};
    for (const char* titel : {"Einzahlungen", "Monatsabschluß", "Auszahlungen"}) {
        // Made without a parent: addTab hands the page over to the tab widget.
        auto* seite = new QWidget;
        seiten->addTab(seite, QString::fromUtf8(titel));
        Panel(seite, 0, 0, 593, 289);
    }
    // The panel made in the loop is the only frame on the page so far, so a lookup by type alone
    // finds it. QLabel is a QFrame too, so a label put directly on the page would make this lookup
    // ambiguous.
    QWidget* s1 = seiten->widget(0)->findChild<QFrame*>();
    Beschriftung(s1, "Teilhaber", 64, 48);
    Beschriftung(s1, "Betrag", 272, 48);
    auto* cb1 = An(new QComboBox(s1), 64, 72, 169, 21);
    cb1->setEditable(true);
    cb1->addItems(namen);
    An(new QLineEdit(QStringLiteral("100"), s1), 272, 72, 81, 21)->setReadOnly(true);
    An(new QPushButton(QStringLiteral("Einzahlen [RETURN]"), s1), 392, 72, 147, 25);
    QWidget* s2 = seiten->widget(1)->findChild<QFrame*>();
    An(new QPushButton(QString::fromUtf8("Monat abschließen"), s2), 120, 32, 337, 25);
    QWidget* s3 = seiten->widget(2)->findChild<QFrame*>();
    // Only the first entry names std::tuple. It fixes the element type as text, x, y, and the
    // plain braces after it convert to that.
    for (auto [text, x, y] : {std::tuple{"Sozialanteil %", 80, 40},
                              {"Eigenanteil %", 272, 40},
                              {"Sozialanteil", 80, 168},
                              {"Eigenanteil", 272, 168},
                              {"Teilhaber", 64, 96},
                              {"Betrag", 264, 96},
                              {"---", 184, 40},
                              {"---", 376, 40},
                              {"---", 184, 168},
                              {"---", 376, 168}})
        Beschriftung(s3, text, x, y);
    auto* cb3 = An(new QComboBox(s3), 64, 120, 140, 21);
    cb3->setEditable(true);
    cb3->addItems(namen);
    An(new QLineEdit(s3), 264, 120, 100, 21);
    An(new QPushButton(QStringLiteral("Auszahlen"), s3), 416, 120, 115, 25);
    QFrame* p4 = Panel(panel, 8, 336, 601, 105);
    for (auto [text, x, y] : {std::tuple{"Buchungsmonat", 48, 8},
                              {"Eingangsbuchungen", 208, 10},
                              {"Ausgangsbuchungen", 208, 34},
                              {"Kasse", 432, 10},
                              {"---", 344, 10},
                              {"---", 344, 34},
                              {"---", 528, 10}})
        Beschriftung(p4, text, x, y);
    An(new QLineEdit(p4), 48, 32, 105, 21)->setReadOnly(true);
    An(new QPushButton(QStringLiteral("Pakt anlegen"), p4), 48, 64, 105, 25);
    An(new QPushButton(QStringLiteral("Programmende [Ctrl][Q]"), p4), 192, 64, 225, 25);
    An(new QPushButton(QStringLiteral("Autobuchen"), p4), 456, 64, 105, 25);

    // The menu bar takes its height from the window, not from the client area, so it is added: a
    // hint of 22 gives 471. Asked for only after the menus are filled, since the hint depends on
    // them.
    fenster.setFixedSize(617, 449 + fenster.menuBar()->sizeHint().height());
    fenster.show();
    // A zero timer fires only once exec() runs the event loop. Calling quit() directly here would
    // come before the loop and have no effect.
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
