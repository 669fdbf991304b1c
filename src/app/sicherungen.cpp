// The window's backups: written, put back and their folder chosen from the Buch menu, and
// written after every closing.
#include "app/qvtbuchung.h"

#include "base/fehler.h"
#include "book/sicherung.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

#include <ctime>

namespace qvt {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The folder the dialogs open in: the book's backup folder where it exists.
QString Startordner(TDateisystem& fs) {
    // A setting that cannot be read leaves ordner empty, just as one that names no folder does;
    // both end at SicherungsOrdnerVorgabe.
    std::string ordner;
    try {
        ordner = LiesSicherungsEinstellung(fs).ordner;
    } catch (const std::exception&) {
    }
    if (ordner.empty()) ordner = SicherungsOrdnerVorgabe;
    return QDir(Q(ordner)).exists() ? QDir(Q(ordner)).absolutePath() : QDir::currentPath();
}

} // namespace

void TQvtBuchungForm::SichernWaehlen() {
    const QString ordner = QFileDialog::getExistingDirectory(this, QStringLiteral("Sichern in"),
                                                             Startordner(buch_.Fs()));
    if (ordner.isEmpty()) return;
    try {
        // encodeName turns the chosen name into the file system's bytes; the added slash marks it
        // as a folder. The file name follows from the time passed in.
        const std::string pfad = SchreibeSicherung(
            buch_.Fs(), QFile::encodeName(ordner).toStdString() + "/", false, std::time(nullptr));
        dialoge_.Hinweis(this, Q("Gesichert: " + VollerName(pfad)));
    } catch (const std::exception& e) {
        dialoge_.Fehler(this, Q(FehlerboxText(e.what())));
    }
}

void TQvtBuchungForm::EinspielenWaehlen() {
    // Asked before the file dialog, so that nobody picks an archive for a book that cannot take
    // it.
    if (nurLesen_) {
        dialoge_.Fehler(this, Q(FehlerboxText(*nurLesen_)));
        return;
    }
    const QString archiv = QFileDialog::getOpenFileName(
        this, QStringLiteral("Sicherung einspielen"), Startordner(buch_.Fs()),
        QStringLiteral("Sicherungen (*.zip)"));
    if (archiv.isEmpty()) return;
    Befehl([&] { buch_.BefehlSicherungEinspielen(QFile::encodeName(archiv).toStdString()); });
    // The archive may bring a pact where there was none, so the command buttons are set again from
    // what now lies on disk.
    KnoepfeAktualisieren();
}

void TQvtBuchungForm::SicherungsordnerWaehlen() {
    const QString ordner = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Sicherungsordner des Buchs"), Startordner(buch_.Fs()));
    if (ordner.isEmpty()) return;
    try {
        // Read, change one field, write back: the other settings, such as hinweisGezeigt, keep
        // their values. The absolute path keeps the folder the same when the program starts from
        // another working directory.
        TSicherungsEinstellung e = LiesSicherungsEinstellung(buch_.Fs());
        e.ordner = QFile::encodeName(QDir(ordner).absolutePath()).toStdString();
        SchreibeSicherungsEinstellung(buch_.Fs(), e);
        dialoge_.Hinweis(this, Q("Die Sicherungen des Buchs gehen nun nach \"" + e.ordner + "\"."));
    } catch (const std::exception& e) {
        dialoge_.Fehler(this, Q(FehlerboxText(e.what())));
    }
}

void TQvtBuchungForm::NachAbschlussSichern(bool platteNennen) {
    const TAutoSicherung a = AutoSicherung(buch_.Fs(), std::time(nullptr));
    // A path together with an error means that the backup was written and something after it
    // failed; without a path there is no backup. The month stays closed in both cases.
    if (!a.fehler.empty())
        dialoge_.Hinweis(this, Q(std::string("Der Monat ist abgeschlossen, aber ") +
                                 (a.pfad.empty() ? "die Sicherung danach ist fehlgeschlagen: "
                                                 : "gesichert, doch: ") +
                                 a.fehler));
    if (!a.beiDerPlatte || !platteNennen) return;
    dialoge_.Hinweis(this, Q(GleichePlatteHinweis()));
    try {
        TSicherungsEinstellung e = LiesSicherungsEinstellung(buch_.Fs());
        // Set after the notice was shown, so the notice counts as given once the user has seen it.
        e.hinweisGezeigt = true;
        SchreibeSicherungsEinstellung(buch_.Fs(), e);
    } catch (const std::exception&) {
        // Said again after the next closing: no harm.
    }
}

} // namespace qvt
