#pragma once
// The book: the state all operations share, the commands and the operations themselves.
// Every command is one transaction: it reaches the disk whole or not at all.
// The operations are defined in the folder of their subsystem:
//   book/     Start, Anzeige, PaktNeu, KassendateiAuf, TeilhaberExistiert
//   booking/  TeilhaberEinzahlung, KassenEinzahlung, TeilhaberAuszahlung, KassenAuszahlung,
//             Vorschau
//   closing/  Monatsabschluss, Anwaltshonorare, SozialanteilAnpassen, FolgeMonat
//   script/   Autobuchen
#include "base/dateinamen.h"
#include "book/oberflaeche.h"
#include "fs/dateisystem.h"
#include "store/ini.h"
#include "store/kassenakte.h"
#include "store/region.h"
#include "store/teilhaberakte.h"
#include "store/werte.h"
#include "store/wertschaden.h"
#include "transaction/transaktion.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qvt {

class TSkriptZeilen;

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

// Figures of a script replay; buchungen counts the deposits and the withdrawals.
struct TAutobuchenBilanz {
    std::size_t zeilen = 0, buchungen = 0, abschluesse = 0, uebersprungen = 0;
    std::size_t einzahlungen = 0, auszahlungen = 0;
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

    // Each script line a unit of its own instead of the whole script: slower, and the
    // reference the single unit of a replay must match byte for byte.
    void SkriptZeilenweise(bool ja) { zeilenweise_ = ja; }

    // The payout preview: social and own part texts, "---" where there is none.
    std::pair<std::string, std::string> Vorschau(const std::string& betragText) const;

