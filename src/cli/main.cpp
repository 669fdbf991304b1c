// qvt: the book's commands on the command line, with the window's start-up and files.
#include "base/fehler.h"
#include "book/buch.h"
#include "book/buchform.h"
#include "book/sicherung.h"
#include "fs/buchordner.h"
#include "fs/konsole.h"
#include "fs/ordner.h"
#include "fs/sperre.h"
#include "report/ausgabe.h"
#include "report/buchlesen.h"
#include "report/csvdatei.h"
#include "report/journal.h"
#include "report/kette.h"
#include "report/pruefen.h"
#include "store/localewahl.h"
#include "store/monate.h"
#include "transaction/journal.h"
#include "transaction/lesestand.h"
#include "transaction/protokoll.h"
#include "transaction/verborgen.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qvt;

class TKonsole : public TOberflaeche {
public:
    // Set by --ja. Frage then agrees to whatever it is asked, without printing the question.
    bool ja = false;
    std::optional<std::size_t> letzteZeilen; // --letzte N
    // What the book showed last. Anzeige fills it and Status prints from it, so it means something
    // only once a book has been started with this console.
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
        if (!IstTerminal(TStrom::Eingabe)) return false;
        std::cerr << titel << ": " << text << " [j/N] " << std::flush;
        std::string antwort;
        if (!std::getline(std::cin, antwort)) return false;
        return antwort == "j" || antwort == "J" || antwort == "ja" || antwort == "Ja";
    }
    // A command's today is the day it started: a script's dates never straddle midnight.
    TDateTime Heute() override { return heute_; }
    TDateTime Jetzt() override {
        std::time_t jetzt = std::time(nullptr);
        std::tm t{};
        ::localtime_r(&jetzt, &t);
        return KodiereDatum(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) +
               (t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec) / 86400.0;
    }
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
    bool terminal_ = IstTerminal(TStrom::Fehlerausgabe);
    bool fortschrittOffen_ = false;
};

// Exit statuses: a script can tell a command called wrongly from one the book refused.
constexpr int Ausgefuehrt = 0, Fehler = 1, FalschAufgerufen = 2, Abgelehnt = 3;

// Returns the status as well as printing, so that main can leave with "return Aufruffehler(...)"
// from the middle of its parsing.
int Aufruffehler(const std::string& text) {
    std::cerr << "qvt: " << text << "\n"
              << "Hilfe: qvt --help\n";
    return FalschAufgerufen;
}

// Turns the book's result into an exit status and prints the reason where the book has not done so
// itself. For Still, e.grund is the sole trace of why nothing was booked, as with a partner name
// of three characters or an amount that is no number.
int Auswerten(const TBefehlsErgebnis& e) {
    using A = TBefehlsErgebnis::TArt;
    // Without a default, a compiler that checks switches over enumerations can point out a kind
    // added later.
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
    // Reached just for a value outside the cases above; it gives the function a result on that
    // path too.
    return Fehler;
}

// The five values are there together or not at all: with d.werte empty each of them prints as
// dashes, while the month is printed as it came.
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

int Status(TBuch& buch, TKonsole& konsole, const TArgumente&) {
    if (!buch.PaktExistiert()) std::cerr << "Kein Pakt in " << Arbeitsverzeichnis() << "\n";
    DruckeStatus(konsole.letzte);
    return Ausgefuehrt;
}

int PaktAnlegen(TBuch& buch, TKonsole&, const TArgumente&) {
    return Auswerten(buch.BefehlPaktAnlegen());
}

// The amount is not typed: the book supplies it as text, and TBuch::Einzahlen reads it back with
// TextZuBetrag. Indexing a without a check, here and in the other commands, relies on main having
// compared the number of arguments with the command's row.
int Einzahlen(TBuch& buch, TKonsole&, const TArgumente& a) {
    return Auswerten(buch.BefehlEinzahlen(a[0], buch.EinBetragText()));
}

int Auszahlen(TBuch& buch, TKonsole&, const TArgumente& a) {
    return Auswerten(buch.BefehlAuszahlen(a[0], a[1]));
}

// After a closing: the closing is complete whatever becomes of its backup.
void SichereNachAbschluss(TBuch& buch) {
    const TAutoSicherung a = AutoSicherung(buch.Fs(), std::time(nullptr));
    if (!a.fehler.empty())
        std::cerr << "Hinweis: Der Monat ist abgeschlossen, aber "
                  << (a.pfad.empty() ? "die Sicherung danach ist fehlgeschlagen: "
                                     : "gesichert, doch: ")
                  << a.fehler << "\n";
}

int MonatAbschliessen(TBuch& buch, TKonsole&, const TArgumente&) {
    const int ergebnis = Auswerten(buch.BefehlMonatAbschliessen());
    if (ergebnis == Ausgefuehrt) SichereNachAbschluss(buch);
    return ergebnis;
}

int Autobuchen(TBuch& buch, TKonsole&, const TArgumente& a) {
    TAutobuchenBilanz bilanz;
    int ergebnis = Fehler;
    try {
        ergebnis = Auswerten(buch.BefehlAutobuchen(a[0], &bilanz));
    } catch (const TQvtFehler& e) {
        // A script that cannot be opened is named in full: -C has moved away from where the
        // caller typed its name.
        const std::string_view text = e.what();
        if (a[0].empty() || (text != "Datei nicht gefunden" && text != "Ungültiger Dateiname" &&
                             text != "Dateizugriff verweigert"))
            throw;
        throw TQvtFehler(std::string(text) + ": \"" + VollerName(a[0]) + "\"");
    }
    // No backup after a replay: it builds a book from its script, which is the book's source, and
    // an archive of the whole book would double the time and memory of a long one.
    if (ergebnis == 0)
        std::cout << "Zeilen gelesen: " << bilanz.zeilen << ", Buchungen: " << bilanz.buchungen
                  << ", Abschlüsse: " << bilanz.abschluesse
                  << ", übersprungen: " << bilanz.uebersprungen << "\n";
    return ergebnis;
}

