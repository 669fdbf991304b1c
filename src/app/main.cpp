// quorvantel: the window of the cash book, on the working directory (or on -C VERZEICHNIS).
#include "app/dialoge.h"
#include "app/qvtbuchung.h"
#include "fs/dateisystem.h"
#include "fs/sperre.h"
#include "store/fehler.h"
#include "store/region.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace qvt;

constexpr const char* Hilfe =
    "Aufruf: quorvantel [-C VERZEICHNIS | --buchordner] [--bildschirmfoto DATEI.png [--seite "
    "1|2|3]]\n"
    "\n"
    "Öffnet das Kassenbuch im Arbeitsverzeichnis (oder in VERZEICHNIS).\n"
    "\n"
    "Optionen:\n"
    "  -C VERZEICHNIS            im Verzeichnis VERZEICHNIS arbeiten\n"
    "  --buchordner              im Buchordner ~/Quorvantel arbeiten (beim ersten Mal angelegt)\n"
    "  --bildschirmfoto DATEI    das Fenster als PNG-Bild speichern, statt es zu öffnen\n"
    "  --seite N                 die Seite N (1 bis 3) für das Bild\n"
    "  --nur-starten             das Fenster zeigen und gleich beenden (misst den Start)\n"
    "  --help                    diese Hilfe\n"
    "  --version                 Version ausgeben\n";

// For the picture nobody is there to answer: questions count as No, notices go to stderr.
class TKonsolenDialoge : public TDialoge {
public:
    void Hinweis(QWidget*, const QString& text) override {
        std::cerr << "Hinweis: " << text.toStdString() << "\n";
    }
    bool Frage(QWidget*, const QString&, const QString&) override { return false; }
    void Fehler(QWidget*, const QString& text) override {
        std::cerr << "Fehler: " << text.toStdString() << "\n";
    }
    QString DateiWaehlen(QWidget*) override { return {}; }
    void Protokoll(QWidget*, const QStringList&) override {}
    void Ueber(QWidget*, const QString&) override {}
};

int Aufruffehler(const std::string& text) {
    std::cerr << "quorvantel: " << text << "\n"
              << "Hilfe: quorvantel --help\n";
    return 2;
}

// The menu entry's book: $HOME/Quorvantel, of which only the last folder is ever created.
// Returns the error text, empty when the working directory is now the book folder.
std::string InDenBuchordner() {
    std::string heim;
    if (const char* h = std::getenv("HOME")) heim = h;
    if (heim.empty())
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) heim = pw->pw_dir;
    if (heim.empty()) return "Der Buchordner kann nicht bestimmt werden: HOME ist nicht gesetzt.";
    const std::string ordner = heim + "/Quorvantel";
    if (::mkdir(ordner.c_str(), 0700) != 0 && errno != EEXIST) {
        const int fehler = errno;
        return "Der Buchordner \"" + ordner + "\" kann nicht angelegt werden. " +
               std::strerror(fehler);
    }
    if (::chdir(ordner.c_str()) != 0) {
        const int fehler = errno;
        return "Das Verzeichnis \"" + ordner + "\" kann nicht geöffnet werden. " +
               std::strerror(fehler);
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    std::string verzeichnis, bild;
    bool buchordner = false, nurStarten = false;
    int seite = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << Hilfe;
            return 0;
        }
        if (a == "--version") {
            std::cout << "quorvantel " << QVT_VERSION << "\n";
            return 0;
        }
        if (a == "--buchordner") {
            buchordner = true;
        } else if (a == "--nur-starten") {
            nurStarten = true;
        } else if (a == "-C" || a == "--bildschirmfoto" || a == "--seite") {
            if (i + 1 >= argc) return Aufruffehler(a + " verlangt einen Wert");
            const std::string wert = argv[++i];
            if (a == "-C") verzeichnis = wert;
            if (a == "--bildschirmfoto") bild = wert;
            if (a == "--seite") {
                if (wert != "1" && wert != "2" && wert != "3")
                    return Aufruffehler("--seite verlangt 1, 2 oder 3");
                seite = std::stoi(wert);
            }
        } else {
            return Aufruffehler("unbekanntes Argument \"" + a + "\"");
        }
    }
    if (buchordner && !verzeichnis.empty())
        return Aufruffehler("-C und --buchordner schließen einander aus");
    // Before anything else, so Qt and the clean-up of stale files see the book's folder.
    const std::string buchordnerFehler = buchordner ? InDenBuchordner() : std::string();
    if (!verzeichnis.empty() && ::chdir(verzeichnis.c_str()) != 0) {
        std::cerr << "Fehler: Das Verzeichnis \"" << verzeichnis
                  << "\" kann nicht geöffnet werden. " << std::strerror(errno) << "\n";
        return 1;
    }
    if (!bild.empty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(AnwendungsTitel(QCoreApplication::applicationFilePath()));
    QApplication::setApplicationVersion(QStringLiteral(QVT_VERSION));
    QTranslator qtDeutsch;
    if (qtDeutsch.load(QStringLiteral("qtbase_de"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtDeutsch);

    TQtDialoge qtDialoge(QApplication::applicationName());
    TKonsolenDialoge konsolenDialoge;
    TDialoge& dialoge = bild.empty() ? static_cast<TDialoge&>(qtDialoge) : konsolenDialoge;
    // Started from the menu there is no terminal to read an error from: show it in a box.
    if (!buchordnerFehler.empty()) {
        dialoge.Fehler(nullptr, QString::fromStdString(FehlerboxText(buchordnerFehler)));
        return 1;
    }

    // One program per book, before anything is read; a second one touches nothing.
    std::optional<TVerzeichnisSperre> sperre;
    try {
        sperre.emplace();
    } catch (const std::exception& e) {
        const std::string text = FehlerboxText(e.what());
        std::cerr << "Fehler: " << text << "\n";
        // Offscreen nobody could answer a box.
        if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
            dialoge.Fehler(nullptr, QString::fromStdString(text));
        return 1;
    }

    TDateisystem fs(true);
    TQvtBuchungForm form(fs, TRegion::AusLocale(), dialoge, &TQvtBuchungForm::LokalesHeute);
    if (!bild.empty()) {
        form.PageControl1->setCurrentIndex(seite - 1);
        form.show();
        QCoreApplication::processEvents();
        if (!form.grab().save(QString::fromLocal8Bit(bild.c_str()), "PNG")) {
            std::cerr << "Fehler: Das Bild \"" << bild << "\" kann nicht gespeichert werden.\n";
            return 1;
        }
        return 0;
    }
    form.show();
    // For the start-up benchmark: end as soon as the window has been shown.
    if (nurStarten) QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
