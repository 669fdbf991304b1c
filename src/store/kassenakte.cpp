#include "store/kassenakte.h"

#include "base/cp1252.h"
#include "base/fehler.h"
#include "store/ini_inhalt.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace qvt {

namespace {

// The file's layout, which both forms write.
constexpr std::string_view Kopfdaten = "Kopfdaten";
constexpr std::string_view Kasse = "Kasse";
constexpr std::string_view Bereiche[] = {Kopfdaten, Kasse, "Honorarbuchung"};
constexpr std::string_view WertNamen[] = {"Summe", "Einzahlungen", "Eigenanteile", "Auszahlungen",
                                          "SummeVormonat"};
constexpr std::string_view HonorarNamen[] = {"HonorarEingangsbuchung", "HonorarAusgangsbuchung"};
constexpr std::string_view ZaehlerNamen[] = {"Eingangsbuchungen", "Ausgangsbuchungen"};
constexpr std::string_view TagNamen[] = {"TeilhaberEinzahlungen ", "TeilhaberEigenanteil ",
                                         "TeilhaberAuszahlungen "};
// One key each, so that a store remembers one place for each.
const TSchluessel WertSchluessel[] = {{Kasse, WertNamen[0]},
                                      {Kasse, WertNamen[1]},
                                      {Kasse, WertNamen[2]},
                                      {Kasse, WertNamen[3]},
                                      {Kasse, WertNamen[4]}};
const TSchluessel HonorarSchluessel[] = {{Kopfdaten, HonorarNamen[0]},
                                         {Kopfdaten, HonorarNamen[1]}};

template <class E> std::size_t Index(E e) {
    return static_cast<std::size_t>(e);
}

struct TZeitpunkt {
    TDateTime wert;
};

// The lines a month's opening writes, in their order: schreibe(bereich, name, value), the value
// a date and time, a real or an integer.
template <class F>
void Eroeffnung(F schreibe, std::string_view monat, TDateTime datum, double beitrag,
                double honorarEin, double honorarAus, double summe) {
    using B = TKassenKonto::TBereich;
    schreibe(B::Kopfdaten, TVerbunden(TVerbunden("Kassendatei vom Monat ", monat), " eröffnet am"),
             TZeitpunkt{datum});
    schreibe(B::Kopfdaten, std::string_view("Beitrag"), beitrag);
    schreibe(B::Kopfdaten, HonorarNamen[0], honorarEin);
    schreibe(B::Kopfdaten, HonorarNamen[1], honorarAus);
    schreibe(B::Kasse, WertNamen[0], summe);
    for (std::size_t i = 1; i <= 3; ++i)
        schreibe(B::Kasse, WertNamen[i], 0.0);
    for (std::string_view zaehler : ZaehlerNamen)
        schreibe(B::Kasse, TVerbunden(zaehler, monat), std::int32_t{0});
}

} // namespace

// What the transaction holds of a cash file that was not there, while a replay books it;
// Bytes gives the state last saved.
class TKassenInhalt : public TDateiInhalt {
public:
    std::string Bytes(const std::string& dateiname) const override;

    using TIndex = TIniInhalt::TNamensIndex; // names compare as the store compares them
    static constexpr std::uint32_t Keine = TKassenAkte::Keine;
    static std::uint32_t Stelle(std::size_t pos) {
        return pos == TIniInhalt::Keine ? Keine : static_cast<std::uint32_t>(pos);
    }
    // A line of the other sections, as a store holds it.
    struct TZeile {
        std::string name;
        TIniInhalt::TZahl zahl;
        std::string text; // the value when zahl.form is Text
    };
    struct TKopf {
        std::vector<TZeile> zeilen;
        TIndex index;
        auto Namen() const {
            return [this](std::size_t i) -> std::string_view { return zeilen[i].name; };
        }
    };
    // A booking day's section: its name in namen_, its lines as pieces of zeilen_ linked in
    // the order booked. One text each for all sections of the file: a month has a section for
    // every day with a withdrawal, most of them with a line or two.
    struct TSektion {
        std::uint32_t name = 0, nameLaenge = 0;
        std::uint32_t erstes = Keine, letztes = Keine; // in stuecke_
    };
    // A line of a day's section as the file holds it ("key=value" and CR LF, UTF-8).
    struct TStueck {
        std::uint32_t anfang, laenge;
        std::uint32_t naechstes = Keine; // of its section
    };
    // The keys of one partner in one section: they are teilhaber_1 to teilhaber_anzahl, since
    // each took the first free one and only the last are ever taken back.
    struct TPraefix {
        std::uint32_t sektion, anfang, laenge, anzahl;
        std::uint32_t hash; // of the partner's name and the section, as indexed
    };
    // What one write changed, taken back in reverse order. The texts it replaced are kept in
    // alteTexte_, since a booking's values are mostly numbers.
    struct TAenderung {
        enum class TArt : std::uint8_t { Zeile, Wert, Sektion, Buchung } art = TArt::Wert;
        std::uint8_t bereich = 0;                 // of a head line
        bool praefixNeu = false;                  // made by the booking
        std::uint32_t wo = 0;                     // the head line, the section
        std::uint32_t vorher = 0;                 // the lines' bytes before a booking
        std::uint32_t zuvorLetztes = Keine;       // the section's last line before it
        std::uint32_t praefix = 0;                // a booking's partner keys
        TIniInhalt::TZahl zahl;                   // a value's before
        std::uint32_t text = Keine, name = Keine; // the value's text, the name, before
    };
    std::string Komponiere(const std::string& dateiname) const;
    void Zuruecknehmen(const TAenderung& a);
    static std::uint32_t PraefixHash(std::uint32_t sektion, std::uint32_t h);
    // Whether praefixe_[pos] is the partner teilhaber of section sektion.
    auto IstPraefix(std::uint32_t sektion, std::string_view teilhaber) const {
        return [this, sektion, teilhaber](std::size_t pos) {
            const TPraefix& p = praefixe_[pos];
            return p.sektion == sektion &&
                   GleichOhneFall(std::string_view(zeilen_).substr(p.anfang, p.laenge), teilhaber);
        };
    }
    auto TagNamen() const {
        return [this](std::size_t i) { return TagName(i); };
    }

