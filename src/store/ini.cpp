#include "store/ini.h"

#include "store/ini_inhalt.h"

#include "base/cp1252.h"
#include "base/fehler.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <charconv>
#include <cstring>
#include <functional>
#include <limits>

namespace qvt {

namespace {

// Lower case of one byte position of a UTF-8 text, for the letters of Windows-1252: the Latin-1
// capitals C3 80..C3 9E, and S, OE, Z and Y with their marks (C5 A0, C5 92, C5 BD, C5 B8), whose
// small forms are C5 A1, C5 93, C5 BE and C3 BF. Every pair has the same length.
inline unsigned char Klein(std::string_view s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c < 0x80) return c;
    const unsigned char vorher = i > 0 ? static_cast<unsigned char>(s[i - 1]) : 0;
    if (vorher == 0xC3 && c >= 0x80 && c <= 0x9E && c != 0x97)
        return static_cast<unsigned char>(c + 0x20);
    if (vorher == 0xC5) {
        if (c == 0xA0 || c == 0x92 || c == 0xBD) return static_cast<unsigned char>(c + 1);
        if (c == 0xB8) return 0xBF;
    }
    if (c == 0xC5 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xB8) return 0xC3;
    return c;
}

inline bool IstLeer(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view Trimme(std::string_view s) {
    std::size_t a = 0, e = s.size();
    while (a < e && IstLeer(s[a]))
        ++a;
    while (e > a && IstLeer(s[e - 1]))
        --e;
    return s.substr(a, e - a);
}

// Coarser than the comparison, which is all a hash needs: every byte with its 20 bit set
// folds the ASCII capitals and the Latin-1 capitals after C3 (80..9E) onto their small forms;
// bytes from 80 on also get their three low bits set, which folds C5 onto C3 and the
// continuation bytes of S, OE, Z and Y with their marks onto those of their small forms.
// Byte by byte, so that any word of a name folds as the name does.
inline std::uint64_t FalteWort(std::uint64_t w) {
    constexpr std::uint64_t Hoch = 0x8080808080808080ull;
    if (w & Hoch) w |= ((w & Hoch) >> 7) * 7; // names are mostly ASCII
    return w | 0x2020202020202020ull;
}

// The folded words a and b into one, by a full 128-bit product: sixteen bytes of a name at a
// time, since names are hashed on every lookup. a never becomes 0: every folded byte has its
// 20 bit set and the constant has it clear.
__extension__ typedef unsigned __int128 TDoppelwort; // GCC and Clang on 64-bit targets

inline std::uint64_t Mische(std::uint64_t a, std::uint64_t b) {
    const TDoppelwort r =
        static_cast<TDoppelwort>(a ^ 0x9E3779B97F4A7C15ull) * (b ^ 0xC2B2AE3D27D4EB4Full);
    return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
}

} // namespace

std::uint32_t HashOhneFall(std::string_view s) {
    const char* p = s.data();
    const std::size_t n = s.size();
    auto wort8 = [](const char* z) {
        std::uint64_t w;
        std::memcpy(&w, z, 8);
        return FalteWort(w);
    };
    std::uint64_t h = n;
    if (n <= 16) {
        // Two overlapping words, halves or the first, middle and last byte.
        std::uint64_t a = 0, b = 0;
        if (n >= 8) {
            a = wort8(p);
            b = wort8(p + n - 8);
        } else if (n >= 4) {
            std::uint32_t x, y;
            std::memcpy(&x, p, 4);
            std::memcpy(&y, p + n - 4, 4);
            a = FalteWort(x);
            b = FalteWort(y);
        } else if (n > 0) {
            a = FalteWort(static_cast<std::uint64_t>(static_cast<unsigned char>(p[0])) |
                          static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
                          static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16);
        }
        h = Mische(a, b ^ h);
    } else {
        std::size_t i = 0;
        for (; i + 16 < n; i += 16)
            h = Mische(wort8(p + i), wort8(p + i + 8) ^ h);
        h = Mische(wort8(p + n - 16), wort8(p + n - 8) ^ h); // the last sixteen, overlapping
    }
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

bool GleichOhneFall(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (GleicheBytes(a, b)) return true; // the usual case: the name as it was written
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Klein(a, i) != Klein(b, i)) return false;
    return true;
}

void TPositionsIndex::Reserviere(std::size_t n) {
    std::size_t groesse = plaetze_.empty() ? 8 : plaetze_.size();
    while (groesse < 2 * n)
        groesse *= 2;
    if (groesse == plaetze_.size()) return;
    Wachse(groesse);
}

void TPositionsIndex::Wachse(std::size_t groesse) {
    std::vector<TPlatz> alt = std::move(plaetze_);
    plaetze_.assign(groesse ? groesse : alt.empty() ? 8 : alt.size() * 2, TPlatz{});
    const std::size_t maske = plaetze_.size() - 1;
    for (const TPlatz& p : alt) {
        if (p.pos1 == 0) continue;
        std::size_t i = p.hash & maske;
        while (plaetze_[i].pos1 != 0)
            i = (i + 1) & maske;
        plaetze_[i] = p;
    }
}

namespace {

auto SektionsNamen(const std::vector<TIniInhalt::TSektion>& sektionen) {
    return [&sektionen](std::size_t i) -> std::string_view { return sektionen[i].name; };
}

auto ZeilenNamen(const TIniInhalt::TSektion& s) {
    return [&s](std::size_t i) -> std::string_view { return s.Name(i); };
}

} // namespace

namespace {

// The lines of a text as the load rule splits them: at CR, LF or CR LF.
class TZeilenLeser {
public:
    explicit TZeilenLeser(std::string_view text) : text_(text), rest_(text) {}
    // The next line, without its end; false at the end of the text.
    bool Naechste(std::string_view& roh) {
        if (rest_.empty()) return false;
        // The first CR or LF: the LF searched only up to the next CR, which is looked for
        // again only once passed (find_first_of would search the set at every byte).
        const std::size_t pos = static_cast<std::size_t>(rest_.data() - text_.data());
        if (!crGesucht_ || (cr_ != std::string_view::npos && cr_ < pos)) {
            cr_ = text_.find('\r', pos);
            crGesucht_ = true;
        }
        const std::size_t bisCr = cr_ == std::string_view::npos ? rest_.size() : cr_ - pos;
        const std::size_t lf = rest_.substr(0, bisCr).find('\n');
        const std::size_t ende = lf != std::string_view::npos    ? lf
                                 : cr_ != std::string_view::npos ? cr_ - pos
                                                                 : std::string_view::npos;
        roh = rest_.substr(0, ende);
        if (ende == std::string_view::npos) {
            rest_ = {};
        } else {
            std::size_t weiter = ende + 1;
            if (rest_[ende] == '\r' && weiter < rest_.size() && rest_[weiter] == '\n') ++weiter;
            rest_.remove_prefix(weiter);
        }
        return true;
    }
    // Where the next line starts, in the text.
    std::size_t Stelle() const {
        return rest_.empty() ? text_.size() : static_cast<std::size_t>(rest_.data() - text_.data());
    }

private:
    std::string_view text_, rest_;
    std::size_t cr_ = 0; // the next CR from the line on, once looked for
    bool crGesucht_ = false;
};

bool IstKopf(std::string_view zeile) {
    return zeile.size() >= 2 && zeile.front() == '[' && zeile.back() == ']';
}

} // namespace

TIniInhalt TIniInhalt::AusBytes(std::string_view bytes) {
    TIniInhalt ini;
    // An editor that writes UTF-8 puts this first; the line it starts would be dropped.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        ini.verlust_ = {1, "beginnt mit einer Byte-Reihenfolge-Markierung (BOM)"};
    const std::size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
    auto text = std::make_shared<const std::string>(Cp1252ZuUtf8(bytes));
    // Only the sections' names here: their lines are parsed when a section is asked for
    // (ParseRoh), by the same rule.
    const std::string_view t = *text;
    TZeilenLeser leser(t);
    TSektion* aktuell = nullptr;
    auto kopf = [&](std::string_view roh, std::string_view zeile, std::size_t weiter) {
        if (aktuell) aktuell->rohBis = static_cast<std::uint32_t>(roh.data() - t.data());
        aktuell = &ini.sektionen_.emplace_back();
        aktuell->name = Trimme(zeile.substr(1, zeile.size() - 2));
        aktuell->ungeparst = true;
        aktuell->rohVon = aktuell->rohBis = static_cast<std::uint32_t>(weiter);
        ++ini.ungeparst_;
        ini.sektionsIndex_.Setze(aktuell->name, ini.sektionen_.size() - 1,
                                 SektionsNamen(ini.sektionen_));
    };
    // Line by line up to the first section; after it, where no NUL needs its line counted,
    // only the lines whose first character other than a blank is "[" can be headers.
    const bool nachKoepfen = nul == std::string_view::npos;
    std::size_t nummer = 0; // of the line
    for (std::string_view roh; leser.Naechste(roh);) {
        ++nummer;
        const std::string_view zeile = Trimme(roh);
        if (zeile.empty() || zeile.front() == ';') continue;
        if (IstKopf(zeile)) {
            kopf(roh, zeile, leser.Stelle());
            if (nachKoepfen) break;
            continue;
        }
        if (!aktuell) { // lines before the first section are dropped
            if (ini.verlust_.zeile == 0) ini.verlust_ = {nummer, "steht vor dem ersten Abschnitt"};
        }
    }
    if (nachKoepfen && aktuell) {
        const std::size_t von = leser.Stelle();
        for (std::size_t klammer = t.find('[', von); klammer != std::string_view::npos;) {
            std::size_t anfang = klammer; // of its line
            while (anfang > von && IstLeer(t[anfang - 1]) && t[anfang - 1] != '\r' &&
                   t[anfang - 1] != '\n')
                --anfang;
            if (anfang > von && t[anfang - 1] != '\r' && t[anfang - 1] != '\n') {
                klammer = t.find('[', klammer + 1); // within a line
                continue;
            }
            const std::size_t ende = t.find_first_of("\r\n", klammer);
            const std::string_view roh = t.substr(anfang, ende - anfang);
            std::size_t weiter = t.size();
            if (ende != std::string_view::npos)
                weiter =
                    ende + (t[ende] == '\r' && ende + 1 < t.size() && t[ende + 1] == '\n' ? 2 : 1);
            if (const std::string_view zeile = Trimme(roh); IstKopf(zeile))
                kopf(roh, zeile, weiter);
            klammer = t.find('[', weiter);
        }
    }
    if (aktuell) aktuell->rohBis = static_cast<std::uint32_t>(text->size());
    if (ini.ungeparst_ > 0) ini.roh_ = std::move(text);
    if (nul != std::string_view::npos && ini.verlust_.zeile == 0) {
        // The text ends at it: the line it is in, counted as the load counts lines.
        const bool amZeilenende = !bytes.empty() && (bytes.back() == '\r' || bytes.back() == '\n');
        ini.verlust_ = {nummer + (amZeilenende || nummer == 0 ? 1 : 0), "enthält ein NUL-Byte"};
    }
    return ini;
}

void TIniInhalt::ParseRoh(TSektion& s) const {
    TZeilenLeser leser(std::string_view(*roh_).substr(s.rohVon, s.rohBis - s.rohVon));
    s.zeilen.reserve(8); // a pact's month and most headers hold about as many
    for (std::string_view roh; leser.Naechste(roh);) {
        const std::string_view zeile = Trimme(roh);
        if (zeile.empty() || zeile.front() == ';') continue;
        const auto gleich = zeile.find('=');
        if (gleich == std::string_view::npos) {
            s.zeilen.emplace_back(zeile, std::string_view(), false);
            continue;
        }
        s.zeilen.emplace_back(Trimme(zeile.substr(0, gleich)), Trimme(zeile.substr(gleich + 1)),
                              true);
        s.index.Setze(s.zeilen.back().name, s.zeilen.size() - 1, ZeilenNamen(s));
    }
    s.ungeparst = false;
    if (--ungeparst_ == 0) roh_.reset();
}

void TIniInhalt::ParseAlle() const {
    for (std::size_t si = 0; ungeparst_ > 0 && si < sektionen_.size(); ++si)
        Parse(si);
}

namespace {

// Any byte below 20: a control character, CR and LF among them.
bool HatSteuerzeichen(std::string_view t) {
    constexpr std::uint64_t Einsen = 0x0101010101010101ull, Hoch = 0x8080808080808080ull;
    std::size_t i = 0;
    for (; i + 8 <= t.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, t.data() + i, 8);
        if ((w - Einsen * 0x20) & ~w & Hoch) return true;
    }
    for (; i < t.size(); ++i)
        if (static_cast<unsigned char>(t[i]) < 0x20) return true;
    return false;
}

// True when the lines of a section as read from a file are those a save composes from them:
// every line "name=value" (or a word without "=") with nothing the load rule trims and no
// control character, CR LF after each, and one empty line at the end. Sections this program
// wrote read so; a save then copies their text instead of parsing it.
bool WieKomponiert(std::string_view roh) {
    if (roh.size() < 2 || roh.substr(roh.size() - 2) != "\r\n") return false;
    roh.remove_suffix(2); // the empty line
    while (!roh.empty()) {
        const std::size_t cr = roh.find('\r');
        if (cr == std::string_view::npos || cr + 1 >= roh.size() || roh[cr + 1] != '\n')
            return false;
        const std::string_view zeile = roh.substr(0, cr);
        // Not empty, no comment, nothing to trim at either end or around the first "=".
        if (zeile.empty() || zeile.front() == ';' || IstLeer(zeile.front()) ||
            IstLeer(zeile.back()) || HatSteuerzeichen(zeile))
            return false;
        if (const std::size_t gleich = zeile.find('='); gleich != std::string_view::npos) {
            if (gleich > 0 && IstLeer(zeile[gleich - 1])) return false;
            if (gleich + 1 < zeile.size() && IstLeer(zeile[gleich + 1])) return false;
        }
        roh.remove_prefix(cr + 2);
    }
    return true;
}

} // namespace