// ---- the readers: no lock, no start, nothing written ------------------------------------

// The options of a reader, as given after the command.
struct TLeseOptionen {
    // Text also serves as "no format chosen yet" when main looks for --csv and --json given
    // together.
    TFormat format = TFormat::Text;
    // Has an effect together with Csv alone; see Schreibe.
    bool cp1252 = false;
    std::map<std::string, std::string> werte; // --von JJJJMM and the like
    // The name includes its dashes, as main stores it. An option that was not given yields an
    // empty string, which the commands pass on as it is.
    std::string Wert(const std::string& name) const {
        auto it = werte.find(name);
        return it == werte.end() ? std::string() : it->second;
    }
};

// The notice a writing command's start gives when the pact or the open month's cash file was
// changed outside the program, for a reader: read in a quiet moment, as the reader reads, and
// not while a crash's journal lies there (the next start puts it back and says so). Only a
// notice: what keeps it from being read is the reader's to report, if it concerns the reader.
void AussenHinweis() {
    TDateisystem fs(false);
    std::optional<std::string> text;
    try {
        StillLesen(".", [&] {
            text.reset();
            if (!fs.Fehlt(JournalName) || !fs.Existiert(PaktDateiName)) return;
            TTransaktion tx(fs);
            const TIniStore pakt(PaktDateiName, tx, TRegion::AusLocale());
            text = AussenGeaendertText(fs, pakt.ReadString("aktuelle Daten", "Buchungsmonat", ""));
        });
    } catch (const std::exception&) {
        return;
    }
    if (text) std::cerr << "Hinweis: " << *text << "\n";
}

// On stderr, so that a table, CSV or JSON on stdout remains readable for a program.
void Warnungen(const TBuchStand& st) {
    for (const TWarnung& w : st.warnungen)
        std::cerr << "Warnung: " << WarnungText(w) << "\n";
}

// The text on stdout; CSV as the window saves it, in Windows-1252 when asked.
int Schreibe(const std::string& text, const TLeseOptionen& o) {
    if (o.format == TFormat::Csv) {
        auto bytes = CsvDatei(text, o.cp1252);
        if (!bytes) {
            std::cerr << "Fehler: Der Text enthält Zeichen, die Windows-1252 nicht aufnehmen "
                         "kann.\n";
            return 1;
        }
        std::cout << *bytes;
    } else {
        std::cout << text;
    }
    return std::cout.flush() ? 0 : 1;
}

// The regional settings to read the book with: its own form, as a start would tell it from the
// pact file, else the locale's.
TRegion LeseRegion() {
    const TRegion einstellungen = TRegion::AusLocale();
    TDateisystem fs(false);
    if (!fs.Existiert(PaktDateiName)) return einstellungen;
    TTransaktion tx(fs);
    const TIniStore pakt(PaktDateiName, tx, einstellungen);
    return RegionDesBuchs(pakt, einstellungen,
                          [&fs](const std::string& name) { return fs.Lies(name); });
}

// The book for a reader that needs a pact; empty after the refusal has been printed.
std::optional<TBuchStand> BuchMitPakt(const TRegion& r) {
    // "." is the book's folder, because main has changed into it before any command runs.
    TBuchStand st = LiesBuch(".", r);
    if (!st.paktDa) {
        std::cerr << "Nicht ausgeführt: es existiert kein Pakt.\n";
        return std::nullopt;
    }
    // Printed after the test for a pact, so a refusal stands alone on stderr.
    Warnungen(st);
    return st;
}

// The same region reads the book's numbers and formats the output; the other readers do likewise.
// Months not limited by --von or --bis are asked for with empty strings.
int Verlauf(const TLeseOptionen& o, const TArgumente&) {
    const TRegion r = LeseRegion();
    auto st = BuchMitPakt(r);
    if (!st) return Abgelehnt;
    return Schreibe(Ausgabe(MonatsTabelle(MonateIm(*st, o.Wert("--von"), o.Wert("--bis"))),
                            o.format, r, "monate"),
                    o);
}

int Buchungen(const TLeseOptionen& o, const TArgumente&) {
    const TRegion r = LeseRegion();
    auto st = BuchMitPakt(r);
    if (!st) return Abgelehnt;
    return Schreibe(
        BuchungsAusgabe(BuchungenVon(*st, o.Wert("--monat"), o.Wert("--teilhaber")), o.format, r),
        o);
}

int Konto(const TLeseOptionen& o, const TArgumente& a) {
    const TRegion r = LeseRegion();
    auto st = BuchMitPakt(r);
    if (!st) return Abgelehnt;
    // Either source is enough: a partner without a file still gets a statement when bookings carry
    // the name, and one with a file but no bookings gets it too. The empty month leaves the search
    // to the name.
    if (!st->Teilhaber(a[0]) && BuchungenVon(*st, "", a[0]).empty()) {
        std::cerr << "Hinweis: Dieser Teilhaber existiert nicht.\n";
        return Abgelehnt;
    }
    return Schreibe(KontoAusgabe(*st, a[0], o.format, r), o);
}

// The command's row names no options, so o still holds its defaults here and Schreibe puts the
// text out unconverted.
int Journal(const TLeseOptionen& o, const TArgumente&) {
    const TRegion r = LeseRegion();
    auto st = BuchMitPakt(r);
    if (!st) return Abgelehnt;
    return Schreibe(LedgerJournal(*st, r), o);
}

