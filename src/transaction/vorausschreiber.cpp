#include "transaction/vorausschreiber.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qvt {

namespace {
// Files written ahead are handed to the writer this many at a time.
constexpr std::size_t VorausStapel = 16;
} // namespace

// The writer thread: one file at a time, in the order handed over.
class TVorausSchreiber::TFaden {
public:
    explicit TFaden(const TDateisystem& fs) : fs_(fs), faden_([this] { Lauf(); }) {}
    // Finishes what was handed over first.
    ~TFaden() {
        {
            std::lock_guard<std::mutex> sperre(m_);
            ende_ = true;
        }
        arbeit_.notify_one();
        faden_.join();
    }
    // All of them or, when that fails, none.
    void Auftraege(const std::vector<std::shared_ptr<TVoraus>>& neu) {
        {
            std::lock_guard<std::mutex> sperre(m_);
            schlange_.insert(schlange_.end(), neu.begin(), neu.end());
        }
        arbeit_.notify_one();
    }
    void Warte(const TVoraus& v) {
        if (Fertig(v)) return;
        std::unique_lock<std::mutex> sperre(m_);
        fertig_.wait(sperre, [&] { return Fertig(v); });
    }
    // Without the mutex, which the writer takes for every file: a replay asks after each of
    // them at every point.
    static bool Fertig(const TVoraus& v) { return v.fertig.load(std::memory_order_acquire); }
    void WarteAlle() {
        std::unique_lock<std::mutex> sperre(m_);
        fertig_.wait(sperre, [&] { return naechster_ == schlange_.size() && !beschaeftigt_; });
    }

private:
    void Lauf() {
        std::unique_lock<std::mutex> sperre(m_);
        for (;;) {
            arbeit_.wait(sperre, [&] { return ende_ || naechster_ < schlange_.size(); });
            if (naechster_ == schlange_.size()) return;
            std::shared_ptr<TVoraus> v = std::move(schlange_[naechster_++]);
            if (naechster_ == schlange_.size()) {
                schlange_.clear();
                naechster_ = 0;
            }
            beschaeftigt_ = true;
            sperre.unlock();
            Schreibe(*v);
            sperre.lock();
            v->fertig.store(true, std::memory_order_release);
            beschaeftigt_ = false;
            fertig_.notify_all();
            if (naechster_ == schlange_.size() && ungesichert_ >= FlushAb) {
                ungesichert_ = 0;
                sperre.unlock();
                VorabFlushen(v->name);
                sperre.lock();
            }
        }
    }

    void Schreibe(TVoraus& v) {
        try {
            const std::string bytes = v.inhalt->Bytes(v.name);
            v.temp = fs_.SchreibeTemp(v.name, bytes, v.fehlt, false, v.name, false);
            v.summe = DateiSumme(bytes); // here, off the replay's path
            ungesichert_ += bytes.size();
        } catch (...) {
            v.temp.clear(); // written at the commit instead, where its error is reported
        }
        v.inhalt.reset();
    }

    // A head start for the commit's flush, which then has little left to wait for; its
    // outcome is that flush's.
    void VorabFlushen(const std::string& name) {
        try {
            fs_.FlushAlles(name, false);
        } catch (...) {
        }
    }

    static constexpr std::size_t FlushAb = 1u << 20; // bytes written ahead since the last flush

    const TDateisystem& fs_;
    std::mutex m_;
    std::condition_variable arbeit_, fertig_;
    std::vector<std::shared_ptr<TVoraus>> schlange_; // from naechster_ on still to write
    std::size_t naechster_ = 0;
    bool ende_ = false, beschaeftigt_ = false;
    std::size_t ungesichert_ = 0; // the writer's own
    std::thread faden_;           // last: it starts once everything else is there
};

TVorausSchreiber::TVorausSchreiber(const TDateisystem& fs) : fs_(fs) {}

TVorausSchreiber::~TVorausSchreiber() = default;

void TVorausSchreiber::Warte(const TVoraus& v) {
    faden_->Warte(v);
}

void TVorausSchreiber::VerwerfeTemp(TDateiEintrag& e) {
    Abwarten(e);
    if (!e.voraus->temp.empty()) fs_.Wegraeumen(e.voraus->temp);
    e.voraus.reset();
}

void TVorausSchreiber::WarteAlle() {
    if (faden_) faden_->WarteAlle();
}