std::string TIniInhalt::Text(const std::string& dateiname) const {
    // A section never asked for is copied as read when a save would give it back unchanged,
    // and parsed otherwise: a closing saves the pact, of whose months it reads a few.
    std::vector<std::string_view> wieGelesen(sektionen_.size());
    for (std::size_t si = 0; ungeparst_ > 0 && si < sektionen_.size(); ++si) {
        const TSektion& s = sektionen_[si];
        if (!s.ungeparst) continue;
        const std::string_view roh = std::string_view(*roh_).substr(s.rohVon, s.rohBis - s.rohVon);
        if (WieKomponiert(roh))
            wieGelesen[si] = roh;
        else
            Parse(si);
    }
    // Measured first and then written in place: the end of a replay writes every file at once.
    // A name or value in Windows-1252 is never longer than in UTF-8.
    std::size_t laenge = 0;
    for (std::size_t si = 0; si < sektionen_.size(); ++si) {
        const TSektion& s = sektionen_[si];
        laenge += s.name.size() + 6; // "[" "]" CR LF, and the empty line after the section
        laenge += wieGelesen[si].size();
        for (const TZeile& z : s.zeilen)
            laenge += z.name.size() + (z.mitGleich ? 1 + z.wert.size() : 0) + 2 +
                      (z.form == TForm::Text ? 0 : 32); // room for a number's text
        laenge += s.text.size();
    }
    std::string text(laenge, '\0');
    char* p = text.data();
    auto kopiere = [&p, &dateiname](std::string_view t) {
        if (NurAscii(t)) {
            std::memcpy(p, t.data(), t.size());
            p += t.size();
        } else if (!(p = Utf8ZuCp1252(t, p))) {
            NichtAufnehmbar(dateiname);
        }
    };
    for (std::size_t si = 0; si < sektionen_.size(); ++si) {
        const TSektion& s = sektionen_[si];
        *p++ = '[';
        kopiere(s.name);
        std::memcpy(p, "]\r\n", 3);
        p += 3;
        if (s.ungeparst) {
            // Its empty line included. Characters convert one by one, so the text converts as
            // its names and values would.
            kopiere(wieGelesen[si]);
            continue;
        }
        for (const TZeile& z : s.zeilen) {
            kopiere(z.name);
            if (z.mitGleich) {
                *p++ = '=';
                if (z.form == TForm::Text)
                    kopiere(z.wert);
                else
                    p = z.Komponiere(p); // digits, a sign and the separator, all ASCII
            }
            *p++ = '\r';
            *p++ = '\n';
        }
        kopiere(s.text); // its lines end in CR LF already
        *p++ = '\r';
        *p++ = '\n';
    }
    text.resize(static_cast<std::size_t>(p - text.data()));
    return text;
}

