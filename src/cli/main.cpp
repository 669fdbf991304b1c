// qvt: the book's commands on the command line, with the window's start-up and files.
#include "closing/monatsabschluss.h"
#include "store/buch.h"
#include "store/fehler.h"
#include "store/sperre.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace qvt;

constexpr const char* Hilfe =
    "Aufruf: qvt [-C VERZEICHNIS] BEFEHL ...\n"
    "\n"
    "Führt einen Befehl des Kassenbuchs im Arbeitsverzeichnis (oder in VERZEICHNIS) aus.\n"
    "\n"
    "Befehle:\n"
    "  status                          die sechs Werte der Anzeige\n"
    "  pakt-anlegen [--ja]             neuen Pakt anlegen\n"
    "  einzahlen TEILHABER             Beitrag des Teilhabers einzahlen (heute)\n"
    "  auszahlen TEILHABER BETRAG [--ja]  Auszahlung buchen (heute)\n"
    "  monat-abschliessen [--ja]       den Buchungsmonat abschließen\n"
    "  autobuchen DATEI                Buchungsskript abspielen (nur ohne Pakt)\n"
    "\n"
    "Optionen:\n"
    "  -C VERZEICHNIS   im Verzeichnis VERZEICHNIS arbeiten\n"
    "  --ja             Rückfragen mit Ja beantworten\n"
    "  --help           diese Hilfe\n"
    "  --version        Version ausgeben\n"
    "\n"
    "Exit-Status: 0 ausgeführt, 1 Fehler, 2 Aufruffehler oder abgelehnt.\n"
    "Hilfe zu einem Befehl: qvt BEFEHL --help; ausführlich: man qvt\n";

struct TBefehlsHilfe {
    const char* befehl;
    const char* text;
};

constexpr TBefehlsHilfe BefehlsHilfen[] = {
    {"status", "Aufruf: qvt [-C VERZEICHNIS] status\n"
               "\n"
               "Zeigt die sechs Werte der Anzeige, einen je Zeile: Buchungsmonat,\n"
               "Eingangsbuchungen, Ausgangsbuchungen, Kasse, Sozialanteil, Eigenanteil.\n"
               "Ohne Pakt steht \"---\" statt der Werte, und es wird keine Datei geschrieben.\n"},
    {"pakt-anlegen", "Aufruf: qvt [-C VERZEICHNIS] pakt-anlegen [--ja]\n"
                     "\n"
                     "Fragt \"Neue Buchungsdateien anlegen?\" und legt den Pakt mit heutigem\n"
                     "Datum an; nur, solange kein Pakt existiert.\n"
                     "\n"
                     "  --ja   die Rückfrage mit Ja beantworten\n"},
    {"einzahlen", "Aufruf: qvt [-C VERZEICHNIS] einzahlen TEILHABER\n"
                  "\n"
                  "Bucht den Beitrag des Pakts für TEILHABER mit heutigem Datum. Der Name\n"
                  "braucht mehr als drei Zeichen; eine zweite Einzahlung im selben\n"
                  "Buchungsmonat wird abgelehnt.\n"},
    {"auszahlen", "Aufruf: qvt [-C VERZEICHNIS] auszahlen TEILHABER BETRAG [--ja]\n"
                  "\n"
                  "Fragt \"Ist der Eigenanteil auf dem Bankkonto?\" und bucht die Auszahlung\n"
                  "von BETRAG an TEILHABER mit heutigem Datum, aufgeteilt nach dem aktuellen\n"
                  "Sozialanteil. BETRAG im Zahlenformat des Locales (z. B. 12,50); der\n"
                  "Teilhaber muss schon eine Datei haben.\n"
                  "\n"
                  "  --ja   die Rückfrage mit Ja beantworten\n"},
    {"monat-abschliessen", "Aufruf: qvt [-C VERZEICHNIS] monat-abschliessen [--ja]\n"
                           "\n"
                           "Fragt \"Den Monat JJJJMM abschließen?\", rechnet die Anwaltshonorare\n"
                           "ab, passt den Sozialanteil an und eröffnet den nächsten\n"
                           "Buchungsmonat mit dem übertragenen Kassenbestand.\n"
                           "\n"
                           "  --ja   die Rückfrage mit Ja beantworten\n"},
    {"autobuchen", "Aufruf: qvt [-C VERZEICHNIS] autobuchen DATEI\n"
                   "\n"
                   "Spielt das Buchungsskript DATEI (relativ zum Arbeitsverzeichnis) ab; nur,\n"
                   "solange kein Pakt existiert. Zeilen des Skripts:\n"
                   "  NeuPakt,TT.MM.JJJJ  Datum,TT.MM.JJJJ  Einzahlg,TEILHABER,BETRAG\n"
                   "  Auszahlg,TEILHABER,BETRAG  Monatsab,JJJJMM\n"
                   "Ein Betrag mit Dezimalkomma steht in doppelten Anführungszeichen (\"40,50\").\n"
                   "Am Ende steht eine Bilanz auf der Standardausgabe.\n"},
};

