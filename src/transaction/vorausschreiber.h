#pragma once
// Writing ahead in a replay: files of long closed months get their temporary files from a
// writer thread, off the replay's path, so that the commit at its end has little left to write.
// Only a head start: whatever fails here, the commit writes that file itself.
#include "fs/dateisystem.h"
#include "transaction/eintrag.h"
#include "transaction/journal.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qvt {

// A file handed to the writer thread. The writer reads inhalt and sets temp (empty when it
// failed: the commit then writes the file as usual), then fertig, under the writer's mutex;
// read alone, fertig tells that temp and summe are set.
struct TVoraus {
    std::string name;
    std::shared_ptr<const TDateiInhalt> inhalt;
    bool fehlt = false;
    std::string temp;
    TDateiSumme summe; // of what temp holds
    std::atomic<bool> fertig{false};
};

class TVorausSchreiber {
public:
    explicit TVorausSchreiber(const TDateisystem& fs);
    ~TVorausSchreiber();
    TVorausSchreiber(const TVorausSchreiber&) = delete;
    TVorausSchreiber& operator=(const TVorausSchreiber&) = delete;

    // A save of e in the unit: what was written ahead of it no longer counts, and it is written
    // ahead again, at the earliest, after the point after next.
    void Gespeichert(TDateiEintrag& e) {
        Verwerfen(e);
        e.gesichertBei = ruhepunkte_;
        if (!e.kandidat) {
            e.kandidat = true;
            kandidaten_.push_back(&e);
        }
    }
    // See TTransaktion::Ruhepunkt.
    void Ruhepunkt();
    // The writer runs: the commit flushes the whole file system, as the writer flushes none of
    // its own.
    bool Aktiv() const { return faden_ != nullptr; }
    // Until the writer is done with e, which may still be in its hands.
    void Abwarten(TDateiEintrag& e) {
        if (e.voraus && faden_) Warte(*e.voraus);
    }
    // What was written ahead of e no longer counts: its temporary file goes.
    void Verwerfen(TDateiEintrag& e) {
        if (e.voraus) VerwerfeTemp(e);
    }
    // At the commit: hands the writer every second file that still needs a temporary file.
    void TempsTeilen(TEintraege& eintraege);
    void WarteAlle();
    // Ends the writer once it has written what it has, and drops every temporary file it wrote.
    void Aufraeumen(TEintraege& eintraege);
    // Forgets the entries of the unit that ended.
    void NeueEinheit();

private:
    class TFaden;

    void Warte(const TVoraus& v);
    void VerwerfeTemp(TDateiEintrag& e);
    // Files written ahead by now need their content no more.
    void InhalteFreigeben();
    // Of the candidates, those to hand over now (bereit) and those to keep for later.
    void Auswaehlen(std::vector<TDateiEintrag*>& bleiben, std::vector<TDateiEintrag*>& bereit);
    void Uebergeben(const std::vector<TDateiEintrag*>& bereit);
    static std::shared_ptr<TVoraus> Auftrag(const TDateiEintrag& e);

    const TDateisystem& fs_;
    std::uint64_t ruhepunkte_ = 0;
    // Entries saved since they were last looked at by a replay point: a book has hundreds of
    // files, a month saves a few dozen.
    std::vector<TDateiEintrag*> kandidaten_;
    std::vector<TDateiEintrag*> gehalten_; // written ahead, their content still in memory
    std::unique_ptr<TFaden> faden_;
};

} // namespace qvt