std::size_t TIniInhalt::FindeSektionImCache(std::string_view sektion) const {
    // Exactly the same name finds the same section: sections are only appended, and taking
    // one back clears these.
    for (std::size_t i = 0; i < zuletzt_.size(); ++i)
        if (zuletzt_[i].index != Keine && GleicheBytes(sektion, zuletzt_[i].name)) {
            letzterTreffer_ = i;
            return zuletzt_[i].index;
        }
    const std::size_t si = sektionsIndex_.Finde(sektion, SektionsNamen(sektionen_));
    if (si == Keine) return Keine;
    TZuletzt& z = zuletzt_[naechsterPlatz_];
    naechsterPlatz_ = (naechsterPlatz_ + 1) % zuletzt_.size();
    z.name.assign(sektion);
    z.index = si;
    letzterTreffer_ = &z - zuletzt_.data();
    return si;
}

std::size_t TIniInhalt::FindeZeile(std::size_t si, std::string_view name,
                                   std::uint32_t* hash) const {
    Parse(si);
    const TSektion& s = sektionen_[si];
    if (si == letzteSektion_ && GleicheBytes(s.Name(letzteZeile_), name)) return letzteZeile_;
    const std::uint32_t h = HashOhneFall(name);
    if (hash) *hash = h;
    const std::size_t zi = s.index.Finde(name, h, ZeilenNamen(s));
    if (zi != Keine) {
        letzteSektion_ = si;
        letzteZeile_ = zi;
    }
    return zi;
}

