#include "store/teilhaberakte.h"

#include "base/cp1252.h"
#include "base/fehler.h"
#include "fs/dateisystem.h"
#include "store/ini_inhalt.h"
#include "store/schluessel.h"
#include "store/werte.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace qvt {

namespace {

// The file's layout, which both forms write: the head's keys in the order a new file gets
// them, and the sections of the bookings.
constexpr const char* Kopfdaten = "Kopfdaten";
constexpr const char* Teilhaber = "Teilhaber";
constexpr const char* Einzahlungen = "Einzahlungen";
constexpr const char* Eigenanteil = "Eigenanteil";
constexpr const char* Auszahlungen = "Auszahlungen";
const TSchluessel Summen[] = {TSchluessel(Kopfdaten, "SummeEinz"),
                              TSchluessel(Kopfdaten, "SummeEigen"),
                              TSchluessel(Kopfdaten, "SummeAusz")};
const TSchluessel Anzahlen[] = {TSchluessel(Kopfdaten, "AnzahlEinz"),
                                TSchluessel(Kopfdaten, "AnzahlAusz")};

std::size_t Index(TTeilhaberKonto::TSumme s) {
    return static_cast<std::size_t>(s);
}
std::size_t Index(TTeilhaberKonto::TAnzahl a) {
    return static_cast<std::size_t>(a);
}

std::shared_ptr<TDateiInhalt> NeueAkte(std::string_view bytes) {
    // Opened only for a name the disk does not have; any bytes go the way of a store.
    if (!bytes.empty()) return TIniDatei::Lies(bytes);
    return std::make_shared<TTeilhaberInhalt>();
}

} // namespace

// --- the INI form: the store calls the bookings have always made

void TTeilhaberIni::Anlegen(std::string_view teilhaber) {
    store_->WriteString(Kopfdaten, Teilhaber, teilhaber);
    for (const TSchluessel& s : Summen)
        store_->WriteFloat(s, 0);
    for (const TSchluessel& a : Anzahlen)
        store_->WriteInteger(a, 0);
}

bool TTeilhaberIni::HatEinzahlung(std::string_view schluessel) const {
    return store_->ValueExists(Einzahlungen, schluessel);
}

void TTeilhaberIni::Einzahlung(std::string_view schluessel, double betrag) {
    store_->WriteFloat(Einzahlungen, schluessel, betrag);
}

void TTeilhaberIni::Auszahlung(std::string_view tag, double eigen, double betrag) {
    store_->WriteFloatUnterFreiem(Eigenanteil, tag, eigen);
    store_->WriteFloatUnterFreiem(Auszahlungen, tag, betrag);
}

double TTeilhaberIni::Summe(TSumme s) const {
    return store_->ReadFloat(Summen[Index(s)], Fehlwert);
}

void TTeilhaberIni::SetzeSumme(TSumme s, double wert) {
    store_->WriteFloat(Summen[Index(s)], wert);
}

std::int32_t TTeilhaberIni::Anzahl(TAnzahl a) const {
    return store_->ReadInteger(Anzahlen[Index(a)], Fehlwert);
}

void TTeilhaberIni::SetzeAnzahl(TAnzahl a, std::int32_t wert) {
    store_->WriteInteger(Anzahlen[Index(a)], wert);
}

std::optional<TWertSchaden> TTeilhaberIni::Schaden(std::string_view name, TZahlArt art) const {
    return WertSchaden(*store_, Kopfdaten, name, art);
}

std::string_view TTeilhaberKonto::SummenName(TSumme s) {
    return Summen[Index(s)].Name();
}

std::string_view TTeilhaberKonto::AnzahlName(TAnzahl a) {
    return Anzahlen[Index(a)].Name();
}

// --- the content of a file a replay makes

void TTeilhaberInhalt::Setze(TWert& w, std::string& text, double wert, const TRegion& r) {
    TIniInhalt::TZahl z;
    if (auto t = FloatWert(wert, r, z)) {
        text = std::move(*t);
        w.alsText = true;
        return;
    }
    w.zahl = z.real;
    w.trenner = z.trenner;
    w.alsText = false;
}

double TTeilhaberInhalt::Lies(const TWert& w, const std::string& text, const TRegion& r) {
    TIniInhalt::TZahl z;
    if (w.alsText) return RealAus(z, text, Fehlwert, r);
    z.form = TIniInhalt::TForm::Real;
    z.real = w.zahl;
    z.trenner = w.trenner;
    return RealAus(z, {}, Fehlwert, r);
}

