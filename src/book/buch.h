#pragma once
// The book: the state all operations share and the commands. Every command is one unit
// (book/einheit.h): it reaches the disk whole or not at all.
// The bookings (booking/buchungen.h) and the closing (closing/abschluss.h) are functions of
// their own, which the book hands what they read and write; its members of their names call
// them so. The script's lines (script/autobuchen.h) reach the book through TSkriptSeite
// (book/wiedergabe.cpp).
#include "base/dateinamen.h"
#include "book/oberflaeche.h"
#include "booking/buchungen.h"
#include "booking/teilhaberzugang.h"
#include "closing/abschluss.h"
#include "fs/dateisystem.h"
#include "script/autobuchen.h"
#include "store/ini.h"
#include "store/kassenakte.h"
#include "store/meldungen.h"
#include "store/offenedateien.h"
#include "store/region.h"
#include "store/teilhaberakte.h"
#include "store/werte.h"
#include "store/wertschaden.h"
#include "transaction/transaktion.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvt {

// The outcome of a command the user gave.
struct TBefehlsErgebnis {
    enum class TArt {
        Ausgefuehrt, // ran to its end (a notice may have been shown)
        Still,       // refused without a word in the window (name too short, amount unreadable)
        Abgelehnt,   // refused with the reason as a notice
        Abgebrochen  // the user answered No
    };
    TBefehlsErgebnis(TArt a = TArt::Ausgefuehrt, std::string g = {}, std::string t = {})
        : art(a), grund(std::move(g)), teilhaber(std::move(t)) {}
    TArt art;
    std::string grund;
    std::string teilhaber; // of a booking: the partner as the file's name has it
};

// What the window's menu offers: the command that "Rückgängig" takes back and the one that
// "Wiederherstellen" restores, in the user's words.
struct TKorrekturAngebot {
    std::optional<std::string> rueckgaengig, wiederherstellen;
};

class TBuch {
public:
    TBuch(TOberflaeche& ui, TDateisystem& fs, TRegion region);
    ~TBuch();

    // Window creation: puts back what an interrupted command left, then opens the pact and,
    // when a pact exists, its month's cash file. A book written under other regional settings
    // is worked in its own form from then on (RegionDesBuchs), or refused when that form
    // cannot be told. befehlFolgt: a command follows at once in this process (qvt), so the
    // folder the start reads stands for the one the command would read.
    void Start(bool befehlFolgt = false);
    // What a command interrupted by a crash left goes back as it was before, with a notice;
    // the first step of every start. Needs the writer's lock.
    void Zuruecklegen(bool befehlFolgt = false);
    // For a program that only reads while another may hold the book: the pact and the month's
    // cash file as they are on disk. Nothing is put back, initialised or saved; where the start
    // would initialise the cash file (none there, or a closed one), its values show "---".
    void StartNurLesen();
    void Anzeige();
    TAnzeigeDaten AnzeigeDaten() const;
    // After the start: one notice naming the values of the pact and of the open cash file that
    // the commands would compute with but that do not read; empty when there are none.
    std::optional<std::string> SchadensHinweis() const;

    // The commands of the window and of qvt.
    TBefehlsErgebnis BefehlPaktAnlegen();
    TBefehlsErgebnis BefehlEinzahlen(const std::string& teilhaber, const std::string& betragText);
    TBefehlsErgebnis BefehlAuszahlen(const std::string& teilhaber, const std::string& betragText);
    TBefehlsErgebnis BefehlMonatAbschliessen();
    TBefehlsErgebnis BefehlAutobuchen(const std::string& dateiname, TAutobuchenBilanz* bilanz);
    // Takes back the newest command in force, and restores the one taken back last, after a
    // question that names it; each is one unit, recorded and logged like any command.
    TBefehlsErgebnis BefehlRueckgaengig();
    TBefehlsErgebnis BefehlWiederherstellen();
    TKorrekturAngebot Korrektur() const;
    // Puts the book's data files back as the backup archiv holds them (removing those it has
    // not), after a question naming its month and time, as one command that can be taken back;
    // refused, naming what is wrong, while the archive fails its check.
    TBefehlsErgebnis BefehlSicherungEinspielen(const std::string& archiv);
    // The log's last hoechstens lines, the oldest first; throws TQvtFehler naming the log when
    // it cannot be read.
    std::vector<std::string> Protokoll(std::size_t hoechstens = SIZE_MAX) const;