int Pruefen(const TLeseOptionen&, const TArgumente&) {
    const TRegion r = LeseRegion();
    const TBuchStand st = LiesBuch(".", r);
    auto befunde = PruefeBuch(st, r);
    const auto kette = KettenBefunde(".");
    befunde.insert(befunde.end(), kette.begin(), kette.end());
    const auto hinweise = BuchHinweise(st);
    for (const TBefund& b : befunde)
        std::cout << BefundText(b) << "\n";
    std::cout.flush();
    for (const TBefund& h : hinweise)
        std::cerr << "Hinweis: " << BefundText(h) << "\n";
    std::cerr << "Geprüft: " << st.dateien.size() << " Dateien, " << befunde.size()
              << (befunde.size() == 1 ? " Befund" : " Befunde");
    if (!hinweise.empty())
        std::cerr << ", " << hinweise.size() << (hinweise.size() == 1 ? " Hinweis" : " Hinweise");
    std::cerr << "\n";
    return befunde.empty() ? 0 : 1;
}

// Under the lock, so that the archive is one committed state of the book.
int Sichern(TBuch&, TKonsole&, const TArgumente& a) {
    TDateisystem fs(true);
    const std::string pfad =
        SchreibeSicherung(fs, a.empty() ? "" : a[0], false, std::time(nullptr));
    std::cout << "Gesichert: " << VollerName(pfad) << "\n";
    return std::cout.flush() ? Ausgefuehrt : Fehler;
}

int Sicherungsordner(TBuch& buch, TKonsole&, const TArgumente& a) {
    TSicherungsEinstellung e = LiesSicherungsEinstellung(buch.Fs());
    if (!a.empty()) {
        if (TDateisystem(false).Art(a[0]) != TDateiArt::Anderes) {
            std::cerr << "Nicht ausgeführt: \"" << a[0] << "\" ist kein Ordner.\n";
            return Abgelehnt;
        }
        e.ordner = a[0];
        SchreibeSicherungsEinstellung(buch.Fs(), e);
    }
    std::cout << "Sicherungsordner: "
              << (e.ordner.empty() ? VollerName(SicherungsOrdnerVorgabe) +
                                         " (im Buch; noch kein eigener Ordner gewählt)"
                                   : e.ordner)
              << "\n";
    return std::cout.flush() ? Ausgefuehrt : Fehler;
}

int SicherungPruefen(const TLeseOptionen&, const TArgumente& a) {
    const auto befunde = PruefeSicherung(a[0], TRegion::AusLocale());
    for (const std::string& b : befunde)
        std::cout << b << "\n";
    std::cout.flush();
    std::cerr << "Geprüft: " << a[0] << ", " << befunde.size()
              << (befunde.size() == 1 ? " Befund" : " Befunde") << "\n";
    return befunde.empty() ? 0 : 1;
}

int SicherungEinspielen(TBuch& buch, TKonsole&, const TArgumente& a) {
    const int ergebnis = Auswerten(buch.BefehlSicherungEinspielen(a[0]));
    if (ergebnis == Ausgefuehrt) std::cout << "Eingespielt: " << a[0] << "\n";
    return ergebnis;
}

// Taking back and restoring print what they did.
int Umschalten(TBuch& buch, bool zuruecknehmen) {
    // Has to be fetched before the command: running it changes what can be taken back or restored
    // next, and the line printed below would then name another command.
    const TKorrekturAngebot angebot = buch.Korrektur();
    const TBefehlsErgebnis e =
        zuruecknehmen ? buch.BefehlRueckgaengig() : buch.BefehlWiederherstellen();
    const int ergebnis = Auswerten(e);
    // Refers into angebot, which lives to the end of the function; no copy is made.
    const auto& was = zuruecknehmen ? angebot.rueckgaengig : angebot.wiederherstellen;
    // The result decides, the description just adds to it: without one the command still counts as
    // done and nothing is printed.
    if (ergebnis == 0 && was)
        std::cout << (zuruecknehmen ? "Zurückgenommen: " : "Wiederhergestellt: ") << *was << "\n";
    return ergebnis;
}

int Rueckgaengig(TBuch& buch, TKonsole&, const TArgumente&) {
    return Umschalten(buch, true);
}

int Wiederherstellen(TBuch& buch, TKonsole&, const TArgumente&) {
    return Umschalten(buch, false);
}

// Runs without a start, which would refuse the journal: only asks and moves it aside.
int JournalBeiseite(TBuch&, TKonsole& konsole, const TArgumente&) {
    TDateisystem fs(true);
    if (fs.Fehlt(JournalName)) {
        std::cerr << "Nicht ausgeführt: es gibt kein Journal \"" << VollerName(JournalName)
                  << "\".\n";
        return Abgelehnt;
    }
    if (!konsole.Frage("Das Journal \"" + VollerName(JournalName) +
                           "\" beiseitelegen? Die Dateien des Buchs bleiben, wie sie sind.",
                       "Journal beiseitelegen"))
        return Auswerten({TBefehlsErgebnis::TArt::Abgebrochen, {}});
    std::cout << "Beiseitegelegt: " << VollerName(JournalBeiseitelegen(fs)) << "\n";
    return Ausgefuehrt;
}

bool SpurenEinesAbbruchs();