const TIniInhalt::TZeile* TIniInhalt::Finde(std::string_view sektion, std::string_view name) const {
    const TFund f = FindeWert(sektion, name);
    assert(!f || f.zeile); // a content read from bytes holds no line as text
    return f.zeile;
}

TIniInhalt::TFund TIniInhalt::FundBei(std::size_t si, std::size_t zi) const {
    const TSektion& s = sektionen_[si];
    if (zi < s.zeilen.size()) return {&s.zeilen[zi], {}, true};
    return {nullptr, s.TextWert(zi), true};
}

TIniInhalt::TFund TIniInhalt::FindeWert(std::string_view sektion, std::string_view name) const {
    const std::size_t si = FindeSektion(sektion);
    if (si == Keine) return {};
    const std::size_t zi = FindeZeile(si, name);
    if (zi == Keine) return {};
    return FundBei(si, zi);
}

void TIniInhalt::Merke(const TSchluessel& k, std::size_t si, std::size_t zi) const {
    if (si > UINT32_MAX || zi > UINT32_MAX) return;
    if (plaetze_.empty()) plaetze_.resize(Plaetze);
    plaetze_[k.Version() % Plaetze] = {k.Version(), static_cast<std::uint32_t>(si),
                                       static_cast<std::uint32_t>(zi)};
}