    bool eroeffnet_ = false;
    TKopf koepfe_[3]; // by TKassenKonto::TBereich
    // The day sections made before the fees' section, which comes last but for any after it.
    std::uint32_t honorarNach_ = Keine;
    std::string_view TagName(std::size_t i) const {
        return std::string_view(namen_).substr(tage_[i].name, tage_[i].nameLaenge);
    }
    std::vector<TSektion> tage_;
    std::string namen_, zeilen_;
    std::vector<TStueck> stuecke_;
    TIndex tageIndex_;
    std::vector<TPraefix> praefixe_; // of all sections, by section and name in praefixIndex_
    TPositionsIndex praefixIndex_;
    std::vector<TAenderung> aenderungen_; // since the last save
    std::vector<std::string> alteTexte_;
    // Counts the lines and sections taken back: a place remembered for a name holds it while
    // this stays, since nothing else moves a line.
    std::uint64_t weg_ = 0;
    // The indexes went to the next month's file: a form that books would find nothing.
    bool indexeAbgegeben_ = false;
};

std::int32_t Erhoeht(std::int32_t zaehler, std::string_view schluessel) {
    if (zaehler == std::numeric_limits<std::int32_t>::max())
        throw TQvtFehler("Der Zähler \"" + std::string(schluessel) +
                         "\" hat seinen größten Wert erreicht");
    return zaehler + 1;
}

TVerbunden::TVerbunden(std::string_view vorn, std::string_view hinten) {
    if (vorn.size() + hinten.size() <= sizeof kurz_) {
        std::memcpy(kurz_, vorn.data(), vorn.size());
        std::memcpy(kurz_ + vorn.size(), hinten.data(), hinten.size());
        text_ = std::string_view(kurz_, vorn.size() + hinten.size());
    } else {
        lang_.reserve(vorn.size() + hinten.size());
        lang_.append(vorn).append(hinten);
        text_ = lang_;
    }
}

// --- a booking's cash side, for either form

namespace {

// The calls a booking makes of k, named by its type: the cash file's own form calls its own
// functions directly.
template <class TKasse>
TKassenKonto::TStand LiesStand(const TKasse& k, TKassenKonto::TSeite s, std::string_view monat,
                               std::string_view tag) {
    using S = TKassenKonto::TSeite;
    using W = TKassenKonto::TWert;
    TKassenKonto::TStand st;
    st.seite = s;
    st.monat = monat;
    st.tag = tag;
    st.zaehler = k.ZaehlerPruefen(s, monat, tag);
    const bool ein = s == S::Eingang;
    for (W w : {W::Summe, ein ? W::Einzahlungen : W::Eigenanteile, W::Auszahlungen})
        st.werte[Index(w)] = k.Wert(w);
    st.andere = k.Buchungen(ein ? S::Ausgang : S::Eingang, monat, 0);
    return st;
}

template <class TKasse> void SchreibeBuchung(TKasse& k, const TKassenKonto::TBuchungssatz& b) {
    using W = TKassenKonto::TWert;
    using T = TKassenKonto::TTag;
    const bool ein = b.seite == TKassenKonto::TSeite::Eingang;
    k.SetzeWert(W::Summe, b.summe);
    if (ein) {
        k.SetzeWert(W::Einzahlungen, b.gesamt);
    } else {
        k.SetzeWert(W::Auszahlungen, b.gesamt);
        k.SetzeWert(W::Eigenanteile, b.eigenanteile);
    }
    k.ZaehlerSchreiben(b.seite, b.monat, b.tag, b.zaehler);
    if (ein) {
        k.Buchung(T::Einzahlungen, b.tag, b.teilhaber, b.betrag);
    } else {
        k.Buchung(T::Eigenanteil, b.tag, b.teilhaber, b.eigen);
        k.Buchung(T::Auszahlungen, b.tag, b.teilhaber, b.betrag);
    }
    k.Speichern();
}

} // namespace