    // The payout preview: social and own part texts, "---" where there is none.
    std::pair<std::string, std::string> Vorschau(const std::string& betragText) const;

    // The operations. Those of the bookings and the closing call their functions on the
    // book's open files and state.
    void PaktNeu(TDateTime Datum);
    void KassendateiAuf(const std::string& Monat, TDateTime Datum);
    bool TeilhaberExistiert(const std::string& Teilhaber) const;
    bool TeilhaberEinzahlung(const std::string& Teilhaber, const std::string& Monat,
                             Currency Betrag, TDateTime Datum);
    // The cash sides return false, with a notice and nothing of them in the store, when the
    // booking would take the book beyond Currency (see Bereichsfehler).
    bool KassenEinzahlung(const std::string& Monat, const std::string& Teilhaber, Currency Betrag,
                          TDateTime Datum);
    bool TeilhaberAuszahlung(const std::string& Teilhaber, Currency Betrag, TDateTime Datum);
    bool KassenAuszahlung(const std::string& Monat, const std::string& Teilhaber, Currency Betrag,
                          Currency Eigen, TDateTime Datum);
    void Monatsabschluss(const std::string& Abschlussmonat, TDateTime Datum);
    void Anwaltshonorare(const std::string& Monat, TDateTime Datum);
    void SozialanteilAnpassen(const std::string& Abschlussmonat);
    // zeilenweise: each line a unit of its own instead of the whole script: slower, and the
    // reference the single unit of a replay must match byte for byte.
    TAutobuchenBilanz Autobuchen(const std::string& FileName, bool zeilenweise = false);

    // State.
    const std::string& BuchMonat() const { return buchMonat_; }
    bool PaktExistiert() const { return tx_.Existiert(PaktDateiName); }
    TIniStore& PaktIni() { return Pakt(); }
    // The open cash store, null when none is open; a month a replay holds in the cash file's
    // own form is handed over to a store first.
    TIniStore* KassenIni();
    // The form the book is read and written in: the settings', or the book's own (Start).
    const TRegion& Region() const { return region_; }
    TRegion& Region() { return region_; }
    const std::string& EinBetragText() const { return einBetragText_; }
    TOberflaeche& Ui() { return ui_; }
    TDateisystem& Fs() { return tx_.Fs(); }

private:
    // A command as the log and its record name it; the description is made as it begins.
    struct TBefehlsAufruf {
        std::string aufruf;
        std::function<std::string()> beschreibung;
        std::uint64_t abschluesse = 0;
        const char* vorhaben = "der Befehl"; // what a damaged value stops (TWertFehler)
    };
    // Every unit of the book: a command's, the start's, taking back and restoring, a backup put
    // back and a replay (book/einheit.h).
    class TEinheit;
    // A command as one unit (TEinheit): written whole at its end, recorded and logged; after an
    // error or a failed write nothing of it is on disk, and the book's state is read again.
    TBefehlsErgebnis AlsEinheit(const TBefehlsAufruf& aufruf,
                                const std::function<TBefehlsErgebnis()>& befehl);
    TBefehlsErgebnis Umschalten(bool zuruecknehmen);
    void AussenGeaendertHinweis();
    TBefehlsErgebnis Einzahlen(const std::string& teilhaber, const std::string& betragText);
    TBefehlsErgebnis Auszahlen(const std::string& teilhaber, const std::string& betragText);
    // The replay reaches its partners through these.
    TTeilhaberZiel* BekanntesZiel(std::string_view teilhaber) {
        return teilhaber_.Bekannt(teilhaber);
    }
    TTeilhaberZiel* ZielAufloesen(const std::string& teilhaber) {
        return teilhaber_.ZielAufloesen(teilhaber, meldungen_, ablehnung_);
    }
    bool TeilhaberExistiert(const TTeilhaberZiel& ziel) const { return teilhaber_.Existiert(ziel); }
    bool TeilhaberEinzahlung(TTeilhaberZiel& ziel, const std::string& Monat, Currency Betrag,
                             TDateTime Datum) {
        return qvt::TeilhaberEinzahlung(buchung_, ziel, Monat, Betrag, Datum);
    }
    bool TeilhaberAuszahlung(TTeilhaberZiel& ziel, Currency Betrag, TDateTime Datum) {
        return qvt::TeilhaberAuszahlung(buchung_, ziel, Betrag, Datum);
    }
    // Drops what the running unit saved and reads the book's state from disk.
    void Zuruecksetzen(bool mitKasse);
    // The day of the running command (fixed at its start: a command never straddles
    // midnight), else today's.
    TDateTime Heute();
    // Notices go to the front end except while a replay runs its lines a second time.
    void Hinweis(const std::string& text);
    std::unique_ptr<TIniStore> Oeffne(const std::string& name) const;
    // For a start that only reads: no save follows, so a file the store cannot save as it is
    // is read as it holds it, with a notice of what is not read.
    std::unique_ptr<TIniStore> OeffneZumLesen(const std::string& name);
    // Closes the partner stores a replay kept open, and a cash file it held in its own form:
    // before its unit is written or dropped.
    void TeilhaberStoresSchliessen();
    // The pact store opened afresh, in the book's own form, with the state read from it; true
    // when a pact file exists. Shared by the start that writes and the one that only reads.
    bool OeffnePakt(bool nurLesen = false);
    // What a script line does to the book (book/wiedergabe.cpp).
    class TSkriptSeite;
    // A replay as one unit; befehl: its record, none when called on its own.
    TAutobuchenBilanz Wiedergabe(const std::string& datei, std::optional<TAufzeichnung> befehl,
                                 bool zeilenweise);
    // The script's lines [0, bis); zeile: the index of the line being run.
    TAutobuchenBilanz AutobuchenZeilen(TSkriptZeilen& zeilen, std::size_t bis, bool zeilenweise,
                                       std::size_t& zeile);
    // After a replay's error in line bis + 1: the lines before it booked again, silently, into
    // a unit of their own, logged with the error; when that fails too, the error alone is.
    void Nachholen(TSkriptZeilen& zeilen, std::size_t bis,
                   const std::optional<TAufzeichnung>& befehl, std::exception_ptr fehler,
                   TDateTime heute);
    // The open cash file as the bookings use it, in either form.
    TKassenKonto& KassenKonto() { return buchung_.dateien.Kasse(); }
    void KasseOeffnen(std::string name); // by value: it may be the closed one's
    // The pact store; an error when the start-up could not open it.
    TIniStore& Pakt() const { return buchung_.dateien.Pakt(); }
    TOffeneDateien Dateien() { return {paktIni_, kasse_, startSchaden_}; }
    // What a closing reads and writes, on the command's day.
    TAbschlussKontext Abschluss();

