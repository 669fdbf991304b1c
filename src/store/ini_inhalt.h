#pragma once
// Inside the INI store: the parsed text of a data file, its lines and lookup indexes.
#include "store/ini.h"
#include "store/region.h"
#include "store/schluessel.h"
#include "store/werte.h"
#include "transaction/transaktion.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

// Byte equality of two names without a library call: a lookup compares short names all the
// time, and a call to memcmp costs more than the comparison.
inline bool GleicheBytes(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char *p = a.data(), *q = b.data();
    auto wort8 = [](const char* z) {
        std::uint64_t w;
        std::memcpy(&w, z, 8);
        return w;
    };
    auto wort4 = [](const char* z) {
        std::uint32_t w;
        std::memcpy(&w, z, 4);
        return w;
    };
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8)
            if (wort8(p + i) != wort8(q + i)) return false;
        return wort8(p + n - 8) == wort8(q + n - 8); // the tail, overlapping the words before
    }
    if (n >= 4) return wort4(p) == wort4(q) && wort4(p + n - 4) == wort4(q + n - 4);
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != q[i]) return false;
    return true;
}

// The text of a name or value in a line, in 16 bytes: up to 15 bytes in place, a longer one
// on the heap. A book holds some hundred thousand lines, and each byte of them costs memory
// the kernel first has to clear.
class TZeilenText {
public:
    TZeilenText() noexcept { b_[Marke] = 0; }
    explicit TZeilenText(std::string_view t) { Setze(t); }
    TZeilenText(const TZeilenText& o) { Setze(o); }
    TZeilenText(TZeilenText&& o) noexcept {
        std::memcpy(b_, o.b_, sizeof b_);
        o.b_[Marke] = 0;
    }
    TZeilenText& operator=(const TZeilenText& o) {
        assign(o);
        return *this;
    }
    TZeilenText& operator=(TZeilenText&& o) noexcept {
        if (this != &o) {
            Frei();
            std::memcpy(b_, o.b_, sizeof b_);
            o.b_[Marke] = 0;
        }
        return *this;
    }
    ~TZeilenText() { Frei(); }

    void assign(std::string_view t) { // t may lie in this text
        if (t.empty()) {              // a number's line: its text is composed when saved
            Frei();
            b_[Marke] = 0;
            return;
        }
        *this = TZeilenText(t);
    }
    operator std::string_view() const noexcept {
        if (!Lang()) return {b_, static_cast<unsigned char>(b_[Marke])};
        const char* p = Zeiger();
        std::size_t n;
        std::memcpy(&n, p, sizeof n);
        return {p + sizeof n, n};
    }
    std::size_t size() const noexcept { return std::string_view(*this).size(); }
    bool empty() const noexcept { return size() == 0; }

private:
    static constexpr std::size_t Marke = 15;    // the count of a short text, or Heap
    static constexpr unsigned char Heap = 0xFF; // the text is behind the pointer in b_
    bool Lang() const noexcept { return static_cast<unsigned char>(b_[Marke]) == Heap; }
    char* Zeiger() const noexcept {
        char* p;
        std::memcpy(&p, b_, sizeof p);
        return p;
    }
    void Setze(std::string_view t) {
        if (t.size() <= Marke) {
            if (!t.empty()) std::memcpy(b_, t.data(), t.size()); // an empty view may hold null
            b_[Marke] = static_cast<char>(t.size());
            return;
        }
        const std::size_t n = t.size();
        char* p = static_cast<char*>(::operator new(sizeof n + n)); // its length, then its bytes
        std::memcpy(p, &n, sizeof n);
        std::memcpy(p + sizeof n, t.data(), n);
        std::memcpy(b_, &p, sizeof p);
        b_[Marke] = static_cast<char>(Heap);
    }
    void Frei() noexcept {
        if (Lang()) ::operator delete(Zeiger());
    }
    alignas(8) char b_[16];
};

