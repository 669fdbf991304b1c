#pragma once
// A month's cash file as the bookings read and write it (the month's cash account), in one of
// two forms: an INI store over the file as it is, or, for a file a replay makes, its head
// lines as numbers and its booking days as the lines the file will hold, composed into the
// bytes a store gives the same saves when the file is written. The closing and every reader
// go through the store.
#include "store/ini.h"
#include "store/region.h"
#include "store/schluessel.h"
#include "store/werte.h"
#include "store/wertschaden.h"
#include "transaction/transaktion.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

// Counters of the files are 32-bit: one more than the largest is an error, not a wrap.
std::int32_t Erhoeht(std::int32_t zaehler, std::string_view schluessel);

// A name and what follows it, as one text; composed in place while it is short, since every
// booking builds its cash keys and section names this way.
class TVerbunden {
public:
    TVerbunden(std::string_view vorn, std::string_view hinten);
    TVerbunden(const TVerbunden&) = delete;
    TVerbunden& operator=(const TVerbunden&) = delete;
    operator std::string_view() const { return text_; }

private:
    char kurz_[64];
    std::string lang_;
    std::string_view text_;
};

// A booking checks the cash file's month and day counters before it writes anything, so that
// one at its largest value never leaves the open cash file half booked for its next save; it
// writes them, counted, after its totals.
struct TKassenZaehler {
    std::int32_t monat = 0, tag = 0; // as counted by this booking
    bool tagNeu = false;             // the day had no counter
    bool getrennt = false;           // the two are other lines
};

// The rule of the two counters, for either form: kasse reads and writes as a store does, by
// keys that name their lines (Name()).
template <class TKasse, class TSchl>
TKassenZaehler KassenZaehlerPruefen(const TKasse& kasse, const TSchl& monatsZaehler,
                                    const TSchl& tagesZaehler) {
    TKassenZaehler z;
    z.monat = Erhoeht(kasse.ReadInteger(monatsZaehler, Fehlwert), monatsZaehler.Name());
    // An absent day counter is written as 0 before it is counted.
    z.tagNeu = !kasse.ValueExists(tagesZaehler);
    z.tag = Erhoeht(z.tagNeu ? 0 : kasse.ReadInteger(tagesZaehler, Fehlwert), tagesZaehler.Name());
    // Letter case never changes a name's length: names of other lengths are other lines.
    z.getrennt = monatsZaehler.Name().size() != tagesZaehler.Name().size();
    // A month text that reads as a day (a hand-edited pact) makes the two one line, which the
    // write counts twice: checked here too, so that no counter fails once writing has begun.
    if (!z.getrennt && GleichOhneFall(monatsZaehler.Name(), tagesZaehler.Name()))
        Erhoeht(z.monat, tagesZaehler.Name());
    return z;
}

// Returns the month's count as written.
template <class TKasse, class TSchl>
std::int32_t KassenZaehlerSchreiben(TKasse& kasse, const TSchl& monatsZaehler,
                                    const TSchl& tagesZaehler, const TKassenZaehler& z) {
    if (z.getrennt) {
        // What the reads below would give: nothing a booking writes between the check and
        // here is a counter. A new day counter goes where its 0 would have gone.
        kasse.WriteInteger(monatsZaehler, z.monat);
        kasse.WriteInteger(tagesZaehler, z.tag);
        return z.monat;
    }
    // A month text that reads as a day (a hand-edited pact) makes the two one line.
    const std::int32_t monat =
        Erhoeht(kasse.ReadInteger(monatsZaehler, Fehlwert), monatsZaehler.Name());
    kasse.WriteInteger(monatsZaehler, monat);
    if (!kasse.ValueExists(tagesZaehler)) kasse.WriteInteger(tagesZaehler, 0);
    kasse.WriteInteger(tagesZaehler,
                       Erhoeht(kasse.ReadInteger(tagesZaehler, Fehlwert), tagesZaehler.Name()));
    return monat;
}

class TKassenKonto {
public:
    // The totals of section "Kasse".
    enum class TWert { Summe, Einzahlungen, Eigenanteile, Auszahlungen, SummeVormonat };
    // Deposits count as "Eingangsbuchungen", withdrawals as "Ausgangsbuchungen".
    enum class TSeite { Eingang, Ausgang };
    // The sections of a booking day.
    enum class TTag { Einzahlungen, Eigenanteil, Auszahlungen };
    // The other sections: the head, the totals and counters, the month's fees.
    enum class TBereich { Kopfdaten, Kasse, Honorarbuchung };