void TVorausSchreiber::Aufraeumen(TEintraege& eintraege) {
    faden_.reset();
    for (auto& [name, e] : eintraege)
        Verwerfen(*e);
}

void TVorausSchreiber::NeueEinheit() {
    kandidaten_.clear();
    gehalten_.clear();
    ruhepunkte_ = 0;
}

std::shared_ptr<TVoraus> TVorausSchreiber::Auftrag(const TDateiEintrag& e) {
    auto v = std::make_shared<TVoraus>();
    v->name = e.name;
    v->fehlt = e.fehlt;
    v->inhalt = e.inhalt;
    return v;
}

void TVorausSchreiber::Ruhepunkt() {
    ++ruhepunkte_;
    // When any step here fails (memory, a thread), nothing has changed yet and the commit
    // writes those files itself.
    try {
        InhalteFreigeben();
        std::vector<TDateiEintrag*> bleiben, bereit;
        Auswaehlen(bleiben, bereit);
        // Handed over some at a time: every hand-over wakes the writer, which costs the
        // replay more than holding a few months' files a little longer.
        if (bereit.size() < VorausStapel) {
            bleiben.insert(bleiben.end(), bereit.begin(), bereit.end());
            bereit.clear();
        }
        Uebergeben(bereit);
        for (TDateiEintrag* e : kandidaten_)
            e->kandidat = false;
        for (TDateiEintrag* e : bleiben)
            e->kandidat = true;
        kandidaten_.swap(bleiben);
    } catch (...) {
    }
}

void TVorausSchreiber::InhalteFreigeben() {
    // A replay of decades would otherwise hold every closed month in memory. Read back from
    // the temporary file should one be opened again.
    std::vector<TDateiEintrag*> noch;
    for (TDateiEintrag* e : gehalten_) {
        if (!e->voraus || !e->inhalt || e->offen) continue;
        if (faden_ && !TFaden::Fertig(*e->voraus))
            noch.push_back(e);
        else if (!e->voraus->temp.empty())
            e->inhalt.reset();
    }
    gehalten_.swap(noch);
}

void TVorausSchreiber::Auswaehlen(std::vector<TDateiEintrag*>& bleiben,
                                  std::vector<TDateiEintrag*>& bereit) {
    for (TDateiEintrag* e : kandidaten_) {
        if (e->offen || e->gesichertBei + 1 >= ruhepunkte_) {
            bleiben.push_back(e); // open, or saved since the previous point: later
            continue;
        }
        // A file behind a link needs a flush of its own: left to the commit.
        if (!e->geaendert || e->voraus || !e->inhalt || e->ziel != e->name) continue;
        bereit.push_back(e);
    }
}

void TVorausSchreiber::Uebergeben(const std::vector<TDateiEintrag*>& bereit) {
    if (bereit.empty()) return;
    std::vector<std::shared_ptr<TVoraus>> neu;
    for (TDateiEintrag* e : bereit)
        neu.push_back(Auftrag(*e));
    if (!faden_) faden_ = std::make_unique<TFaden>(fs_);
    faden_->Auftraege(neu);
    for (std::size_t i = 0; i < neu.size(); ++i)
        bereit[i]->voraus = std::move(neu[i]);
    gehalten_.insert(gehalten_.end(), bereit.begin(), bereit.end());
}

void TVorausSchreiber::TempsTeilen(TEintraege& eintraege) {
    std::vector<std::shared_ptr<TVoraus>> neu;
    std::vector<TDateiEintrag*> fuer;
    bool dieser = true;
    for (auto& [name, eintrag] : eintraege) {
        TDateiEintrag& e = *eintrag;
        // Files new to the book only, whose bytes nothing on disk can equal; as ahead, none
        // behind a link.
        if (!e.geaendert || e.voraus || e.entfernen || e.roh || !e.inhalt || !e.fehlt ||
            !e.geprueft || e.ziel != e.name)
            continue;
        dieser = !dieser;
        if (dieser) continue;
        neu.push_back(Auftrag(e));
        fuer.push_back(&e);
    }
    if (neu.empty()) return;
    faden_->Auftraege(neu);
    for (std::size_t i = 0; i < neu.size(); ++i)
        fuer[i]->voraus = std::move(neu[i]);
}

} // namespace qvt