TTeilhaberInhalt::TStelle TTeilhaberInhalt::Stelle(std::string_view text, std::uint32_t anfang) {
    TStelle s{{0, 0}, anfang, static_cast<std::uint32_t>(text.size())};
    // The first 16 bytes, zero-padded, read as two big-endian numbers in two loads: every
    // deposit asks this twice, which byte by byte cost about a hundred instructions.
    unsigned char vorn[16] = {};
    std::memcpy(vorn, text.data(), std::min<std::size_t>(text.size(), sizeof vorn));
    for (std::size_t h = 0; h < 2; ++h) {
        std::uint64_t wort;
        std::memcpy(&wort, vorn + 8 * h, sizeof wort);
        if constexpr (std::endian::native == std::endian::little) wort = __builtin_bswap64(wort);
        s.vorn[h] = wort;
    }
    return s;
}

int TTeilhaberInhalt::Vergleiche(const std::string& zeilen, const TStelle& a, const TStelle& s,
                                 std::string_view text) const {
    for (int i = 0; i < 2; ++i)
        if (a.vorn[i] != s.vorn[i]) return a.vorn[i] < s.vorn[i] ? -1 : 1;
    // The same first 16 bytes: where one text is no longer, it is the other's beginning.
    if (a.laenge <= 16 || s.laenge <= 16)
        return a.laenge < s.laenge ? -1 : a.laenge > s.laenge ? 1 : 0;
    return Text(zeilen, a).compare(text);
}

std::size_t TTeilhaberInhalt::EinzahlungBei(const TStelle& s, std::string_view schluessel) const {
    const auto& index = einzahlungIndex_;
    if (index.empty() || Vergleiche(einzahlungen_, index.back(), s, schluessel) < 0)
        return index.size();
    return static_cast<std::size_t>(std::lower_bound(index.begin(), index.end(), s,
                                                     [&](const TStelle& a, const TStelle& b) {
                                                         return Vergleiche(einzahlungen_, a, b,
                                                                           schluessel) < 0;
                                                     }) -
                                    index.begin());
}

std::shared_ptr<TTagNummern> TTagNummern::Gemeinsam() {
    thread_local std::weak_ptr<TTagNummern> gemeinsam;
    auto n = gemeinsam.lock();
    if (!n) {
        n = std::make_shared<TTagNummern>();
        gemeinsam = n;
    }
    return n;
}

std::uint32_t TTagNummern::Nummer(std::string_view tag) {
    if (!anfaenge_.empty() && GleicheBytes(letzter_, tag)) return letzteNummer_;
    auto text = [this](std::size_t nr) {
        return std::string_view(texte_).substr(anfaenge_[nr], anfaenge_[nr + 1] - anfaenge_[nr]);
    };
    const auto h = static_cast<std::uint32_t>(std::hash<std::string_view>{}(tag));
    const auto gleich = [&](std::size_t nr) { return GleicheBytes(text(nr), tag); };
    std::size_t nr = index_.Finde(h, gleich);
    if (nr == TPositionsIndex::Keine) {
        if (anfaenge_.empty()) anfaenge_.push_back(0);
        nr = anfaenge_.size() - 1;
        texte_.append(tag);
        anfaenge_.push_back(static_cast<std::uint32_t>(texte_.size()));
        index_.Setze(h, nr, gleich);
    }
    letzter_.assign(tag);
    letzteNummer_ = static_cast<std::uint32_t>(nr);
    return letzteNummer_;
}

std::size_t TTeilhaberInhalt::TagBei(std::uint32_t nummer) const {
    if (tage_.empty() || tage_.back().nummer < nummer) return tage_.size();
    return static_cast<std::size_t>(
        std::lower_bound(tage_.begin(), tage_.end(), nummer,
                         [](const TTag& t, std::uint32_t n) { return t.nummer < n; }) -
        tage_.begin());
}