    // The operations.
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
    TAutobuchenBilanz Autobuchen(const std::string& FileName);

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
    // A command as one unit: written whole at its end, recorded and logged; after an error or a
    // failed write nothing of it is on disk, and the book's state is read again from there.
    TBefehlsErgebnis AlsEinheit(const TBefehlsAufruf& aufruf,
                                const std::function<TBefehlsErgebnis()>& befehl);
    TBefehlsErgebnis Umschalten(bool zuruecknehmen);
    // A line of the log the book writes itself; what keeps it from the log is a notice.
    void ProtokollEintrag(const std::string& zeit, std::optional<std::uint64_t> nummer,
                          const std::string& aufruf, const std::string& ergebnis,
                          const std::vector<std::string>& dateien);
    void ProtokolliereLaufendenFehler(std::exception_ptr fehler);
    void AussenGeaendertHinweis();
    TBefehlsErgebnis Einzahlen(const std::string& teilhaber, const std::string& betragText);
    TBefehlsErgebnis Auszahlen(const std::string& teilhaber, const std::string& betragText);
    // The partner a typed name denotes. The book's files come from desktops whose file systems
    // match names without letter case, so a partner file of that name in any case is that
    // partner's, and its name is the one booked; the name as typed when there is none. Empty,
    // with a notice, when two files match (or one whose ending is not written ".qvt").
    // dateien, when given, gets the folder's files that matched (valid as GleichOhneFall's).
    std::optional<std::string>
    TeilhaberAufloesen(const std::string& teilhaber,
                       const std::vector<std::string>** dateien = nullptr);
    // A partner as a booking reaches it: the name booked, its file and, in a replay, the
    // file's account once a booking has opened it.
    struct TTeilhaberZiel {
        std::string name, datei;
        TTeilhaberKonto* konto = nullptr;
        bool nameGeprueft = false; // name passed TeilhaberNameFehler
        // Where the account's next booking reads (TTeilhaberKonto::Vorabhinweise), as its last
        // booking left it: asked for when the replay meets the partner again.
        const void* vorab[TTeilhaberKonto::Hinweise] = {};
    };
    // A replay's partner by the name as typed, as it resolved before, while that still holds
    // (see aufgeloest_): null when it must be resolved (ZielAufloesen).
    TTeilhaberZiel* BekanntesZiel(std::string_view teilhaber);
    // Resolves a typed name whose check has passed (TeilhaberAufloesen); null, with its
    // notice, when it denotes no partner. Valid until the next call, or in a replay while
    // BekanntesZiel would give it.
    TTeilhaberZiel* ZielAufloesen(const std::string& teilhaber);
    bool TeilhaberExistiert(const TTeilhaberZiel& ziel);
    // After a partner's booking in a replay: where its next one will read.
    static void VorabMerken(TTeilhaberZiel& ziel) {
        if (ziel.konto) ziel.konto->Vorabhinweise(ziel.vorab);
    }
    bool TeilhaberEinzahlung(TTeilhaberZiel& ziel, const std::string& Monat, Currency Betrag,
                             TDateTime Datum);
    bool TeilhaberAuszahlung(TTeilhaberZiel& ziel, Currency Betrag, TDateTime Datum);
    // True, with the notice shown and the reason kept, when there is a refusal; the changes
    // of store since its last save are then taken back.
    bool Abgelehnt(const std::optional<std::string>& grund, TKassenKonto* kasse = nullptr);
    // Drops what the running unit saved and reads the book's state from disk.
    void Zuruecksetzen(bool mitKasse);
    // Ends a unit that puts files back as they are (taking back, restoring, a backup put
    // back): the stores, BuchMonat and the display as the unit leaves the book, read before it
    // is written, so that what cannot be read leaves the book as it was; then the unit is
    // recorded and written.
    void SchreibeRohEinheit(const std::string& zeit, const std::string& aufruf,
                            const std::string& was);
    // The day of the running command (fixed at its start: a command never straddles
    // midnight), else today's.
    TDateTime Heute();
    // DatumText(datum, region_), kept for the last day asked: a replay books hundreds of lines
    // on one day, and a withdrawal asks for its text twice. Valid until the next call.
    const std::string& TagText(TDateTime datum);
    // Notices go to the front end except while a replay runs its lines a second time.
    void Hinweis(const std::string& text);
    std::unique_ptr<TIniStore> Oeffne(const std::string& name) const;
    // For a start that only reads: no save follows, so a file the store cannot save as it is
    // is read as it holds it, with a notice of what is not read.
    std::unique_ptr<TIniStore> OeffneZumLesen(const std::string& name);
    // A partner's file for one booking. While a replay runs its lines the files stay open
    // from booking to booking, and what a booking leaves unsaved is taken back when it is done;
    // a file the replay makes is held in its own form (TTeilhaberAkte). Otherwise the file's
    // store is opened for the booking and closed after it.
    class TTeilhaberStore {
    public:
        TTeilhaberStore(std::unique_ptr<TTeilhaberKonto> eigen, TTeilhaberKonto* offen)
            : eigen_(std::move(eigen)), datei_(eigen_ ? eigen_.get() : offen) {}
        TTeilhaberStore(TTeilhaberStore&& o) noexcept
            : eigen_(std::move(o.eigen_)), datei_(std::exchange(o.datei_, nullptr)) {}
        TTeilhaberStore& operator=(TTeilhaberStore&&) = delete;
        ~TTeilhaberStore() {
            if (!eigen_ && datei_) datei_->Verwerfen();
        }
        TTeilhaberKonto& operator*() const { return *datei_; }