TKassenKonto::TStand TKassenKonto::Stand(TSeite s, std::string_view monat,
                                         std::string_view tag) const {
    TStand st = LiesStand(*this, s, monat, tag);
    Pruefen(st);
    return st;
}

void TKassenKonto::Nachpruefen(const TStand& st) const {
    const bool ein = st.seite == TSeite::Eingang;
    const std::string_view zaehler = ZaehlerNamen[Index(st.seite)];
    auto pruefe = [&](TBereich b, std::string_view name, TZahlArt art) {
        if (auto schaden = Schaden(b, name, art)) Beschaedigt(*schaden);
    };
    if (st.zaehler.monat == Fehlwert + 1)
        pruefe(TBereich::Kasse, TVerbunden(zaehler, st.monat), TZahlArt::Ganz);
    if (!st.zaehler.tagNeu && st.zaehler.tag == Fehlwert + 1)
        pruefe(TBereich::Kasse, TVerbunden(zaehler, st.tag), TZahlArt::Ganz);
    auto wert = [&](TWert w) {
        if (st.Wert(w) == Fehlwert) pruefe(TBereich::Kasse, WertNamen[Index(w)], TZahlArt::Real);
    };
    wert(TWert::Summe);
    wert(ein ? TWert::Einzahlungen : TWert::Eigenanteile);
    if (!ein) wert(TWert::Auszahlungen);
}

double TKassenKonto::GepruefterWert(TWert w, bool pflicht) const {
    const double wert = Wert(w);
    if (wert == Fehlwert) [[unlikely]]
        if (auto schaden = Schaden(TBereich::Kasse, WertNamen[Index(w)], TZahlArt::Real, pflicht))
            Beschaedigt(*schaden);
    return wert;
}

void TKassenKonto::Buche(const TBuchungssatz& b) {
    SchreibeBuchung(*this, b);
}

// --- the INI form: the store calls the bookings have always made

void TKassenIni::Eroeffnen(std::string_view monat, TDateTime datum, double beitrag,
                           double honorarEin, double honorarAus, double summe) {
    TIniStore& k = *store_;
    Eroeffnung(
        [&](TBereich b, std::string_view name, auto wert) {
            const std::string_view sektion = Bereiche[Index(b)];
            using T = decltype(wert);
            if constexpr (std::is_same_v<T, double>)
                k.WriteFloat(sektion, name, wert);
            else if constexpr (std::is_same_v<T, std::int32_t>)
                k.WriteInteger(sektion, name, wert);
            else
                k.WriteDateTime(sektion, name, wert.wert);
        },
        monat, datum, beitrag, honorarEin, honorarAus, summe);
}

double TKassenIni::Wert(TWert w) const {
    return store_->ReadFloat(WertSchluessel[Index(w)], Fehlwert);
}

void TKassenIni::SetzeWert(TWert w, double wert) {
    store_->WriteFloat(WertSchluessel[Index(w)], wert);
}

double TKassenIni::Honorar(TSeite s) const {
    return store_->ReadFloat(HonorarSchluessel[Index(s)], Fehlwert);
}

const TSchluessel& TKassenIni::Zaehler(TSchluessel& k, TSeite s, std::string_view text) const {
    k.Setze(Kasse, TVerbunden(ZaehlerNamen[Index(s)], text));
    return k;
}

std::int32_t TKassenIni::Buchungen(TSeite s, std::string_view monat, std::int32_t vorgabe) const {
    return store_->ReadInteger(Zaehler(monat_[Index(s)], s, monat), vorgabe);
}

TKassenZaehler TKassenIni::ZaehlerPruefen(TSeite s, std::string_view monat,
                                          std::string_view tag) const {
    return KassenZaehlerPruefen(*store_, Zaehler(monat_[Index(s)], s, monat),
                                Zaehler(tag_[Index(s)], s, tag));
}

std::int32_t TKassenIni::ZaehlerSchreiben(TSeite s, std::string_view monat, std::string_view tag,
                                          const TKassenZaehler& z) {
    return KassenZaehlerSchreiben(*store_, Zaehler(monat_[Index(s)], s, monat),
                                  Zaehler(tag_[Index(s)], s, tag), z);
}

void TKassenIni::Buchung(TTag t, std::string_view tag, std::string_view teilhaber, double betrag) {
    store_->WriteFloatUnterFreiem(TVerbunden(TagNamen[Index(t)], tag), teilhaber, betrag);
}

