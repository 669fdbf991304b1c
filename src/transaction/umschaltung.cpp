/*
 * Prepares switching one recorded command between in force and taken back. The constructor loads
 * the record, Pruefe compares the named files with it and keeps what it read in jetzt_, and
 * Dateien pairs that with the record's bytes from before. Satz gives the header with its flag
 * turned.
 */
#include "transaction/umschaltung.h"

namespace qvt {

TUmschaltung::TUmschaltung(const TDateisystem& fs, const TBefehlsDatei& datei)
    : fs_(fs), datei_(datei), satz_(LiesBefehl(fs, datei)) {}

std::optional<std::string> TUmschaltung::Pruefe() {
    // Every file before any changes, so that a refusal changes nothing.
    jetzt_.clear();
    for (const TJournalEintrag& j : satz_.eintraege) {
        TJetzt x;
        x.bytes = fs_.Lies(j.name, &x.fehlt);
        const bool gleich =
            j.nachher ? x.bytes && DateiSumme(*x.bytes) == *j.nachher : !x.bytes && x.fehlt;
        if (!gleich) return j.name;
        jetzt_.push_back(std::move(x));
    }
    return std::nullopt;
}

// Moves the contents out of satz_ and jetzt_, so call it once, after Pruefe.
std::vector<TUmschaltung::TDatei> TUmschaltung::Dateien() {
    std::vector<TDatei> dateien;
    for (std::size_t i = 0; i < satz_.eintraege.size() && i < jetzt_.size(); ++i) {
        TJournalEintrag& j = satz_.eintraege[i];
        dateien.push_back(
            {j.name, std::move(j.vorher), std::move(jetzt_[i].bytes), jetzt_[i].fehlt});
    }
    return dateien;
}

TBefehlsSatz TUmschaltung::Satz() const {
    auto kopf = KopfLesen(satz_.kopf);
    kopf->zurueckgenommen = !kopf->zurueckgenommen;
    return TBefehlsSatz{datei_, std::move(*kopf)};
}

} // namespace qvt