// The log only grows and belongs to no snapshot of the data files: it is streamed as it stands,
// without the lock, from the end for --letzte. What a crash left is put back first, as a start
// does, so that its line is there.
int Protokoll(const TKonsole& vorlage) {
    if (SpurenEinesAbbruchs()) {
        try {
            TVerzeichnisSperre sperre;
            TKonsole konsole = vorlage;
            TDateisystem fs(true);
            TBuch(konsole, fs, TRegion::AusLocale()).Zuruecklegen();
        } catch (const TQvtFehler&) {
        }
    }
    AussenHinweis();
    ProtokollAusgeben(vorlage.letzteZeilen, [](std::string_view stueck) {
        std::cout.write(stueck.data(), static_cast<std::streamsize>(stueck.size()));
    });
    std::cout.flush();
    return std::cout ? Ausgefuehrt : Fehler;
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
    // Only reads: runs while another program holds the book, without its lock, and shows one
    // committed state (see NurLesen).
    bool nurLesen = false;
    const char* kurz;  // its line in the general help
    const char* hilfe; // qvt BEFEHL --help, after the usage line
    int (*ausfuehren)(TBuch&, TKonsole&, const TArgumente&);
    // A reader instead: it takes no lock, starts no book and writes nothing.
    int (*lesen)(const TLeseOptionen&, const TArgumente&) = nullptr;
    int (*protokoll)(const TKonsole&) = nullptr; // the log's reader
    // Its options: "--csv" alone, or "--von JJJJMM" with the name of its value.
    std::vector<const char*> optionen = {};
    bool letzte = false;    // takes --letzte N
    bool ohneStart = false; // runs under the lock, but before any start (which could refuse)
    // A reader without the start's notice of files changed outside: pruefen names them itself,
    // an archive's check reads no book.
    bool ohneAussenHinweis = false;
};

const std::vector<const char*> Formate = {"--csv", "--json", "--windows-1252"};