TIniInhalt::TFund TIniInhalt::FindeWert(const TSchluessel& k) const {
    if (!plaetze_.empty()) {
        const TPlatz& p = plaetze_[k.Version() % Plaetze];
        if (p.version == k.Version()) return FundBei(p.si, p.zi);
    }
    const std::size_t si = FindeSektion(k.Sektion());
    if (si == Keine) return {};
    const std::size_t zi = FindeZeile(si, k.Name());
    if (zi == Keine) return {};
    Merke(k, si, zi);
    return FundBei(si, zi);
}

void TIniInhalt::Schreibe(const TSchluessel& k, std::string_view wert, const TZahl& zahl,
                          std::vector<TAenderung>* protokoll) {
    if (!plaetze_.empty()) {
        const TPlatz& p = plaetze_[k.Version() % Plaetze];
        if (p.version == k.Version()) {
            Ersetze(p.si, p.zi, k.Name(), wert, zahl, protokoll);
            return;
        }
    }
    Schreibe(k.Sektion(), k.Name(), wert, zahl, protokoll);
    Merke(k, letzteSektion_, letzteZeile_); // the line just written
}

std::size_t TIniInhalt::TextZeilen() const {
    std::size_t n = 0;
    for (const TSektion& s : sektionen_)
        n += s.textZeilen.size();
    return n;
}

void TIniInhalt::TSektion::AlsZeilen() {
    // Taken from a copy of the counts: zeilen grows under the positions of the text lines.
    const std::size_t basis = zeilen.size();
    zeilen.reserve(Anzahl());
    for (std::size_t i = 0; i < textZeilen.size(); ++i) {
        const TTextZeile& t = textZeilen[i];
        const std::size_t ende = i + 1 < textZeilen.size() ? textZeilen[i + 1].anfang : text.size();
        const std::string_view zeile(text.data() + t.anfang, ende - 2 - t.anfang);
        zeilen.emplace_back(zeile.substr(0, t.nameLaenge), zeile.substr(t.nameLaenge + 1), true);
    }
    assert(zeilen.size() == basis + textZeilen.size()); // positions stay
    (void)basis;
    text = std::string();
    textZeilen = std::vector<TTextZeile>();
    alsText = false;
}

bool TIniInhalt::HatSektion(std::string_view sektion) const {
    return FindeSektion(sektion) != Keine;
}

std::size_t TIniInhalt::NeueSektion(std::string_view sektion) {
    TSektion& neu = sektionen_.emplace_back();
    neu.name = sektion;
    neu.alsText = true;
    neu.textZeilen.reserve(4); // a day's section gets a few lines, growing from one is dear
    const std::size_t si = sektionen_.size() - 1;
    sektionsIndex_.Setze(neu.name, si, SektionsNamen(sektionen_));
    return si;
}

void TIniInhalt::Schreibe(std::string_view sektion, std::string_view name, std::string_view wert,
                          const TZahl& zahl, std::vector<TAenderung>* protokoll) {
    const std::size_t si = FindeSektion(sektion);
    if (si == Keine) {
        NeueZeile(NeueSektion(sektion), name, HashOhneFall(name), wert, zahl, protokoll,
                  TAenderung::TArt::NeueSektion);
        return;
    }
    std::uint32_t h = 0;
    const std::size_t pos = FindeZeile(si, name, &h);
    if (pos == Keine) {
        // A miss always went through the index, so h is the name's hash.
        NeueZeile(si, name, h, wert, zahl, protokoll, TAenderung::TArt::NeueZeile);
        return;
    }
    Ersetze(si, pos, name, wert, zahl, protokoll);
}

void TIniInhalt::SchreibeUnterFreiem(std::string_view sektion, std::string_view praefix,
                                     std::string_view wert, const TZahl& zahl,
                                     std::vector<TAenderung>* protokoll) {
    std::string schluessel(praefix);
    schluessel += '_';
    const std::size_t basis = schluessel.size();
    const std::size_t si = FindeSektion(sektion);
    std::uint32_t h = 0;
    for (std::uint64_t n = 1;; ++n) {
        char ziffern[24];
        schluessel.resize(basis);
        schluessel.append(ziffern, std::to_chars(ziffern, ziffern + sizeof ziffern, n).ptr);
        if (si == Keine || FindeZeile(si, schluessel, &h) == Keine) break;
    }
    if (si == Keine)
        NeueZeile(NeueSektion(sektion), schluessel, HashOhneFall(schluessel), wert, zahl, protokoll,
                  TAenderung::TArt::NeueSektion);
    else
        NeueZeile(si, schluessel, h, wert, zahl, protokoll, TAenderung::TArt::NeueZeile);
}

