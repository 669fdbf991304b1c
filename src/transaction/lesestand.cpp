#include "transaction/lesestand.h"

#include "base/fehler.h"
#include "fs/dateisystem.h"
#include "fs/eintrag.h"
#include "fs/ordner.h"
#include "fs/sperre.h"
#include "transaction/journal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <thread>

namespace qvt {

namespace {

// The journal as it lies there; where it cannot be told, as if one were there that changes
// each time, so that no read counts.
struct TJournalBlick {
    bool da = false, unklar = false;
    TEintrag e;
};

TJournalBlick Journal(const std::string& vorn) {
    TJournalBlick j;
    j.e = Eintrag(vorn + JournalName, false);
    if (j.e.Da())
        j.da = true;
    else
        j.unklar = j.e.fehler != ENOENT && j.e.fehler != ENOTDIR;
    return j;
}

} // namespace

TLeseStand::TDatei TLeseStand::Datei(const std::string& name, const TEintrag& e) {
    return {name,          e.geraet,      e.nummer, static_cast<std::int64_t>(e.groesse),
            e.geaendertNs, e.umgestelltNs};
}

bool AnderesProgrammHaeltBuch(const std::string& verzeichnis) {
    return SperreEinesAnderen(verzeichnis);
}

TLeseStand TLeseStand::Aufnehmen(const std::string& verzeichnis) {
    const std::string ordner = verzeichnis.empty() ? std::string(".") : verzeichnis;
    const std::string vorn = ordner == "." ? std::string() : ordner + "/";
    TLeseStand s;
    // The journal is looked at on both sides of the listing: a commit that starts during the
    // listing shows either in a file taken after its rename or in its journal afterwards.
    const TJournalBlick vorher = Journal(vorn);
    {
        TOrdner d(ordner, false, true);
        if (!d.Offen())
            throw TQvtFehler(std::string("Das Buchungsverzeichnis kann nicht gelesen werden. ") +
                             std::strerror(d.Fehler()));
        while (const char* e = d.Naechster()) {
            const std::string name = e;
            // Temporary files come and go before a commit's journal, never replacing a data file.
            if (name == "." || name == ".." || name == BuchOrdner || IstTempDatei(name)) continue;
            const std::string pfad = vorn + name;
            // Through a link: a save replaces the file the link names.
            TEintrag st = Eintrag(pfad, true);
            if (!st.Da()) st = Eintrag(pfad, false);
            if (!st.Da()) continue;
            s.dateien_.push_back(Datei(name, st));
        }
    }
    // The hidden folder too: every command adds its record and its line to the log there, so a
    // data file replaced twice during a read, back to an inode and times it had (a freed inode
    // is soon given again, and file times are coarser than a commit can be), still shows.
    // Opened without following a link: a hidden folder that leads elsewhere is not the book's,
    // and a reader never looks into it.
    {
        TOrdner h(vorn + BuchOrdner, true, true);
        while (const char* e = h.Naechster()) {
            const std::string name = e;
            if (name == "." || name == ".." || IstTempDatei(name)) continue;
            const TEintrag st = h.Eintrag(e);
            if (!st.Da()) continue;
            s.dateien_.push_back(Datei(std::string(BuchOrdner) + "/" + name, st));
        }
    }
    const TJournalBlick nachher = Journal(vorn);
    std::sort(s.dateien_.begin(), s.dateien_.end(),
              [](const TDatei& a, const TDatei& b) { return a.name < b.name; });
    if (!vorher.da && !nachher.da && !vorher.unklar && !nachher.unklar) return s;
    s.journal_ = Datei(JournalName, nachher.da ? nachher.e : vorher.e);
    // Only a journal that stayed as it was can be one a crash left; after the listing, so that
    // a commit's journal is seen with its writer still holding the book.
    s.gehalten_ = true;
    if (vorher.da && nachher.da && vorher.e.GleicheFassung(nachher.e))
        s.gehalten_ = AnderesProgrammHaeltBuch(ordner);
    return s;
}

bool TLeseStand::GleichUndRuhig(const TLeseStand& spaeter) const {
    return Ruhig() && spaeter.Ruhig() && journal_ == spaeter.journal_ &&
           dateien_ == spaeter.dateien_;
}

void StillLesen(const std::string& verzeichnis, const std::function<void()>& lesen,
                bool mitUnterbrochenem, std::chrono::milliseconds geduld) {
    using TUhr = std::chrono::steady_clock;
    const auto frist = TUhr::now() + geduld;
    auto pause = std::chrono::milliseconds(1);
    bool unterbrochen = false;
    for (;;) {
        const TLeseStand vorher = TLeseStand::Aufnehmen(verzeichnis);
        unterbrochen = vorher.Unterbrochen();
        if (vorher.Ruhig() && (mitUnterbrochenem || !unterbrochen)) {
            std::exception_ptr fehler;
            try {
                lesen();
            } catch (...) {
                fehler = std::current_exception();
            }
            if (vorher.GleichUndRuhig(TLeseStand::Aufnehmen(verzeichnis))) {
                if (fehler) std::rethrow_exception(fehler);
                return;
            }
        }
        if (TUhr::now() >= frist) break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    const auto sekunden = std::max<long long>(
        1, std::chrono::duration_cast<std::chrono::seconds>(geduld + std::chrono::milliseconds(999))
               .count());
    const std::string seit = "seit " + std::to_string(sekunden) + " Sekunden";
    if (unterbrochen && !mitUnterbrochenem)
        throw TQvtFehler("Das Buch kann nicht gelesen werden: " + seit +
                         " liegt das Journal eines unterbrochenen Befehls da (\"" +
                         VollerName(JournalName) +
                         "\"), und kein Programm nimmt ihn zurück; das tut der nächste Start des "
                         "Fensters oder eines Befehls, der schreibt");
    throw TQvtFehler("Das Buch kann nicht gelesen werden: " + seit +
                     " schreibt ein anderes Programm darin. Bitte gleich noch einmal versuchen.");
}

} // namespace qvt
