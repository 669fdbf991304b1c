#pragma once
// A partner's file as the bookings read and write it (the partner's account), in one of two
// forms: an INI store over the file as it is, or, for a file a replay makes, its head as
// numbers and its bookings as the lines the file will hold, composed into the bytes a store
// gives the same saves when the file is written.
#include "store/ini.h"
#include "store/ini_inhalt.h"
#include "store/region.h"
#include "store/wertschaden.h"
#include "transaction/transaktion.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

class TTeilhaberKonto {
public:
    enum class TSumme { Einz, Eigen, Ausz };
    enum class TAnzahl { Einz, Ausz };

    virtual ~TTeilhaberKonto() = default;
    virtual const std::string& Dateiname() const = 0;
    // What the account passes to the transaction for its file, while it is open.
    virtual TTransaktion::TEintrag* Griff() const = 0;
    // The head of a new file: the partner's name, the totals and counts at zero.
    virtual void Anlegen(std::string_view teilhaber) = 0;
    // The month's deposit, under its key ("JJJJMM_1").
    virtual bool HatEinzahlung(std::string_view schluessel) const = 0;
    virtual void Einzahlung(std::string_view schluessel, double betrag) = 0;
    // A withdrawal's own part and amount, each under the day's first free key ("TT.MM.JJJJ_n").
    virtual void Auszahlung(std::string_view tag, double eigen, double betrag) = 0;
    virtual double Summe(TSumme s) const = 0; // Fehlwert when the file has none
    virtual void SetzeSumme(TSumme s, double wert) = 0;
    virtual std::int32_t Anzahl(TAnzahl a) const = 0; // Fehlwert when the file has none
    virtual void SetzeAnzahl(TAnzahl a, std::int32_t wert) = 0;
    // The same for a booking to compute with: TWertFehler when the value did not read (a
    // missing key, a text that is not a number). Only the sentinel needs a look at the line.
    virtual double GepruefteSumme(TSumme s) const {
        const double wert = Summe(s);
        if (wert == Fehlwert) [[unlikely]]
            Nachpruefen(SummenName(s), TZahlArt::Real);
        return wert;
    }
    virtual std::int32_t GepruefteAnzahl(TAnzahl a) const {
        const std::int32_t wert = Anzahl(a);
        if (wert == Fehlwert) [[unlikely]]
            Nachpruefen(AnzahlName(a), TZahlArt::Ganz);
        return wert;
    }
    // The damage of a head line, or none (see WertSchaden).
    virtual std::optional<TWertSchaden> Schaden(std::string_view name, TZahlArt art) const = 0;
    static std::string_view SummenName(TSumme s);
    static std::string_view AnzahlName(TAnzahl a);
    // Saves into the transaction; throws when the file cannot be written, keeping the changes
    // unsaved.
    virtual void Speichern() = 0;
    // Takes back the changes since the last save.
    virtual void Verwerfen() = 0;
    // Where the next booking will read, for a form that keeps its parts apart: up to Hinweise
    // addresses, null for the rest. A replay asks the memory for them all at once when it
    // meets the partner again, rather than for one after the other.
    static constexpr std::size_t Hinweise = 12;
    virtual void Vorabhinweise(const void* (&hinweise)[Hinweise]) const {
        for (const void*& h : hinweise)
            h = nullptr;
    }

private:
    [[gnu::cold]] void Nachpruefen(std::string_view name, TZahlArt art) const {
        if (auto schaden = Schaden(name, art)) Beschaedigt(*schaden);
    }
};

// The file through an INI store: whatever the file holds stays as it is.
class TTeilhaberIni : public TTeilhaberKonto {
public:
    explicit TTeilhaberIni(std::unique_ptr<TIniStore> store) : store_(std::move(store)) {}
    const std::string& Dateiname() const override { return store_->Dateiname(); }
    TTransaktion::TEintrag* Griff() const override { return store_->Griff(); }
    void Anlegen(std::string_view teilhaber) override;
    bool HatEinzahlung(std::string_view schluessel) const override;
    void Einzahlung(std::string_view schluessel, double betrag) override;
    void Auszahlung(std::string_view tag, double eigen, double betrag) override;
    double Summe(TSumme s) const override;
    void SetzeSumme(TSumme s, double wert) override;
    std::int32_t Anzahl(TAnzahl a) const override;
    void SetzeAnzahl(TAnzahl a, std::int32_t wert) override;
    std::optional<TWertSchaden> Schaden(std::string_view name, TZahlArt art) const override;
    void Speichern() override { store_->UpdateFile(); }
    void Verwerfen() override { store_->Verwerfen(); }

private:
    std::unique_ptr<TIniStore> store_;
};

// The texts of the days withdrawals are booked on, numbered in the order they first come.
// Shared by all partner files held at the same time, on the thread that books them.
class TTagNummern {
public:
    // The one the files alive on this thread share; a new one when there are none.
    static std::shared_ptr<TTagNummern> Gemeinsam();
    // The day's number; a text not met before gets the next.
    std::uint32_t Nummer(std::string_view tag);

private:
    std::string texte_;                   // one after the other
    std::vector<std::uint32_t> anfaenge_; // of each number's text, and the end
    TPositionsIndex index_;               // by the texts' hash
    // A replay books a day's withdrawals one after the other.
    std::string letzter_;
    std::uint32_t letzteNummer_ = 0;
};