namespace {

[[maybe_unused]] bool InText(const std::string& text, std::string_view t) {
    const std::less_equal<const char*> le;
    return !t.empty() && le(text.data(), t.data()) && le(t.data(), text.data() + text.capacity());
}

} // namespace

void TIniInhalt::NeueZeile(std::size_t si, std::string_view name, std::uint32_t h,
                           std::string_view wert, const TZahl& zahl,
                           std::vector<TAenderung>* protokoll, TAenderung::TArt art) {
    TSektion& s = sektionen_[si];
    // Offsets of text are 32 bits: a section that would outgrow them keeps parsed lines.
    if (s.alsText && s.text.size() + name.size() + wert.size() + 40 > UINT32_MAX) s.AlsZeilen();
    const std::size_t neu = s.Anzahl();
    if (s.alsText) {
        s.textZeilen.push_back(
            {static_cast<std::uint32_t>(s.text.size()), static_cast<std::uint32_t>(name.size())});
        // Composed in place at the end, so that the text grows once per line; a new section
        // starts with room for a few.
        const std::size_t alt = s.text.size();
        const std::size_t laenge =
            name.size() + 1 + (zahl.form == TForm::Text ? wert.size() : 32) + 2;
        // Nothing a store is given lies in its content (it hands out copies), so growing the
        // text frees nothing that name or wert show.
        assert(!InText(s.text, name) && !InText(s.text, wert));
        if (s.text.capacity() < alt + laenge)
            s.text.reserve(
                std::max(alt + laenge, std::max<std::size_t>(2 * s.text.capacity(), 64)));
        s.text.resize(alt + laenge);
        char* p = s.text.data() + alt;
        if (!name.empty()) std::memcpy(p, name.data(), name.size()); // an empty one may be null
        p += name.size();
        *p++ = '=';
        if (zahl.form == TForm::Text) {
            if (!wert.empty()) std::memcpy(p, wert.data(), wert.size());
            p += wert.size();
        } else {
            p = KomponiereZahl(zahl, p);
        }
        *p++ = '\r';
        *p++ = '\n';
        s.text.resize(static_cast<std::size_t>(p - s.text.data()));
    } else {
        s.zeilen.emplace_back(name, wert, true, zahl);
    }
    s.index.Setze(s.Name(neu), h, neu, ZeilenNamen(s));
    letzteSektion_ = si;
    letzteZeile_ = neu;
    if (protokoll) protokoll->emplace_back(art, si, neu);
}

void TIniInhalt::Ersetze(std::size_t si, std::size_t pos, std::string_view name,
                         std::string_view wert, const TZahl& zahl,
                         std::vector<TAenderung>* protokoll) {
    TSektion& s = sektionen_[si];
    if (pos >= s.zeilen.size()) s.AlsZeilen(); // a line held as text changes: parsed from now
    TZeile& z = s.zeilen[pos];
    // The line takes the name as now passed; it differs at most in letter case, so the index
    // (which folds case) stays as it is.
    const bool andererName = !GleicheBytes(z.name, name);
    if (protokoll) {
        TAenderung& a = protokoll->emplace_back(TAenderung::TArt::Ersetzt, si, pos);
        a.alteZahl = z.Zahl();
        if (z.form == TForm::Text) a.alterWert = std::move(z.wert);
        if (andererName) a.alterName = std::move(z.name);
    }
    if (andererName) z.name.assign(name);
    z.wert.assign(wert);
    z.SetzeZahl(zahl);
}

void TIniInhalt::Zuruecknehmen(TAenderung& a) {
    letzteSektion_ = letzteZeile_ = Keine;
    plaetze_.clear();
    switch (a.art) {
    case TAenderung::TArt::NeueSektion:
        sektionsIndex_.Entferne(sektionen_.back().name, SektionsNamen(sektionen_));
        sektionen_.pop_back();
        for (TZuletzt& z : zuletzt_)
            z.index = Keine;
        break;
    case TAenderung::TArt::NeueZeile: {
        TSektion& s = sektionen_[a.sektion];
        s.index.Entferne(s.Name(s.Anzahl() - 1), ZeilenNamen(s));
        if (!s.textZeilen.empty()) {
            s.text.resize(s.textZeilen.back().anfang);
            s.textZeilen.pop_back();
        } else {
            s.zeilen.pop_back();
        }
        break;
    }
    case TAenderung::TArt::Ersetzt: {
        TZeile& z = sektionen_[a.sektion].zeilen[a.zeile];
        if (!a.alterName.empty()) z.name = std::move(a.alterName);
        z.wert = std::move(a.alterWert);
        z.SetzeZahl(a.alteZahl);
        break;
    }
    }
}

