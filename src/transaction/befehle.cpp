/*
 * Keeps one record file per command in the book's folder and works out from them which command can
 * be taken back or restored. The file names carry number and closings, so Befehlsdateien can list
 * and order the records without opening them. The head inside repeats the number, and
 * LiesBefehlsKopf and LiesBefehl refuse a record where the two differ. Korrekturstand reads heads
 * from the newest down, while UeberzaehligeBefehle goes by the list alone and needs it sorted
 * oldest first.
 */
#include "transaction/befehle.h"

#include "base/fehler.h"
#include "transaction/protokoll.h"
#include "transaction/verborgen.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace qvt {

namespace {

constexpr std::string_view Praefix = "befehl-";
constexpr std::string_view InKraft = "in Kraft", Zurueckgenommen = "zurückgenommen";

// The whole text must be digits: a sign, a blank, an empty text or a value beyond 64 bits gives
// nullopt. Leading zeros pass, which the padded numbers in file names need.
std::optional<std::uint64_t> Zahl(std::string_view text) {
    std::uint64_t n = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || p != text.data() + text.size() || text.empty()) return std::nullopt;
    return n;
}

} // namespace

// Each line ends in a line feed, the last one too, because KopfLesen refuses a head without it.
// Verworfen is left out when there is nothing to list, since an empty list would not read back.
std::string KopfText(const TBefehlsKopf& kopf) {
    std::string t;
    t += "Nummer=" + std::to_string(kopf.nummer) + "\n";
    t += "Zustand=" + std::string(kopf.zurueckgenommen ? Zurueckgenommen : InKraft) + "\n";
    t += "Abschlüsse=" + std::to_string(kopf.abschluesse) + "\n";
    if (!kopf.verworfen.empty()) {
        t += "Verworfen=";
        for (std::size_t i = 0; i < kopf.verworfen.size(); ++i)
            t += (i ? "," : "") + std::to_string(kopf.verworfen[i]);
        t += "\n";
    }
    t += "Zeit=" + ProtokollFeld(kopf.zeit) + "\n";
    t += "Befehl=" + ProtokollFeld(kopf.aufruf) + "\n";
    t += "Beschreibung=" + ProtokollFeld(kopf.beschreibung) + "\n";
    return t;
}

// Nummer and Zustand must be present; other names may be missing and leave their fields at the
// default. One bad line rejects the whole head. A name given twice takes its last value, except
// Verworfen, whose numbers add up.
std::optional<TBefehlsKopf> KopfLesen(std::string_view text) {
    TBefehlsKopf kopf;
    bool nummer = false, zustand = false;
    for (std::size_t anfang = 0; anfang < text.size();) {
        std::size_t ende = text.find('\n', anfang);
        if (ende == std::string_view::npos) return std::nullopt;
        const std::string_view zeile = text.substr(anfang, ende - anfang);
        anfang = ende + 1;
        // Split at the first equals sign, so a value may hold more of them.
        const std::size_t gleich = zeile.find('=');
        if (gleich == std::string_view::npos) return std::nullopt;
        const std::string_view name = zeile.substr(0, gleich), wert = zeile.substr(gleich + 1);
        if (name == "Nummer") {
            auto n = Zahl(wert);
            if (!n) return std::nullopt;
            kopf.nummer = *n;
            nummer = true;
        } else if (name == "Zustand") {
            if (wert != InKraft && wert != Zurueckgenommen) return std::nullopt;
            kopf.zurueckgenommen = wert == Zurueckgenommen;
            zustand = true;
        } else if (name == "Abschlüsse") {
            auto n = Zahl(wert);
            if (!n) return std::nullopt;
            kopf.abschluesse = *n;
        } else if (name == "Verworfen") {
            // The <= lets an empty piece after a trailing comma be seen and refused: "12,7" gives
            // 12 and 7 with a going 0, 3, 5, while "12," fails at a = 3.
            for (std::size_t a = 0; a <= wert.size();) {
                const std::size_t komma = std::min(wert.find(',', a), wert.size());
                auto n = Zahl(wert.substr(a, komma - a));
                if (!n) return std::nullopt;
                kopf.verworfen.push_back(*n);
                a = komma + 1;
            }
        } else if (name == "Zeit") {
            kopf.zeit = ProtokollFeldText(wert);
        } else if (name == "Befehl") {
            kopf.aufruf = ProtokollFeldText(wert);
        } else if (name == "Beschreibung") {
            kopf.beschreibung = ProtokollFeldText(wert);
        } // a later version may say more
    }
    if (!nummer || !zustand) return std::nullopt;
    return kopf;
}