// Positions by the hashes of their keys, by open addressing over the positions alone, at most
// half full: a lookup compares against the keys where they are stored, so the index holds no
// copies of them. gleich(pos) tells whether the key at pos is the one looked for.
class TPositionsIndex {
public:
    static constexpr std::size_t Keine = static_cast<std::size_t>(-1);
    template <class TGleich> std::size_t Finde(std::uint32_t h, TGleich gleich) const {
        if (plaetze_.empty()) return Keine;
        const TPlatz& p = plaetze_[Slot(h, gleich)];
        return p.pos1 == 0 ? Keine : p.pos1 - 1;
    }
    // Points the key at position pos, which must already hold it; adds the key when new.
    template <class TGleich> void Setze(std::uint32_t h, std::size_t pos, TGleich gleich) {
        if ((anzahl_ + 1) * 2 > plaetze_.size()) Wachse();
        TPlatz& p = plaetze_[Slot(h, gleich)];
        if (p.pos1 == 0) ++anzahl_;
        p = {h, static_cast<std::uint32_t>(pos + 1)};
    }
    // Room for n keys at once, for an index whose size is known ahead: no growing on the way.
    void Reserviere(std::size_t n);
    // No keys, in the room there is: an index another file used last stays in the cache.
    void Leere() {
        std::fill(plaetze_.begin(), plaetze_.end(), TPlatz{});
        anzahl_ = 0;
    }
    template <class TGleich> void Entferne(std::uint32_t h, TGleich gleich) {
        if (plaetze_.empty()) return;
        const std::size_t maske = plaetze_.size() - 1;
        std::size_t i = Slot(h, gleich);
        if (plaetze_[i].pos1 == 0) return;
        // Backward shift: later entries of the same run move up, so no slot stays marked dead.
        for (std::size_t j = (i + 1) & maske; plaetze_[j].pos1 != 0; j = (j + 1) & maske) {
            const std::size_t heim = plaetze_[j].hash & maske;
            if (((j - heim) & maske) >= ((j - i) & maske)) {
                plaetze_[i] = plaetze_[j];
                i = j;
            }
        }
        plaetze_[i] = TPlatz{};
        --anzahl_;
    }

private:
    struct TPlatz {
        std::uint32_t hash = 0;
        std::uint32_t pos1 = 0; // position + 1; 0 marks a free slot
    };
    // The key's slot, or the free one where it goes.
    template <class TGleich> std::size_t Slot(std::uint32_t h, TGleich gleich) const {
        const std::size_t maske = plaetze_.size() - 1;
        for (std::size_t i = h & maske;; i = (i + 1) & maske) {
            const TPlatz& p = plaetze_[i];
            if (p.pos1 == 0 || (p.hash == h && gleich(p.pos1 - 1))) return i;
        }
    }
    void Wachse(std::size_t groesse = 0); // to groesse slots, else twice as many
    std::vector<TPlatz> plaetze_;
    std::size_t anzahl_ = 0;
};

// The parsed text of one data file: ordered sections of ordered lines, with lookup indexes.
class TIniInhalt {
public:
    // A value as a line holds it: as text, or as the number whose text it is. A value that a
    // booking writes is mostly overwritten or read back as a number before any save needs its
    // text, so the text is composed only then.
    enum class TForm : std::uint8_t {
        Text,
        Real, // RealText of real (a short one, see RealTextIstKurz) with the separator trenner
        Ganz  // IntegerText of ganz
    };
    struct TZahl {
        double real = 0;
        std::int32_t ganz = 0;
        TForm form = TForm::Text;
        char trenner = 0;
    };
    struct TZeile {
        // Built in place in its section, so that name and value are copied once.
        TZeile(std::string_view n, std::string_view w, bool g) : name(n), wert(w), mitGleich(g) {}
        TZeile(std::string_view n, std::string_view w, bool g, const TZahl& z)
            : name(n), wert(w), mitGleich(g) {
            SetzeZahl(z);
        }
        TZeilenText name; // the whole line when it has no "="
        TZeilenText wert; // the text of a value kept as text
        // The number, flat rather than a TZahl, so that a line takes 48 bytes.
        double real = 0;
        std::int32_t ganz = 0;
        TForm form = TForm::Text;
        char trenner = 0;
        bool mitGleich = true;