// What the transaction holds of a partner file that was not there; only the bookings of a
// replay change it. Bytes gives the state last saved.
class TTeilhaberInhalt : public TDateiInhalt {
public:
    std::string Bytes(const std::string& dateiname) const override;

private:
    friend class TTeilhaberAkte;
    // A total as a store keeps it: a number that composes as RealText would, or a text, which
    // is kept apart (TTexte): a state is then a few numbers, which every booking copies when
    // it saves, and a few cache lines, which a replay of hundreds of partners reads cold.
    struct TWert {
        double zahl = 0;
        char trenner = ','; // of a number
        bool alsText = false;
    };
    struct TTexte {
        std::string summen[3]; // of the totals kept as text
    };
    // As a store writes and reads back a total; text is the total's in the state's texts.
    static void Setze(TWert& w, std::string& text, double wert, const TRegion& r);
    static double Lies(const TWert& w, const std::string& text, const TRegion& r);
    struct TStand {
        bool angelegt = false;
        TWert summen[3];
        std::int32_t anzahlen[2] = {0, 0};
        std::size_t einzahlungen = 0, eigen = 0, ausz = 0; // bytes of the lines
    };
    // Where a deposit's key is in its section's lines, with its first 16 bytes as two numbers
    // that compare as the text does: a lookup among a partner's deposits then reads nothing of
    // the lines, which a replay of hundreds of partners has long out of the cache.
    // 32 bits: a script holds at most GroessteDatei bytes, a few million lines, and each adds
    // two lines of a few dozen bytes to a partner's, which stay far below 4 GB.
    struct TStelle {
        std::uint64_t vorn[2];
        std::uint32_t anfang, laenge;
    };
    static TStelle Stelle(std::string_view text, std::uint32_t anfang);
    // Less than zero, zero or more, as text and s's text compare.
    int Vergleiche(const std::string& zeilen, const TStelle& a, const TStelle& s,
                   std::string_view text) const;
    // A day's withdrawals: the day by its number (TTagNummern), and how many it has. Each
    // took its day's first free key, so the next takes one more.
    struct TTag {
        std::uint32_t nummer, anzahl;
    };
    std::string Komponiere(const TStand& stand, const TTexte& texte,
                           const std::string& dateiname) const;
    std::string_view Text(const std::string& zeilen, TStelle s) const {
        return std::string_view(zeilen).substr(s.anfang, s.laenge);
    }
    // The lower bound: the months' deposits mostly come in order, so the last is looked at
    // first.
    std::size_t EinzahlungBei(const TStelle& s, std::string_view schluessel) const;
    // Where the day of number nummer is in tage_, or where it goes.
    std::size_t TagBei(std::uint32_t nummer) const;

    std::string teilhaber_;
    TStand gespeichert_, jetzt_; // jetzt_: its byte counts are those of the texts
    TTexte gespeichertTexte_, jetztTexte_;
    // The sections' lines as the file holds them: "key=value" and CR LF, in UTF-8.
    std::string einzahlungen_, eigen_, ausz_;
    std::vector<TStelle> einzahlungIndex_; // the deposits' keys, in order
    // The days with withdrawals, by number: a script books its days mostly in the order it
    // first names them, so a new day goes at the end, where the list was last written. A
    // table by the days' texts would be read at a random place for every withdrawal, which a
    // replay of hundreds of partners has long out of the cache.
    std::vector<TTag> tage_;
    std::shared_ptr<TTagNummern> nummern_ = TTagNummern::Gemeinsam();
    bool geaendert_ = false; // since the last save
};

// A partner file a replay makes, opened in the transaction for as long as the replay runs.
class TTeilhaberAkte : public TTeilhaberKonto {
public:
    // Opens the file in tx; null when the transaction holds other bytes for it, which the INI
    // form then keeps. region, like a store's, is the book's and outlives the file.
    static std::unique_ptr<TTeilhaberAkte> Oeffne(const std::string& datei, TTransaktion& tx,
                                                  const TRegion& region);
    // Unsaved changes are taken back.
    ~TTeilhaberAkte() override;

    const std::string& Dateiname() const override { return datei_; }
    TTransaktion::TEintrag* Griff() const override { return eintrag_; }
    void Anlegen(std::string_view teilhaber) override;
    bool HatEinzahlung(std::string_view schluessel) const override;
    void Einzahlung(std::string_view schluessel, double betrag) override;
    void Auszahlung(std::string_view tag, double eigen, double betrag) override;
    double Summe(TSumme s) const override;
    void SetzeSumme(TSumme s, double wert) override;
    std::int32_t Anzahl(TAnzahl a) const override;
    void SetzeAnzahl(TAnzahl a, std::int32_t wert) override;
    std::optional<TWertSchaden> Schaden(std::string_view name, TZahlArt art) const override;
    // Unchecked: the replay wrote the head itself, with numbers.
    double GepruefteSumme(TSumme s) const override;
    std::int32_t GepruefteAnzahl(TAnzahl a) const override;
    void Speichern() override;
    void Verwerfen() override;
    void Vorabhinweise(const void* (&hinweise)[Hinweise]) const override;

private:
    TTeilhaberAkte(std::string datei, TTransaktion& tx, const TRegion& region,
                   std::shared_ptr<TTeilhaberInhalt> inhalt, TTransaktion::TEintrag* eintrag)
        : datei_(std::move(datei)), tx_(tx), region_(region), inhalt_(std::move(inhalt)),
          eintrag_(eintrag) {}
    // A line "schluessel=wert" and CR LF at the end of text, the value as a store writes it.
    void Zeile(std::string& text, std::string_view schluessel, double wert) const;
    TTeilhaberInhalt::TStand Jetzt() const;

    std::string datei_;
    TTransaktion& tx_;
    const TRegion& region_; // the book's, as a store's
    std::shared_ptr<TTeilhaberInhalt> inhalt_;
    TTransaktion::TEintrag* eintrag_;
};

} // namespace qvt
