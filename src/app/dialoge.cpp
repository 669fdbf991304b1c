/*
 * Shows the application's dialogs with Qt widgets. Each message box or list is built on the stack,
 * made application-modal and run with exec(), so the caller waits until the user has closed it and
 * the widgets go with it. The yes/no questions share one helper and differ only in the button
 * Enter presses. Two free functions prepare texts: the caption from the program's file name, and
 * an error message with its folder.
 */
#include "app/dialoge.h"

#include "transaction/protokoll.h"

#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qvt {

// Only the last extension is cut off: "ABC.Def.exe" gives "ABC.Def" and then "Abc.def". A path
// without a file name gives an empty title.
QString AnwendungsTitel(const QString& programmDatei) {
    const QString name = QFileInfo(programmDatei).completeBaseName();
    if (name.isEmpty()) return name;
    return name.left(1) + name.mid(1).toLower();
}

QString OrdnerFehlerText(const QString& fehler, const QString& ordner) {
    // The folder goes in a paragraph of its own, written with the platform's separators.
    return fehler + QStringLiteral("\n\nOrdner: ") + QDir::toNativeSeparators(ordner);
}

void TQtDialoge::Hinweis(QWidget* fenster, const QString& text) {
    (void)fenster; // the notice is centred on the screen, not on the window
    QMessageBox box(QMessageBox::NoIcon, titel_, text);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    // Default and escape button are the same, so Enter, Esc and closing the window all end the
    // notice.
    box.setEscapeButton(ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

namespace {

// Shared by Frage and Warnfrage; vorgabeJa chooses only which button Enter presses.
bool JaNein(QWidget* fenster, const QString& text, const QString& titel, bool vorgabeJa) {
    QMessageBox box(QMessageBox::NoIcon, titel, text, QMessageBox::NoButton, fenster);
    QPushButton* ja = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton* nein = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    box.setDefaultButton(vorgabeJa ? ja : nein);
    // Esc and closing the window count as "Nein", whichever button is the default, so consent
    // needs "Ja" itself to be pressed.
    box.setEscapeButton(nein);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    // The buttons are custom ones, so the answer is read from clickedButton() and not from the
    // return value of exec().
    return box.clickedButton() == ja;
}

} // namespace

bool TQtDialoge::Frage(QWidget* fenster, const QString& text, const QString& titel) {
    return JaNein(fenster, text, titel, true);
}

bool TQtDialoge::Warnfrage(QWidget* fenster, const QString& text, const QString& titel) {
    return JaNein(fenster, text, titel, false);
}

void TQtDialoge::Fehler(QWidget* fenster, const QString& text) {
    QMessageBox box(QMessageBox::Critical, titel_, text, QMessageBox::NoButton, fenster);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

// Splits each line with ProtokollFelder: the first four fields fill a column each, the file names
// after them share the fifth.
void TQtDialoge::Protokoll(QWidget* fenster, const QStringList& zeilen) {
    QDialog dialog(fenster);
    dialog.setWindowTitle(QStringLiteral("Protokoll"));
    auto* liste = new QTreeWidget(&dialog);
    liste->setObjectName(QStringLiteral("LstProtokoll"));
    liste->setHeaderLabels({QStringLiteral("Zeit"), QStringLiteral("Nr."), QStringLiteral("Befehl"),
                            QStringLiteral("Ergebnis"), QStringLiteral("Dateien")});
    liste->setRootIsDecorated(false);
    liste->setUniformRowHeights(true);
    liste->setSelectionMode(QAbstractItemView::SingleSelection);
    liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QList<QTreeWidgetItem*> eintraege;
    for (const QString& zeile : zeilen) {
        const std::vector<std::string> felder = ProtokollFelder(zeile.toStdString());
        QStringList spalten;
        // The bound on felder.size() lets a line with fewer fields through; it just fills fewer
        // columns.
        for (std::size_t i = 0; i < felder.size() && i < 4; ++i)
            spalten << QString::fromStdString(felder[i]);
        QStringList dateien;
        // The chain's fields ("#S:", "#V:", "#Z:") follow the files: sums, not for reading.
        for (std::size_t i = 4; i < felder.size() && !(felder[i].size() > 2 &&
                                                       felder[i][0] == '#' && felder[i][2] == ':');
             ++i)
            dateien << QString::fromStdString(felder[i]);
        // Fields five and six, "a.dat" and "b.dat", followed by a "#S:" field become "a.dat,
        // b.dat".
        spalten << dateien.join(QStringLiteral(", "));
        auto* eintrag = new QTreeWidgetItem(spalten);
        // Long results and file lists may be cut off in their column, so the tooltip repeats them
        // in full. value() returns an empty text where a short line has no such column.
        eintrag->setToolTip(3, spalten.value(3));
        eintrag->setToolTip(4, spalten.value(4));
        eintraege << eintrag;
    }
    // The items are created without a parent; from here the tree owns and deletes them.
    liste->addTopLevelItems(eintraege);
    // Must come after the items are added, as the widths are taken from the contents. The file
    // column is left out and takes the remaining width.
    for (int spalte = 0; spalte < 4; ++spalte)
        liste->resizeColumnToContents(spalte);
    // The check is needed because back() must not be called on an empty list.
    if (!eintraege.isEmpty()) liste->scrollToItem(eintraege.back()); // the newest last

    auto* knoepfe = new QDialogButtonBox(&dialog);
    QPushButton* schliessen =
        knoepfe->addButton(QString::fromUtf8("&Schließen"), QDialogButtonBox::RejectRole);
    schliessen->setDefault(true);
    // The button has the reject role, so pressing it makes the box emit rejected; without this
    // connection it would not close the dialog.
    QObject::connect(knoepfe, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* anordnung = new QVBoxLayout(&dialog);
    anordnung->addWidget(liste);
    anordnung->addWidget(knoepfe);
    dialog.resize(760, 420);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.exec();
}

void TQtDialoge::Ueber(QWidget* fenster, const QString& text) {
    // The caption is fixed here and does not use titel_, unlike in Hinweis and Fehler.
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8("Über Quorvantel"), text,
                    QMessageBox::NoButton, fenster);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void TQtDialoge::Zusammenfassung(QWidget* fenster, const QString& titel, const QString& text) {
    QDialog dialog(fenster);
    dialog.setWindowTitle(titel);
    auto* feld = new QPlainTextEdit(text, &dialog);
    feld->setObjectName(QStringLiteral("TxtZusammenfassung"));
    feld->setReadOnly(true);
    // Lines keep their full length and scroll sideways, so each line of the report stays one line
    // on screen.
    feld->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Read-only, yet with a cursor: the lines can be selected from the keyboard as well.
    feld->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* knoepfe = new QDialogButtonBox(&dialog);
    QPushButton* kopieren =
        knoepfe->addButton(QStringLiteral("&Kopieren"), QDialogButtonBox::ActionRole);
    kopieren->setObjectName(QStringLiteral("BtnKopieren"));
    // Push buttons in a dialog are auto-default, so a focused "Kopieren" would take over Enter;
    // switched off, Enter stays with "OK".
    kopieren->setAutoDefault(false);
    QPushButton* ok = knoepfe->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    // Copies the whole report whatever is selected, and the action role leaves the dialog open.
    // The lambda holds its own copy of the text.
    QObject::connect(kopieren, &QPushButton::clicked,
                     [text] { QGuiApplication::clipboard()->setText(text); });
    QObject::connect(knoepfe, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    auto* anordnung = new QVBoxLayout(&dialog);
    anordnung->addWidget(feld);
    anordnung->addWidget(knoepfe);
    dialog.resize(600, 360);
    dialog.setWindowModality(Qt::ApplicationModal);
    // Otherwise the text field, first in the tab order, would start with the focus.
    ok->setFocus();
    dialog.exec();
}

// On cancel Qt returns a null string, for which isEmpty() is true as well.
QString TQtDialoge::DateiWaehlen(QWidget* fenster) {
    // The static dialog leaves the working directory alone, where the data files live.
    return QFileDialog::getOpenFileName(fenster);
}

} // namespace qvt
