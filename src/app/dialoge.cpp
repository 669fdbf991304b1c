#include "app/dialoge.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace qvt {

QString AnwendungsTitel(const QString& programmDatei) {
    const QString name = QFileInfo(programmDatei).completeBaseName();
    if (name.isEmpty()) return name;
    return name.left(1) + name.mid(1).toLower();
}

void TQtDialoge::Hinweis(QWidget* fenster, const QString& text) {
    (void)fenster; // the notice is centred on the screen, not on the window
    QMessageBox box(QMessageBox::NoIcon, titel_, text);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool TQtDialoge::Frage(QWidget* fenster, const QString& text, const QString& titel) {
    QMessageBox box(QMessageBox::NoIcon, titel, text, QMessageBox::NoButton, fenster);
    QPushButton* ja = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton* nein = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    box.setDefaultButton(ja);
    box.setEscapeButton(nein);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return box.clickedButton() == ja;
}

void TQtDialoge::Fehler(QWidget* fenster, const QString& text) {
    QMessageBox box(QMessageBox::Critical, titel_, text, QMessageBox::NoButton, fenster);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

QString TQtDialoge::DateiWaehlen(QWidget* fenster) {
    // The static dialog leaves the working directory alone, where the data files live.
    return QFileDialog::getOpenFileName(fenster);
}

} // namespace qvt