    virtual ~TKassenKonto() = default;
    virtual const std::string& Dateiname() const = 0;
    // The store, for the INI form; null for the other.
    virtual TIniStore* Store() = 0;
    // The head and the totals of the month: opened on datum with the pact's contribution and
    // fee rates, the balance summe carried over, nothing booked.
    virtual void Eroeffnen(std::string_view monat, TDateTime datum, double beitrag,
                           double honorarEin, double honorarAus, double summe) = 0;
    virtual double Wert(TWert w) const = 0; // Fehlwert when the file has none
    virtual void SetzeWert(TWert w, double wert) = 0;
    // The fee rate the month was opened with; Fehlwert when the file has none.
    virtual double Honorar(TSeite s) const = 0;
    // The month's count of one side; vorgabe when the file has none.
    virtual std::int32_t Buchungen(TSeite s, std::string_view monat,
                                   std::int32_t vorgabe) const = 0;
    // The counters of a booking on day tag of month monat (see KassenZaehlerPruefen).
    virtual TKassenZaehler ZaehlerPruefen(TSeite s, std::string_view monat,
                                          std::string_view tag) const = 0;
    virtual std::int32_t ZaehlerSchreiben(TSeite s, std::string_view monat, std::string_view tag,
                                          const TKassenZaehler& z) = 0;
    // A partner's booking on day tag, under the first key teilhaber + "_" + n the day's section
    // does not hold yet.
    virtual void Buchung(TTag t, std::string_view tag, std::string_view teilhaber,
                         double betrag) = 0;
    // A booking's cash side in two steps: Stand reads, and Buche writes the record Stand gives
    // (TStand::Satz), filled in with the totals and amounts.
    // What Buche writes: the totals the booking leaves, its counters as Stand checked them, and
    // its lines on day tag (a withdrawal's own part, then its amount).
    struct TBuchungssatz {
        TSeite seite = TSeite::Eingang;
        std::string_view monat, tag, teilhaber;
        TKassenZaehler zaehler;
        double summe = 0;
        double gesamt = 0;       // the side's total: Einzahlungen or Auszahlungen
        double eigenanteile = 0; // withdrawals
        double betrag = 0, eigen = 0;
    };
    // What a booking reads before anything is written: its side's counters, checked as
    // ZaehlerPruefen checks them, the totals (by TWert; those the side does not read stay
    // Fehlwert) and the other side's count of the month (0 when none). The booking then checks
    // what it would write, so that a refusal writes nothing.
    struct TStand {
        TSeite seite = TSeite::Eingang;
        std::string_view monat, tag; // as read for, and so written for
        TKassenZaehler zaehler;
        double werte[4] = {Fehlwert, Fehlwert, Fehlwert, Fehlwert}; // Summe to Auszahlungen
        std::int32_t andere = 0;
        double Wert(TWert w) const { return werte[static_cast<std::size_t>(w)]; }
        // The record of teilhaber's booking on the month, day and counters read here, so that
        // what is written is what was checked.
        TBuchungssatz Satz(std::string_view teilhaber) const {
            TBuchungssatz b;
            b.seite = seite;
            b.monat = monat;
            b.tag = tag;
            b.teilhaber = teilhaber;
            b.zaehler = zaehler;
            return b;
        }
    };
    // Through a store, throws TWertFehler when a value the booking computes with did not read
    // (Pruefen); a file the replay made holds only lines it wrote itself.
    virtual TStand Stand(TSeite s, std::string_view monat, std::string_view tag) const;
    // Throws TWertFehler when a value the booking of st computes with did not read: its side's
    // totals, the month's counter and a day counter that is there. Only a value read as the
    // sentinel needs a look at its line.
    void Pruefen(const TStand& st) const {
        const bool ein = st.seite == TSeite::Eingang;
        if (st.zaehler.monat == Fehlwert + 1 ||
            (!st.zaehler.tagNeu && st.zaehler.tag == Fehlwert + 1) ||
            st.Wert(TWert::Summe) == Fehlwert ||
            st.Wert(ein ? TWert::Einzahlungen : TWert::Eigenanteile) == Fehlwert ||
            (!ein && st.Wert(TWert::Auszahlungen) == Fehlwert)) [[unlikely]]
            Nachpruefen(st);
    }
    // A total read for a computation, checked the same way; pflicht false: it may be absent
    // (SummeVormonat, whose absence means the pact's first month).
    double GepruefterWert(TWert w, bool pflicht = true) const;
    // The damage of any line of the other sections, or none (see WertSchaden).
    virtual std::optional<TWertSchaden> Schaden(TBereich b, std::string_view name, TZahlArt art,
                                                bool pflicht = true) const = 0;
    // Writes the booking and saves the file, as the calls of SetzeWert, ZaehlerSchreiben,
    // Buchung and Speichern in that order; a save that cannot be made throws, keeping the
    // changes unsaved.
    virtual void Buche(const TBuchungssatz& b);
    // Any line of the other sections, as a store reads and writes it (for the closing).
    virtual double LiesReal(TBereich b, std::string_view name, double vorgabe) const = 0;
    virtual void SchreibeReal(TBereich b, std::string_view name, double wert) = 0;
    virtual void SchreibeZeit(TBereich b, std::string_view name, TDateTime wert) = 0;
    // Saves into the transaction; throws when the file cannot be written, keeping the changes
    // unsaved.
    virtual void Speichern() = 0;
    // Takes back the changes since the last save.
    virtual void Verwerfen() = 0;

private:
    [[gnu::cold]] void Nachpruefen(const TStand& st) const;
};