const TBefehl Befehle[] = {
    {.name = "status",
     .argumente = {},
     .ja = false,
     .pakt = TPaktBedingung::Egal,
     .nurLesen = true,
     .kurz = "die sechs Werte der Anzeige",
     .hilfe = "Zeigt die sechs Werte der Anzeige, einen je Zeile: Buchungsmonat,\n"
              "Eingangsbuchungen, Ausgangsbuchungen, Kasse, Sozialanteil, Eigenanteil.\n"
              "Ohne Pakt steht \"---\" statt der Werte, und auf der Standardfehlerausgabe\n"
              "\"Kein Pakt in VERZEICHNIS\". Liest nur: schreibt keine Datei und läuft auch,\n"
              "während das Fenster oder ein anderer Befehl das Buch offen hat.\n",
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
     .hilfe = "Spielt das Buchungsskript DATEI ab (relativ zum Arbeitsverzeichnis, auch mit\n"
              "-C); nur, solange kein Pakt existiert. Zeilen des Skripts:\n"
              "  NeuPakt,TT.MM.JJJJ  Datum,TT.MM.JJJJ  Einzahlg,TEILHABER,BETRAG\n"
              "  Auszahlg,TEILHABER,BETRAG  Monatsab,JJJJMM\n"
              "Ein Betrag mit Dezimalkomma steht in doppelten Anführungszeichen (\"40,50\").\n"
              "Am Ende steht eine Bilanz auf der Standardausgabe.\n",
     .ausfuehren = Autobuchen},
    {.name = "verlauf",
     .argumente = {},
     .ja = false,
     .pakt = TPaktBedingung::Egal,
     .kurz = "die Monate des Buchs als Tabelle",
     .hilfe = "Zeigt die Monate des Buchs, einen je Zeile: Einzahlungen und ihre Anzahl,\n"
              "Auszahlungen (ohne Honorare) und ihre Anzahl, Eigenanteile, Honorare,\n"
              "Übertrag, Kasse am Monatsende, den Sozialanteil, der im Monat galt, und den,\n"
              "den der Abschluss gesetzt hat. Der offene Buchungsmonat steht zuletzt.\n"
              "Liest nur; Werte, die eine Datei nicht lesbar enthält, bleiben leer und\n"
              "werden als \"Warnung: ...\" genannt.\n",
     .ausfuehren = nullptr,
     .lesen = Verlauf,
     .optionen = {"--von JJJJMM", "--bis JJJJMM", "--csv", "--json", "--windows-1252"}},
    {.name = "buchungen",
     .argumente = {},
     .ja = false,
     .pakt = TPaktBedingung::Egal,
     .kurz = "alle Buchungen, eine je Zeile",
     .hilfe = "Zeigt jede Ein- und Auszahlung mit Datum, Monat, Teilhaber, Betrag,\n"
              "Sozial- und Eigenanteil; mit --monat nur die eines Monats, mit\n"
              "--teilhaber nur die eines Teilhabers.\n",
     .ausfuehren = nullptr,
     .lesen = Buchungen,
     .optionen = {"--monat JJJJMM", "--teilhaber NAME", "--csv", "--json", "--windows-1252"}},
    {.name = "konto",
     .argumente = {"TEILHABER"},
     .ja = false,
     .pakt = TPaktBedingung::Egal,
     .kurz = "Kontoauszug eines Teilhabers",
     .hilfe = "Zeigt jede Ein- und Auszahlung des Teilhabers mit Aufteilung und laufenden\n"
              "Summen, dann die Summen und die der Teilhaberdatei.\n",
     .ausfuehren = nullptr,
     .lesen = Konto,
     .optionen = {"--csv", "--json", "--windows-1252"}},
    {.name = "journal",
     .argumente = {},
     .ja = false,
     .pakt = TPaktBedingung::Egal,
     .kurz = "das Buch als Journal für ledger und hledger",
     .hilfe = "Schreibt das ganze Buch als Journal auf die Standardausgabe: je Einzahlung,\n"
              "Auszahlung und Honorarabrechnung eine Transaktion mit dem Datum des Buchs;\n"
              "Konten Aktiva:Kasse, Teilhaber:NAME:Einzahlungen,\n"
              "Teilhaber:NAME:Auszahlungen:Sozialanteil und :Eigenanteil,\n"
              "Teilhaber:NAME:Eigenanteile und Aufwand:Anwaltshonorare. Der Teilhaber (bei\n"
              "Honoraren \"Anwalt\") ist der Empfänger, die Art der Buchung die Notiz; Konten,\n"
              "Empfänger und die Währung EUR sind deklariert, so dass \"hledger check --strict\"\n"
              "und \"ledger --pedantic\" das Journal annehmen.\n"
              "Beispiel: qvt journal > buch.ledger && ledger -f buch.ledger balance\n",
     .ausfuehren = nullptr,
     .lesen = Journal},
    {.name = "pruefen",
     .argumente = {},
     .ja = false,
     .pakt = TPaktBedingung::Egal,
     .kurz = "das Buch prüfen (Exit-Status 0: stimmig)",
     .hilfe = "Prüft das Buch, ohne etwas zu schreiben: die Summen und Zähler jeder Datei\n"
              "gegen ihre Buchungen, die Teilhaberdateien gegen die Kassendateien, jede\n"
              "Kasse am Monatsende gegen den Übertrag des nächsten Monats, den\n"
              "Archivabschnitt jedes abgeschlossenen Monats und Dateien, die nicht zum\n"
              "Buch gehören. Ein Befund je Zeile (Datei, Abschnitt, Schlüssel, erwartet,\n"
              "gefunden); Exit-Status 0, wenn das Buch stimmig ist, sonst 1.\n",
     .ausfuehren = nullptr,
     .lesen = Pruefen,
     .ohneAussenHinweis = true},
    {.name = "sichern",
     .argumente = {"[ZIEL]"},
     .ja = false,
     .pakt = TPaktBedingung::Egal,
     .kurz = "eine Sicherung des ganzen Buchs schreiben",
     .hilfe = "Schreibt das ganze Buch (Datendateien, Protokoll und Aufzeichnungen der\n"
              "Befehle) als Zip-Archiv Quorvantel-JJJJMM-JJJJMMTT-hhmmss.zip (Buchungsmonat,\n"
              "Zeit) mit einem Inhaltsverzeichnis aller Dateien mit Größe und SHA-256.\n"
              "ZIEL ist ein Ordner oder ein Dateiname auf .zip; ohne ZIEL der\n"
              "Sicherungsordner des Buchs (siehe sicherungsordner). Ganz oder gar nicht\n"
              "geschrieben.\n",
     .ausfuehren = Sichern},
    {.name = "sicherungsordner",
     .argumente = {"[ORDNER]"},
     .ja = false,
     .pakt = TPaktBedingung::Egal,
     .kurz = "den Sicherungsordner des Buchs zeigen oder setzen",
     .hilfe = "Zeigt den Ordner, in den die Sicherungen des Buchs gehen; mit ORDNER (ein\n"
              "bestehender Ordner, am besten auf einer anderen Platte) setzt es ihn für\n"
              "dieses Buch (in .quorvantel/einstellungen). Ohne eigenen Ordner gehen die\n"
              "Sicherungen nach .quorvantel/sicherungen im Buch.\n",
     .ausfuehren = Sicherungsordner},
    {.name = "sicherung-pruefen",
     .argumente = {"ARCHIV"},
     .ja = false,
     .pakt = TPaktBedingung::Egal,
     .kurz = "eine Sicherung prüfen (Exit-Status 0: stimmig)",
     .hilfe = "Prüft das Archiv ARCHIV: jede Datei gegen Größe und SHA-256 des\n"
              "Inhaltsverzeichnisses, dass keine fehlt und keine dazukam, und den Inhalt\n"
              "mit der Prüfung von \"qvt pruefen\". Ein Befund je Zeile; Exit-Status 0,\n"
              "wenn die Sicherung stimmig ist, sonst 1.\n",
     .ausfuehren = nullptr,
     .lesen = SicherungPruefen,
     .ohneAussenHinweis = true},
    {.name = "sicherung-einspielen",
     .argumente = {"ARCHIV"},
     .ja = true,
     .pakt = TPaktBedingung::Egal,
     .kurz = "das Buch aus einer Sicherung zurückholen",
     .hilfe = "Fragt \"Einspielen der Sicherung vom TT.MM.JJJJ hh:mm:ss (Buchungsmonat\n"
              "MM/JJJJ)? ...\" und ersetzt die Datendateien des Buchs durch die des\n"
              "Archivs; Datendateien, die das Archiv nicht hat, werden entfernt. Abgelehnt,\n"
              "solange das Archiv die Prüfung von sicherung-pruefen nicht besteht. Ein\n"
              "Befehl: \"qvt rueckgaengig\" nimmt ihn zurück. Protokoll und Aufzeichnungen\n"
              "des Buchs bleiben die jetzigen; das Protokoll erhält eine Zeile.\n",
     .ausfuehren = SicherungEinspielen},
    {.name = "rueckgaengig",
     .argumente = {},
     .ja = true,
     .pakt = TPaktBedingung::Egal,
     .kurz = "den letzten Befehl zurücknehmen",
     .hilfe = "Nimmt den neuesten Befehl zurück, der noch gilt (Einzahlung, Auszahlung,\n"
              "Monatsabschluß, Anlegen des Pakts oder ein ganzer Skriptlauf), nach der\n"
              "Frage \"... zurücknehmen?\", und nennt ihn. Wiederholt nimmt es den Befehl\n"
              "davor zurück. Abgelehnt, wenn eine seiner Dateien seither geändert wurde.\n",
     .ausfuehren = Rueckgaengig},
    {.name = "wiederherstellen",
     .argumente = {},
     .ja = true,
     .pakt = TPaktBedingung::Egal,
     .kurz = "den zuletzt zurückgenommenen Befehl wiederherstellen",
     .hilfe = "Stellt den zuletzt zurückgenommenen Befehl wieder her, nach der Frage\n"
              "\"... wiederherstellen?\", und nennt ihn; nur, solange seither kein anderer\n"
              "Befehl lief. Abgelehnt, wenn eine seiner Dateien seither geändert wurde.\n",
     .ausfuehren = Wiederherstellen},
    {.name = "protokoll",
     .argumente = {},
     .ja = false,
     .pakt = TPaktBedingung::Egal,
     .kurz = "das Protokoll aller Befehle (--letzte N: die letzten N)",
     .hilfe = "Gibt das Protokoll aus, eine Zeile je Befehl, Zurücknehmen und\n"
              "Wiederherstellen, die neueste zuletzt; Felder durch Tabulatoren getrennt:\n"
              "Datum und Uhrzeit, Nummer, Befehl, Ergebnis, geänderte Dateien.\n"
              "\n"
              "  --letzte N   nur die letzten N Zeilen\n",
     .ausfuehren = nullptr,
     .protokoll = Protokoll,
     .letzte = true},
    {.name = "journal-beiseitelegen",
     .argumente = {},
     .ja = true,
     .pakt = TPaktBedingung::Egal,
     .kurz = "ein Journal beiseitelegen, das der Start ablehnt",
     .hilfe = "Fragt \"Das Journal ... beiseitelegen?\" und benennt .quorvantel/journal in\n"
              ".quorvantel/journal.beschaedigt-JJJJMMTT-hhmmss um. Nur, wenn der Start ein\n"
              "Journal ablehnt (es nennt eine Datei, die nicht zum Buch gehört, oder die\n"
              "Dateien lassen sich nicht zurücklegen): Die Meldung nennt dann, welche\n"
              "Dateien im Stand vor und welche im Stand nach dem unterbrochenen Befehl sind;\n"
              "so bleiben sie. Ein unvollständiges Journal legt schon der Start beiseite.\n",
     .ausfuehren = JournalBeiseite,
     .ohneStart = true},
};