std::string TTeilhaberInhalt::Komponiere(const TStand& stand, const TTexte& texte,
                                         const std::string& dateiname) const {
    // What the store composes for the same saves into a file that was not there: the head in
    // the order its keys were first written, then the sections in the order they were made
    // (the first deposit makes the file, a withdrawal writes its own part first).
    if (!stand.angelegt) return {};
    std::string text;
    text.reserve(160 + stand.einzahlungen + stand.eigen + stand.ausz);
    auto wert = [&](const TWert& w, const std::string& alsText) {
        if (w.alsText) {
            text += alsText;
            return;
        }
        char puffer[40];
        text.append(puffer, KurzerRealText(w.zahl, w.trenner, puffer));
    };
    auto ganz = [&](std::int32_t n) {
        char puffer[16];
        text.append(puffer, std::to_chars(puffer, puffer + sizeof puffer, n).ptr);
    };
    auto kopf = [&](std::string_view name) {
        text += '[';
        text += name;
        text += "]\r\n";
    };
    auto zeile = [&](std::string_view name) {
        text += name;
        text += '=';
    };
    auto abschnitt = [&](std::string_view name, const std::string& zeilen, std::size_t bytes) {
        kopf(name);
        text.append(zeilen, 0, bytes);
        text += "\r\n";
    };
    kopf(Kopfdaten);
    zeile(Teilhaber);
    text += teilhaber_;
    text += "\r\n";
    for (std::size_t i = 0; i < std::size(Summen); ++i) {
        zeile(Summen[i].Name());
        wert(stand.summen[i], texte.summen[i]);
        text += "\r\n";
    }
    for (std::size_t i = 0; i < std::size(Anzahlen); ++i) {
        zeile(Anzahlen[i].Name());
        ganz(stand.anzahlen[i]);
        text += "\r\n";
    }
    text += "\r\n";
    if (stand.einzahlungen > 0) abschnitt(Einzahlungen, einzahlungen_, stand.einzahlungen);
    if (stand.eigen > 0) {
        abschnitt(Eigenanteil, eigen_, stand.eigen);
        abschnitt(Auszahlungen, ausz_, stand.ausz);
    }
    if (NurAscii(text)) return text;
    auto bytes = Utf8ZuCp1252(text);
    if (!bytes) NichtAufnehmbar(dateiname);
    return std::move(*bytes);
}

std::string TTeilhaberInhalt::Bytes(const std::string& dateiname) const {
    return Komponiere(gespeichert_, gespeichertTexte_, dateiname);
}

// --- the file a replay makes, open

std::unique_ptr<TTeilhaberAkte> TTeilhaberAkte::Oeffne(const std::string& datei, TTransaktion& tx,
                                                       const TRegion& region) {
    TTransaktion::TEintrag* griff = nullptr;
    auto inhalt = std::dynamic_pointer_cast<TTeilhaberInhalt>(tx.Oeffne(datei, &NeueAkte, &griff));
    if (!inhalt) {
        tx.Geschlossen(griff);
        return nullptr;
    }
    return std::unique_ptr<TTeilhaberAkte>(
        new TTeilhaberAkte(datei, tx, region, std::move(inhalt), griff));
}

TTeilhaberAkte::~TTeilhaberAkte() {
    Verwerfen();
    tx_.Geschlossen(eintrag_);
}

TTeilhaberInhalt::TStand TTeilhaberAkte::Jetzt() const {
    TTeilhaberInhalt::TStand s = inhalt_->jetzt_;
    s.einzahlungen = inhalt_->einzahlungen_.size();
    s.eigen = inhalt_->eigen_.size();
    s.ausz = inhalt_->ausz_.size();
    return s;
}

void TTeilhaberAkte::Zeile(std::string& text, std::string_view schluessel, double wert) const {
    // The value as FloatWert and KomponiereZahl would give it, in one step for the short text
    // it mostly has.
    char puffer[64];
    if (schluessel.size() <= 16 && static_cast<unsigned char>(region_.DezimalTrenner) < 0x80) {
        char* p = std::copy(schluessel.begin(), schluessel.end(), puffer);
        *p++ = '=';
        if (char* ende = KurzerRealTextWennKurz(wert, region_.DezimalTrenner, p)) {
            // The usual line in one piece.
            *ende++ = '\r';
            *ende++ = '\n';
            text.append(puffer, static_cast<std::size_t>(ende - puffer));
            return;
        }
    }
    TIniInhalt::TZahl z;
    const auto wertText = FloatWert(wert, region_, z);
    text += schluessel;
    text += '=';
    if (wertText)
        text += *wertText;
    else
        text.append(puffer, TIniInhalt::KomponiereZahl(z, puffer));
    text += "\r\n";
}