    private:
        std::unique_ptr<TTeilhaberKonto> eigen_;
        TTeilhaberKonto* datei_;
    };
    TTeilhaberStore TeilhaberStore(const std::string& datei);
    // The same for a partner a replay has reached before: no lookup once its account is open.
    TTeilhaberStore TeilhaberStore(TTeilhaberZiel& ziel);
    // Closes the partner stores a replay kept open, and a cash file it held in its own form:
    // before its unit is written or dropped.
    void TeilhaberStoresSchliessen();
    // The pact store opened afresh, in the book's own form, with the state read from it; true
    // when a pact file exists. Shared by the start that writes and the one that only reads.
    bool OeffnePakt(bool nurLesen = false);
    // The script's lines [0, bis) of its anzahl lines; zeile: the index of the line being run.
    TAutobuchenBilanz AutobuchenZeilen(TSkriptZeilen& zeilen, std::size_t anzahl, std::size_t bis,
                                       std::size_t& zeile);
    // The open cash file as the bookings use it, in either form.
    TKassenKonto& KassenKonto();
    void KasseOeffnen(std::string name); // by value: it may be the closed one's
    // The pact store; an error when the start-up could not open it.
    TIniStore& Pakt() const;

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
    bool anzeigeAus_ = false; // a script refreshes the display once, at its end
    bool stumm_ = false;      // no notices, skipped lines or progress
    bool zeilenweise_ = false;
    std::optional<TDateTime> heute_;
    // TagText's: the day by its bits, so that only the same value gives the same text; empty
    // when none is kept (region_ set anew).
    std::optional<std::uint64_t> tagBits_;
    std::string tagText_;
    // The command that runs, as its unit will record it; set by the commands only, so that an
    // operation called on its own records nothing.
    std::optional<TAufzeichnung> laufend_;
    bool laufendProtokolliert_ = false;
    bool aussenGemeldet_ = false; // the notice of files changed outside, once a session
    // The script line running, from 1, whose notices name it; 0 outside a replay.
    std::size_t skriptZeile_ = 0;
    std::string ablehnung_; // why the last partner side refused with a notice
    // The partner files a replay keeps open, by file name; only while wiedergabe_.
    std::unordered_map<std::string, std::unique_ptr<TTeilhaberKonto>> offeneTeilhaber_;
    // A replay runs its lines in one unit: the files it books stay open from line to line, and
    // those it makes are held in their own forms.
    bool wiedergabe_ = false;
    // The partners a replay's typed names resolved to through a file (TeilhaberAufloesen), with
    // the list of files that matched: valid while the list is the same (aufgeloestStand_, its
    // size). A booking then needs one lookup for the partner, its file and its account.
    struct TAufgeloest {
        TTeilhaberZiel ziel;
        const std::vector<std::string>* dateien = nullptr;
        std::size_t anzahl = 0;
        // The lists' version (OhneFallVersion) it was found valid at: while it stays, the list
        // need not be looked at, which a replay of hundreds of partners has out of the cache.
        std::uint64_t version = 0;
    };
    // Looked up by the line's text of the name, which needs no string of its own. Open
    // addressing by the name's hash: a lookup reads the slots, which a replay keeps in the
    // cache, and then only the entry it finds, which the booking reads anyway; a hash table
    // of nodes reads the node before it as well, out of the cache for hundreds of partners.
    class TAufgeloesteNamen {
    public:
        TAufgeloest* Finde(std::string_view name);
        // The name's entry, made empty when there is none; it stays where it is until Leeren.
        TAufgeloest& Eintrag(std::string_view name);
        void Leeren();

    private:
        struct TEintrag {
            std::string name;
            TAufgeloest a;
        };
        struct TPlatz {
            std::size_t hash = 0;
            TEintrag* e = nullptr; // null: free
        };
        std::size_t Platz(std::string_view name, std::size_t hash) const;
        std::deque<TEintrag> eintraege_;
        std::vector<TPlatz> plaetze_; // a power of two, at most half of them taken
    };
    TAufgeloesteNamen aufgeloest_;
    std::uint64_t aufgeloestStand_ = 0;
    TTeilhaberZiel ziel_; // of a name resolved without a file, or outside a replay
};

// The notice of a start when the pact or the cash file of the month buchMonat was changed
// outside the program since the last command, naming them; nothing when neither was. Only reads.
std::optional<std::string> AussenGeaendertText(const TDateisystem& fs,
                                               const std::string& buchMonat);

// A value a booking would give a file, or that the next closing would compute from the files.
struct TBuchungswert {
    std::string_view datei, schluessel;
    long double wert;
    bool imAbschluss = false; // computed by the next closing
};
// The refusal of a booking one of whose values lies beyond Currency, naming the first: the next
// closing could not convert it, nor any closing after it, so the book would be stuck. Empty
// when all lie within.
std::optional<std::string> Bereichsfehler(std::initializer_list<TBuchungswert> werte,
                                          const TRegion& r);
// The same for what the next closing computes from the cash file as a booking leaves it: the
// fees of nEin deposit and nAus withdrawal bookings, and the balance and payouts after them.
// Nothing when the file's fee rates cannot be converted (the closing fails on them whatever is
// booked).
std::optional<std::string> AbschlussBereichsfehler(const TKassenKonto& kasse, std::int64_t nEin,
                                                   std::int64_t nAus, double summe,
                                                   double auszahlungen, const TRegion& r);

} // namespace qvt