// Number 7 with 2 closings gives "befehl-00000007-a2" inside BuchOrdner; without closings there is
// no suffix. Numbers of more than eight digits are written in full.
std::string BefehlsDateiName(std::uint64_t nummer, std::uint64_t abschluesse) {
    std::string ziffern = std::to_string(nummer);
    if (ziffern.size() < 8) ziffern.insert(0, 8 - ziffern.size(), '0');
    std::string name = std::string(BuchOrdner) + "/" + std::string(Praefix) + ziffern;
    if (abschluesse > 0) name += "-a" + std::to_string(abschluesse);
    return name;
}

std::optional<TBefehlsDatei> BefehlsDateiAusName(std::string_view dateiname) {
    if (dateiname.substr(0, Praefix.size()) != Praefix) return std::nullopt;
    std::string_view rest = dateiname.substr(Praefix.size());
    TBefehlsDatei d;
    // Without "-a" strich is npos, and the substr below then takes the whole rest as the number.
    const std::size_t strich = rest.find("-a");
    auto nummer = Zahl(rest.substr(0, strich));
    if (!nummer || *nummer == 0 || *nummer > GroessteBefehlsnummer) return std::nullopt;
    d.nummer = *nummer;
    if (strich != std::string_view::npos) {
        auto abschluesse = Zahl(rest.substr(strich + 2));
        if (!abschluesse || *abschluesse == 0) return std::nullopt;
        d.abschluesse = *abschluesse;
    }
    d.name = BefehlsDateiName(d.nummer, d.abschluesse);
    // Only the name the book itself gives: "befehl-7" or "befehl-00000007-a0" are no records.
    if (d.name.substr(std::string_view(BuchOrdner).size() + 1) != dateiname) return std::nullopt;
    return d;
}

std::vector<TBefehlsDatei> Befehlsdateien() {
    std::vector<TBefehlsDatei> dateien;
    for (const std::string& name : Verzeichnisinhalt(BuchOrdner))
        if (auto d = BefehlsDateiAusName(name)) dateien.push_back(std::move(*d));
    // Sorted by number and not by name, as a nine-digit number would sort before an eight-digit
    // one as text. Korrekturstand takes the last entry as the newest.
    std::sort(dateien.begin(), dateien.end(),
              [](const TBefehlsDatei& a, const TBefehlsDatei& b) { return a.nummer < b.nummer; });
    return dateien;
}

std::optional<TBefehlsKopf> LiesBefehlsKopf(const TDateisystem& fs, const TBefehlsDatei& datei,
                                            bool stoerbar) {
    const auto text = fs.LiesEigene(datei.name, stoerbar);
    if (!text) return std::nullopt;
    const auto kopf = JournalKopf(*text);
    if (!kopf) return std::nullopt;
    auto gelesen = KopfLesen(*kopf);
    // A record copied or renamed to another number must not pass for that command.
    if (!gelesen || gelesen->nummer != datei.nummer) return std::nullopt;
    return gelesen;
}

