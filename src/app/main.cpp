// quorvantel: the window of the cash book, on the working directory (or on -C VERZEICHNIS).
#include "app/bericht.h"
#include "app/dialoge.h"
#include "app/qvtbuchung.h"
#include "app/symbol.h"
#include "app/verlauf.h"
#include "base/fehler.h"
#include "fs/buchordner.h"
#include "fs/dateisystem.h"
#include "fs/sperre.h"
#include "report/kette.h"
#include "store/localewahl.h"
#include "store/region.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

namespace {

using namespace qvt;

constexpr const char* Hilfe =
    "Aufruf: quorvantel [-C VERZEICHNIS | --buchordner] [--bildschirmfoto DATEI.png [--seite "
    "1|2|3|verlauf]]\n"
    "       quorvantel [-C VERZEICHNIS] --verlauf [--nur-starten]\n"
    "       quorvantel [-C VERZEICHNIS] --verlauf-bild DATEI.png|DATEI.svg\n"
    "       quorvantel [-C VERZEICHNIS] --bericht MONAT --pdf DATEI.pdf\n"
    "       quorvantel [-C VERZEICHNIS] --kontoauszug TEILHABER --pdf DATEI.pdf [--von JJJJMM]\n"
    "                  [--bis JJJJMM]\n"
    "\n"
    "Öffnet das Kassenbuch in VERZEICHNIS, im Buchordner oder, ohne beide, in dem Verzeichnis,\n"
    "das QUORVANTEL_BUCH nennt, sonst im Arbeitsverzeichnis.\n"
    "\n"
    "Optionen:\n"
    "  -C VERZEICHNIS            im Verzeichnis VERZEICHNIS arbeiten\n"
    "  --buchordner              im Buchordner ~/Quorvantel arbeiten (beim ersten Mal angelegt)\n"
    "  --bildschirmfoto DATEI    das Fenster als PNG-Bild speichern, statt es zu öffnen\n"
    "  --seite N                 die Seite N (1 bis 3) für das Bild, oder \"verlauf\" für\n"
    "                            das Verlaufsfenster\n"
    "  --verlauf                 nur das Verlaufsfenster öffnen (liest das Buch nur)\n"
    "  --verlauf-bild DATEI      das Diagramm des Verlaufs als PNG oder SVG speichern\n"
    "                            (ohne Bildschirm, liest das Buch nur)\n"
    "  --bericht MONAT           den Monatsbericht des abgeschlossenen Monats MONAT (JJJJMM)\n"
    "                            als PDF schreiben (mit --pdf; ohne Bildschirm, liest nur)\n"
    "  --kontoauszug TEILHABER   den Kontoauszug des Teilhabers als PDF schreiben (mit --pdf,\n"
    "                            --von und --bis begrenzen die Monate; liest das Buch nur)\n"
    "  --pdf DATEI               die PDF-Datei des Berichts oder Kontoauszugs\n"
    "  --nur-starten             das Fenster zeigen und gleich beenden (misst den Start)\n"
    "  --help                    diese Hilfe\n"
    "  --version                 Version ausgeben\n"
    "\n"
    "Umgebung:\n"
    "  QUORVANTEL_BUCH           Verzeichnis des Buchs ohne -C und --buchordner\n";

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
    // An empty name means "cancelled" to the form, which then starts no script.
    QString DateiWaehlen(QWidget*) override { return {}; }
    void Protokoll(QWidget*, const QStringList&) override {}
    void Ueber(QWidget*, const QString&) override {}
};

// Returns the exit status so that main() can leave with "return Aufruffehler(...)". Status 2
// stands for a wrong call, 1 for a failure while working.
int Aufruffehler(const std::string& text) {
    std::cerr << "quorvantel: " << text << "\n"
              << "Hilfe: quorvantel --help\n";
    return 2;
}