double TKassenIni::LiesReal(TBereich b, std::string_view name, double vorgabe) const {
    return store_->ReadFloat(Bereiche[Index(b)], name, vorgabe);
}

void TKassenIni::SchreibeReal(TBereich b, std::string_view name, double wert) {
    store_->WriteFloat(Bereiche[Index(b)], name, wert);
}

void TKassenIni::SchreibeZeit(TBereich b, std::string_view name, TDateTime wert) {
    store_->WriteDateTime(Bereiche[Index(b)], name, wert);
}

std::optional<TWertSchaden> TKassenIni::Schaden(TBereich b, std::string_view name, TZahlArt art,
                                                bool pflicht) const {
    return WertSchaden(*store_, Bereiche[Index(b)], name, art, pflicht);
}

// --- the content of a file a replay makes

std::uint32_t TKassenInhalt::PraefixHash(std::uint32_t sektion, std::uint32_t h) {
    std::uint32_t x = h ^ (sektion * 0x9E3779B1u);
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return x;
}

std::string TKassenInhalt::Komponiere(const std::string& dateiname) const {
    // What the store composes for the same saves into a file that was not there: the sections
    // in the order they were made. The opening makes the head and the totals, the closing the
    // fees' section after the days.
    if (!eroeffnet_) return {};
    std::size_t laenge = 64;
    for (const TKopf& k : koepfe_)
        for (const TZeile& z : k.zeilen)
            laenge += z.name.size() + z.text.size() + 36;
    laenge += namen_.size() + zeilen_.size() + 6 * tage_.size();
    std::string text;
    text.reserve(laenge);
    auto sektion = [&](std::string_view name) {
        text += '[';
        text += name;
        text += "]\r\n";
    };
    auto kopf = [&](std::size_t b) {
        const TKopf& k = koepfe_[b];
        if (k.zeilen.empty()) return;
        sektion(Bereiche[b]);
        for (const TZeile& z : k.zeilen) {
            text += z.name;
            text += '=';
            if (z.zahl.form == TIniInhalt::TForm::Text) {
                text += z.text;
            } else {
                char puffer[32];
                text.append(puffer, TIniInhalt::KomponiereZahl(z.zahl, puffer));
            }
            text += "\r\n";
        }
        text += "\r\n";
    };
    kopf(0);
    kopf(1);
    for (std::size_t i = 0; i <= tage_.size(); ++i) {
        if (i == honorarNach_) kopf(2);
        if (i == tage_.size()) break;
        sektion(TagName(i));
        for (std::uint32_t z = tage_[i].erstes; z != Keine; z = stuecke_[z].naechstes)
            text.append(zeilen_, stuecke_[z].anfang, stuecke_[z].laenge);
        text += "\r\n";
    }
    if (NurAscii(text)) return text;
    auto bytes = Utf8ZuCp1252(text);
    if (!bytes) NichtAufnehmbar(dateiname);
    return std::move(*bytes);
}

std::string TKassenInhalt::Bytes(const std::string& dateiname) const {
    if (aenderungen_.empty()) return Komponiere(dateiname);
    TKassenInhalt gespeichert = *this;
    for (auto it = gespeichert.aenderungen_.rbegin(); it != gespeichert.aenderungen_.rend(); ++it)
        gespeichert.Zuruecknehmen(*it);
    gespeichert.aenderungen_.clear();
    return gespeichert.Komponiere(dateiname);
}

void TKassenInhalt::Zuruecknehmen(const TAenderung& a) {
    TKopf& kopf = koepfe_[a.bereich];
    switch (a.art) {
    case TAenderung::TArt::Zeile:
        kopf.index.Entferne(kopf.zeilen.back().name, kopf.Namen());
        kopf.zeilen.pop_back();
        ++weg_;
        if (a.bereich == Index(TKassenKonto::TBereich::Honorarbuchung) && kopf.zeilen.empty())
            honorarNach_ = Keine;
        if (koepfe_[0].zeilen.empty() && koepfe_[1].zeilen.empty()) eroeffnet_ = false;
        break;
    case TAenderung::TArt::Wert: {
        TZeile& z = kopf.zeilen[a.wo];
        z.zahl = a.zahl;
        z.text = a.text == Keine ? std::string() : std::move(alteTexte_[a.text]);
        if (a.name != Keine) z.name = std::move(alteTexte_[a.name]);
        break;
    }
    case TAenderung::TArt::Sektion:
        tageIndex_.Entferne(TagName(tage_.size() - 1), TagNamen());
        namen_.resize(tage_.back().name);
        tage_.pop_back();
        ++weg_;
        break;
    case TAenderung::TArt::Buchung: {
        zeilen_.resize(a.vorher);
        stuecke_.pop_back();
        TSektion& s = tage_[a.wo];
        s.letztes = a.zuvorLetztes;
        if (a.zuvorLetztes == Keine)
            s.erstes = Keine;
        else
            stuecke_[a.zuvorLetztes].naechstes = Keine;
        if (a.praefixNeu) {
            praefixIndex_.Entferne(praefixe_.back().hash,
                                   [&](std::size_t pos) { return pos == a.praefix; });
            praefixe_.pop_back();
        } else {
            --praefixe_[a.praefix].anzahl;
        }
        break;
    }
    }
}