    // The book's notices: to the front end, naming the script line that gave them.
    class TBuchMeldungen final : public TMeldungen {
    public:
        explicit TBuchMeldungen(TBuch& buch) : buch_(buch) {}

    private:
        void Zeigen(const std::string& text) override;
        void Auffrischen() override;
        TBuch& buch_;
    };

    TOberflaeche& ui_;
    mutable TTransaktion tx_; // before the stores, which close into it
    TRegion region_;          // the book's form, which the stores read and write with
    TRegion einstellungen_;   // the user's regional settings
    std::string buchMonat_;
    std::unique_ptr<TIniStore> paktIni_;
    std::unique_ptr<TKassenKonto> kasse_;
    std::string einBetragText_ = "100";
    // The value that kept the start from opening the month's cash file.
    std::optional<TWertSchaden> startSchaden_;
    std::optional<TDateTime> heute_;
    // The outermost unit running, which holds the command's record (set by the commands only,
    // so that an operation called on its own records nothing); null outside a unit.
    TEinheit* einheit_ = nullptr;
    bool aussenGemeldet_ = false; // the notice of files changed outside, once a session
    // The script line running, from 1, whose notices name it; 0 outside a replay.
    std::size_t skriptZeile_ = 0;
    std::string ablehnung_; // why the last partner side refused with a notice
    // A script's notices, skipped lines and progress are kept back while it runs its lines
    // a second time; its display refreshed once, at its end.
    TBuchMeldungen meldungen_{*this};
    TTeilhaberZugang teilhaber_{tx_, region_};
    TTagText tag_;
    // Built once: it names the book's parts, which the bookings reach through it.
    const TBuchungsKontext buchung_{Dateien(), teilhaber_, buchMonat_, region_,
                                    tag_,      meldungen_, ablehnung_};
};

// The notice of a start when the pact or the cash file of the month buchMonat was changed
// outside the program since the last command, naming them; nothing when neither was. Only reads.
std::optional<std::string> AussenGeaendertText(const TDateisystem& fs,
                                               const std::string& buchMonat);

} // namespace qvt
