#include "transaction/wiederherstellung.h"

#include "base/fehler.h"
#include "transaction/eintrag.h"
#include "transaction/verborgen.h"

#include <optional>

namespace qvt {

namespace {
// The largest journal a start reads: sixteen times the largest data file.
constexpr std::uint64_t JournalGroesste = std::uint64_t{16} * GroessteDatei;
} // namespace

std::vector<std::string> TWiederherstellung::Ausfuehren() {
    beiseite_.clear();
    fremd_.clear();
    if (fs_.Fehlt(BuchOrdner)) return {};
    fremd_ = PruefeVerborgenenOrdner();
    PruefeGroesse();
    std::optional<std::string> text;
    try {
        text = fs_.LiesEigene(JournalName, true, OhneGrenze);
    } catch (const TQvtFehler& f) {
        throw TVerborgenFehler(f.what()); // replaced since the check: no wait helps either
    }
    std::vector<std::string> namen;
    if (text) {
        auto journal = JournalLesen(*text);
        if (!journal) {
            // Cut short or not whole: it was never in force, and no file was renamed under it.
            beiseite_ = JournalBeiseitelegen(fs_);
            RaeumeTempDateienAuf(BuchOrdner);
            return namen;
        }
        // Only the book's own files, with bytes a save could have left: a journal never
        // names anything outside its folder.
        if (auto mangel = JournalMangel(*journal)) Ablehnen(*journal, *mangel);
        namen = Anwenden(*journal);
    }
    RaeumeTempDateienAuf(BuchOrdner);
    return namen;
}

void TWiederherstellung::PruefeGroesse() const {
    // Taking back a replay of a century keeps some 40 MB of before-states; a journal far larger
    // than any book is none of this program's, and reading it would only take all memory.
    const std::optional<std::uint64_t> groesse = fs_.Groesse(JournalName);
    if (!groesse || *groesse <= JournalGroesste) return;
    throw TVerborgenFehler("Das Journal \"" + VollerName(JournalName) + "\" ist größer als " +
                           std::to_string(JournalGroesste >> 30) + " GiB (" +
                           std::to_string(*groesse) +
                           " Bytes) und damit kein Journal eines "
                           "Befehls dieses Buchs; \"" +
                           BeiseiteBefehl +
                           "\" legt es beiseite (es bleibt erhalten), und das Buch öffnet "
                           "sich mit den Dateien, wie sie sind");
}

std::vector<std::string> TWiederherstellung::Anwenden(const TJournal& journal) {
    std::vector<std::string> namen;
    try {
        for (const TJournalEintrag& e : journal.eintraege) {
            if (e.vorher) {
                const std::string ziel = fs_.Speicherziel(e.name);
                if (fs_.Lies(ziel, nullptr, true, OhneGrenze) != e.vorher) {
                    const std::string temp = fs_.SchreibeTemp(ziel, *e.vorher, false, true, e.name);
                    fs_.Umbenennen(temp, ziel, e.name);
                }
            } else if (fs_.Existiert(e.name)) {
                fs_.Entferne(e.name);
            }
            namen.push_back(e.name);
        }
        fs_.FlushVerzeichnisVon(".");
    } catch (const TQvtFehler& f) {
        std::string grund = f.what();
        if (!grund.empty() && grund.back() == '.') grund.pop_back();
        Ablehnen(journal, grund);
    }
    fs_.Entferne(JournalName);
    fs_.FlushVerzeichnisVon(JournalName);
    return namen;
}

void TWiederherstellung::Ablehnen(const TJournal& journal, const std::string& grund) const {
    throw TVerborgenFehler(
        "Das Journal \"" + VollerName(JournalName) +
        "\" eines unterbrochenen Befehls kann nicht angewandt werden: " + grund +
        ". Die Dateien des Befehls sind " + JournalStaende(fs_, journal) +
        ". Lässt sich die Ursache beheben, danach den Befehl wiederholen; sonst legt \"" +
        BeiseiteBefehl +
        "\" das Journal beiseite (es bleibt erhalten), und das Buch öffnet sich mit den "
        "Dateien in diesem Stand");
}

} // namespace qvt