// The book for a picture or a report without a screen: its warnings said on stderr, or nothing
// after the error that kept it from being read.
std::optional<TBuchStand> BuchZumAusgeben(const TRegion& region) {
    TBuchStand st;
    try {
        st = LiesBuch(".", region);
    } catch (const std::exception& e) {
        std::cerr << "Fehler: " << FehlerboxText(e.what()) << "\n";
        return std::nullopt;
    }
    for (const TWarnung& w : st.warnungen)
        std::cerr << "Warnung: " << WarnungText(w) << "\n";
    return st;
}

// A report as a PDF file, without a screen; the book is only read.
int BerichtPdf(const std::string& monat, const std::string& teilhaber, const std::string& von,
               const std::string& bis, const std::string& pdf) {
    const TRegion region = TRegion::AusLocale();
    auto gelesen = BuchZumAusgeben(region);
    if (!gelesen) return 1;
    const TBuchStand& st = *gelesen;
    if (!st.paktDa) {
        std::cerr << "Nicht ausgeführt: es existiert kein Pakt.\n";
        return 1;
    }
    const std::string ordner = QDir::currentPath().toStdString();
    std::string fehler;
    const auto bericht = monat.empty()
                             ? KontoBericht(st, ordner, teilhaber, von, bis, region, fehler)
                             : MonatsBericht(st, ordner, monat, region, fehler);
    if (!bericht) {
        std::cerr << "Nicht ausgeführt: " << fehler << "\n";
        return 1;
    }
    // The footer says whether the log's chain was intact when the report was made.
    const std::string kettenVermerk = KettenVermerk(".");
    if (!SpeichereBerichtPdf(QString::fromLocal8Bit(pdf.c_str()), *bericht, region,
                             kettenVermerk)) {
        std::cerr << "Fehler: Die Datei \"" << pdf << "\" kann nicht geschrieben werden.\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (const auto hinweis = LocaleAusUmgebung())
        std::cerr << "Hinweis: " << FehlerboxText(*hinweis) << "\n";
    std::string verzeichnis, bild, verlaufBild, berichtMonat, kontoTeilhaber, pdf, von, bis;
    bool buchordner = false, nurStarten = false, verlauf = false;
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
        } else if (a == "--verlauf") {
            verlauf = true;
        } else if (a == "-C" || a == "--bildschirmfoto" || a == "--seite" ||
                   a == "--verlauf-bild" || a == "--bericht" || a == "--kontoauszug" ||
                   a == "--pdf" || a == "--von" || a == "--bis") {
            if (i + 1 >= argc) return Aufruffehler(a + " verlangt einen Wert");
            const std::string wert = argv[++i];
            if (a == "-C") verzeichnis = wert;
            if (a == "--bildschirmfoto") bild = wert;
            if (a == "--verlauf-bild") verlaufBild = wert;
            if (a == "--bericht") berichtMonat = wert;
            if (a == "--kontoauszug") kontoTeilhaber = wert;
            if (a == "--pdf") pdf = wert;
            if (a == "--von") von = wert;
            if (a == "--bis") bis = wert;
            if (a == "--seite") {
                if (wert != "1" && wert != "2" && wert != "3" && wert != "verlauf")
                    return Aufruffehler("--seite verlangt 1, 2, 3 oder verlauf");
                seite = wert == "verlauf" ? 0 : std::stoi(wert);
            }
        } else {
            return Aufruffehler("unbekanntes Argument \"" + a + "\"");
        }
    }
    if (buchordner && !verzeichnis.empty())
        return Aufruffehler("-C und --buchordner schließen einander aus");
    const bool bericht = !berichtMonat.empty() || !kontoTeilhaber.empty();
    if (!berichtMonat.empty() && !kontoTeilhaber.empty())
        return Aufruffehler("--bericht und --kontoauszug schließen einander aus");
    if (bericht != !pdf.empty())
        return Aufruffehler(bericht ? "--bericht und --kontoauszug verlangen --pdf DATEI"
                                    : "--pdf verlangt --bericht oder --kontoauszug");
    if (!berichtMonat.empty() && !IstMonatsText(berichtMonat))
        return Aufruffehler("--bericht verlangt einen Monat JJJJMM");
    if ((!von.empty() || !bis.empty()) && kontoTeilhaber.empty())
        return Aufruffehler("--von und --bis gelten nur mit --kontoauszug");
    for (const std::string* m : {&von, &bis})
        if (!m->empty() && !IstMonatsText(*m))
            return Aufruffehler("--von und --bis verlangen einen Monat JJJJMM");
    // Before anything else, so Qt and the clean-up of stale files see the book's folder.
    const std::string buchordnerFehler = buchordner ? InDenBuchordner() : std::string();
    const bool ausUmgebung = !buchordner && verzeichnis.empty();
    if (ausUmgebung) verzeichnis = BuchAusUmgebung();
    if (const int fehler = verzeichnis.empty() ? 0 : InOrdnerWechseln(verzeichnis)) {
        std::cerr << "Fehler: Das Verzeichnis \"" << verzeichnis << "\""
                  << (ausUmgebung ? std::string(" aus ") + BuchUmgebung : std::string())
                  << " kann nicht geöffnet werden. " << std::strerror(fehler) << "\n";
        return 1;
    }
    if (!verlaufBild.empty() &&
        !(QString::fromLocal8Bit(verlaufBild.c_str()).endsWith(".png", Qt::CaseInsensitive) ||
          QString::fromLocal8Bit(verlaufBild.c_str()).endsWith(".svg", Qt::CaseInsensitive)))
        return Aufruffehler("--verlauf-bild verlangt eine Datei mit .png oder .svg");
    if ((!bild.empty() || !verlaufBild.empty() || bericht) &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(AnwendungsTitel(QCoreApplication::applicationFilePath()));
    // The task bar shows the menu entry's icon: set on every window, and named by the entry's
    // file for desktops that take it from there.
    QApplication::setWindowIcon(FensterSymbol());
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvantel"));
    QApplication::setApplicationVersion(QStringLiteral(QVT_VERSION));
    QTranslator qtDeutsch;
    if (qtDeutsch.load(QStringLiteral("qtbase_de"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtDeutsch);

    if (bericht) return BerichtPdf(berichtMonat, kontoTeilhaber, von, bis, pdf);

    // The pictures of the book's history only read it: no lock, no start, nothing written.
    if (!verlaufBild.empty() || (!bild.empty() && seite == 0)) {
        const TRegion region = TRegion::AusLocale();
        bool ok;
        if (!verlaufBild.empty()) {
            const auto st = BuchZumAusgeben(region);
            if (!st) return 1;
            ok = SpeichereVerlaufsbild(QString::fromLocal8Bit(verlaufBild.c_str()),
                                       MonateIm(*st, "", ""), region);
        } else {
            TVerlaufFenster fenster(".", region);
            fenster.show();
            QCoreApplication::processEvents();
            // A month picked, so that the picture shows the line of figures too.
            fenster.Diagramm->Hervorheben(fenster.Diagramm->Geometrie().Anzahl() - 2);
            QCoreApplication::processEvents();
            ok = fenster.grab().save(QString::fromLocal8Bit(bild.c_str()), "PNG");
        }
        if (!ok) {
            std::cerr << "Fehler: Das Bild \"" << (bild.empty() ? verlaufBild : bild)
                      << "\" kann nicht gespeichert werden.\n";
            return 1;
        }
        return 0;
    }

    if (verlauf) {
        TVerlaufFenster fenster(".", TRegion::AusLocale());
        fenster.show();
        // For the benchmark: end as soon as the chart has been drawn.
        if (nurStarten)
            QObject::connect(fenster.Diagramm, &TVerlaufDiagramm::Gezeichnet, &app,
                             &QCoreApplication::quit, Qt::QueuedConnection);
        return app.exec();
    }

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
            dialoge.Fehler(nullptr,
                           OrdnerFehlerText(QString::fromStdString(text), QDir::currentPath()));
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