char* TIniInhalt::KomponiereZahl(const TZahl& zahl, char* puffer) {
    if (zahl.form == TForm::Ganz) return std::to_chars(puffer, puffer + 32, zahl.ganz).ptr;
    return KurzerRealText(zahl.real, zahl.trenner, puffer);
}

void NichtAufnehmbar(const std::string& dateiname) {
    throw TQvtFehler("Datei \"" + VollerName(dateiname) +
                     "\" kann nicht erstellt werden. Der Text enthält Zeichen, die die "
                     "Datei nicht aufnehmen kann");
}

std::shared_ptr<TDateiInhalt> TIniDatei::Lies(std::string_view bytes) {
    auto d = std::make_shared<TIniDatei>();
    d->inhalt = TIniInhalt::AusBytes(bytes);
    d->protokoll.reserve(8); // an operation writes a handful of lines into one file
    return d;
}

std::string TIniDatei::Bytes(const std::string& dateiname) const {
    if (protokoll.empty()) return inhalt.Text(dateiname);
    TIniDatei kopie;
    kopie.inhalt = inhalt;
    kopie.protokoll = protokoll;
    kopie.Zuruecknehmen();
    return kopie.inhalt.Text(dateiname);
}

void TIniDatei::Zuruecknehmen() {
    for (auto it = protokoll.rbegin(); it != protokoll.rend(); ++it)
        inhalt.Zuruecknehmen(*it);
    protokoll.clear();
}

void TSchluessel::Setze(std::string_view sektion, std::string_view name) {
    // Versions are never reused, so that a store never takes a key for one it has seen.
    static constinit std::atomic<std::uint64_t> naechste{1};
    if (version_ != 0 && sektion == sektion_ && name == name_) return;
    sektion_.assign(sektion);
    name_.assign(name);
    version_ = naechste.fetch_add(1, std::memory_order_relaxed);
}

TIniStore::TIniStore(std::string dateiname, TTransaktion& tx, const TRegion& region)
    : dateiname_(std::move(dateiname)), tx_(tx), region_(region) {
    // Every store of a file shares one content with the transaction, so that a command's
    // reads see its saves and a replay parses each file once.
    datei_ =
        std::static_pointer_cast<TIniDatei>(tx_.Oeffne(dateiname_, &TIniDatei::Lies, &eintrag_));
}

TIniStore::~TIniStore() {
    // The shared state goes back to what was last saved.
    datei_->Zuruecknehmen();
    tx_.Geschlossen(eintrag_);
}

std::string TIniStore::ReadString(std::string_view sektion, std::string_view name,
                                  std::string_view vorgabe) const {
    const auto f = datei_->inhalt.FindeWert(sektion, name);
    if (!f) return std::string(vorgabe);
    return f.zeile ? f.zeile->Text() : std::string(f.text);
}

void TIniStore::WriteString(std::string_view sektion, std::string_view name,
                            std::string_view wert) {
    datei_->inhalt.Schreibe(sektion, name, wert, TIniInhalt::TZahl(), &datei_->protokoll);
}

bool TIniStore::ValueExists(std::string_view sektion, std::string_view name) const {
    return static_cast<bool>(datei_->inhalt.FindeWert(sektion, name));
}

bool TIniStore::SectionExists(std::string_view sektion) const {
    return datei_->inhalt.HatSektion(sektion);
}

namespace {

std::int32_t IntegerVon(const TIniInhalt::TFund& f, std::int32_t vorgabe) {
    if (!f) return vorgabe;
    if (!f.zeile) return TextZuInteger(f.text).value_or(vorgabe);
    return IntegerAus(f.zeile->Zahl(), f.zeile->wert, vorgabe);
}

double FloatVon(const TIniInhalt::TFund& f, double vorgabe, const TRegion& r) {
    if (!f) return vorgabe;
    if (!f.zeile) return TextZuReal(f.text, r).value_or(vorgabe);
    return RealAus(f.zeile->Zahl(), f.zeile->wert, vorgabe, r);
}

} // namespace

std::int32_t IntegerAusText(const TIniInhalt::TZahl& zahl, std::string_view text,
                            std::int32_t vorgabe) {
    if (zahl.form == TIniInhalt::TForm::Text) return TextZuInteger(text).value_or(vorgabe);
    char puffer[32];
    const char* ende = TIniInhalt::KomponiereZahl(zahl, puffer);
    return TextZuInteger(std::string_view(puffer, static_cast<std::size_t>(ende - puffer)))
        .value_or(vorgabe);
}

