// The main window's views of the whole book: the Verlauf window and the book check. Both read
// the committed files through the reader and never write.
#include "app/qvtbuchung.h"
#include "app/verlauf.h"
#include "report/pruefen.h"
#include "store/fehler.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qvt {

void TQvtBuchungForm::VerlaufZeigen() {
    if (!verlauf_)
        verlauf_ = std::make_unique<TVerlaufFenster>(".", buch_.Region());
    else
        verlauf_->Neu();
    verlauf_->show();
    verlauf_->raise();
    verlauf_->activateWindow();
}

void TQvtBuchungForm::BuchPruefen() {
    TBuchStand st;
    try {
        st = LiesBuch(".", buch_.Region());
    } catch (const std::exception& e) {
        dialoge_.Fehler(this, QString::fromStdString(FehlerboxText(e.what())));
        return;
    }
    const auto befunde = PruefeBuch(st, buch_.Region());
    const auto hinweise = BuchHinweise(st);
    const QString zusatz = hinweise.empty()
                               ? QString()
                               : QStringLiteral(", %1 %2")
                                     .arg(hinweise.size())
                                     .arg(hinweise.size() == 1 ? QStringLiteral("Hinweis")
                                                               : QStringLiteral("Hinweise"));
    pruefung_ = std::make_unique<QDialog>(this);
    pruefung_->setObjectName("BuchPruefen");
    pruefung_->setWindowTitle(QStringLiteral("Buch prüfen"));
    auto* l = new QVBoxLayout(pruefung_.get());
    auto* kopf = new QLabel(
        befunde.empty()
            ? QStringLiteral("Das Buch ist stimmig: %1 Dateien geprüft, keine Befunde%2.")
                  .arg(st.dateien.size())
                  .arg(zusatz)
            : QStringLiteral("%1 Dateien geprüft, %2 %3%4:")
                  .arg(st.dateien.size())
                  .arg(befunde.size())
                  .arg(befunde.size() == 1 ? QStringLiteral("Befund") : QStringLiteral("Befunde"))
                  .arg(zusatz));
    l->addWidget(kopf);
    auto* text = new QPlainTextEdit;
    text->setObjectName("EdBefunde");
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    QStringList zeilen;
    for (const TBefund& b : befunde)
        zeilen << QString::fromStdString(BefundText(b));
    for (const TBefund& h : hinweise)
        zeilen << QStringLiteral("Hinweis: ") + QString::fromStdString(BefundText(h));
    text->setPlainText(zeilen.join(QLatin1Char('\n')));
    kopf->setBuddy(text);
    l->addWidget(text, 1);
    auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Close);
    knoepfe->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schl&ießen"));
    QObject::connect(knoepfe, &QDialogButtonBox::rejected, pruefung_.get(), &QDialog::reject);
    l->addWidget(knoepfe);
    pruefung_->resize(720, 360);
    pruefung_->show();
}

} // namespace qvt