// The file through an INI store: whatever the file holds stays as it is.
class TKassenIni : public TKassenKonto {
public:
    explicit TKassenIni(std::unique_ptr<TIniStore> store) : store_(std::move(store)) {}
    const std::string& Dateiname() const override { return store_->Dateiname(); }
    TIniStore* Store() override { return store_.get(); }
    void Eroeffnen(std::string_view monat, TDateTime datum, double beitrag, double honorarEin,
                   double honorarAus, double summe) override;
    double Wert(TWert w) const override;
    void SetzeWert(TWert w, double wert) override;
    double Honorar(TSeite s) const override;
    std::int32_t Buchungen(TSeite s, std::string_view monat, std::int32_t vorgabe) const override;
    TKassenZaehler ZaehlerPruefen(TSeite s, std::string_view monat,
                                  std::string_view tag) const override;
    std::int32_t ZaehlerSchreiben(TSeite s, std::string_view monat, std::string_view tag,
                                  const TKassenZaehler& z) override;
    void Buchung(TTag t, std::string_view tag, std::string_view teilhaber, double betrag) override;
    double LiesReal(TBereich b, std::string_view name, double vorgabe) const override;
    void SchreibeReal(TBereich b, std::string_view name, double wert) override;
    void SchreibeZeit(TBereich b, std::string_view name, TDateTime wert) override;
    std::optional<TWertSchaden> Schaden(TBereich b, std::string_view name, TZahlArt art,
                                        bool pflicht) const override;
    void Speichern() override { store_->UpdateFile(); }
    void Verwerfen() override { store_->Verwerfen(); }

private:
    // Keys whose texts follow the month and the day, so that the store finds them again at once.
    const TSchluessel& Zaehler(TSchluessel& k, TSeite s, std::string_view text) const;
    std::unique_ptr<TIniStore> store_;
    mutable TSchluessel monat_[2] = {{"Kasse", ""}, {"Kasse", ""}};
    mutable TSchluessel tag_[2] = {{"Kasse", ""}, {"Kasse", ""}};
};

// What the transaction holds of a cash file a replay makes (defined with the form).
class TKassenInhalt;