double RealAusText(const TIniInhalt::TZahl& zahl, std::string_view text, double vorgabe,
                   const TRegion& r) {
    if (zahl.form == TIniInhalt::TForm::Text) return TextZuReal(text, r).value_or(vorgabe);
    char puffer[32];
    const char* ende = TIniInhalt::KomponiereZahl(zahl, puffer);
    return TextZuReal(std::string_view(puffer, static_cast<std::size_t>(ende - puffer)), r)
        .value_or(vorgabe);
}

std::int32_t TIniStore::ReadInteger(std::string_view sektion, std::string_view name,
                                    std::int32_t vorgabe) const {
    return IntegerVon(datei_->inhalt.FindeWert(sektion, name), vorgabe);
}

void TIniStore::WriteInteger(std::string_view sektion, std::string_view name, std::int64_t wert) {
    TIniInhalt::TZahl z;
    const auto text = IntegerWert(wert, z);
    datei_->inhalt.Schreibe(sektion, name, text ? *text : std::string_view(), z,
                            &datei_->protokoll);
}

double TIniStore::ReadFloat(std::string_view sektion, std::string_view name, double vorgabe) const {
    return FloatVon(datei_->inhalt.FindeWert(sektion, name), vorgabe, region_);
}

void TIniStore::WriteFloat(std::string_view sektion, std::string_view name, double wert) {
    TIniInhalt::TZahl z;
    const auto text = FloatWert(wert, region_, z);
    datei_->inhalt.Schreibe(sektion, name, text ? *text : std::string_view(), z,
                            &datei_->protokoll);
}

void TIniStore::WriteFloatUnterFreiem(std::string_view sektion, std::string_view praefix,
                                      double wert) {
    TIniInhalt::TZahl z;
    const auto text = FloatWert(wert, region_, z);
    datei_->inhalt.SchreibeUnterFreiem(sektion, praefix, text ? *text : std::string_view(), z,
                                       &datei_->protokoll);
}

bool TIniStore::ValueExists(const TSchluessel& k) const {
    return static_cast<bool>(datei_->inhalt.FindeWert(k));
}

std::int32_t TIniStore::ReadInteger(const TSchluessel& k, std::int32_t vorgabe) const {
    return IntegerVon(datei_->inhalt.FindeWert(k), vorgabe);
}

void TIniStore::WriteInteger(const TSchluessel& k, std::int64_t wert) {
    TIniInhalt::TZahl z;
    const auto text = IntegerWert(wert, z);
    datei_->inhalt.Schreibe(k, text ? *text : std::string_view(), z, &datei_->protokoll);
}

double TIniStore::ReadFloat(const TSchluessel& k, double vorgabe) const {
    return FloatVon(datei_->inhalt.FindeWert(k), vorgabe, region_);
}

void TIniStore::WriteFloat(const TSchluessel& k, double wert) {
    TIniInhalt::TZahl z;
    const auto text = FloatWert(wert, region_, z);
    datei_->inhalt.Schreibe(k, text ? *text : std::string_view(), z, &datei_->protokoll);
}

void TIniStore::WriteDateTime(std::string_view sektion, std::string_view name, TDateTime wert) {
    WriteString(sektion, name, DatumZeitText(wert, region_));
}

std::string TIniStore::Text() const {
    return datei_->inhalt.Text(dateiname_);
}

std::string TIniStore::GespeicherterText() const {
    return datei_->Bytes(dateiname_);
}

bool TIniStore::HatUngespeicherteAenderungen() const {
    return !datei_->protokoll.empty();
}

std::optional<std::string> TIniStore::Verlustfehler() const {
    const TIniInhalt::TVerlust& v = datei_->inhalt.Verlust();
    if (v.zeile == 0) return std::nullopt;
    return "Die Datei \"" + VollerName(dateiname_) +
           "\" lässt sich nicht speichern, ohne dass etwas von ihr verloren geht: Zeile " +
           std::to_string(v.zeile) + " " + v.was + ". Sie bleibt, wie sie ist";
}

std::optional<std::string> TIniStore::Lesehinweis() const {
    const TIniInhalt::TVerlust& v = datei_->inhalt.Verlust();
    if (v.zeile == 0) return std::nullopt;
    return "In der Datei \"" + VollerName(dateiname_) + "\" wird nicht alles gelesen: Zeile " +
           std::to_string(v.zeile) + " " + v.was + ".";
}

void TIniStore::UpdateFile() {
    // Checked first, so that a save that cannot be made keeps its changes unsaved.
    tx_.PruefeSpeichern(eintrag_, [this] { return Text(); });
    datei_->protokoll.clear();
    tx_.Gespeichert(eintrag_);
}

void TIniStore::Verwerfen() {
    datei_->Zuruecknehmen();
}

// Lines are most of a book's memory; this keeps their size from growing unnoticed.
static_assert(sizeof(void*) != 8 || sizeof(TIniInhalt::TZeile) == 48);

} // namespace qvt
