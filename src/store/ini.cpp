#include "store/ini.h"

#include "store/cp1252.h"
#include "store/dateisystem.h"
#include "store/fehler.h"

#include <array>

namespace qvt {

namespace {

// Lower case of one byte position of a UTF-8 text; the Latin-1 capitals are C3 80..C3 9E.
inline unsigned char Klein(std::string_view s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (i > 0 && static_cast<unsigned char>(s[i - 1]) == 0xC3 && c >= 0x80 && c <= 0x9E &&
        c != 0x97)
        return static_cast<unsigned char>(c + 0x20);
    return c;
}

inline bool IstLeer(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view Trimme(std::string_view s) {
    std::size_t a = 0, e = s.size();
    while (a < e && IstLeer(s[a])) ++a;
    while (e > a && IstLeer(s[e - 1])) --e;
    return s.substr(a, e - a);
}

} // namespace

std::string FalteNamen(std::string_view name) {
    std::string out(name);
    for (std::size_t i = 0; i < name.size(); ++i) out[i] = static_cast<char>(Klein(name, i));
    return out;
}

// Coarser than the comparison, which is all a hash needs: ASCII letters folded, and every byte
// from 80 up with its 20 bit set, which covers the Latin-1 capitals after C3.
constexpr auto HashFaltung = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c >= 0x80 ? c | 0x20 : c);
    return t;
}();

std::size_t TIniInhalt::THashOhneFall::operator()(std::string_view s) const {
    std::size_t h = 14695981039346656037ull;
    for (unsigned char c : s) {
        h ^= HashFaltung[c];
        h *= 1099511628211ull;
    }
    return h;
}

bool TIniInhalt::TGleichOhneFall::operator()(std::string_view a,
                                             std::string_view b) const noexcept {
    if (a.size() != b.size()) return false;
    if (a == b) return true; // the usual case: the name as it was written
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Klein(a, i) != Klein(b, i)) return false;
    return true;
}

TIniInhalt TIniInhalt::AusBytes(std::string_view bytes) {
    TIniInhalt ini;
    if (auto nul = bytes.find('\0'); nul != std::string_view::npos) bytes = bytes.substr(0, nul);
    const std::string text = Cp1252ZuUtf8(bytes);
    std::string_view rest = text;
    TSektion* aktuell = nullptr;
    while (!rest.empty()) {
        std::size_t ende = rest.find_first_of("\r\n");
        std::string_view roh = rest.substr(0, ende);
        if (ende == std::string_view::npos) {
            rest = {};
        } else {
            std::size_t weiter = ende + 1;
            if (rest[ende] == '\r' && weiter < rest.size() && rest[weiter] == '\n') ++weiter;
            rest.remove_prefix(weiter);
        }
        std::string_view zeile = Trimme(roh);
        if (zeile.empty() || zeile.front() == ';') continue;
        if (zeile.size() >= 2 && zeile.front() == '[' && zeile.back() == ']') {
            ini.sektionen_.push_back({std::string(Trimme(zeile.substr(1, zeile.size() - 2))), {}, {}});
            aktuell = &ini.sektionen_.back();
            ini.sektionsIndex_.insert_or_assign(aktuell->name, ini.sektionen_.size() - 1);
            continue;
        }
        if (!aktuell) continue; // lines before the first section are dropped
        auto gleich = zeile.find('=');
        if (gleich == std::string_view::npos) {
            aktuell->zeilen.push_back({std::string(zeile), {}, false});
            continue;
        }
        aktuell->zeilen.push_back({std::string(Trimme(zeile.substr(0, gleich))),
                                   std::string(Trimme(zeile.substr(gleich + 1))), true});
        aktuell->index.insert_or_assign(aktuell->zeilen.back().name, aktuell->zeilen.size() - 1);
    }
    return ini;
}

std::string TIniInhalt::Text(const std::string& dateiname) const {
    std::string text;
    for (const TSektion& s : sektionen_) {
        text += '[';
        text += s.name;
        text += "]\r\n";
        for (const TZeile& z : s.zeilen) {
            text += z.name;
            if (z.mitGleich) {
                text += '=';
                text += z.wert;
            }
            text += "\r\n";
        }
        text += "\r\n";
    }
    auto bytes = Utf8ZuCp1252(text);
    if (!bytes)
        throw TQvtFehler("Datei \"" + VollerName(dateiname) +
                         "\" kann nicht erstellt werden. Der Text enthält Zeichen, die die "
                         "Datei nicht aufnehmen kann");
    return std::move(*bytes);
}

const TIniInhalt::TZeile* TIniInhalt::Finde(std::string_view sektion,
                                            std::string_view name) const {
    auto sit = sektionsIndex_.find(sektion);
    if (sit == sektionsIndex_.end()) return nullptr;
    const TSektion& s = sektionen_[sit->second];
    auto it = s.index.find(name);
    return it == s.index.end() ? nullptr : &s.zeilen[it->second];
}

bool TIniInhalt::HatSektion(std::string_view sektion) const {
    return sektionsIndex_.find(sektion) != sektionsIndex_.end();
}

