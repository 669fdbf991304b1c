// The main window's views of the whole book: the Verlauf window and the book check. Both read
// the committed files through the reader and never write.
#include "app/qvtbuchung.h"
#include "app/verlauf.h"
#include "base/fehler.h"
#include "report/kette.h"
#include "report/pruefen.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qvt {

// The first call builds the window and later ones reload it, so a single window serves them all.
// The book is read from ".", so the working directory has to be the book's.
void TQvtBuchungForm::VerlaufZeigen() {
    if (!verlauf_)
        verlauf_ = std::make_unique<TVerlaufFenster>(".", buch_.Region());
    else
        verlauf_->Neu();
    // show() alone would leave a window that is already open behind the others.
    verlauf_->show();
    verlauf_->raise();
    verlauf_->activateWindow();
}

void TQvtBuchungForm::LetzterMonatsbericht(bool drucken) {
    TBuchStand st;
    try {
        st = LiesBuch(".", buch_.Region());
    } catch (const std::exception& e) {
        return dialoge_.Fehler(this, QString::fromStdString(FehlerboxText(e.what())));
    }
    std::string monat;
    for (auto m = st.monate.rbegin(); m != st.monate.rend() && monat.empty(); ++m)
        if (!m->offen) monat = m->monat;
    if (monat.empty())
        return dialoge_.Hinweis(this, QStringLiteral("Das Buch hat noch keinen abgeschlossenen "
                                                     "Monat."));
    std::string fehler;
    const auto b =
        MonatsBericht(st, QDir::currentPath().toStdString(), monat, buch_.Region(), fehler);
    if (!b) return dialoge_.Fehler(this, QString::fromStdString(fehler));
    // The footer says whether the log's chain was intact when the report was made.
    const std::string kettenVermerk = KettenVermerk(".");
    BerichtAusgeben(this, *b, buch_.Region(), drucken,
                    QStringLiteral("monatsbericht-%1.pdf").arg(QString::fromStdString(monat)),
                    QDir::currentPath(), kettenVermerk);
}

namespace {

// Checks the book and shows the findings, then the remarks, in the dialog's head and list.
// Throws what reading the book throws (a book busy for seconds).
void ZeigePruefung(QLabel* kopf, QPlainTextEdit* text, const TRegion& region) {
    const TBuchStand st = LiesBuch(".", region);
    auto befunde = PruefeBuch(st, region);
    const auto kette = KettenBefunde(".");
    befunde.insert(befunde.end(), kette.begin(), kette.end());
    const auto hinweise = BuchHinweise(st);
    const QString zusatz = hinweise.empty()
                               ? QString()
                               : QStringLiteral(", %1 %2")
                                     .arg(hinweise.size())
                                     .arg(hinweise.size() == 1 ? QStringLiteral("Hinweis")
                                                               : QStringLiteral("Hinweise"));
    kopf->setText(
        befunde.empty()
            ? QStringLiteral("Das Buch ist stimmig: %1 Dateien geprüft, keine Befunde%2.")
                  .arg(st.dateien.size())
                  .arg(zusatz)
            : QStringLiteral("%1 Dateien geprüft, %2 %3%4:")
                  .arg(st.dateien.size())
                  .arg(befunde.size())
                  .arg(befunde.size() == 1 ? QStringLiteral("Befund") : QStringLiteral("Befunde"))
                  .arg(zusatz));
    QStringList zeilen;
    for (const TBefund& b : befunde)
        zeilen << QString::fromStdString(BefundText(b));
    for (const TBefund& h : hinweise)
        zeilen << QStringLiteral("Hinweis: ") + QString::fromStdString(BefundText(h));
    text->setPlainText(zeilen.join(QLatin1Char('\n')));
}

} // namespace

void TQvtBuchungForm::BuchPruefen() {
    auto dialog = std::make_unique<QDialog>(this);
    dialog->setObjectName("BuchPruefen");
    dialog->setWindowTitle(QStringLiteral("Buch prüfen"));
    // Modal: the findings are of the book as it is while they are read.
    dialog->setWindowModality(Qt::ApplicationModal);
    auto* l = new QVBoxLayout(dialog.get());
    auto* kopf = new QLabel;
    kopf->setObjectName("LabPruefung");
    l->addWidget(kopf);
    auto* text = new QPlainTextEdit;
    text->setObjectName("EdBefunde");
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    const TRegion region = buch_.Region();
    try {
        ZeigePruefung(kopf, text, region);
    } catch (const std::exception& e) {
        dialoge_.Fehler(this, QString::fromStdString(FehlerboxText(e.what())));
        return;
    }
    pruefung_ = std::move(dialog);
    kopf->setBuddy(text);
    l->addWidget(text, 1);
    auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Close);
    knoepfe->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schl&ießen"));
    QPushButton* erneut =
        knoepfe->addButton(QStringLiteral("&Erneut prüfen"), QDialogButtonBox::ActionRole);
    erneut->setObjectName("BtnErneutPruefen");
    QObject::connect(erneut, &QPushButton::clicked, pruefung_.get(), [kopf, text, region] {
        try {
            ZeigePruefung(kopf, text, region);
        } catch (const std::exception& e) {
            // The findings shown before are of an earlier reading: say so in their head.
            kopf->setText(QString::fromStdString(FehlerboxText(e.what())));
        }
    });
    QObject::connect(knoepfe, &QDialogButtonBox::rejected, pruefung_.get(), &QDialog::reject);
    l->addWidget(knoepfe);
    pruefung_->resize(720, 360);
    pruefung_->show();
}

} // namespace qvt
