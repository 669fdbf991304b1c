// The main window's views of the whole book: the Verlauf window and the book check. Both read
// the committed files through the reader and never write.
#include "app/qvtbuchung.h"
#include "app/verlauf.h"
#include "report/pruefen.h"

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

namespace {

// Checks the book and shows the findings in the dialog's head and list.
void ZeigePruefung(QLabel* kopf, QPlainTextEdit* text, const TRegion& region) {
    const TBuchStand st = LiesBuch(".", region);
    const auto befunde = PruefeBuch(st, region);
    kopf->setText(
        befunde.empty()
            ? QStringLiteral("Das Buch ist stimmig: %1 Dateien geprüft, keine Befunde.")
                  .arg(st.dateien.size())
            : QStringLiteral("%1 Dateien geprüft, %2 %3:")
                  .arg(st.dateien.size())
                  .arg(befunde.size())
                  .arg(befunde.size() == 1 ? QStringLiteral("Befund") : QStringLiteral("Befunde")));
    QStringList zeilen;
    for (const TBefund& b : befunde)
        zeilen << QString::fromStdString(BefundText(b));
    text->setPlainText(zeilen.join(QLatin1Char('\n')));
}

} // namespace

void TQvtBuchungForm::BuchPruefen() {
    pruefung_ = std::make_unique<QDialog>(this);
    pruefung_->setObjectName("BuchPruefen");
    pruefung_->setWindowTitle(QStringLiteral("Buch prüfen"));
    // Modal: the findings are of the book as it is while they are read.
    pruefung_->setWindowModality(Qt::ApplicationModal);
    auto* l = new QVBoxLayout(pruefung_.get());
    auto* kopf = new QLabel;
    kopf->setObjectName("LabPruefung");
    l->addWidget(kopf);
    auto* text = new QPlainTextEdit;
    text->setObjectName("EdBefunde");
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    kopf->setBuddy(text);
    l->addWidget(text, 1);
    auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Close);
    knoepfe->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schl&ießen"));
    QPushButton* erneut =
        knoepfe->addButton(QStringLiteral("&Erneut prüfen"), QDialogButtonBox::ActionRole);
    erneut->setObjectName("BtnErneutPruefen");
    const TRegion region = buch_.Region();
    QObject::connect(erneut, &QPushButton::clicked, pruefung_.get(),
                     [kopf, text, region] { ZeigePruefung(kopf, text, region); });
    QObject::connect(knoepfe, &QDialogButtonBox::rejected, pruefung_.get(), &QDialog::reject);
    l->addWidget(knoepfe);
    ZeigePruefung(kopf, text, region);
    pruefung_->resize(720, 360);
    pruefung_->show();
}

} // namespace qvt