        TZahl Zahl() const { return {real, ganz, form, trenner}; }
        void SetzeZahl(const TZahl& z) {
            real = z.real;
            ganz = z.ganz;
            form = z.form;
            trenner = z.trenner;
        }
        // The value's text: f(std::string_view), with a composed text valid only during the call.
        template <class F> decltype(auto) MitText(F f) const {
            if (form == TForm::Text) return f(std::string_view(wert));
            char puffer[32];
            return f(
                std::string_view(puffer, static_cast<std::size_t>(Komponiere(puffer) - puffer)));
        }
        std::string Text() const {
            return MitText([](std::string_view t) { return std::string(t); });
        }
        char* Komponiere(char* puffer) const { return KomponiereZahl(Zahl(), puffer); }
    };
    // A number's text (form Real or Ganz) into puffer, 32 bytes; returns its end.
    static char* KomponiereZahl(const TZahl& zahl, char* puffer);
    // Names to positions, without letter case: nameVon(pos) is the name stored at pos.
    class TNamensIndex {
    public:
        template <class TNameVon> std::size_t Finde(std::string_view name, TNameVon nameVon) const;
        // With the name's hash already known, so a write hashes its key once.
        template <class TNameVon>
        std::size_t Finde(std::string_view name, std::uint32_t h, TNameVon nameVon) const;
        // Points the name at position pos (the name at pos must already be stored there).
        template <class TNameVon>
        void Setze(std::string_view name, std::size_t pos, TNameVon nameVon);
        template <class TNameVon>
        void Setze(std::string_view name, std::uint32_t h, std::size_t pos, TNameVon nameVon);
        template <class TNameVon> void Entferne(std::string_view name, TNameVon nameVon);
        void Reserviere(std::size_t n) { index_.Reserviere(n); }
        void Leere() { index_.Leere(); }

    private:
        TPositionsIndex index_;
    };
    static constexpr std::size_t Keine = TPositionsIndex::Keine; // what the indexes give then
    // A line held as text: where it starts in its section's text, and its name's length.
    struct TTextZeile {
        std::uint32_t anfang, nameLaenge;
    };
    struct TSektion {
        std::string name;
        std::vector<TZeile> zeilen;
        TNamensIndex index; // name -> its last line; from zeilen.size() on, lines in text
        // The lines written after those in zeilen, as the file will hold them ("name=value"
        // and CR LF, in UTF-8). A section that a store creates takes its new lines so, until
        // one of them is changed: the bookings of a day or of a partner are only ever
        // appended to, and text is a fraction of the memory of parsed lines and composes by
        // copying.
        std::string text;
        std::vector<TTextZeile> textZeilen;
        bool alsText = false;
        // A section read from a file is parsed when it is first asked for: a command reads a
        // few sections of a pact that has one a month. Until then, where its lines are in the
        // file's text (TIniInhalt::roh_).
        bool ungeparst = false;
        std::uint32_t rohVon = 0, rohBis = 0;

        std::size_t Anzahl() const { return zeilen.size() + textZeilen.size(); }
        std::string_view Name(std::size_t pos) const {
            if (pos < zeilen.size()) return zeilen[pos].name;
            const TTextZeile& t = textZeilen[pos - zeilen.size()];
            return {text.data() + t.anfang, t.nameLaenge};
        }
        // The value's text of a line held as text.
        std::string_view TextWert(std::size_t pos) const {
            const std::size_t i = pos - zeilen.size();
            const std::size_t anfang = textZeilen[i].anfang + textZeilen[i].nameLaenge + 1;
            const std::size_t ende =
                (i + 1 < textZeilen.size() ? textZeilen[i + 1].anfang : text.size()) - 2;
            return std::string_view(text).substr(anfang, ende - anfang);
        }
        // Every line held as text into zeilen, as a line a store reads would hold it.
        void AlsZeilen();
    };
    // A value a store looks up: a line in zeilen, or the text of a line held as text.
    struct TFund {
        const TZeile* zeile = nullptr;
        std::string_view text;
        bool gefunden = false;
        explicit operator bool() const { return gefunden; }
    };
    // What one write changed, so that it can be taken back.
    struct TAenderung {
        enum class TArt { NeueSektion, NeueZeile, Ersetzt };
        TAenderung(TArt a, std::size_t s, std::size_t z) : art(a), sektion(s), zeile(z) {}
        TArt art;
        std::size_t sektion, zeile;
        TZeilenText alterName, alterWert;
        TZahl alteZahl;
    };

    // The load rule: bytes of a file (Windows-1252) into sections and lines.
    static TIniInhalt AusBytes(std::string_view bytes);

    // What of the bytes a load was given the saved text would not hold, beyond blanks, line
    // ends, empty lines and comments: the first line that loses something, and how.
    struct TVerlust {
        std::size_t zeile = 0; // 0: nothing is lost
        const char* was = "";
    };
    const TVerlust& Verlust() const { return verlust_; }
    // The file's bytes as a save writes them: Windows-1252, CR LF, an empty line per section.
    // Throws TQvtFehler naming the file when a character cannot be written.
    std::string Text(const std::string& dateiname) const;

