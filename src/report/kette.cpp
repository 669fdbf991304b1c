/*
 * Reads the log as a stream of lines, keeps the sum of the last chained line and the latest
 * recorded state of the data files, then holds that state against the disk. PruefeKette repeats
 * the reading until the log stood still around it; KettenBefunde and KettenVermerk turn the result
 * into findings or a footer. TKettenLeser carries the state from line to line, so lines must reach
 * it whole and in the log's order.
 */
#include "report/kette.h"

#include "fs/eintrag.h"
#include "transaction/protokoll.h"

#include <chrono>
#include <map>
#include <optional>
#include <thread>

namespace qvt {

namespace {

TBefund Bruch(std::size_t zeile, const std::string& text) {
    return {ProtokollName, "", "", "", "", "Zeile " + std::to_string(zeile) + ": " + text};
}

class TKettenLeser {
public:
    TKettenPruefung p;
    // What the chain says of the files after its latest line; a name with an empty sum is a file
    // that should not be on disk.
    std::map<std::string, std::optional<TDateiSumme>> stand;

    void Zeile(std::string_view zeile) {
        const std::size_t n = ++p.zeilen;
        const auto k = KettenZeile(zeile);
        if (!k) {
            if (p.begonnen)
                p.brueche.push_back(Bruch(n, "Die Zeile trägt keine Prüfsumme der Kette; sie "
                                             "wurde geändert oder eingefügt."));
            vorige_.reset();
            return;
        }
        if (!k->stimmt)
            p.brueche.push_back(Bruch(n, "Die Prüfsumme der Zeile stimmt nicht; die Zeile "
                                         "wurde außerhalb des Programms geändert."));
        if (k->anfang) {
            // A starting line needs no sum before it, and states recorded earlier no longer count.
            stand.clear();
        } else if (!p.begonnen) {
            p.brueche.push_back(Bruch(n, "Die Zeile, mit der die Kette beginnt, fehlt."));
        } else if (!k->vor || !vorige_ || *k->vor != *vorige_) {
            p.brueche.push_back(Bruch(n, "Die Prüfsumme der Zeile davor stimmt nicht; eine "
                                         "Zeile davor wurde entfernt oder geändert."));
        }
        // Set after a missing start as well, so that this finding comes only once.
        p.begonnen = true;
        for (const TProtokollStand& s : k->staende)
            stand[s.name] = s.summe;
        vorige_ = k->summe;
        p.letzte = n;
        p.zeit = ProtokollFeldText(zeile.substr(0, zeile.find('\t')));
    }

private:
    std::optional<std::uint64_t> vorige_;
};

} // namespace

namespace {

// The log's size, or -1 while a command is under way (its journal is there): until its line
// and its files are both in place, the two do not match.
long long Ruhestand(const TDateisystem& fs) {
    if (!fs.Fehlt(JournalName)) return -1;
    const TEintrag e = Eintrag(ProtokollName, true);
    return e.Da() ? static_cast<long long>(e.groesse) : 0;
}

// The chain and the files, read once.
TKettenPruefung PruefeKetteEinmal(const TDateisystem& fs, const std::string& verzeichnis);

} // namespace

TKettenPruefung PruefeKette(const std::string& verzeichnis) {
    // A command that writes meanwhile is waited for: the log and the files read between two
    // quiet moments with the same log belong together.
    const TDateisystem fs(false);
    for (int versuch = 0;; ++versuch) {
        const long long vorher = Ruhestand(fs);
        TKettenPruefung p = PruefeKetteEinmal(fs, verzeichnis);
        // Two readings of -1 would also be equal, hence the test of vorher. After 200 pauses of 10
        // ms, about two seconds, the last reading is returned even if the log never came to rest.
        if ((vorher >= 0 && Ruhestand(fs) == vorher) || versuch == 200) return p;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

namespace {

TKettenPruefung PruefeKetteEinmal(const TDateisystem& fs, const std::string&) {
    TKettenLeser leser;
    std::string offen; // a line across the pieces, whole however long
    ProtokollAusgeben(std::nullopt, [&](std::string_view stueck) {
        for (std::size_t lf; (lf = stueck.find('\n')) != std::string_view::npos;) {
            if (offen.empty()) {
                // The pieces "ab\ncd" and "ef\n" give the lines "ab" and "cdef"; only a line cut
                // by the end of a piece is copied.
                leser.Zeile(stueck.substr(0, lf));
            } else {
                offen.append(stueck.substr(0, lf));
                leser.Zeile(offen);
                offen.clear();
            }
            stueck.remove_prefix(lf + 1);
        }
        offen.append(stueck);
    });
    TKettenPruefung p = std::move(leser.p);
    // Without a chain no state is recorded, and the files on disk would all pass for added ones.
    if (!p.begonnen) return p;
    std::map<std::string, std::optional<TDateiSumme>> disk;
    for (const TProtokollStand& s : DatendateiStaende(fs))
        disk[s.name] = s.summe;
    auto befund = [&](const std::string& name, const std::string& text) {
        p.dateien.push_back({name, "", "", "", "", text});
    };
    for (const auto& [name, summe] : leser.stand) {
        const auto d = disk.find(name);
        // A file counts as there only if it has a sum. The branches below may read d->second
        // because the first one has already taken the recorded file that is not there.
        const bool da = d != disk.end() && d->second;
        if (summe && !da)
            befund(name, "Die Datei wurde außerhalb des Programms entfernt.");
        else if (summe && *d->second != *summe)
            befund(name, "Die Datei wurde außerhalb des Programms geändert.");
        else if (!summe && da)
            befund(name, "Die Datei wurde außerhalb des Programms angelegt.");
    }
    // Names the chain knows were judged in the loop above, whatever their sum; asking for the name
    // alone keeps them from being reported twice.
    for (const auto& [name, summe] : disk)
        if (summe && !leser.stand.count(name))
            befund(name, "Die Datei wurde außerhalb des Programms angelegt.");
    return p;
}

} // namespace

std::vector<TBefund> KettenBefunde(const std::string& verzeichnis) {
    TKettenPruefung p = PruefeKette(verzeichnis);
    std::vector<TBefund> alle = std::move(p.brueche);
    alle.insert(alle.end(), p.dateien.begin(), p.dateien.end());
    return alle;
}

std::string KettenVermerk(const std::string& verzeichnis) {
    try {
        const TKettenPruefung p = PruefeKette(verzeichnis);
        if (!p.begonnen) return "Das Protokoll führt noch keine Prüfsummenkette.";
        // Breaks go before changed files, which are then left out. Of three breaks the first is
        // quoted, followed by "(und 2 weitere)".
        if (!p.brueche.empty())
            return "Protokollkette unterbrochen: " + BefundText(p.brueche.front()) +
                   (p.brueche.size() > 1
                        ? " (und " + std::to_string(p.brueche.size() - 1) + " weitere)"
                        : std::string());
        if (!p.dateien.empty())
            return "Protokollkette intakt bis Zeile " + std::to_string(p.letzte) + " (" + p.zeit +
                   "), aber " + std::to_string(p.dateien.size()) +
                   (p.dateien.size() == 1 ? " Datei wurde" : " Dateien wurden") +
                   " seither außerhalb des Programms geändert.";
        return "Protokollkette intakt bis Zeile " + std::to_string(p.letzte) + " (" + p.zeit + ").";
    } catch (const std::exception& e) {
        return std::string("Protokollkette nicht prüfbar: ") + e.what();
    }
}

} // namespace qvt