// --- the file a replay makes, open

TKassenAkte::TKassenAkte(std::string datei, TTransaktion& tx, const TRegion& region,
                         std::shared_ptr<TKassenInhalt> inhalt, TTransaktion::TEintrag* eintrag)
    : datei_(std::move(datei)), tx_(tx), region_(region), inhalt_(std::move(inhalt)),
      eintrag_(eintrag) {
    for (std::size_t i = 0; i < std::size(werte_); ++i)
        werte_[i].name = WertNamen[i];
    for (std::size_t i = 0; i < std::size(honorare_); ++i) {
        honorare_[i].bereich = TBereich::Kopfdaten;
        honorare_[i].name = HonorarNamen[i];
    }
}

namespace {

std::shared_ptr<TDateiInhalt> NeueAkte(std::string_view bytes) {
    // Opened only for a name the disk does not have; any bytes go the way of a store.
    if (!bytes.empty()) return TIniDatei::Lies(bytes);
    return std::make_shared<TKassenInhalt>();
}

} // namespace

std::unique_ptr<TKassenAkte> TKassenAkte::Oeffne(const std::string& datei, TTransaktion& tx,
                                                 const TRegion& region, const TUmfang& umfang,
                                                 TKassenAkte* vormonat) {
    TTransaktion::TEintrag* griff = nullptr;
    auto inhalt = std::dynamic_pointer_cast<TKassenInhalt>(tx.Oeffne(datei, &NeueAkte, &griff));
    if (!inhalt || inhalt->indexeAbgegeben_) {
        tx.Geschlossen(griff);
        return nullptr;
    }
    if (!inhalt->eroeffnet_) {
        TKassenInhalt& i = *inhalt;
        if (vormonat && vormonat->inhalt_ != inhalt && vormonat->inhalt_->aenderungen_.empty()) {
            TKassenInhalt& v = *vormonat->inhalt_;
            auto uebernimm = [](auto& neu, auto& alt) {
                neu = std::move(alt);
                alt = std::remove_reference_t<decltype(alt)>();
                neu.Leere();
            };
            uebernimm(i.praefixIndex_, v.praefixIndex_);
            uebernimm(i.tageIndex_, v.tageIndex_);
            uebernimm(i.koepfe_[Index(TBereich::Kasse)].index,
                      v.koepfe_[Index(TBereich::Kasse)].index);
            i.praefixe_ = std::move(v.praefixe_);
            v.praefixe_ = {};
            i.praefixe_.clear();
            v.indexeAbgegeben_ = true;
        }
        i.tage_.reserve(umfang.tage);
        i.tageIndex_.Reserviere(umfang.tage);
        i.namen_.reserve(umfang.namen);
        i.zeilen_.reserve(umfang.zeilen);
        i.stuecke_.reserve(umfang.stuecke);
        i.praefixe_.reserve(umfang.praefixe);
        i.praefixIndex_.Reserviere(umfang.praefixe);
        TKassenInhalt::TKopf& kasse = i.koepfe_[Index(TBereich::Kasse)];
        kasse.zeilen.reserve(umfang.kasse);
        kasse.index.Reserviere(umfang.kasse);
    }
    return std::unique_ptr<TKassenAkte>(
        new TKassenAkte(datei, tx, region, std::move(inhalt), griff));
}

TKassenAkte::TUmfang TKassenAkte::Umfang() const {
    const TKassenInhalt& i = *inhalt_;
    return {i.tage_.size(),    i.namen_.size(),    i.zeilen_.size(),
            i.stuecke_.size(), i.praefixe_.size(), i.koepfe_[Index(TBereich::Kasse)].zeilen.size()};
}

TKassenAkte::~TKassenAkte() {
    Verwerfen();
    tx_.Geschlossen(eintrag_);
}

std::uint32_t TKassenAkte::Finde(const TSchl& k) const {
    const std::uint64_t weg = inhalt_->weg_;
    if (k.zuletzt != TKassenInhalt::Keine && k.weg == weg) return k.zuletzt;
    const TKassenInhalt::TKopf& kopf = inhalt_->koepfe_[Index(k.bereich)];
    const std::uint32_t pos = TKassenInhalt::Stelle(kopf.index.Finde(k.name, kopf.Namen()));
    if (pos != TKassenInhalt::Keine) {
        k.zuletzt = pos;
        k.weg = weg;
    }
    return pos;
}