// Compares the text exactly, including letter case, and accepts no abbreviations. The pointer
// leads into the table above and stays valid for the whole run; null means there is no such
// command, which the callers have to test.
const TBefehl* FindeBefehl(const std::string& name) {
    for (const TBefehl& b : Befehle)
        if (name == b.name) return &b;
    return nullptr;
}

// "auszahlen TEILHABER BETRAG [--ja]"
std::string Form(const TBefehl& b) {
    // Shared by the general help, the command's own help and the message about a wrong number of
    // arguments, so that the three agree.
    std::string form = b.name;
    for (const char* a : b.argumente)
        form += std::string(" ") + a;
    if (b.ja) form += " [--ja]";
    for (const char* o : b.optionen)
        if (std::find(Formate.begin(), Formate.end(), o) == Formate.end())
            form += std::string(" [") + o + "]";
    if (!b.optionen.empty() && b.optionen.back() == Formate.back()) form += " [--csv|--json]";
    if (b.letzte) form += " [--letzte N]";
    return form;
}

std::string AllgemeineHilfe() {
    std::string text = "Aufruf: qvt [-C VERZEICHNIS] BEFEHL ...\n"
                       "       qvt --buchordner BEFEHL ...\n"
                       "\n"
                       "Führt einen Befehl des Kassenbuchs aus, im Verzeichnis VERZEICHNIS oder "
                       "im Buchordner;\n"
                       "ohne beide in dem Verzeichnis, das QUORVANTEL_BUCH nennt, sonst im "
                       "Arbeitsverzeichnis.\n"
                       "\n"
                       "Befehle:\n";
    for (const TBefehl& b : Befehle) {
        // The descriptions start in one column; a longer form keeps two spaces before its own.
        const std::string form = Form(b);
        // Spaces up to column 32 of the form. "status" has 6 characters and gets 26; a form of 29
        // gets 3, and one of 30 gets the minimum of 2, still in the column. The comparison also
        // keeps 32 - form.size() from wrapping for forms longer than 32.
        const std::size_t luecke = form.size() + 2 < 32 ? 32 - form.size() : 2;
        text += "  " + form + std::string(luecke, ' ') + b.kurz + "\n";
    }
    return text + "\n"
                  "Optionen:\n"
                  "  -C VERZEICHNIS   im Verzeichnis VERZEICHNIS arbeiten\n"
                  "  --buchordner     im Buchordner ~/Quorvantel arbeiten (wie der Menüeintrag;\n"
                  "                   beim ersten Mal angelegt)\n"
                  "  --ja             Rückfragen mit Ja beantworten\n"
                  "  --help           diese Hilfe\n"
                  "  --version        Version ausgeben\n"
                  "  --               Ende der Optionen: alles danach ist Argument, auch --ja\n"
                  "\n"
                  "Umgebung:\n"
                  "  QUORVANTEL_BUCH  Verzeichnis des Buchs ohne -C und --buchordner\n"
                  "\n"
                  "Exit-Status: 0 ausgeführt, 1 Fehler, 2 Aufruffehler, 3 abgelehnt.\n"
                  "Hilfe zu einem Befehl: qvt BEFEHL --help; ausführlich: man qvt\n";
}

std::string BefehlsHilfe(const TBefehl& b) {
    std::string text = "Aufruf: qvt [-C VERZEICHNIS] " + Form(b) + "\n\n" + b.hilfe;
    if (b.ja) text += "\n  --ja   die Rückfrage mit Ja beantworten\n";
    if (!b.optionen.empty() && b.optionen.back() == Formate.back())
        text += "\n  --csv            als CSV (Semikolon und Dezimalkomma unter deutschen\n"
                "                   Einstellungen), UTF-8 mit Byte-Reihenfolge-Markierung\n"
                "  --windows-1252   die CSV in Windows-1252 statt UTF-8, ohne Markierung\n"
                "  --json           als JSON für Skripte\n";
    return text;
}

