#include "store/ini.h"

#include "store/cp1252.h"
#include "store/dateisystem.h"
#include "store/fehler.h"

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

std::size_t TIniStore::THashOhneFall::operator()(std::string_view s) const noexcept {
    std::size_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < s.size(); ++i) {
        h ^= Klein(s, i);
        h *= 1099511628211ull;
    }
    return h;
}

bool TIniStore::TGleichOhneFall::operator()(std::string_view a, std::string_view b) const noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Klein(a, i) != Klein(b, i)) return false;
    return true;
}

TIniStore::TIniStore(std::string dateiname, TDateisystem& fs, const TRegion& region)
    : dateiname_(std::move(dateiname)), fs_(fs), region_(region) {
    if (auto bytes = fs_.Lies(dateiname_)) LadeText(*bytes);
}

void TIniStore::LadeText(std::string_view bytes) {
    sektionen_.clear();
    sektionsIndex_.clear();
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
        if (zeile.front() == '[' && zeile.back() == ']' && zeile.size() >= 2) {
            sektionen_.push_back({std::string(Trimme(zeile.substr(1, zeile.size() - 2))), {}, {}});
            aktuell = &sektionen_.back();
            sektionsIndex_.insert_or_assign(aktuell->name, sektionen_.size() - 1);
            continue;
        }
        if (!aktuell) continue; // lines before the first section are dropped
        auto gleich = zeile.find('=');
        if (gleich == std::string_view::npos) {
            aktuell->zeilen.push_back({std::string(zeile), {}, false});
            continue;
        }
        TZeile z{std::string(Trimme(zeile.substr(0, gleich))),
                 std::string(Trimme(zeile.substr(gleich + 1))), true};
        aktuell->zeilen.push_back(std::move(z));
        aktuell->index.insert_or_assign(aktuell->zeilen.back().name, aktuell->zeilen.size() - 1);
    }
}

const TIniStore::TSektion* TIniStore::FindeSektion(std::string_view name) const {
    auto it = sektionsIndex_.find(name);
    return it == sektionsIndex_.end() ? nullptr : &sektionen_[it->second];
}

const TIniStore::TZeile* TIniStore::FindeZeile(std::string_view sektion,
                                                std::string_view name) const {
    const TSektion* s = FindeSektion(sektion);
    if (!s) return nullptr;
    auto it = s->index.find(name);
    return it == s->index.end() ? nullptr : &s->zeilen[it->second];
}

std::string TIniStore::ReadString(std::string_view sektion, std::string_view name,
                                  std::string_view vorgabe) const {
    const TZeile* z = FindeZeile(sektion, name);
    return z ? z->wert : std::string(vorgabe);
}

void TIniStore::WriteString(std::string_view sektion, std::string_view name,
                            std::string_view wert) {
    auto sit = sektionsIndex_.find(sektion);
    if (sit == sektionsIndex_.end()) {
        sektionen_.push_back({std::string(sektion), {}, {}});
        sit = sektionsIndex_.emplace(sektionen_.back().name, sektionen_.size() - 1).first;
    }
    TSektion& s = sektionen_[sit->second];
    auto it = s.index.find(name);
    if (it != s.index.end()) {
        TZeile& z = s.zeilen[it->second];
        if (z.name != name) {
            // The line takes the name as now passed; the index key must follow it.
            std::size_t pos = it->second;
            s.index.erase(it);
            z.name = std::string(name);
            s.index.emplace(z.name, pos);
        }
        z.wert.assign(wert);
        return;
    }
    s.zeilen.push_back({std::string(name), std::string(wert), true});
    s.index.emplace(s.zeilen.back().name, s.zeilen.size() - 1);
}

bool TIniStore::ValueExists(std::string_view sektion, std::string_view name) const {
    return FindeZeile(sektion, name) != nullptr;
}

bool TIniStore::SectionExists(std::string_view sektion) const {
    return FindeSektion(sektion) != nullptr;
}

std::int32_t TIniStore::ReadInteger(std::string_view sektion, std::string_view name,
                                    std::int32_t vorgabe) const {
    const TZeile* z = FindeZeile(sektion, name);
    if (!z) return vorgabe;
    return TextZuInteger(z->wert).value_or(vorgabe);
}

void TIniStore::WriteInteger(std::string_view sektion, std::string_view name, std::int64_t wert) {
    WriteString(sektion, name, IntegerText(wert));
}

double TIniStore::ReadFloat(std::string_view sektion, std::string_view name,
                            double vorgabe) const {
    const TZeile* z = FindeZeile(sektion, name);
    if (!z) return vorgabe;
    return TextZuReal(z->wert, region_).value_or(vorgabe);
}

void TIniStore::WriteFloat(std::string_view sektion, std::string_view name, double wert) {
    WriteString(sektion, name, RealText(wert, region_));
}

void TIniStore::WriteDateTime(std::string_view sektion, std::string_view name, TDateTime wert) {
    WriteString(sektion, name, DatumZeitText(wert, region_));
}

std::string TIniStore::Text() const {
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
        throw TQvtFehler("Datei \"" + VollerName(dateiname_) +
                         "\" kann nicht erstellt werden. Der Text enthält Zeichen, die die "
                         "Datei nicht aufnehmen kann");
    return std::move(*bytes);
}

void TIniStore::UpdateFile() { fs_.Schreibe(dateiname_, Text()); }

} // namespace qvt
