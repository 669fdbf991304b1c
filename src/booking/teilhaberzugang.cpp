// Partner files whatever the letter case of the typed name, as the desktops' file systems
// find them, and the files a replay keeps open.
#include "booking/teilhaberzugang.h"

#include "base/dateinamen.h"
#include "store/offenedateien.h"

#include <algorithm>
#include <iterator>

namespace qvt {

std::optional<std::string> TTeilhaberZugang::Aufloesen(const std::string& teilhaber,
                                                       TMeldungen& meldungen,
                                                       std::string& ablehnung,
                                                       const std::vector<std::string>** gefunden) {
    const std::string name = TeilhaberDateiName(teilhaber);
    const std::vector<std::string>& dateien = tx_.GleichOhneFall(name);
    if (gefunden) *gefunden = &dateien;
    if (dateien.empty() || (dateien.size() == 1 && dateien.front() == name)) return teilhaber;
    constexpr std::string_view Endung = ".qvt";
    const std::string& datei = dateien.front();
    if (dateien.size() == 1 && datei.size() > Endung.size() &&
        datei.compare(datei.size() - Endung.size(), Endung.size(), Endung) == 0)
        return datei.substr(0, datei.size() - Endung.size());
    // On the desktops these would be one file; here the book cannot tell which it means.
    std::string namen;
    for (std::size_t i = 0; i < dateien.size(); ++i)
        namen += (i ? "\", \"" : "\"") + dateien[i];
    namen += "\"";
    ablehnung = dateien.size() == 1
                    ? "Zum Teilhaber \"" + teilhaber + "\" gehört die Datei " + namen +
                          ", deren Endung nicht \".qvt\" geschrieben ist. Bitte die Datei "
                          "umbenennen."
                    : "Zum Teilhaber \"" + teilhaber +
                          "\" passen mehrere Dateien, die sich nur in Groß- und "
                          "Kleinschreibung unterscheiden: " +
                          namen + ". Bitte nur eine davon behalten.";
    meldungen.Hinweis(ablehnung);
    return std::nullopt;
}

std::size_t TTeilhaberZugang::TAufgeloesteNamen::Platz(std::string_view name,
                                                       std::size_t hash) const {
    const std::size_t maske = plaetze_.size() - 1;
    for (std::size_t i = hash & maske;; i = (i + 1) & maske) {
        const TPlatz& p = plaetze_[i];
        if (!p.e || (p.hash == hash && p.e->name == name)) return i;
    }
}

TTeilhaberZugang::TAufgeloest* TTeilhaberZugang::TAufgeloesteNamen::Finde(std::string_view name) {
    if (plaetze_.empty()) return nullptr;
    const std::size_t hash = std::hash<std::string_view>{}(name);
    TEintrag* e = plaetze_[Platz(name, hash)].e;
    return e ? &e->a : nullptr;
}

TTeilhaberZugang::TAufgeloest& TTeilhaberZugang::TAufgeloesteNamen::Eintrag(std::string_view name) {
    const std::size_t hash = std::hash<std::string_view>{}(name);
    if (!plaetze_.empty()) {
        if (TEintrag* e = plaetze_[Platz(name, hash)].e) return e->a;
    }
    if ((eintraege_.size() + 1) * 2 > plaetze_.size()) {
        std::vector<TPlatz> alt(std::max<std::size_t>(64, 2 * plaetze_.size()));
        alt.swap(plaetze_);
        for (const TPlatz& p : alt)
            if (p.e) plaetze_[Platz(p.e->name, p.hash)] = p;
    }
    TEintrag& neu = eintraege_.emplace_back();
    neu.name.assign(name);
    plaetze_[Platz(name, hash)] = {hash, &neu};
    return neu.a;
}

void TTeilhaberZugang::TAufgeloesteNamen::Leeren() {
    eintraege_.clear();
    plaetze_.clear();
}

TTeilhaberZiel* TTeilhaberZugang::Bekannt(std::string_view teilhaber) {
    // A replay asks for the same partners again and again: what they resolved to stays while
    // the folder's names do.
    if (!wiedergabe_) return nullptr;
    if (stand_ != tx_.OhneFallStand()) {
        aufgeloest_.Leeren();
        stand_ = tx_.OhneFallStand();
        return nullptr;
    }
    TAufgeloest* gefunden = aufgeloest_.Finde(teilhaber);
    if (!gefunden) return nullptr;
    TAufgeloest& a = *gefunden;
    // Its parts, all asked for at once: the booking would otherwise wait for one after the
    // other, each out of the cache when hundreds of partners take turns.
    for (const void* h : a.ziel.vorab)
        if (h) __builtin_prefetch(h);
    if (a.version != tx_.OhneFallVersion()) {
        if (a.dateien->size() != a.anzahl) return nullptr;
        a.version = tx_.OhneFallVersion();
    }
    return &a.ziel;
}

TTeilhaberZiel* TTeilhaberZugang::ZielAufloesen(const std::string& teilhaber, TMeldungen& meldungen,
                                                std::string& ablehnung) {
    if (wiedergabe_ && stand_ != tx_.OhneFallStand()) {
        aufgeloest_.Leeren();
        stand_ = tx_.OhneFallStand();
    }
    const std::vector<std::string>* dateien = nullptr;
    auto name = Aufloesen(teilhaber, meldungen, ablehnung, &dateien);
    if (!name) return nullptr;
    TTeilhaberZiel* ziel = &ziel_;
    // Not so without a file: the one a booking makes may be another's in letter case.
    if (wiedergabe_ && !dateien->empty() && stand_ == tx_.OhneFallStand()) {
        TAufgeloest& a = aufgeloest_.Eintrag(teilhaber);
        a.dateien = dateien;
        a.anzahl = dateien->size();
        a.version = tx_.OhneFallVersion();
        ziel = &a.ziel;
    }
    if (ziel->name != *name || ziel->datei.empty()) {
        ziel->datei = TeilhaberDateiName(*name);
        ziel->name = std::move(*name);
        ziel->konto = nullptr;
        ziel->nameGeprueft = false;
        std::fill(std::begin(ziel->vorab), std::end(ziel->vorab), nullptr); // another's
    }
    return ziel;
}

TTeilhaberStore TTeilhaberZugang::Store(const std::string& datei) {
    if (!wiedergabe_)
        return {std::make_unique<TTeilhaberIni>(OeffneZumSchreiben(datei, tx_, region_)), nullptr};
    auto [it, neu] = offen_.try_emplace(datei);
    if (neu) {
        try {
            // A file the replay makes needs no store: nothing else is in it.
            if (tx_.FehltGanz(datei)) it->second = TTeilhaberAkte::Oeffne(datei, tx_, region_);
            if (!it->second)
                it->second =
                    std::make_unique<TTeilhaberIni>(OeffneZumSchreiben(datei, tx_, region_));
        } catch (...) {
            offen_.erase(it);
            throw;
        }
    }
    return {nullptr, it->second.get()};
}

void TTeilhaberZugang::Schliessen() {
    wiedergabe_ = false;
    aufgeloest_.Leeren();
    ziel_ = {};
    offen_.clear();
}

} // namespace qvt