// The command on the started book, once the pact is as it asks.
int Ausfuehren(const TBefehl& befehl, TBuch& buch, TKonsole& konsole, const TArgumente& param) {
    // The pact is looked for on the started book, after main or NurLesen has opened it, and not
    // while parsing. A wrong call is therefore reported with status 2 even where the pact would
    // have been refused too.
    if (befehl.pakt == TPaktBedingung::Keiner && buch.PaktExistiert()) {
        std::cerr << "Nicht ausgeführt: es existiert bereits ein Pakt.\n";
        return Abgelehnt;
    }
    if (befehl.pakt == TPaktBedingung::Noetig && !buch.PaktExistiert()) {
        std::cerr << "Nicht ausgeführt: es existiert kein Pakt.\n";
        return Abgelehnt;
    }
    // Egal falls through both tests: the command or the book itself gives the reason for a
    // refusal.
    return befehl.ausfuehren(buch, konsole, param);
}

// A stream's output held back for the lifetime of the object.
class TZurueckgehalten {
public:
    // rdbuf with an argument installs the new buffer and returns the previous one, so swapping and
    // remembering are one step. The puffer has to outlive this object, since the stream writes
    // into it until the destructor runs.
    TZurueckgehalten(std::ostream& strom, std::ostringstream& puffer)
        : strom_(strom), alt_(strom.rdbuf(puffer.rdbuf())) {}
    // Also runs when an exception leaves the block, so the stream cannot be left pointing at a
    // buffer that is about to go.
    ~TZurueckgehalten() { strom_.rdbuf(alt_); }
    // A copy would put the old buffer back when it ends, while the original is still holding the
    // output.
    TZurueckgehalten(const TZurueckgehalten&) = delete;
    TZurueckgehalten& operator=(const TZurueckgehalten&) = delete;

private:
    std::ostream& strom_;
    // Belongs to the stream's owner; it is put back and not deleted here.
    std::streambuf* alt_;
};

// Temporary files or a journal in the book: a commit under way, or one a crash cut short.
bool SpurenEinesAbbruchs() {
    bool gefunden = false;
    for (const std::string ordner : {".", BuchOrdner}) {
        TOrdner d(ordner, false, true);
        while (const char* e = d.Naechster())
            gefunden = gefunden || IstTempDatei(e) ||
                       (ordner == BuchOrdner && std::strcmp(e, "journal") == 0);
    }
    return gefunden;
}

// A command that only reads takes no lock, so a commit may run while it reads. It reads the book
// as every reader does (StillLesen), holding back what it printed until a try counts.
int NurLesen(const TBefehl& befehl, const TKonsole& vorlage, const TArgumente& param) {
    TDateisystem fs(true);
    // A journal or temporary files while no program holds the book are what a crash left:
    // put back, as every start does, before reading. While another program holds the book they
    // are its commit under way, and the reader waits for it instead.
    bool zurueckgelegt = false;
    auto zuruecklegen = [&] {
        zurueckgelegt = true;
        try {
            TVerzeichnisSperre sperre;
            TKonsole konsole = vorlage;
            TBuch(konsole, fs, TRegion::AusLocale()).Zuruecklegen();
        } catch (const TVerborgenFehler&) {
            throw; // no wait changes it: the message says what to do
        } catch (const TQvtFehler&) {
        }
    };
    if (SpurenEinesAbbruchs()) zuruecklegen();
    AussenHinweis();
    std::string aus, err;
    int ergebnis = 1;
    std::exception_ptr fehler;
    StillLesen(
        ".",
        [&] {
            TKonsole konsole = vorlage;
            std::ostringstream a, e;
            TZurueckgehalten haltA(std::cout, a), haltE(std::cerr, e);
            fehler = nullptr;
            try {
                TBuch buch(konsole, fs, TRegion::AusLocale());
                buch.StartNurLesen();
                ergebnis = Ausfuehren(befehl, buch, konsole, param);
            } catch (...) {
                fehler = std::current_exception();
            }
            aus = a.str();
            err = e.str();
        },
        false);
    std::cout << aus;
    std::cerr << err;
    if (fehler) std::rethrow_exception(fehler);
    return ergebnis;
}

} // namespace

