// qvt: the book's commands on the command line, with the window's start-up and files.
#include "book/buch.h"
#include "closing/monatsabschluss.h"
#include "fs/sperre.h"
#include "store/fehler.h"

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
        // One write a line: a script of a million unknown lines is read in a few seconds.
        std::cerr << "Übersprungen: Zeile " + std::to_string(zeile) + ": " + grund + "\n";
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

// Exit statuses: a script can tell a command called wrongly from one the book refused.
constexpr int Ausgefuehrt = 0, Fehler = 1, FalschAufgerufen = 2, Abgelehnt = 3;

int Aufruffehler(const std::string& text) {
    std::cerr << "qvt: " << text << "\n"
              << "Hilfe: qvt --help\n";
    return FalschAufgerufen;
}

int Auswerten(const TBefehlsErgebnis& e) {
    using A = TBefehlsErgebnis::TArt;
    switch (e.art) {
    case A::Ausgefuehrt:
        return Ausgefuehrt;
    case A::Still:
        std::cerr << "Nicht ausgeführt: " << e.grund << "\n";
        return Abgelehnt;
    case A::Abgelehnt:
        return Abgelehnt; // the notice has been printed
    case A::Abgebrochen:
        std::cerr << "Nicht ausgeführt: die Rückfrage wurde nicht mit Ja beantwortet.\n";
        return Abgelehnt;
    }
    return Fehler;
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

using TArgumente = std::vector<std::string>;

// ---- the commands --------------------------------------------------------------------------

int Status(TBuch&, TKonsole& konsole, const TArgumente&) {
    DruckeStatus(konsole.letzte);
    return Ausgefuehrt;
}

int PaktAnlegen(TBuch& buch, TKonsole&, const TArgumente&) {
    return Auswerten(buch.BefehlPaktAnlegen());
}

int Einzahlen(TBuch& buch, TKonsole&, const TArgumente& a) {
    return Auswerten(buch.BefehlEinzahlen(a[0], buch.EinBetragText()));
}

int Auszahlen(TBuch& buch, TKonsole&, const TArgumente& a) {
    return Auswerten(buch.BefehlAuszahlen(a[0], a[1]));
}

int MonatAbschliessen(TBuch& buch, TKonsole&, const TArgumente&) {
    return Auswerten(buch.BefehlMonatAbschliessen());
}

int Autobuchen(TBuch& buch, TKonsole&, const TArgumente& a) {
    TAutobuchenBilanz bilanz;
    const int ergebnis = Auswerten(buch.BefehlAutobuchen(a[0], &bilanz));
    if (ergebnis == 0)
        std::cout << "Zeilen gelesen: " << bilanz.zeilen << ", Buchungen: " << bilanz.buchungen
                  << ", Abschlüsse: " << bilanz.abschluesse
                  << ", übersprungen: " << bilanz.uebersprungen << "\n";
    return ergebnis;
}

// What a command asks of the pact before it runs, as the window's disabled buttons do.
enum class TPaktBedingung {
    Egal,   // the command decides itself
    Noetig, // bookings and closings
    Keiner, // creating one
};

struct TBefehl {
    const char* name;
    std::vector<const char*> argumente; // their names in the usage line
    bool ja;                            // asks a question that --ja answers
    TPaktBedingung pakt;
    const char* kurz;  // its line in the general help
    const char* hilfe; // qvt BEFEHL --help, after the usage line
    int (*ausfuehren)(TBuch&, TKonsole&, const TArgumente&);
};

const TBefehl Befehle[] = {
    {.name = "status",
     .argumente = {},
     .ja = false,
     .pakt = TPaktBedingung::Egal,
     .kurz = "die sechs Werte der Anzeige",
     .hilfe = "Zeigt die sechs Werte der Anzeige, einen je Zeile: Buchungsmonat,\n"
              "Eingangsbuchungen, Ausgangsbuchungen, Kasse, Sozialanteil, Eigenanteil.\n"
              "Ohne Pakt steht \"---\" statt der Werte, und es wird keine Datei geschrieben.\n",
     .ausfuehren = Status},
    {.name = "pakt-anlegen",
     .argumente = {},
     .ja = true,
     .pakt = TPaktBedingung::Keiner,
     .kurz = "neuen Pakt anlegen",
     .hilfe = "Fragt \"Neue Buchungsdateien anlegen?\" und legt den Pakt mit heutigem\n"
              "Datum an; nur, solange kein Pakt existiert.\n",
     .ausfuehren = PaktAnlegen},
    {.name = "einzahlen",
     .argumente = {"TEILHABER"},
     .ja = false,
     .pakt = TPaktBedingung::Noetig,
     .kurz = "Beitrag des Teilhabers einzahlen (heute)",
     .hilfe = "Bucht den Beitrag des Pakts für TEILHABER mit heutigem Datum. Der Name\n"
              "braucht mehr als drei Zeichen; eine zweite Einzahlung im selben\n"
              "Buchungsmonat wird abgelehnt.\n",
     .ausfuehren = Einzahlen},
    {.name = "auszahlen",
     .argumente = {"TEILHABER", "BETRAG"},
     .ja = true,
     .pakt = TPaktBedingung::Noetig,
     .kurz = "Auszahlung buchen (heute)",
     .hilfe = "Fragt \"Ist der Eigenanteil auf dem Bankkonto?\" und bucht die Auszahlung\n"
              "von BETRAG an TEILHABER mit heutigem Datum, aufgeteilt nach dem aktuellen\n"
              "Sozialanteil. BETRAG im Zahlenformat des Locales (z. B. 12,50); der\n"
              "Teilhaber muss schon eine Datei haben.\n",
     .ausfuehren = Auszahlen},
    {.name = "monat-abschliessen",
     .argumente = {},
     .ja = true,
     .pakt = TPaktBedingung::Noetig,
     .kurz = "den Buchungsmonat abschließen",
     .hilfe = "Fragt \"Den Monat JJJJMM abschließen?\", rechnet die Anwaltshonorare\n"
              "ab, passt den Sozialanteil an und eröffnet den nächsten\n"
              "Buchungsmonat mit dem übertragenen Kassenbestand.\n",
     .ausfuehren = MonatAbschliessen},
    // The book itself refuses a script while a pact exists, with its own reason.
    {.name = "autobuchen",
     .argumente = {"DATEI"},
     .ja = false,
     .pakt = TPaktBedingung::Egal,
     .kurz = "Buchungsskript abspielen (nur ohne Pakt)",
     .hilfe = "Spielt das Buchungsskript DATEI (relativ zum Arbeitsverzeichnis) ab; nur,\n"
              "solange kein Pakt existiert. Zeilen des Skripts:\n"
              "  NeuPakt,TT.MM.JJJJ  Datum,TT.MM.JJJJ  Einzahlg,TEILHABER,BETRAG\n"
              "  Auszahlg,TEILHABER,BETRAG  Monatsab,JJJJMM\n"
              "Ein Betrag mit Dezimalkomma steht in doppelten Anführungszeichen (\"40,50\").\n"
              "Am Ende steht eine Bilanz auf der Standardausgabe.\n",
     .ausfuehren = Autobuchen},
};

const TBefehl* FindeBefehl(const std::string& name) {
    for (const TBefehl& b : Befehle)
        if (name == b.name) return &b;
    return nullptr;
}

// "auszahlen TEILHABER BETRAG [--ja]"
std::string Form(const TBefehl& b) {
    std::string form = b.name;
    for (const char* a : b.argumente)
        form += std::string(" ") + a;
    if (b.ja) form += " [--ja]";
    return form;
}

std::string AllgemeineHilfe() {
    std::string text = "Aufruf: qvt [-C VERZEICHNIS] BEFEHL ...\n"
                       "\n"
                       "Führt einen Befehl des Kassenbuchs im Arbeitsverzeichnis (oder in "
                       "VERZEICHNIS) aus.\n"
                       "\n"
                       "Befehle:\n";
    for (const TBefehl& b : Befehle) {
        // The descriptions start in one column; a longer form keeps two spaces before its own.
        const std::string form = Form(b);
        const std::size_t luecke = form.size() + 2 < 32 ? 32 - form.size() : 2;
        text += "  " + form + std::string(luecke, ' ') + b.kurz + "\n";
    }
    return text + "\n"
                  "Optionen:\n"
                  "  -C VERZEICHNIS   im Verzeichnis VERZEICHNIS arbeiten\n"
                  "  --ja             Rückfragen mit Ja beantworten\n"
                  "  --help           diese Hilfe\n"
                  "  --version        Version ausgeben\n"
                  "  --               Ende der Optionen: alles danach ist Argument, auch --ja\n"
                  "\n"
                  "Exit-Status: 0 ausgeführt, 1 Fehler, 2 Aufruffehler, 3 abgelehnt.\n"
                  "Hilfe zu einem Befehl: qvt BEFEHL --help; ausführlich: man qvt\n";
}

std::string BefehlsHilfe(const TBefehl& b) {
    std::string text = "Aufruf: qvt [-C VERZEICHNIS] " + Form(b) + "\n\n" + b.hilfe;
    if (b.ja) text += "\n  --ja   die Rückfrage mit Ja beantworten\n";
    return text;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string verzeichnis;
    TKonsole konsole;

    std::vector<std::string> rest;
    bool optionenZuEnde = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // After "--" every word is an argument, so that a script's partner "--help" or "-Lena"
        // can be named; --ja has to come before it.
        if (optionenZuEnde) {
            rest.push_back(a);
            continue;
        }
        if (a == "--") {
            optionenZuEnde = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            const TBefehl* b = rest.empty() ? nullptr : FindeBefehl(rest[0]);
            std::cout << (b ? BefehlsHilfe(*b) : AllgemeineHilfe());
            return Ausgefuehrt;
        }
        if (a == "--version") {
            std::cout << "qvt " << QVT_VERSION << "\n";
            return Ausgefuehrt;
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
    const TBefehl* befehl = FindeBefehl(rest[0]);
    if (!befehl) return Aufruffehler("unbekannter Befehl \"" + rest[0] + "\"");
    const TArgumente param(rest.begin() + 1, rest.end());
    if (param.size() != befehl->argumente.size())
        return Aufruffehler("Aufruf: qvt " + Form(*befehl));

    if (!verzeichnis.empty() && ::chdir(verzeichnis.c_str()) != 0) {
        std::cerr << "Fehler: "
                  << FehlerboxText("Das Verzeichnis \"" + verzeichnis +
                                   "\" kann nicht geöffnet werden. " + std::strerror(errno))
                  << "\n";
        return Fehler;
    }

    TDateisystem fs(true);
    TBuch buch(konsole, fs, TRegion::AusLocale());
    try {
        TVerzeichnisSperre sperre; // before anything is read
        buch.Start();
        if (befehl->pakt == TPaktBedingung::Keiner && buch.PaktExistiert()) {
            std::cerr << "Nicht ausgeführt: es existiert bereits ein Pakt.\n";
            return Abgelehnt;
        }
        if (befehl->pakt == TPaktBedingung::Noetig && !buch.PaktExistiert()) {
            std::cerr << "Nicht ausgeführt: es existiert kein Pakt.\n";
            return Abgelehnt;
        }
        return befehl->ausfuehren(buch, konsole, param);
    } catch (const TQvtFehler& e) {
        konsole.EndeFortschritt();
        std::cerr << "Fehler: " << FehlerboxText(e.what()) << "\n";
        return Fehler;
    } catch (const std::exception& e) {
        std::cerr << "Fehler: " << FehlerboxText(e.what()) << "\n";
        return Fehler;
    }
}