// A cash file a replay makes, opened in the transaction from its month's opening to its
// closing, which takes it over as a store.
class TKassenAkte final : public TKassenKonto {
public:
    // What a month's file holds, by count: a replay's next month gets room for as much at
    // once, in place of growing to it booking by booking.
    struct TUmfang {
        std::size_t tage = 0, namen = 0, zeilen = 0, stuecke = 0, praefixe = 0, kasse = 0;
    };
    TUmfang Umfang() const;
    // Opens the file in tx, with room for umfang; null when the transaction holds other bytes
    // for it, which the INI form then keeps. region, like a store's, is the book's and outlives
    // the file. vormonat, when given, is the month before, closed and saved: from then on it is
    // only composed, and the new file takes over the room of its indexes, which the month's
    // bookings have just used and so left in the cache.
    static std::unique_ptr<TKassenAkte> Oeffne(const std::string& datei, TTransaktion& tx,
                                               const TRegion& region, const TUmfang& umfang,
                                               TKassenAkte* vormonat = nullptr);
    static std::unique_ptr<TKassenAkte> Oeffne(const std::string& datei, TTransaktion& tx,
                                               const TRegion& region) {
        return Oeffne(datei, tx, region, TUmfang{});
    }
    // Unsaved changes are taken back.
    ~TKassenAkte() override;

    const std::string& Dateiname() const override { return datei_; }
    TIniStore* Store() override { return nullptr; }
    void Eroeffnen(std::string_view monat, TDateTime datum, double beitrag, double honorarEin,
                   double honorarAus, double summe) override;
    double Wert(TWert w) const override;
    void SetzeWert(TWert w, double wert) override;
    double Honorar(TSeite s) const override;
    std::int32_t Buchungen(TSeite s, std::string_view monat, std::int32_t vorgabe) const override;
    TKassenZaehler ZaehlerPruefen(TSeite s, std::string_view monat,
                                  std::string_view tag) const override;
    std::int32_t ZaehlerSchreiben(TSeite s, std::string_view monat, std::string_view tag,
                                  const TKassenZaehler& z) override;
    void Buchung(TTag t, std::string_view tag, std::string_view teilhaber, double betrag) override;
    // Unchecked: the replay wrote every line of the file itself, so each reads.
    TStand Stand(TSeite s, std::string_view monat, std::string_view tag) const override;
    void Buche(const TBuchungssatz& b) override;
    double LiesReal(TBereich b, std::string_view name, double vorgabe) const override;
    void SchreibeReal(TBereich b, std::string_view name, double wert) override;
    void SchreibeZeit(TBereich b, std::string_view name, TDateTime wert) override;
    std::optional<TWertSchaden> Schaden(TBereich b, std::string_view name, TZahlArt art,
                                        bool pflicht) const override;
    void Speichern() override;
    void Verwerfen() override;

    static constexpr std::uint32_t Keine = UINT32_MAX; // no place
    // A line of the other sections by its name, with where it was found last: a booking asks
    // for the same few lines again and again.
    struct TSchl {
        TBereich bereich = TBereich::Kasse;
        std::string name;
        std::string teil; // a counter's month or day
        mutable std::uint32_t zuletzt = Keine;
        mutable std::uint64_t weg = 0; // TKassenInhalt::weg_ when it was found
        std::string_view Name() const { return name; }
    };
    // As a store's calls of the same names (for the counters' rule).
    std::int32_t ReadInteger(const TSchl& k, std::int32_t vorgabe) const;
    bool ValueExists(const TSchl& k) const;
    void WriteInteger(const TSchl& k, std::int64_t wert);

private:
    TKassenAkte(std::string datei, TTransaktion& tx, const TRegion& region,
                std::shared_ptr<TKassenInhalt> inhalt, TTransaktion::TEintrag* eintrag);
    // The line's place; Keine when the section has none of the name.
    std::uint32_t Finde(const TSchl& k) const;
    struct TNeuerWert; // a value's text, or the number it is kept as
    void Schreibe(const TSchl& k, const TNeuerWert& wert);
    void SchreibeReal(const TSchl& k, double wert);
    double LiesReal(const TSchl& k) const;
    const TSchl& Zaehler(TSchl& k, TSeite s, std::string_view text) const;

    std::string datei_;
    TTransaktion& tx_;
    const TRegion& region_; // the book's, as a store's
    std::shared_ptr<TKassenInhalt> inhalt_;
    TTransaktion::TEintrag* eintrag_;
    TSchl werte_[5];
    TSchl honorare_[2];
    mutable TSchl monat_[2], tag_[2];
    // The section of each kind booked last, and its day: a replay books a day's lines one
    // after another.
    struct TLetzterTag {
        std::string tag;
        std::uint32_t sektion = Keine;
        std::uint64_t weg = 0;
    };
    TLetzterTag letzterTag_[3];
};

} // namespace qvt