    TFund FindeWert(std::string_view sektion, std::string_view name) const;
    // For readers of a content made by AusBytes, which holds every line in zeilen.
    const TZeile* Finde(std::string_view sektion, std::string_view name) const;
    bool HatSektion(std::string_view sektion) const;
    // For readers that go through a whole file made by AusBytes: its sections and lines in
    // file order. Where a name occurs twice, only the one a lookup finds (the last) counts.
    const std::vector<TSektion>& Sektionen() const {
        ParseAlle();
        return sektionen_;
    }
    bool Zaehlt(std::size_t sektion) const {
        return FindeSektion(sektionen_[sektion].name) == sektion;
    }
    bool Zaehlt(std::size_t sektion, std::size_t zeile) const {
        Parse(sektion);
        const TZeile& z = sektionen_[sektion].zeilen[zeile];
        return z.mitGleich && FindeZeile(sektion, z.name) == zeile;
    }
    // The lines held as text (for tests: what a replay keeps so).
    std::size_t TextZeilen() const;
    // Writes a line, with the text wert or else the number zahl; what it changed goes to
    // protokoll when one is given.
    void Schreibe(std::string_view sektion, std::string_view name, std::string_view wert,
                  const TZahl& zahl, std::vector<TAenderung>* protokoll);
    void Zuruecknehmen(TAenderung& a);
    // Writes under the first name praefix + "_" + n (n = 1, 2, ...) the section does not hold
    // yet, with one lookup of the section and of each name.
    void SchreibeUnterFreiem(std::string_view sektion, std::string_view praefix,
                             std::string_view wert, const TZahl& zahl,
                             std::vector<TAenderung>* protokoll);
    // The same through a key that remembers where it was found (see TSchluessel).
    TFund FindeWert(const TSchluessel& k) const;
    void Schreibe(const TSchluessel& k, std::string_view wert, const TZahl& zahl,
                  std::vector<TAenderung>* protokoll);

private:
    // The lines of section si from the file's text, when they are not parsed yet.
    void Parse(std::size_t si) const {
        if (sektionen_[si].ungeparst) ParseRoh(sektionen_[si]);
    }
    void ParseRoh(TSektion& s) const;
    void ParseAlle() const;
    // The section of the last lookup: consecutive accesses mostly stay in one section.
    std::size_t FindeSektion(std::string_view sektion) const {
        const TZuletzt& z = zuletzt_[letzterTreffer_];
        if (z.index != Keine && GleicheBytes(sektion, z.name)) return z.index;
        return FindeSektionImCache(sektion);
    }
    std::size_t FindeSektionImCache(std::string_view sektion) const;
    // The line of name in section si, from the line last found or written when the name is
    // exactly that line's: a booking reads a value and then writes it back.
    // hash: where a lookup through the index leaves the name's hash.
    std::size_t FindeZeile(std::size_t si, std::string_view name,
                           std::uint32_t* hash = nullptr) const;
    TFund FundBei(std::size_t si, std::size_t zi) const;
    std::size_t NeueSektion(std::string_view sektion); // made by a store: takes lines as text
    // A line added at the end of section si; h: its name's hash.
    void NeueZeile(std::size_t si, std::string_view name, std::uint32_t h, std::string_view wert,
                   const TZahl& zahl, std::vector<TAenderung>* protokoll, TAenderung::TArt art);
    // The write of line pos of section si, which is there, under name (equal to the line's
    // name but perhaps for letter case).
    void Ersetze(std::size_t si, std::size_t pos, std::string_view name, std::string_view wert,
                 const TZahl& zahl, std::vector<TAenderung>* protokoll);

    mutable std::vector<TSektion> sektionen_; // mutable: sections are parsed when asked for
    TNamensIndex sektionsIndex_;              // name -> its last section
    // The file's text as UTF-8, while some section of it is not parsed yet.
    mutable std::shared_ptr<const std::string> roh_;
    mutable std::size_t ungeparst_ = 0; // sections not parsed yet
    TVerlust verlust_;
    // The sections of the last lookups: an operation goes back and forth between a few.
    struct TZuletzt {
        std::string name;
        std::size_t index = Keine;
    };
    mutable std::array<TZuletzt, 4> zuletzt_;
    mutable std::size_t naechsterPlatz_ = 0;
    mutable std::size_t letzterTreffer_ = 0; // asked first: runs of accesses to one section
    // The line last found or written; it is what the index gives for its name until a line
    // is taken back.
    mutable std::size_t letzteSektion_ = Keine, letzteZeile_ = Keine;
    // Where keys were found, by their versions: a line stays what the indexes give for its
    // name until a line is taken back, which forgets them all.
    struct TPlatz {
        std::uint64_t version = 0; // 0: free
        std::uint32_t si = 0, zi = 0;
    };
    static constexpr std::size_t Plaetze = 64;
    mutable std::vector<TPlatz> plaetze_; // made when a key is first found
    void Merke(const TSchluessel& k, std::size_t si, std::size_t zi) const;
};