// Reads the whole record and throws TQvtFehler on any defect, where LiesBefehlsKopf just gives
// nullopt.
TJournal LiesBefehl(const TDateisystem& fs, const TBefehlsDatei& datei) {
    const auto text = fs.LiesEigene(datei.name);
    std::optional<TJournal> journal;
    if (text) journal = JournalLesen(*text);
    std::optional<TBefehlsKopf> kopf;
    if (journal) kopf = KopfLesen(journal->kopf);
    const std::string vorn = "Die Aufzeichnung \"" + VollerName(datei.name) + "\" ";
    const std::string folge = "; der Befehl kann nicht zurückgenommen oder wiederhergestellt "
                              "werden, und nichts wurde geändert. Bitte sie aus dem Ordner "
                              "entfernen: dann lassen sich die Befehle davor zurücknehmen, soweit "
                              "ihre Dateien seither unverändert sind";
    // A kopf exists only if journal does, so past this check *journal holds a value.
    if (!kopf || kopf->nummer != datei.nummer)
        throw TQvtFehler(vorn +
                         (text ? "ist beschädigt (unvollständig oder ihre Prüfsumme stimmt "
                                 "nicht)"
                               : "fehlt") +
                         folge);
    // Only the book's own files, as at the start, and only bytes a save could have left.
    if (auto mangel = JournalMangel(*journal))
        throw TQvtFehler(vorn + "ist keine des Buchs: " + *mangel + folge);
    return std::move(*journal);
}

// With 3 in force and 4 and 5 taken back, rueckgaengig is 3, wiederherstellen is 4,
// zurueckgenommen lists 5 then 4, and the next number is 6.
TKorrekturStand Korrekturstand(const TDateisystem& fs, bool stoerbar) {
    TKorrekturStand stand;
    const std::vector<TBefehlsDatei> dateien = Befehlsdateien();
    if (!dateien.empty()) stand.naechsteNummer = dateien.back().nummer + 1;
    // The commands taken back lie above those in force: a new command drops them. Those a
    // record above dropped are passed over unread, wherever they lie.
    std::set<std::uint64_t> verworfen;
    auto it = dateien.rbegin();
    for (; it != dateien.rend(); ++it) {
        if (verworfen.count(it->nummer)) {
            stand.verworfen.push_back(*it);
            continue;
        }
        auto kopf = LiesBefehlsKopf(fs, *it, stoerbar);
        if (!kopf) { // what cannot be read ends what can be reached
            stand.beschaedigt = *it;
            break;
        }
        // Done for a command in force as well, since the loop at the end needs the numbers it
        // dropped.
        verworfen.insert(kopf->verworfen.begin(), kopf->verworfen.end());
        if (!kopf->zurueckgenommen) {
            stand.rueckgaengig = TBefehlsSatz{*it, std::move(*kopf)};
            break;
        }
        stand.zurueckgenommen.push_back(*it);
        // Overwritten on each pass, so the lowest command taken back remains: the first to
        // restore.
        stand.wiederherstellen = TBefehlsSatz{*it, std::move(*kopf)};
    }
    // Goes on from the record that ended the loop above and collects older dropped ones by number,
    // without reading them.
    for (; it != dateien.rend(); ++it)
        if (verworfen.count(it->nummer)) stand.verworfen.push_back(*it);
    return stand;
}

// With 80 records and one closing each in the 20th and 60th newest, the loop stops after 60, and
// the oldest 20 are returned.
std::vector<TBefehlsDatei> UeberzaehligeBefehle(const std::vector<TBefehlsDatei>& alle) {
    // From the newest down: the 50 newest, and on to the second-to-last closing.
    std::size_t behalten = std::min(alle.size(), BefehleBehalten);
    std::uint64_t abschluesse = 0;
    for (std::size_t i = 0; i < alle.size() && abschluesse < 2; ++i) {
        abschluesse += alle[alle.size() - 1 - i].abschluesse;
        behalten = std::max(behalten, i + 1);
    }
    // Fewer than two closings in all: everything stays.
    if (abschluesse < 2) behalten = alle.size();
    return {alle.begin(), alle.end() - static_cast<std::ptrdiff_t>(behalten)};
}

} // namespace qvt