struct TKassenAkte::TNeuerWert {
    std::string_view text;
    TIniInhalt::TZahl zahl;
};

// The calls every booking makes of the file are flattened (gnu::flatten): the lookups, change
// records and number forms they are made of then run in place rather than as calls of their
// own: a seventh fewer instructions for the cash side of a replay.
[[gnu::flatten]] void TKassenAkte::Schreibe(const TSchl& k, const TNeuerWert& wert) {
    const std::string_view text = wert.text;
    const TIniInhalt::TZahl& zahl = wert.zahl;
    TKassenInhalt& i = *inhalt_;
    if (!i.eroeffnet_) throw std::logic_error("a cash file's line before its opening");
    TKassenInhalt::TKopf& kopf = i.koepfe_[Index(k.bereich)];
    using A = TKassenInhalt::TAenderung;
    const std::uint32_t pos = Finde(k);
    if (pos == TKassenInhalt::Keine) {
        const auto neu = static_cast<std::uint32_t>(kopf.zeilen.size());
        kopf.zeilen.push_back({k.name, zahl, std::string(text)});
        kopf.index.Setze(k.name, neu, kopf.Namen());
        if (k.bereich == TBereich::Honorarbuchung && neu == 0)
            i.honorarNach_ = static_cast<std::uint32_t>(i.tage_.size());
        k.zuletzt = neu;
        k.weg = i.weg_;
        A& a = i.aenderungen_.emplace_back();
        a.art = A::TArt::Zeile;
        a.bereich = static_cast<std::uint8_t>(k.bereich);
        a.wo = neu;
        return;
    }
    TKassenInhalt::TZeile& z = kopf.zeilen[pos];
    A& a = i.aenderungen_.emplace_back();
    a.art = A::TArt::Wert;
    a.bereich = static_cast<std::uint8_t>(k.bereich);
    a.wo = pos;
    a.zahl = z.zahl;
    if (!z.text.empty()) {
        a.text = static_cast<std::uint32_t>(i.alteTexte_.size());
        i.alteTexte_.push_back(std::move(z.text));
    }
    // The line takes the name as now passed, as a store's does (it may differ in letter case).
    if (!GleicheBytes(z.name, k.name)) {
        a.name = static_cast<std::uint32_t>(i.alteTexte_.size());
        i.alteTexte_.push_back(std::move(z.name));
        z.name = k.name;
    }
    z.zahl = zahl;
    if (text.empty())
        z.text.clear(); // a number's line, mostly: no text to copy
    else
        z.text.assign(text);
}

void TKassenAkte::SchreibeReal(const TSchl& k, double wert) {
    TIniInhalt::TZahl z;
    const auto text = FloatWert(wert, region_, z);
    Schreibe(k, {text ? *text : std::string_view(), z});
}

double TKassenAkte::LiesReal(const TSchl& k) const {
    const std::uint32_t pos = Finde(k);
    if (pos == TKassenInhalt::Keine) return Fehlwert;
    const TKassenInhalt::TZeile& z = inhalt_->koepfe_[Index(k.bereich)].zeilen[pos];
    return RealAus(z.zahl, z.text, Fehlwert, region_);
}

std::int32_t TKassenAkte::ReadInteger(const TSchl& k, std::int32_t vorgabe) const {
    const std::uint32_t pos = Finde(k);
    if (pos == TKassenInhalt::Keine) return vorgabe;
    const TKassenInhalt::TZeile& z = inhalt_->koepfe_[Index(k.bereich)].zeilen[pos];
    return IntegerAus(z.zahl, z.text, vorgabe);
}

bool TKassenAkte::ValueExists(const TSchl& k) const {
    return Finde(k) != TKassenInhalt::Keine;
}

void TKassenAkte::WriteInteger(const TSchl& k, std::int64_t wert) {
    TIniInhalt::TZahl z;
    const auto text = IntegerWert(wert, z);
    Schreibe(k, {text ? *text : std::string_view(), z});
}

void TKassenAkte::Eroeffnen(std::string_view monat, TDateTime datum, double beitrag,
                            double honorarEin, double honorarAus, double summe) {
    TKassenInhalt& i = *inhalt_;
    // Only a file that is not there is opened so; an unsaved opening was taken back.
    if (i.eroeffnet_) throw std::logic_error("a second opening of a cash file");
    i.eroeffnet_ = true;
    Eroeffnung(
        [&](TBereich b, std::string_view name, auto wert) {
            TSchl k;
            k.bereich = b;
            k.name = name;
            using T = decltype(wert);
            if constexpr (std::is_same_v<T, double>)
                SchreibeReal(k, wert);
            else if constexpr (std::is_same_v<T, std::int32_t>)
                WriteInteger(k, wert);
            else
                Schreibe(k, {DatumZeitText(wert.wert, region_), TIniInhalt::TZahl()});
        },
        monat, datum, beitrag, honorarEin, honorarAus, summe);
}