void TTeilhaberAkte::Vorabhinweise(const void* (&hinweise)[Hinweise]) const {
    const TTeilhaberInhalt& i = *inhalt_;
    auto ende = [](const auto& v) -> const void* { return v.data() + v.size(); };
    // The account, the state and the headers of the lines and lists it changes, their ends,
    // and the transaction's entry that its save updates.
    const void* h[Hinweise] = {this,
                               &i.gespeichert_,
                               &i.jetzt_,
                               &i.einzahlungen_,
                               &i.einzahlungIndex_,
                               eintrag_,
                               i.einzahlungIndex_.empty() ? nullptr : ende(i.einzahlungIndex_),
                               i.tage_.empty() ? nullptr : ende(i.tage_),
                               ende(i.einzahlungen_),
                               ende(i.eigen_),
                               ende(i.ausz_),
                               nullptr};
    std::copy(std::begin(h), std::end(h), hinweise);
}

void TTeilhaberAkte::Anlegen(std::string_view teilhaber) {
    TTeilhaberInhalt& i = *inhalt_;
    i.geaendert_ = true;
    // Only a file that is not there gets a head; an unsaved one was taken back.
    if (i.gespeichert_.angelegt || !i.einzahlungen_.empty() || !i.eigen_.empty())
        throw std::logic_error("a second head for a partner file");
    i.teilhaber_.assign(teilhaber);
    i.jetzt_ = {};
    i.jetzt_.angelegt = true;
    for (std::size_t s = 0; s < std::size(i.jetzt_.summen); ++s)
        TTeilhaberInhalt::Setze(i.jetzt_.summen[s], i.jetztTexte_.summen[s], 0, region_);
}

// The calls every booking makes of the file are flattened (gnu::flatten), as those of the cash
// file: their parts run in place rather than as calls of their own.
[[gnu::flatten]] bool TTeilhaberAkte::HatEinzahlung(std::string_view schluessel) const {
    // The keys are digits and "_": letter case does not come into it.
    const TTeilhaberInhalt& i = *inhalt_;
    const auto s = TTeilhaberInhalt::Stelle(schluessel, 0);
    const std::size_t k = i.EinzahlungBei(s, schluessel);
    return k < i.einzahlungIndex_.size() &&
           i.Vergleiche(i.einzahlungen_, i.einzahlungIndex_[k], s, schluessel) == 0;
}

[[gnu::flatten]] void TTeilhaberAkte::Einzahlung(std::string_view schluessel, double betrag) {
    TTeilhaberInhalt& i = *inhalt_;
    const auto s =
        TTeilhaberInhalt::Stelle(schluessel, static_cast<std::uint32_t>(i.einzahlungen_.size()));
    const std::size_t k = i.EinzahlungBei(s, schluessel);
    // A store would change the line the key has; the bookings ask first and never write one.
    if (k < i.einzahlungIndex_.size() &&
        i.Vergleiche(i.einzahlungen_, i.einzahlungIndex_[k], s, schluessel) == 0)
        throw std::logic_error("a second deposit under one key");
    i.geaendert_ = true;
    Zeile(i.einzahlungen_, schluessel, betrag);
    i.einzahlungIndex_.insert(i.einzahlungIndex_.begin() + static_cast<std::ptrdiff_t>(k), s);
}

[[gnu::flatten]] void TTeilhaberAkte::Auszahlung(std::string_view tag, double eigen,
                                                 double betrag) {
    TTeilhaberInhalt& i = *inhalt_;
    i.geaendert_ = true;
    const std::uint32_t nummer = i.nummern_->Nummer(tag);
    const std::size_t k = i.TagBei(nummer);
    const bool bekannt = k < i.tage_.size() && i.tage_[k].nummer == nummer;
    const std::uint32_t n = bekannt ? i.tage_[k].anzahl + 1 : 1;
    std::string schluessel(tag);
    schluessel += '_';
    char ziffern[16];
    schluessel.append(ziffern, std::to_chars(ziffern, ziffern + sizeof ziffern, n).ptr);
    const std::string_view s = schluessel;
    Zeile(i.eigen_, s, eigen);
    Zeile(i.ausz_, s, betrag);
    if (bekannt)
        i.tage_[k].anzahl = n;
    else
        i.tage_.insert(i.tage_.begin() + static_cast<std::ptrdiff_t>(k), {nummer, 1});
}