int main(int argc, char** argv) {
    if (const auto hinweis = LocaleAusUmgebung())
        std::cerr << "Hinweis: " << FehlerboxText(*hinweis) << "\n";
    std::vector<std::string> args = Programmargumente(argc, argv);
    std::string verzeichnis;
    bool buchordner = false;
    TKonsole konsole;

    std::vector<std::string> rest;
    TLeseOptionen leseOptionen;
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
        // The options of a reader, after its name.
        const TBefehl* leser = rest.empty() ? nullptr : FindeBefehl(rest[0]);
        if (leser && leser->lesen && a.size() > 2 && a[0] == '-' && a[1] == '-') {
            const char* option = nullptr;
            for (const char* o : leser->optionen)
                if (std::string_view(o).substr(0, std::string_view(o).find(' ')) == a) option = o;
            if (option) {
                if (a == "--csv" || a == "--json") {
                    const TFormat f = a == "--csv" ? TFormat::Csv : TFormat::Json;
                    if (leseOptionen.format != TFormat::Text && leseOptionen.format != f)
                        return Aufruffehler("--csv und --json schließen einander aus");
                    leseOptionen.format = f;
                } else if (a == "--windows-1252") {
                    leseOptionen.cp1252 = true;
                } else {
                    if (i + 1 >= args.size()) return Aufruffehler(a + " verlangt einen Wert");
                    const std::string& wert = args[++i];
                    const bool monat = std::string_view(option).ends_with("JJJJMM");
                    if (monat && !IstMonatsText(wert))
                        return Aufruffehler(a + " verlangt einen Monat der Form JJJJMM, nicht \"" +
                                            wert + "\"");
                    leseOptionen.werte[a] = wert;
                }
                continue;
            }
        }
        if (a == "-C" && rest.empty()) {
            if (i + 1 >= args.size()) return Aufruffehler("-C verlangt ein Verzeichnis");
            verzeichnis = args[++i];
        } else if (a == "--buchordner" && rest.empty()) {
            buchordner = true;
        } else if (a == "--ja") {
            konsole.ja = true;
        } else if (a == "--letzte") {
            const std::string n = i + 1 < args.size() ? args[i + 1] : std::string();
            if (n.empty() || n.size() > 9 ||
                !std::all_of(n.begin(), n.end(), [](unsigned char c) { return std::isdigit(c); }))
                return Aufruffehler("--letzte verlangt eine Zahl");
            konsole.letzteZeilen = static_cast<std::size_t>(std::stoul(n));
            ++i;
        } else if (a.size() > 1 && a[0] == '-' && a != "-" &&
                   !(!rest.empty() && (std::isdigit(static_cast<unsigned char>(a[1])) ||
                                       a[1] == ',' || a[1] == '.'))) {
            // After the command a negative amount such as -5 is an argument, not an option.
            return Aufruffehler("unbekannte Option \"" + a + "\"");
        } else {
            rest.push_back(a);
        }
    }
    if (buchordner && !verzeichnis.empty())
        return Aufruffehler("-C und --buchordner schließen einander aus");
    if (rest.empty()) return Aufruffehler("kein Befehl angegeben");
    const TBefehl* befehl = FindeBefehl(rest[0]);
    if (!befehl) return Aufruffehler("unbekannter Befehl \"" + rest[0] + "\"");
    TArgumente param(rest.begin() + 1, rest.end());
    // An argument in brackets may be left out, the last one only.
    const bool wahlweise = !befehl->argumente.empty() && befehl->argumente.back()[0] == '[';
    if ((param.size() != befehl->argumente.size() &&
         !(wahlweise && param.size() + 1 == befehl->argumente.size())) ||
        (konsole.letzteZeilen && !befehl->letzte))
        return Aufruffehler("Aufruf: qvt " + Form(*befehl));
    // -C changes the book, not where the caller's files are: a DATEI is taken from where qvt
    // was started.
    for (std::size_t i = 0; i < param.size(); ++i) {
        const std::string_view art = befehl->argumente[i];
        if ((art != "DATEI" && art != "ARCHIV" && art != "[ZIEL]" && art != "[ORDNER]") ||
            param[i].empty())
            continue;
        std::string grund;
        const std::optional<std::string> pfad = AbsoluterName(param[i], grund);
        if (!pfad) {
            std::cerr << "Fehler: "
                      << FehlerboxText("Das Arbeitsverzeichnis, in dem \"" + param[i] +
                                       "\" liegt, lässt sich nicht bestimmen. " + grund)
                      << "\n";
            return Fehler;
        }
        param[i] = *pfad;
    }

    // The book's folder, as the window chooses it.
    if (buchordner) {
        const std::string fehler = InDenBuchordner();
        if (!fehler.empty()) {
            std::cerr << "Fehler: " << FehlerboxText(fehler) << "\n";
            return 1;
        }
    } else {
        const bool ausUmgebung = verzeichnis.empty();
        if (ausUmgebung) verzeichnis = BuchAusUmgebung();
        if (const int fehler = verzeichnis.empty() ? 0 : InOrdnerWechseln(verzeichnis)) {
            const std::string herkunft = ausUmgebung ? std::string(" aus ") + BuchUmgebung : "";
            std::cerr << "Fehler: "
                      << FehlerboxText("Das Verzeichnis \"" + verzeichnis + "\"" + herkunft +
                                       " kann nicht geöffnet werden. " + std::strerror(fehler))
                      << "\n";
            return 1;
        }
    }

    // Refused before it tries, where the book cannot be written at all.
    if (!befehl->nurLesen && !befehl->lesen && !befehl->protokoll)
        if (auto grund = TDateisystem(true).Schreibschutz(BuchOrdner)) {
            std::cerr << "Fehler: "
                      << FehlerboxText(*grund + "; qvt kann das Buch dort nur lesen (status, "
                                                "verlauf, buchungen, konto, journal, pruefen, "
                                                "protokoll).")
                      << "\n";
            return Fehler;
        }

    if (befehl->nurLesen) {
        try {
            return NurLesen(*befehl, konsole, param);
        } catch (const std::exception& e) {
            std::cerr << "Fehler: " << FehlerboxText(e.what()) << "\n";
            return 1;
        }
    }

    if (befehl->protokoll || befehl->lesen) {
        try {
            if (befehl->protokoll) return befehl->protokoll(konsole);
            if (!befehl->ohneAussenHinweis) AussenHinweis();
            return befehl->lesen(leseOptionen, param);
        } catch (const std::exception& e) {
            std::cerr << "Fehler: " << FehlerboxText(e.what()) << "\n";
            return 1;
        }
    }

    TDateisystem fs(true);
    // Never freed: the process ends with the command, and the system takes back a book of
    // decades at once, where freeing it line by line would cost milliseconds.
    static TBuch* const buchZeiger = new TBuch(konsole, fs, TRegion::AusLocale());
    TBuch& buch = *buchZeiger;
    try {
        TVerzeichnisSperre sperre; // before anything is read
        if (!befehl->ohneStart) buch.Start(true);
        return Ausfuehren(*befehl, buch, konsole, param);
    } catch (const TQvtFehler& e) {
        konsole.EndeFortschritt();
        std::cerr << "Fehler: " << FehlerboxText(e.what()) << "\n";
        return Fehler;
    } catch (const std::exception& e) {
        std::cerr << "Fehler: " << FehlerboxText(e.what()) << "\n";
        return Fehler;
    }
}