[[gnu::flatten]] double TKassenAkte::Wert(TWert w) const {
    return LiesReal(werte_[Index(w)]);
}

[[gnu::flatten]] void TKassenAkte::SetzeWert(TWert w, double wert) {
    SchreibeReal(werte_[Index(w)], wert);
}

[[gnu::flatten]] double TKassenAkte::Honorar(TSeite s) const {
    return LiesReal(honorare_[Index(s)]);
}

const TKassenAkte::TSchl& TKassenAkte::Zaehler(TSchl& k, TSeite s, std::string_view text) const {
    if (k.zuletzt == TKassenInhalt::Keine || !GleicheBytes(k.teil, text)) {
        k.teil.assign(text);
        k.name.assign(ZaehlerNamen[Index(s)]).append(text);
        k.zuletzt = TKassenInhalt::Keine;
    }
    return k;
}

[[gnu::flatten]] std::int32_t TKassenAkte::Buchungen(TSeite s, std::string_view monat,
                                                     std::int32_t vorgabe) const {
    return ReadInteger(Zaehler(monat_[Index(s)], s, monat), vorgabe);
}

[[gnu::flatten]] TKassenZaehler TKassenAkte::ZaehlerPruefen(TSeite s, std::string_view monat,
                                                            std::string_view tag) const {
    return KassenZaehlerPruefen(*this, Zaehler(monat_[Index(s)], s, monat),
                                Zaehler(tag_[Index(s)], s, tag));
}

[[gnu::flatten]] std::int32_t TKassenAkte::ZaehlerSchreiben(TSeite s, std::string_view monat,
                                                            std::string_view tag,
                                                            const TKassenZaehler& z) {
    return KassenZaehlerSchreiben(*this, Zaehler(monat_[Index(s)], s, monat),
                                  Zaehler(tag_[Index(s)], s, tag), z);
}

[[gnu::flatten]] void TKassenAkte::Buchung(TTag t, std::string_view tag, std::string_view teilhaber,
                                           double betrag) {
    TKassenInhalt& i = *inhalt_;
    if (!i.eroeffnet_) throw std::logic_error("a cash file's booking before its opening");
    using A = TKassenInhalt::TAenderung;
    // The day's section: mostly the one booked last.
    TLetzterTag& letzter = letzterTag_[Index(t)];
    std::uint32_t si = letzter.sektion;
    if (si == TKassenInhalt::Keine || letzter.weg != i.weg_ || !GleicheBytes(letzter.tag, tag)) {
        const TVerbunden name(TagNamen[Index(t)], tag);
        const std::string_view sektionsName = name;
        const std::uint32_t h = HashOhneFall(sektionsName);
        si = TKassenInhalt::Stelle(i.tageIndex_.Finde(sektionsName, h, i.TagNamen()));
        if (si == TKassenInhalt::Keine) {
            si = static_cast<std::uint32_t>(i.tage_.size());
            TKassenInhalt::TSektion& neu = i.tage_.emplace_back();
            neu.name = static_cast<std::uint32_t>(i.namen_.size());
            neu.nameLaenge = static_cast<std::uint32_t>(sektionsName.size());
            i.namen_.append(sektionsName);
            i.tageIndex_.Setze(sektionsName, h, si, i.TagNamen());
            A& a = i.aenderungen_.emplace_back();
            a.art = A::TArt::Sektion;
            a.wo = si;
        }
        letzter.tag.assign(tag);
        letzter.sektion = si;
        letzter.weg = i.weg_;
    }
    // The partner's keys in it. The file's bytes stay far below 4 GB: a script holds at most
    // GroessteDatei bytes, and each of its lines adds at most two lines of its length and a few
    // dozen bytes.
    const std::uint32_t h = TKassenInhalt::PraefixHash(si, HashOhneFall(teilhaber));
    const std::uint32_t pi =
        TKassenInhalt::Stelle(i.praefixIndex_.Finde(h, i.IstPraefix(si, teilhaber)));
    const std::uint32_t n = pi == TKassenInhalt::Keine ? 1 : i.praefixe_[pi].anzahl + 1;
    std::string& zeilen = i.zeilen_;
    const auto vorher = static_cast<std::uint32_t>(zeilen.size());
    // The amount as FloatWert and KomponiereZahl would give it, in one step for the short text
    // it mostly has.
    char kurz[32];
    char* kurzEnde = static_cast<unsigned char>(region_.DezimalTrenner) < 0x80
                         ? KurzerRealTextWennKurz(betrag, region_.DezimalTrenner, kurz)
                         : nullptr;
    std::string lang;
    if (!kurzEnde) lang = RealText(betrag, region_);
    const std::string_view wert =
        kurzEnde ? std::string_view(kurz, static_cast<std::size_t>(kurzEnde - kurz)) : lang;
    // Composed in place at the end, so that the text grows once per line.
    const std::size_t laenge = teilhaber.size() + 12 + wert.size() + 2;
    if (zeilen.capacity() < vorher + laenge)
        zeilen.reserve(
            std::max(vorher + laenge, std::max<std::size_t>(2 * zeilen.capacity(), 4096)));
    zeilen.resize(vorher + laenge);
    char* p = zeilen.data() + vorher;
    if (!teilhaber.empty()) std::memcpy(p, teilhaber.data(), teilhaber.size());
    p += teilhaber.size();
    *p++ = '_';
    p = std::to_chars(p, p + 10, n).ptr;
    *p++ = '=';
    std::memcpy(p, wert.data(), wert.size());
    p += wert.size();
    *p++ = '\r';
    *p++ = '\n';
    zeilen.resize(static_cast<std::size_t>(p - zeilen.data()));
    const auto stueck = static_cast<std::uint32_t>(i.stuecke_.size());
    i.stuecke_.push_back({vorher, static_cast<std::uint32_t>(zeilen.size() - vorher)});
    TKassenInhalt::TSektion& s = i.tage_[si];
    A& a = i.aenderungen_.emplace_back();
    a.art = A::TArt::Buchung;
    a.wo = si;
    a.vorher = vorher;
    a.zuvorLetztes = s.letztes;
    if (s.letztes == TKassenInhalt::Keine)
        s.erstes = stueck;
    else
        i.stuecke_[s.letztes].naechstes = stueck;
    s.letztes = stueck;
    if (pi == TKassenInhalt::Keine) {
        a.praefix = static_cast<std::uint32_t>(i.praefixe_.size());
        a.praefixNeu = true;
        i.praefixe_.push_back({si, vorher, static_cast<std::uint32_t>(teilhaber.size()), 1, h});
        i.praefixIndex_.Setze(h, a.praefix, i.IstPraefix(si, teilhaber));
    } else {
        a.praefix = pi;
        ++i.praefixe_[pi].anzahl;
    }
}