double TTeilhaberAkte::Summe(TSumme s) const {
    if (!inhalt_->jetzt_.angelegt) return Fehlwert;
    return TTeilhaberInhalt::Lies(inhalt_->jetzt_.summen[Index(s)],
                                  inhalt_->jetztTexte_.summen[Index(s)], region_);
}

[[gnu::flatten]] double TTeilhaberAkte::GepruefteSumme(TSumme s) const {
    return TTeilhaberAkte::Summe(s);
}

[[gnu::flatten]] std::int32_t TTeilhaberAkte::GepruefteAnzahl(TAnzahl a) const {
    return TTeilhaberAkte::Anzahl(a);
}

void TTeilhaberAkte::SetzeSumme(TSumme s, double wert) {
    if (!inhalt_->jetzt_.angelegt) throw std::logic_error("a total before the head");
    inhalt_->geaendert_ = true;
    TTeilhaberInhalt::Setze(inhalt_->jetzt_.summen[Index(s)], inhalt_->jetztTexte_.summen[Index(s)],
                            wert, region_);
}

std::int32_t TTeilhaberAkte::Anzahl(TAnzahl a) const {
    if (!inhalt_->jetzt_.angelegt) return Fehlwert;
    return inhalt_->jetzt_.anzahlen[Index(a)];
}

std::optional<TWertSchaden> TTeilhaberAkte::Schaden(std::string_view name, TZahlArt art) const {
    // The replay wrote the head itself, with numbers: only a head not written yet is missing.
    if (inhalt_->jetzt_.angelegt) return std::nullopt;
    return TWertSchaden{datei_, Kopfdaten, std::string(name), std::nullopt, art};
}

void TTeilhaberAkte::SetzeAnzahl(TAnzahl a, std::int32_t wert) {
    if (!inhalt_->jetzt_.angelegt) throw std::logic_error("a count before the head");
    inhalt_->geaendert_ = true;
    inhalt_->jetzt_.anzahlen[Index(a)] = wert;
}

[[gnu::flatten]] void TTeilhaberAkte::Speichern() {
    TTeilhaberInhalt& i = *inhalt_;
    const TTeilhaberInhalt::TStand jetzt = Jetzt();
    // Checked first, so that a save that cannot be made keeps its changes unsaved.
    // Two pointers, which std::function holds in place: every booking saves here.
    tx_.PruefeSpeichern(eintrag_, [this, &jetzt] {
        return inhalt_->Komponiere(jetzt, inhalt_->jetztTexte_, datei_);
    });
    i.gespeichert_ = jetzt;
    for (std::size_t s = 0; s < std::size(jetzt.summen); ++s)
        if (jetzt.summen[s].alsText) i.gespeichertTexte_.summen[s] = i.jetztTexte_.summen[s];
    i.geaendert_ = false;
    tx_.Gespeichert(eintrag_);
}

void TTeilhaberAkte::Verwerfen() {
    TTeilhaberInhalt& i = *inhalt_;
    if (!i.geaendert_) return; // every booking ends so, most after a save
    i.geaendert_ = false;
    const TTeilhaberInhalt::TStand& g = i.gespeichert_;
    // The lines since the save: a booking wrote at most one of each.
    if (i.einzahlungen_.size() > g.einzahlungen)
        std::erase_if(i.einzahlungIndex_,
                      [&](TTeilhaberInhalt::TStelle st) { return st.anfang >= g.einzahlungen; });
    for (std::size_t anfang = g.eigen; anfang < i.eigen_.size();
         anfang = i.eigen_.find('\n', anfang) + 1) {
        const std::string_view zeile = std::string_view(i.eigen_).substr(anfang);
        const std::string_view tag = zeile.substr(0, zeile.substr(0, zeile.find('=')).rfind('_'));
        const std::uint32_t nummer = i.nummern_->Nummer(tag);
        const std::size_t k = i.TagBei(nummer);
        if (k < i.tage_.size() && i.tage_[k].nummer == nummer && --i.tage_[k].anzahl == 0)
            i.tage_.erase(i.tage_.begin() + static_cast<std::ptrdiff_t>(k));
    }
    i.einzahlungen_.resize(g.einzahlungen);
    i.eigen_.resize(g.eigen);
    i.ausz_.resize(g.ausz);
    i.jetzt_ = g;
    for (std::size_t s = 0; s < std::size(g.summen); ++s)
        if (g.summen[s].alsText) i.jetztTexte_.summen[s] = i.gespeichertTexte_.summen[s];
}

} // namespace qvt