TIniInhalt::TAenderung TIniInhalt::Schreibe(std::string_view sektion, std::string_view name,
                                            std::string_view wert) {
    auto sit = sektionsIndex_.find(sektion);
    if (sit == sektionsIndex_.end()) {
        sektionen_.push_back({std::string(sektion), {}, {}});
        sektionsIndex_.emplace(sektionen_.back().name, sektionen_.size() - 1);
        TSektion& s = sektionen_.back();
        s.zeilen.push_back({std::string(name), std::string(wert), true});
        s.index.emplace(s.zeilen.back().name, 0);
        return {TAenderung::TArt::NeueSektion, sektionen_.size() - 1, 0, {}, {}};
    }
    TSektion& s = sektionen_[sit->second];
    auto it = s.index.find(name);
    if (it == s.index.end()) {
        s.zeilen.push_back({std::string(name), std::string(wert), true});
        s.index.emplace(s.zeilen.back().name, s.zeilen.size() - 1);
        return {TAenderung::TArt::NeueZeile, sit->second, s.zeilen.size() - 1, {}, {}};
    }
    const std::size_t pos = it->second;
    TZeile& z = s.zeilen[pos];
    TAenderung a{TAenderung::TArt::Ersetzt, sit->second, pos, {}, std::move(z.wert)};
    if (z.name != name) {
        // The line takes the name as now passed; the index key follows it.
        s.index.erase(it);
        a.alterName = std::move(z.name);
        z.name = std::string(name);
        s.index.emplace(z.name, pos);
    }
    z.wert.assign(wert);
    return a;
}

void TIniInhalt::Zuruecknehmen(TAenderung& a) {
    switch (a.art) {
    case TAenderung::TArt::NeueSektion:
        sektionsIndex_.erase(sektionen_.back().name);
        sektionen_.pop_back();
        break;
    case TAenderung::TArt::NeueZeile: {
        TSektion& s = sektionen_[a.sektion];
        s.index.erase(s.zeilen.back().name);
        s.zeilen.pop_back();
        break;
    }
    case TAenderung::TArt::Ersetzt: {
        TSektion& s = sektionen_[a.sektion];
        TZeile& z = s.zeilen[a.zeile];
        if (!a.alterName.empty()) {
            s.index.erase(z.name);
            z.name = std::move(a.alterName);
            s.index.emplace(z.name, a.zeile);
        }
        z.wert = std::move(a.alterWert);
        break;
    }
    }
}

TIniStore::TIniStore(std::string dateiname, TDateisystem& fs, const TRegion& region)
    : dateiname_(std::move(dateiname)), fs_(fs), region_(region) {
    if (fs_.Ausleihen(*this)) return;
    auto bytes = fs_.Lies(dateiname_);
    inhalt_ = std::make_shared<TIniInhalt>(bytes ? TIniInhalt::AusBytes(*bytes) : TIniInhalt());
}

TIniStore::~TIniStore() {
    if (!geteilt_) return;
    // The shared state goes back to what was last saved.
    for (auto it = protokoll_.rbegin(); it != protokoll_.rend(); ++it) inhalt_->Zuruecknehmen(*it);
    fs_.Zurueckgeben(*this);
}

void TIniStore::Teilen(std::shared_ptr<TIniInhalt> gespeichert) {
    inhalt_ = std::move(gespeichert);
    geteilt_ = true;
    ungespeichert_ = false;
    protokoll_.clear();
}

void TIniStore::Loesen() {
    // Unsaved changes stay in memory, as in a store that was never shared.
    if (!geteilt_) return;
    geteilt_ = false;
    protokoll_.clear();
    if (inhalt_.use_count() > 1) inhalt_ = std::make_shared<TIniInhalt>(*inhalt_);
}

std::string TIniStore::ReadString(std::string_view sektion, std::string_view name,
                                  std::string_view vorgabe) const {
    const auto* z = inhalt_->Finde(sektion, name);
    return z ? z->wert : std::string(vorgabe);
}

void TIniStore::WriteString(std::string_view sektion, std::string_view name,
                            std::string_view wert) {
    auto a = inhalt_->Schreibe(sektion, name, wert);
    if (geteilt_) protokoll_.push_back(std::move(a));
    ungespeichert_ = true;
}

bool TIniStore::ValueExists(std::string_view sektion, std::string_view name) const {
    return inhalt_->Finde(sektion, name) != nullptr;
}

bool TIniStore::SectionExists(std::string_view sektion) const {
    return inhalt_->HatSektion(sektion);
}

std::int32_t TIniStore::ReadInteger(std::string_view sektion, std::string_view name,
                                    std::int32_t vorgabe) const {
    const auto* z = inhalt_->Finde(sektion, name);
    if (!z) return vorgabe;
    return TextZuInteger(z->wert).value_or(vorgabe);
}

void TIniStore::WriteInteger(std::string_view sektion, std::string_view name, std::int64_t wert) {
    WriteString(sektion, name, IntegerText(wert));
}

double TIniStore::ReadFloat(std::string_view sektion, std::string_view name,
                            double vorgabe) const {
    const auto* z = inhalt_->Finde(sektion, name);
    if (!z) return vorgabe;
    return TextZuReal(z->wert, region_).value_or(vorgabe);
}

void TIniStore::WriteFloat(std::string_view sektion, std::string_view name, double wert) {
    WriteString(sektion, name, RealText(wert, region_));
}

void TIniStore::WriteDateTime(std::string_view sektion, std::string_view name, TDateTime wert) {
    WriteString(sektion, name, DatumZeitText(wert, region_));
}

std::string TIniStore::Text() const { return inhalt_->Text(dateiname_); }

std::string TIniStore::GespeicherterText() const {
    if (protokoll_.empty()) return Text();
    TIniInhalt kopie = *inhalt_;
    auto protokoll = protokoll_;
    for (auto it = protokoll.rbegin(); it != protokoll.rend(); ++it) kopie.Zuruecknehmen(*it);
    return kopie.Text(dateiname_);
}

void TIniStore::UpdateFile() {
    if (geteilt_) {
        fs_.Uebernehmen(*this);
        protokoll_.clear();
    } else {
        fs_.Schreibe(dateiname_, Text());
    }
    ungespeichert_ = false;
}

} // namespace qvt