[[gnu::flatten]] TKassenKonto::TStand TKassenAkte::Stand(TSeite s, std::string_view monat,
                                                         std::string_view tag) const {
    return LiesStand(*this, s, monat, tag);
}

[[gnu::flatten]] void TKassenAkte::Buche(const TBuchungssatz& b) {
    SchreibeBuchung(*this, b);
}

double TKassenAkte::LiesReal(TBereich b, std::string_view name, double vorgabe) const {
    TSchl k;
    k.bereich = b;
    k.name = name;
    const std::uint32_t pos = Finde(k);
    if (pos == TKassenInhalt::Keine) return vorgabe;
    const TKassenInhalt::TZeile& z = inhalt_->koepfe_[Index(b)].zeilen[pos];
    return RealAus(z.zahl, z.text, vorgabe, region_);
}

void TKassenAkte::SchreibeReal(TBereich b, std::string_view name, double wert) {
    TSchl k;
    k.bereich = b;
    k.name = name;
    SchreibeReal(k, wert);
}

void TKassenAkte::SchreibeZeit(TBereich b, std::string_view name, TDateTime wert) {
    TSchl k;
    k.bereich = b;
    k.name = name;
    Schreibe(k, {DatumZeitText(wert, region_), TIniInhalt::TZahl()});
}

std::optional<TWertSchaden> TKassenAkte::Schaden(TBereich b, std::string_view name, TZahlArt art,
                                                 bool pflicht) const {
    TSchl k;
    k.bereich = b;
    k.name = name;
    TWertSchaden schaden{datei_, std::string(Bereiche[Index(b)]), k.name, std::nullopt, art};
    const std::uint32_t pos = Finde(k);
    if (pos == TKassenInhalt::Keine) {
        if (!pflicht) return std::nullopt;
        return schaden;
    }
    // The replay wrote every line itself, as a number or as the text of one.
    const TKassenInhalt::TZeile& z = inhalt_->koepfe_[Index(b)].zeilen[pos];
    if (z.zahl.form != TIniInhalt::TForm::Text || LiestSichAlsZahl(z.text, art, region_))
        return std::nullopt;
    schaden.text = z.text;
    return schaden;
}

void TKassenAkte::Speichern() {
    // Checked first, so that a save that cannot be made keeps its changes unsaved.
    tx_.PruefeSpeichern(eintrag_, [&] { return inhalt_->Komponiere(datei_); });
    inhalt_->aenderungen_.clear();
    inhalt_->alteTexte_.clear();
    tx_.Gespeichert(eintrag_);
}

void TKassenAkte::Verwerfen() {
    TKassenInhalt& i = *inhalt_;
    for (auto it = i.aenderungen_.rbegin(); it != i.aenderungen_.rend(); ++it)
        i.Zuruecknehmen(*it);
    i.aenderungen_.clear();
    i.alteTexte_.clear();
}

} // namespace qvt