// A value as a save writes it: kept as the number when its text reads back as it (the number
// then goes into z), else the text to write. A real is composed later byte for byte as
// RealText would; a separator outside ASCII takes the way through the text, which converts it
// for the file.
inline std::optional<std::string> IntegerWert(std::int64_t wert, TIniInhalt::TZahl& z) {
    if (wert >= std::numeric_limits<std::int32_t>::min() &&
        wert <= std::numeric_limits<std::int32_t>::max()) {
        z.form = TIniInhalt::TForm::Ganz;
        z.ganz = static_cast<std::int32_t>(wert);
        return std::nullopt;
    }
    return IntegerText(wert);
}

inline std::optional<std::string> FloatWert(double wert, const TRegion& r, TIniInhalt::TZahl& z) {
    if (static_cast<unsigned char>(r.DezimalTrenner) < 0x80 && RealTextIstKurz(wert)) {
        z.form = TIniInhalt::TForm::Real;
        z.real = wert;
        z.trenner = r.DezimalTrenner;
        return std::nullopt;
    }
    return RealText(wert, r);
}

// A value read back as a store reads it: a number in its form, else its text (vorgabe when
// that does not read as one). The ...Text forms take every value through its text; the two
// below are inline for the number a booking mostly reads back as it stands.
std::int32_t IntegerAusText(const TIniInhalt::TZahl& zahl, std::string_view text,
                            std::int32_t vorgabe);
double RealAusText(const TIniInhalt::TZahl& zahl, std::string_view text, double vorgabe,
                   const TRegion& r);
inline std::int32_t IntegerAus(const TIniInhalt::TZahl& zahl, std::string_view text,
                               std::int32_t vorgabe) {
    if (zahl.form == TIniInhalt::TForm::Ganz) return zahl.ganz;
    return IntegerAusText(zahl, text, vorgabe);
}
inline double RealAus(const TIniInhalt::TZahl& zahl, std::string_view text, double vorgabe,
                      const TRegion& r) {
    // A short real text reads back as its number, with the separator it was written with.
    if (zahl.form == TIniInhalt::TForm::Real && zahl.trenner == r.DezimalTrenner) return zahl.real;
    return RealAusText(zahl, text, vorgabe, r);
}

// The error of a save whose text holds a character Windows-1252 does not have.
[[noreturn]] void NichtAufnehmbar(const std::string& dateiname);

// A data file as a transaction holds it: the parsed text a store changes in place, and the
// store's changes since its last save, which a release without saving takes back.
class TIniDatei : public TDateiInhalt {
public:
    TIniInhalt inhalt;
    std::vector<TIniInhalt::TAenderung> protokoll;

    static std::shared_ptr<TDateiInhalt> Lies(std::string_view bytes);
    // The state last saved, without the changes since.
    std::string Bytes(const std::string& dateiname) const override;
    void Zuruecknehmen();
};

template <class TNameVon>
std::size_t TIniInhalt::TNamensIndex::Finde(std::string_view name, TNameVon nameVon) const {
    return Finde(name, HashOhneFall(name), nameVon);
}

template <class TNameVon>
std::size_t TIniInhalt::TNamensIndex::Finde(std::string_view name, std::uint32_t h,
                                            TNameVon nameVon) const {
    return index_.Finde(h, [&](std::size_t i) { return GleichOhneFall(nameVon(i), name); });
}

template <class TNameVon>
void TIniInhalt::TNamensIndex::Setze(std::string_view name, std::size_t pos, TNameVon nameVon) {
    Setze(name, HashOhneFall(name), pos, nameVon);
}

template <class TNameVon>
void TIniInhalt::TNamensIndex::Setze(std::string_view name, std::uint32_t h, std::size_t pos,
                                     TNameVon nameVon) {
    index_.Setze(h, pos, [&](std::size_t i) { return GleichOhneFall(nameVon(i), name); });
}

template <class TNameVon>
void TIniInhalt::TNamensIndex::Entferne(std::string_view name, TNameVon nameVon) {
    index_.Entferne(HashOhneFall(name),
                    [&](std::size_t i) { return GleichOhneFall(nameVon(i), name); });
}

} // namespace qvt