const char* HilfeZu(const std::string& befehl) {
    for (const auto& h : BefehlsHilfen)
        if (befehl == h.befehl) return h.text;
    return Hilfe;
}

class TKonsole : public TOberflaeche {
public:
    bool ja = false;
    TAnzeigeDaten letzte;

    void Anzeige(const TAnzeigeDaten& daten) override {
        // Like the window's labels: the values stay when the pact is gone.
        auto alteWerte = letzte.werte;
        letzte = daten;
        if (!letzte.werte) letzte.werte = alteWerte;
    }
    void Hinweis(const std::string& text) override { std::cerr << "Hinweis: " << text << "\n"; }
    bool Frage(const std::string& text, const std::string& titel) override {
        if (ja) return true;
        if (!::isatty(STDIN_FILENO)) return false;
        std::cerr << titel << ": " << text << " [j/N] " << std::flush;
        std::string antwort;
        if (!std::getline(std::cin, antwort)) return false;
        return antwort == "j" || antwort == "J" || antwort == "ja" || antwort == "Ja";
    }
    // A command's today is the day it started: a script's dates never straddle midnight.
    TDateTime Heute() override { return heute_; }
    void Uebersprungen(std::size_t zeile, const std::string& grund) override {
        EndeFortschritt();
        std::cerr << "Übersprungen: Zeile " << zeile << ": " << grund << "\n";
    }
    void Fortschritt(std::size_t erledigt, std::size_t gesamt) override {
        if (!terminal_ || gesamt < 1000) return;
        if (erledigt != gesamt && erledigt % 500 != 0) return;
        std::cerr << "\rZeile " << erledigt << " von " << gesamt << std::flush;
        fortschrittOffen_ = erledigt != gesamt;
        if (!fortschrittOffen_) std::cerr << "\n";
    }
    void EndeFortschritt() {
        if (fortschrittOffen_) std::cerr << "\n";
        fortschrittOffen_ = false;
    }

private:
    static TDateTime HeuteVomSystem() {
        std::time_t jetzt = std::time(nullptr);
        std::tm t{};
        ::localtime_r(&jetzt, &t);
        return KodiereDatum(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    }
    TDateTime heute_ = HeuteVomSystem();
    bool terminal_ = ::isatty(STDERR_FILENO);
    bool fortschrittOffen_ = false;
};

int Aufruffehler(const std::string& text) {
    std::cerr << "qvt: " << text << "\n"
              << "Hilfe: qvt --help\n";
    return 2;
}

int Auswerten(const TBefehlsErgebnis& e) {
    using A = TBefehlsErgebnis::TArt;
    switch (e.art) {
    case A::Ausgefuehrt:
        return 0;
    case A::Still:
        std::cerr << "Nicht ausgeführt: " << e.grund << "\n";
        return 2;
    case A::Abgelehnt:
        return 2; // the notice has been printed
    case A::Abgebrochen:
        std::cerr << "Nicht ausgeführt: die Rückfrage wurde nicht mit Ja beantwortet.\n";
        return 2;
    }
    return 1;
}

void DruckeStatus(const TAnzeigeDaten& d) {
    const std::string strich = "---";
    const auto& w = d.werte;
    std::cout << "Buchungsmonat: " << d.buchMonat << "\n"
              << "Eingangsbuchungen: " << (w ? w->einBuchungen : strich) << "\n"
              << "Ausgangsbuchungen: " << (w ? w->ausBuchungen : strich) << "\n"
              << "Kasse: " << (w ? w->kasse : strich) << "\n"
              << "Sozialanteil: " << (w ? w->sozialanteil : strich) << "\n"
              << "Eigenanteil: " << (w ? w->eigenanteil : strich) << "\n";
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string verzeichnis;
    TKonsole konsole;

    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << (rest.empty() ? Hilfe : HilfeZu(rest[0]));
            return 0;
        }
        if (a == "--version") {
            std::cout << "qvt " << QVT_VERSION << "\n";
            return 0;
        }
        if (a == "-C" && rest.empty()) {
            if (i + 1 >= args.size()) return Aufruffehler("-C verlangt ein Verzeichnis");
            verzeichnis = args[++i];
        } else if (a == "--ja") {
            konsole.ja = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "-" &&
                   !(!rest.empty() && (std::isdigit(static_cast<unsigned char>(a[1])) ||
                                       a[1] == ',' || a[1] == '.'))) {
            // After the command a negative amount such as -5 is an argument, not an option.
            return Aufruffehler("unbekannte Option \"" + a + "\"");
        } else {
            rest.push_back(a);
        }
    }
    if (rest.empty()) return Aufruffehler("kein Befehl angegeben");
    const std::string befehl = rest[0];
    const std::vector<std::string> param(rest.begin() + 1, rest.end());
    auto anzahl = [&](std::size_t n, const char* form) -> int {
        if (param.size() != n) return Aufruffehler(std::string("Aufruf: qvt ") + form);
        return 0;
    };
    int rc = 0;
    if (befehl == "status" || befehl == "pakt-anlegen" || befehl == "monat-abschliessen")
        rc = anzahl(0, (befehl + (befehl == "status" ? "" : " [--ja]")).c_str());
    else if (befehl == "einzahlen")
        rc = anzahl(1, "einzahlen TEILHABER");
    else if (befehl == "auszahlen")
        rc = anzahl(2, "auszahlen TEILHABER BETRAG [--ja]");
    else if (befehl == "autobuchen")
        rc = anzahl(1, "autobuchen DATEI");
    else
        return Aufruffehler("unbekannter Befehl \"" + befehl + "\"");
    if (rc) return rc;

    if (!verzeichnis.empty() && ::chdir(verzeichnis.c_str()) != 0) {
        std::cerr << "Fehler: "
                  << FehlerboxText("Das Verzeichnis \"" + verzeichnis +
                                   "\" kann nicht geöffnet werden. " + std::strerror(errno))
                  << "\n";
        return 1;
    }

    TPosixDateisystem fs(true);
    TBuch buch(konsole, fs, TRegion::AusLocale());
    try {
        TVerzeichnisSperre sperre; // before anything is read
        RaeumeTempDateienAuf();
        buch.Start();
        if (befehl == "status") {
            DruckeStatus(konsole.letzte);
            return 0;
        }
        if (befehl == "pakt-anlegen") {
            // As in the window, whose button is disabled while a pact exists.
            if (buch.PaktExistiert()) {
                std::cerr << "Nicht ausgeführt: es existiert bereits ein Pakt.\n";
                return 2;
            }
            return Auswerten(buch.BefehlPaktAnlegen());
        }
        // Bookings and closings need a pact, as the window's disabled buttons say.
        const bool bucht =
            befehl == "einzahlen" || befehl == "auszahlen" || befehl == "monat-abschliessen";
        if (bucht && !buch.PaktExistiert()) {
            std::cerr << "Nicht ausgeführt: es existiert kein Pakt.\n";
            return 2;
        }
        if (befehl == "einzahlen")
            return Auswerten(buch.BefehlEinzahlen(param[0], buch.EinBetragText()));
        if (befehl == "auszahlen") return Auswerten(buch.BefehlAuszahlen(param[0], param[1]));
        if (befehl == "monat-abschliessen") return Auswerten(buch.BefehlMonatAbschliessen());
        if (befehl == "autobuchen") {
            TAutobuchenBilanz bilanz;
            const int ergebnis = Auswerten(buch.BefehlAutobuchen(param[0], &bilanz));
            if (ergebnis == 0)
                std::cout << "Zeilen gelesen: " << bilanz.zeilen
                          << ", Buchungen: " << bilanz.buchungen
                          << ", Abschlüsse: " << bilanz.abschluesse
                          << ", übersprungen: " << bilanz.uebersprungen << "\n";
            return ergebnis;
        }
    } catch (const TQvtFehler& e) {
        konsole.EndeFortschritt();
        std::cerr << "Fehler: " << FehlerboxText(e.what()) << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "Fehler: " << FehlerboxText(e.what()) << "\n";
        return 1;
    }
    return 0;
}
