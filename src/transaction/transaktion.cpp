#include "transaction/transaktion.h"

#include "base/fehler.h"
#include "transaction/journal.h"
#include "transaction/protokoll.h"
#include "transaction/verborgen.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <dirent.h>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qvt {

namespace {
// The journal and the before-states it keeps are the program's own: no size limit for them.
constexpr std::size_t OhneGrenze = std::numeric_limits<std::size_t>::max();
// The largest journal a start reads: sixteen times the largest data file.
constexpr std::uint64_t JournalGroesste = std::uint64_t{16} * GroessteDatei;
} // namespace

// A file handed to the writer thread. The writer reads inhalt and sets temp (empty when it
// failed: the commit then writes the file as usual), then fertig, under the writer's mutex;
// read alone, fertig tells that temp and summe are set.
struct TTransaktion::TVoraus {
    std::string name;
    std::shared_ptr<const TDateiInhalt> inhalt;
    bool fehlt = false;
    std::string temp;
    TDateiSumme summe; // of what temp holds
    std::atomic<bool> fertig{false};
};

struct TTransaktion::TEintrag {
    std::string name;
    std::shared_ptr<TDateiInhalt> inhalt; // the unit's state, shared with the store that has it
    TLeser leser = nullptr;               // what made inhalt
    bool offen = false;                   // a store has it
    bool existiert = false;               // as a regular file, in the unit's state
    bool geaendert = false;               // saved in the unit
    bool entfernen = false;               // the unit removes it (taking back a creation)
    // Bytes the unit writes as they are (taking back, restoring) while no store saved the
    // file: a store may read them, but its text of them need not be the same bytes.
    std::shared_ptr<const TDateiInhalt> roh;
    // Nothing of this name was on disk when the unit first looked: no link to follow, no
    // file to protect.
    bool fehlt = false;
    bool geprueft = false; // ziel checked; nothing else changes the folder meanwhile
    std::string ziel;      // where its save goes
    // What the disk holds when the unit begins: the journal's before-state.
    bool vorherBekannt = false;
    std::optional<std::string> vorher;
    std::uint64_t gesichertBei = 0; // the count of replay points at its last save
    bool kandidat = false;          // in kandidaten_
    std::shared_ptr<TVoraus> voraus;
};

// Bytes a unit puts into a file as they are: taking a command back or restoring it.
class TTransaktion::TRohInhalt : public TDateiInhalt {
public:
    explicit TRohInhalt(std::string bytes) : bytes_(std::move(bytes)) {}
    std::string Bytes(const std::string&) const override { return bytes_; }

private:
    std::string bytes_;
};

// Questions after which a unit looks up the folder's entries rather than the disk.
constexpr std::size_t OrdnerSortierenAb = 16;

// Files written ahead are handed to the writer this many at a time.
constexpr std::size_t VorausStapel = 16;

// One file of a commit.
struct TTransaktion::TDatei {
    TEintrag* e;
    std::string temp;
    TOffeneDatei offen;                 // written, for the flush once all are
    std::optional<TDateiSumme> nachher; // for the log's chain; nothing for a removed file
};

// The writer thread of the files written ahead: one at a time, in the order handed over.
class TTransaktion::TVorausSchreiber {
public:
    explicit TVorausSchreiber(const TDateisystem& fs) : fs_(fs), faden_([this] { Lauf(); }) {}
    // Finishes what was handed over first.
    ~TVorausSchreiber() {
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
        if (v.fertig.load(std::memory_order_acquire)) return;
        std::unique_lock<std::mutex> sperre(m_);
        fertig_.wait(sperre, [&] { return v.fertig.load(std::memory_order_acquire); });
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
            try {
                const std::string bytes = v->inhalt->Bytes(v->name);
                v->temp = fs_.SchreibeTemp(v->name, bytes, v->fehlt, false, v->name, false);
                v->summe = DateiSumme(bytes); // here, off the replay's path
                ungesichert_ += bytes.size();
            } catch (...) {
                v->temp.clear(); // written at the commit instead, where its error is reported
            }
            v->inhalt.reset();
            sperre.lock();
            v->fertig.store(true, std::memory_order_release);
            beschaeftigt_ = false;
            fertig_.notify_all();
            if (naechster_ == schlange_.size() && ungesichert_ >= FlushAb) {
                // A head start for the commit's flush, which then has little left to wait
                // for; its outcome is that flush's.
                ungesichert_ = 0;
                sperre.unlock();
                try {
                    fs_.FlushAlles(v->name, false);
                } catch (...) {
                }
                sperre.lock();
            }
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

TTransaktion::TTransaktion(TDateisystem& fs) : fs_(fs) {}

TTransaktion::~TTransaktion() {
    VorausAufraeumen();
}

TTransaktion::TEintrag* TTransaktion::Eintrag(const std::string& name) {
    for (const TZuletzt& z : zuletzt_)
        if (z.eintrag && *z.name == name) return z.eintrag;
    auto it = eintraege_.find(name);
    if (it == eintraege_.end()) return nullptr;
    zuletzt_[naechster_] = {&it->second->name, it->second.get()};
    naechster_ = (naechster_ + 1) % 2;
    return it->second.get();
}

TTransaktion::TEintrag& TTransaktion::Neu(const std::string& name) {
    auto e = std::make_unique<TEintrag>();
    e->name = name;
    TEintrag& neu = *e;
    eintraege_.emplace(name, std::move(e));
    return neu;
}

void TTransaktion::Abwarten(TEintrag& e) {
    if (e.voraus && schreiber_) schreiber_->Warte(*e.voraus);
}

void TTransaktion::VerwerfeVoraus(TEintrag& e) {
    if (!e.voraus) return;
    Abwarten(e);
    if (!e.voraus->temp.empty()) ::unlink(e.voraus->temp.c_str());
    e.voraus.reset();
}

void TTransaktion::VorausAufraeumen() {
    schreiber_.reset();
    for (auto& [name, e] : eintraege_)
        VerwerfeVoraus(*e);
}

void TTransaktion::Vergiss() {
    VorausAufraeumen();
    abgelegt_.clear();
    for (auto it = eintraege_.begin(); it != eintraege_.end();) {
        TEintrag& e = *it->second;
        if (!e.offen) {
            abgelegt_.push_back(std::move(it->second));
            it = eintraege_.erase(it);
            continue;
        }
        // Still open: its content is what the disk holds now, but the next unit looks again.
        e.geaendert = e.fehlt = e.geprueft = e.vorherBekannt = e.kandidat = e.entfernen = false;
        e.roh.reset();
        e.existiert = fs_.Existiert(e.name);
        e.vorher.reset();
        ++it;
    }
    NeueEinheit();
}

void TTransaktion::NeueEinheit() {
    kandidaten_.clear();
    vorausGehalten_.clear();
    zuletzt_[0] = zuletzt_[1] = {};
    ruhepunkte_ = 0;
    ordnerGeprueft_ = false;
    aufzeichnung_.reset();
    umschalten_.reset();
    ohneFall_.clear();
    ohneFallGelesen_ = false;
    ohneFallGefragt_ = false;
    ++ohneFallStand_;
    ++ohneFallVersion_;
}

void TTransaktion::SchreibeEinheit() {
    try {
        Schreibe();
    } catch (...) {
        // The files are back as they were; what the unit saved no longer counts.
        for (auto& [name, e] : eintraege_)
            e->geaendert = false;
        Vergiss();
        protokollHinweis_.reset(); // the error says more
        throw;
    }
    Vergiss();
    // Told once the unit is complete, not while its journal is on disk.
    if (protokollHinweis_) {
        const std::string text = std::move(*protokollHinweis_);
        protokollHinweis_.reset();
        if (ProtokollHinweis) ProtokollHinweis(text);
    }
}

void TTransaktion::Beginne() {
    if (tiefe_++ == 0) Vergiss();
}

void TTransaktion::Festschreiben() {
    if (tiefe_ == 0) throw std::logic_error("commit without a unit");
    if (--tiefe_ > 0) return;
    SchreibeEinheit();
}

void TTransaktion::Verwerfen() {
    tiefe_ = 0;
    VorausAufraeumen();
    eintraege_.clear();
    NeueEinheit();
}

void TTransaktion::Aufzeichnen(TAufzeichnung aufzeichnung) {
    aufzeichnung_ = std::move(aufzeichnung);
}

std::optional<std::string> TTransaktion::Umschalten(const TBefehlsDatei& datei) {
    if (tiefe_ == 0) throw std::logic_error("a switch outside a unit");
    TJournal satz = LiesBefehl(fs_, datei);
    auto kopf = KopfLesen(satz.kopf);
    struct TJetzt {
        std::optional<std::string> bytes;
        bool fehlt = false;
    };
    // First every file is checked, so that a refusal changes nothing.
    std::vector<TJetzt> jetzt;
    for (const TJournalEintrag& j : satz.eintraege) {
        if (Eintrag(j.name) && Eintrag(j.name)->geaendert)
            throw std::logic_error("a switch in a unit that saved");
        TJetzt x;
        x.bytes = fs_.Lies(j.name, &x.fehlt);
        // Anything but that file (a folder, a dangling link) is not what was left there.
        const bool gleich =
            j.nachher ? x.bytes && DateiSumme(*x.bytes) == *j.nachher : !x.bytes && x.fehlt;
        if (!gleich) return j.name;
        jetzt.push_back(std::move(x));
    }
    for (std::size_t i = 0; i < satz.eintraege.size(); ++i) {
        TJournalEintrag& j = satz.eintraege[i];
        if (TEintrag* alt = Eintrag(j.name); alt && !alt->offen) {
            zuletzt_[0] = zuletzt_[1] = {};
            eintraege_.erase(j.name);
        } else if (alt) {
            throw std::logic_error("a switch of a file a store has open");
        }
        TEintrag& e = Neu(j.name);
        e.existiert = j.vorher.has_value();
        e.entfernen = !j.vorher;
        e.roh = std::make_shared<TRohInhalt>(j.vorher ? std::move(*j.vorher) : std::string());
        e.inhalt = std::const_pointer_cast<TDateiInhalt>(e.roh); // what a store opens
        e.fehlt = jetzt[i].fehlt;
        e.vorher = std::move(jetzt[i].bytes);
        e.vorherBekannt = true;
        e.geaendert = true;
        if (e.entfernen) {
            // The name itself goes, never what a link there would point to.
            e.ziel = e.name;
            e.geprueft = true;
        }
    }
    kopf->zurueckgenommen = !kopf->zurueckgenommen;
    umschalten_ = TBefehlsSatz{datei, std::move(*kopf)};
    return std::nullopt;
}

void TTransaktion::Ersetze(const std::string& name, std::optional<std::string> bytes) {
    if (tiefe_ == 0) throw std::logic_error("a replacement outside a unit");
    if (TEintrag* alt = Eintrag(name)) {
        if (alt->offen || alt->geaendert)
            throw std::logic_error("a replacement of a file a store has open or saved");
        zuletzt_[0] = zuletzt_[1] = {};
        eintraege_.erase(name);
    }
    bool fehlt = false;
    std::optional<std::string> jetzt = fs_.Lies(name, &fehlt);
    TEintrag& e = Neu(name);
    e.existiert = bytes.has_value();
    e.entfernen = !bytes;
    e.roh = std::make_shared<TRohInhalt>(bytes ? std::move(*bytes) : std::string());
    e.inhalt = std::const_pointer_cast<TDateiInhalt>(e.roh);
    e.fehlt = fehlt;
    e.vorher = std::move(jetzt);
    e.vorherBekannt = true;
    e.geaendert = true;
    if (e.entfernen) {
        e.ziel = e.name;
        e.geprueft = true;
    }
}

void TTransaktion::OrdnerGelesen(std::vector<std::string> namen) {
    gelesen_ = std::move(namen);
    gelesenSortiert_ = false;
    ordnerFragen_ = 0;
}

bool TTransaktion::NichtImOrdner(const std::string& name) {
    // A name the folder's entries, just read under the book's lock, lack is not there: a
    // replay asks for each month's new files. Sorted for that once a unit has asked a few
    // times; a single command asks once or twice, which the disk answers sooner.
    if (tiefe_ == 0 || !gelesen_ || name.find('/') != std::string::npos) return false;
    if (!gelesenSortiert_) {
        if (++ordnerFragen_ < OrdnerSortierenAb) return false;
        std::sort(gelesen_->begin(), gelesen_->end());
        gelesenSortiert_ = true;
    }
    return !std::binary_search(gelesen_->begin(), gelesen_->end(), name);
}

bool TTransaktion::Existiert(const std::string& name) {
    // Outside a unit the disk answers: another program may have made the file meanwhile.
    if (TEintrag* e = Eintrag(name); e && tiefe_ > 0) return e->existiert;
    const TDateiArt art = NichtImOrdner(name) ? TDateiArt::Fehlt : fs_.Art(name);
    if (art == TDateiArt::Datei) return true;
    if (tiefe_ > 0 && art == TDateiArt::Fehlt) {
        // Asked again and again (a month's files before they are made): remembered.
        TEintrag& e = Neu(name);
        e.fehlt = e.vorherBekannt = true;
    }
    return false;
}

bool TTransaktion::Existiert(const TEintrag* griff) {
    if (!griff) throw std::logic_error("a question for a file that is not open");
    return tiefe_ > 0 ? griff->existiert : Existiert(griff->name);
}

bool TTransaktion::FehltGanz(const std::string& name) {
    const TEintrag* e = Eintrag(name);
    return tiefe_ > 0 && e && e->fehlt && !e->existiert;
}

void TTransaktion::OhneFallDazu(const std::string& name) {
    std::vector<std::string>& namen = ohneFall_[NameOhneFall(name)];
    const auto stelle = std::lower_bound(namen.begin(), namen.end(), name);
    if (stelle == namen.end() || *stelle != name) {
        namen.insert(stelle, name);
        ++ohneFallVersion_;
    }
}

template <class F> void TTransaktion::JedeDatei(F f) const {
    if (gelesen_ && tiefe_ > 0) { // outside a unit the disk answers
        for (const std::string& n : *gelesen_)
            f(n);
    } else if (DIR* d = ::opendir(".")) {
        while (dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") f(n);
        }
        ::closedir(d);
    }
    for (const auto& [n, e] : eintraege_)
        if (e->existiert && e->geaendert && n.find('/') == std::string::npos)
            f(n); // made by the unit, perhaps not on disk yet
}

const std::vector<std::string>& TTransaktion::GleichOhneFall(const std::string& name) {
    // Outside a unit the disk answers each time: another program may have made a file.
    if (!ohneFallGelesen_ || tiefe_ == 0) {
        if (tiefe_ == 0 || !ohneFallGefragt_) {
            // A command asks for one partner: the folder is read for that name alone. Letter
            // case keeps a name's length, so other lengths need no folding.
            ohneFallGefragt_ = tiefe_ > 0;
            const std::string gesucht = NameOhneFall(name);
            einzeln_.clear();
            JedeDatei([&](const std::string& n) {
                if (n.size() == gesucht.size() && NameOhneFall(n) == gesucht) einzeln_.push_back(n);
            });
            std::sort(einzeln_.begin(), einzeln_.end());
            einzeln_.erase(std::unique(einzeln_.begin(), einzeln_.end()), einzeln_.end());
            ++ohneFallStand_; // nothing of the lists before counts
            ++ohneFallVersion_;
            return einzeln_;
        }
        // A replay asks again and again: every name of the folder by its folded form.
        ohneFall_.clear();
        ++ohneFallStand_;
        ++ohneFallVersion_;
        JedeDatei([this](const std::string& n) { OhneFallDazu(n); });
        ohneFallGelesen_ = tiefe_ > 0;
    }
    static const std::vector<std::string> keine;
    const auto it = ohneFall_.find(NameOhneFall(name));
    return it == ohneFall_.end() ? keine : it->second;
}

std::shared_ptr<TDateiInhalt> TTransaktion::Oeffne(const std::string& name, TLeser lesen,
                                                   TEintrag** griff) {
    TEintrag* e = Eintrag(name);
    if (!e) {
        bool fehlt = NichtImOrdner(name);
        std::optional<std::string> bytes;
        if (!fehlt) bytes = fs_.Lies(name, &fehlt);
        TEintrag& neu = Neu(name);
        neu.fehlt = fehlt;
        neu.existiert = bytes.has_value();
        neu.inhalt = lesen(bytes ? std::string_view(*bytes) : std::string_view());
        neu.leser = lesen;
        neu.vorher = std::move(bytes);
        neu.vorherBekannt = true;
        e = &neu;
    } else {
        if (e->offen)
            throw TQvtFehler("Die Datei \"" + VollerName(name) + "\" ist bereits geöffnet");
        Abwarten(*e); // the store changes the state the writer reads
        if (!e->inhalt || e->leser != lesen) {
            std::string bytes;
            if (e->inhalt && e->existiert)
                bytes = e->inhalt->Bytes(name);
            else if (e->voraus && !e->voraus->temp.empty()) // its content went with the write
                bytes = fs_.Lies(e->voraus->temp, nullptr, false).value_or("");
            e->inhalt = lesen(bytes);
            e->leser = lesen;
        }
    }
    e->offen = true;
    if (griff) *griff = e;
    return e->inhalt;
}

void TTransaktion::PruefeSpeichern(const std::string& name,
                                   const std::function<std::string()>& neu) {
    PruefeSpeichern(Eintrag(name), neu);
}

void TTransaktion::PruefeSpeichern(TEintrag* e, const std::function<std::string()>& neu) {
    if (!e) throw std::logic_error("a save of a file that is not open");
    if (e->geprueft) return;
    const std::string& name = e->name;
    try {
        if (e->fehlt && name.find('/') == std::string::npos) {
            // Only the folder must take the temporary file, and every such file shares it.
            if (!ordnerGeprueft_) fs_.Speicherziel(name, true);
            ordnerGeprueft_ = true;
            e->ziel = name;
        } else {
            e->ziel = fs_.Speicherziel(name, e->fehlt);
        }
    } catch (const TQvtFehler&) {
        // A save that leaves the file with the bytes it has writes nothing and needs no
        // writable folder: a book on a read-only folder or medium can be opened and shown.
        // Checked again at the next save, which may change it.
        if (!neu) throw;
        if (!e->vorherBekannt) {
            e->vorher = fs_.Lies(name, nullptr, false, OhneGrenze);
            e->vorherBekannt = true;
        }
        if (!e->vorher || *e->vorher != neu()) throw;
        return;
    }
    e->geprueft = true;
}

void TTransaktion::Gespeichert(const std::string& name) {
    Gespeichert(Eintrag(name));
}

void TTransaktion::Gespeichert(TEintrag* griff) {
    if (!griff) throw std::logic_error("a save of a file that is not open");
    TEintrag& e = *griff;
    const std::string& name = e.name;
    VerwerfeVoraus(e);
    if (!e.existiert && ohneFallGelesen_ && name.find('/') == std::string::npos) OhneFallDazu(name);
    e.geaendert = e.existiert = true;
    e.entfernen = false;
    e.roh.reset();
    e.gesichertBei = ruhepunkte_;
    if (!e.kandidat) {
        e.kandidat = true;
        kandidaten_.push_back(&e);
    }
    if (tiefe_ > 0) return;
    SchreibeEinheit(); // outside a unit the save is a unit of its own
}

void TTransaktion::Geschlossen(const std::string& name) {
    Geschlossen(Eintrag(name));
}

void TTransaktion::Geschlossen(TEintrag* e) {
    if (!e) return;
    e->offen = false;
    if (tiefe_ > 0) return;
    // Outside a unit nothing is kept: the next store reads the disk.
    VerwerfeVoraus(*e);
    zuletzt_[0] = zuletzt_[1] = {};
    eintraege_.erase(std::string(e->name)); // the key, not the name the erase frees
}

void TTransaktion::Ruhepunkt() {
    if (tiefe_ == 0) return;
    ++ruhepunkte_;
    // Writing ahead only gives the commit a head start: when any step here fails (memory, a
    // thread), nothing has changed yet and the commit writes those files itself.
    try {
        // Files written ahead by now need their content no more: a replay of decades would
        // otherwise hold every closed month in memory. Read back from the temporary file
        // should one be opened again.
        std::vector<TEintrag*> nochGehalten;
        for (TEintrag* e : vorausGehalten_) {
            if (!e->voraus || !e->inhalt || e->offen) continue;
            if (schreiber_ && !schreiber_->Fertig(*e->voraus))
                nochGehalten.push_back(e);
            else if (!e->voraus->temp.empty())
                e->inhalt.reset();
        }
        vorausGehalten_.swap(nochGehalten);
        std::vector<TEintrag*> bleiben, bereit, eintraege;
        std::vector<std::shared_ptr<TVoraus>> neu;
        for (TEintrag* e : kandidaten_) {
            if (e->offen || e->gesichertBei + 1 >= ruhepunkte_) {
                bleiben.push_back(e); // open, or saved since the previous point: later
                continue;
            }
            // A file behind a link needs a flush of its own: left to the commit.
            if (!e->geaendert || e->voraus || !e->inhalt || e->ziel != e->name) continue;
            bereit.push_back(e);
        }
        // Handed over some at a time: every hand-over wakes the writer, which costs the
        // replay more than holding a few months' files a little longer.
        if (bereit.size() < VorausStapel) {
            bleiben.insert(bleiben.end(), bereit.begin(), bereit.end());
            bereit.clear();
        }
        for (TEintrag* e : bereit) {
            auto v = std::make_shared<TVoraus>();
            v->name = e->name;
            v->fehlt = e->fehlt;
            v->inhalt = e->inhalt;
            neu.push_back(std::move(v));
            eintraege.push_back(e);
        }
        if (!neu.empty()) {
            if (!schreiber_) schreiber_ = std::make_unique<TVorausSchreiber>(fs_);
            schreiber_->Auftraege(neu);
        }
        for (TEintrag* e : kandidaten_)
            e->kandidat = false;
        for (TEintrag* e : bleiben)
            e->kandidat = true;
        kandidaten_.swap(bleiben);
        for (std::size_t i = 0; i < neu.size(); ++i)
            eintraege[i]->voraus = std::move(neu[i]);
        vorausGehalten_.insert(vorausGehalten_.end(), eintraege.begin(), eintraege.end());
    } catch (...) {
    }
}

void TTransaktion::TempsTeilen() {
    std::vector<std::shared_ptr<TVoraus>> neu;
    std::vector<TEintrag*> eintraege;
    bool dieser = true;
    for (auto& [name, eintrag] : eintraege_) {
        TEintrag& e = *eintrag;
        // Files new to the book only, whose bytes nothing on disk can equal; as ahead, none
        // behind a link.
        if (!e.geaendert || e.voraus || e.entfernen || e.roh || !e.inhalt || !e.fehlt ||
            !e.geprueft || e.ziel != e.name)
            continue;
        dieser = !dieser;
        if (dieser) continue;
        auto v = std::make_shared<TVoraus>();
        v->name = e.name;
        v->fehlt = e.fehlt;
        v->inhalt = e.inhalt;
        neu.push_back(std::move(v));
        eintraege.push_back(&e);
    }
    if (neu.empty()) return;
    schreiber_->Auftraege(neu);
    for (std::size_t i = 0; i < neu.size(); ++i)
        eintraege[i]->voraus = std::move(neu[i]);
}

void TTransaktion::Schreibe() {
    // A command's record: its journal, kept once the unit is complete.
    std::optional<TBefehlsSatz> satz = umschalten_;
    std::vector<TBefehlsDatei> verfallen; // taken back before a new command: never restored
    std::size_t anzahl = 0;
    for (const auto& [name, e] : eintraege_)
        anzahl += e->geaendert;
    // Few files are flushed one by one; many at once, by a flush of the whole file system, as
    // are those a writer wrote ahead (it flushes none of its own).
    const bool vieleDateien = schreiber_ || anzahl > 8;
    // The writer, once done with what it has, takes every second of the files still without a
    // temporary file while this thread writes the others: two threads create a folder's files
    // in about two thirds of the time one takes. Where handing over fails, this thread
    // writes them all.
    if (schreiber_) {
        try {
            TempsTeilen();
        } catch (...) {
        }
    }

    std::vector<TDatei> dateien;
    std::vector<TJournalEintrag> journal;
    std::string journalTemp;
    bool journalDa = false;
    try {
        // A journal left by a unit that could not be put back must be dealt with first.
        if (anzahl > 0 || satz) {
            if (!fs_.Fehlt(JournalName))
                throw TQvtFehler("Ein unterbrochener Befehl ist noch nicht zurückgenommen (\"" +
                                 VollerName(JournalName) +
                                 "\"). Der nächste Start nimmt ihn zurück: bitte das Fenster "
                                 "schließen und wieder öffnen oder einen Befehl mit qvt geben; "
                                 "gelingt das nicht, nennt die Meldung die Dateien und was zu "
                                 "tun ist");
        }
        // Each file's temporary file at once, so that only one file's bytes are composed at a
        // time; until the journal is in place, temporary files are all a failure leaves.
        for (auto& [name, eintrag] : eintraege_) {
            TEintrag& e = *eintrag;
            if (!e.geaendert) continue;
            PruefeSpeichern(e.name, [&e] { return e.inhalt->Bytes(e.name); });
            if (!e.vorherBekannt) {
                e.vorher = fs_.Lies(e.ziel, nullptr, false, OhneGrenze);
                e.vorherBekannt = true;
            }
            std::optional<TDateiSumme> nachher;
            Abwarten(e); // a file the writer has may still be in its hands
            if (e.entfernen) {
                if (!e.vorher) {
                    e.geaendert = false;
                    continue;
                }
                dateien.push_back({&e, {}, {}, {}});
            } else if (e.voraus && !e.voraus->temp.empty()) {
                // Written ahead and not saved since: its temporary file is ready.
                nachher = e.voraus->summe;
                dateien.push_back({&e, std::move(e.voraus->temp), {}, {}});
                e.voraus.reset();
            } else {
                e.voraus.reset();
                const std::string neu = (e.roh ? *e.roh : *e.inhalt).Bytes(e.name);
                // A save that gives the file the bytes it holds leaves it alone: a start-up
                // that only reads writes nothing.
                if (e.vorher && *e.vorher == neu) {
                    e.geaendert = false;
                    continue;
                }
                nachher = DateiSumme(neu);
                dateien.push_back({&e, {}, {}, {}});
                TDatei& d = dateien.back();
                d.temp = fs_.SchreibeTemp(e.ziel, neu, e.fehlt, false, e.name, true,
                                          vieleDateien ? nullptr : &d.offen);
            }
            dateien.back().nachher = nachher;
            journal.push_back({e.name, e.vorher, nachher});
        }
        if (schreiber_) schreiber_->WarteAlle(); // idle from here on
        if (dateien.empty() && !satz) {
            const std::vector<TProtokollStand> keine;
            if (aufzeichnung_ && aufzeichnung_->auchOhneDateien)
                protokollHinweis_ = Protokolliere(fs_, Protokollzeile(dateien, std::nullopt),
                                                  ProtokollGrenze(), &keine);
            return;
        }
        gelesen_.reset(); // the folder changes from here on
        fs_.LegeVerzeichnisAn(BuchOrdner);
        if (!satz && aufzeichnung_ && aufzeichnung_->umkehrbar) {
            const TKorrekturStand stand = Korrekturstand(fs_);
            verfallen = stand.zurueckgenommen;
            verfallen.insert(verfallen.end(), stand.verworfen.begin(), stand.verworfen.end());
            const TAufzeichnung& a = *aufzeichnung_;
            const std::uint64_t nummer = stand.naechsteNummer;
            satz =
                TBefehlsSatz{{nummer, a.abschluesse, BefehlsDateiName(nummer, a.abschluesse)},
                             {nummer, false, a.abschluesse, a.zeit, a.aufruf, a.beschreibung, {}}};
            // Named in its head, they are never offered again once it is in place, whether or
            // not their removal after it reaches the disk.
            for (const TBefehlsDatei& d : verfallen)
                satz->kopf.verworfen.push_back(d.nummer);
            std::sort(satz->kopf.verworfen.begin(), satz->kopf.verworfen.end());
        }
        std::vector<const TJournalEintrag*> sicht;
        for (const TJournalEintrag& j : journal)
            sicht.push_back(&j);
        TOffeneDatei journalOffen;
        journalTemp = fs_.SchreibeTemp(
            JournalName, JournalText(satz ? KopfText(satz->kopf) : "", sicht), true, false,
            JournalName, true, vieleDateien ? nullptr : &journalOffen);
        if (vieleDateien) {
            fs_.FlushAlles(JournalName);
        } else {
            // Flushed once all are written, not each after its own write: the first flush
            // then commits the file system's journal for all of them.
            for (TDatei& d : dateien)
                if (d.offen.Offen()) fs_.FlushUndSchliesse(d.offen, d.e->name);
            fs_.FlushUndSchliesse(journalOffen, JournalName);
        }
        fs_.Umbenennen(journalTemp, JournalName, JournalName);
        journalTemp.clear();
        journalDa = true;
        fs_.FlushVerzeichnisVon(JournalName);
    } catch (...) {
        if (!journalTemp.empty()) ::unlink(journalTemp.c_str());
        for (const TDatei& d : dateien)
            if (!d.temp.empty()) ::unlink(d.temp.c_str());
        // A journal renamed but not flushed would only put back files that never changed.
        if (journalDa) ::unlink(JournalName);
        throw;
    }

    // The journal is on disk: from here on a failure puts the files back.
    std::size_t umbenannt = 0;
    try {
        for (TDatei& d : dateien) {
            if (d.e->entfernen)
                fs_.Entferne(d.e->ziel);
            else
                fs_.Umbenennen(d.temp, d.e->ziel, d.e->name);
            d.temp.clear();
            ++umbenannt;
        }
        std::vector<std::string> ordner; // a link's target may lie in another folder
        for (const TDatei& d : dateien) {
            const auto pos = d.e->ziel.rfind('/');
            std::string o = pos == std::string::npos ? std::string(".") : d.e->ziel.substr(0, pos);
            bool neu = true;
            for (const std::string& x : ordner)
                neu = neu && x != o;
            if (neu) {
                fs_.FlushVerzeichnisVon(d.e->ziel);
                ordner.push_back(std::move(o));
            }
        }
        // The log line before the unit is complete (before the journal goes or becomes the
        // record), flushed: a command that is done is in the log, and should a crash stop the
        // unit yet, the start puts it back and its line after this one says so. A line that
        // cannot be written is only told (the log changes no data file, and its append leaves
        // the log as it was): the unit goes on, complete as without a log.
        if (aufzeichnung_) {
            // The sums the journal holds already: the chain costs no reading of a file.
            std::vector<TProtokollStand> staende;
            for (const TDatei& d : dateien)
                staende.push_back({d.e->name, d.nachher});
            std::sort(staende.begin(), staende.end(),
                      [](const auto& a, const auto& b) { return a.name < b.name; });
            protokollHinweis_ = Protokolliere(
                fs_,
                Protokollzeile(dateien, satz ? std::optional<std::uint64_t>(satz->kopf.nummer)
                                             : std::nullopt),
                ProtokollGrenze(), &staende);
        }
        if (satz) {
            // The journal becomes the record in one rename: the unit is complete exactly when
            // the journal is gone, as without a record.
            fs_.Umbenennen(JournalName, satz->datei.name, satz->datei.name, true);
        } else {
            fs_.Entferne(JournalName);
        }
    } catch (...) {
        for (const TDatei& d : dateien)
            if (!d.temp.empty()) ::unlink(d.temp.c_str());
        Zuruecklegen(dateien, umbenannt);
        throw;
    }
    // The unit is complete: its files are in place and flushed. Should the removal of the
    // journal not reach the disk, the next start puts the whole unit back: still never mixed.
    bool satzFest = false;
    try {
        fs_.FlushVerzeichnisVon(JournalName);
        satzFest = true;
    } catch (const TQvtFehler&) {
    }
    // The records the new one dropped go only once it is on the disk: until then the start may
    // still put the command back, and they are restorable again. What is left here, the next
    // command finds in this record's head and removes.
    if (satzFest && !verfallen.empty()) {
        for (const TBefehlsDatei& d : verfallen) {
            try {
                fs_.Entferne(d.name);
            } catch (const TQvtFehler&) {
            }
        }
        try {
            fs_.FlushVerzeichnisVon(JournalName);
        } catch (const TQvtFehler&) {
        }
    }
    for (TDatei& d : dateien) {
        d.e->geaendert = d.e->fehlt = d.e->vorherBekannt = false;
        d.e->vorher.reset();
    }
    // Records the book no longer keeps; what fails here is tried again after the next command.
    if (satz && !umschalten_) {
        try {
            for (const TBefehlsDatei& d : UeberzaehligeBefehle(Befehlsdateien()))
                fs_.Entferne(d.name);
        } catch (const TQvtFehler&) {
        }
    }
}

std::string TTransaktion::Protokollzeile(const std::vector<TDatei>& dateien,
                                         std::optional<std::uint64_t> nummer) const {
    std::vector<std::string> namen;
    for (const TDatei& d : dateien)
        namen.push_back(d.e->name);
    const TAufzeichnung& a = *aufzeichnung_;
    return ProtokollZeile(a.zeit, nummer, a.aufruf, a.ergebnis, std::move(namen));
}

void TTransaktion::Zuruecklegen(std::vector<TDatei>& dateien, std::size_t n) {
    // Best effort: where this fails too, the journal stays and the next start does it.
    try {
        for (std::size_t i = 0; i < n; ++i) {
            const TEintrag& e = *dateien[i].e;
            if (!e.vorher) {
                fs_.Entferne(e.ziel);
            } else {
                const std::string temp = fs_.SchreibeTemp(e.ziel, *e.vorher, false, true, e.name);
                fs_.Umbenennen(temp, e.ziel, e.name);
            }
        }
        if (n > 0) fs_.FlushVerzeichnisVon(dateien.front().e->ziel);
        fs_.Entferne(JournalName);
        fs_.FlushVerzeichnisVon(JournalName);
    } catch (...) {
    }
}

std::vector<std::string> TTransaktion::Wiederherstellen() {
    gelesen_.reset(); // what it puts back is not in what a start read before
    beiseite_.clear();
    fremd_.clear();
    std::vector<std::string> namen;
    if (fs_.Fehlt(BuchOrdner)) return namen;
    fremd_ = PruefeVerborgenenOrdner();
    // Taking back a replay of a century keeps some 40 MB of before-states; a journal far larger
    // than any book is none of this program's, and reading it would only take all memory.
    if (struct stat st; ::lstat(JournalName, &st) == 0 && S_ISREG(st.st_mode) &&
                        static_cast<std::uint64_t>(st.st_size) > JournalGroesste)
        throw TVerborgenFehler(
            "Das Journal \"" + VollerName(JournalName) + "\" ist größer als " +
            std::to_string(JournalGroesste >> 30) + " GiB (" + std::to_string(st.st_size) +
            " Bytes) und damit kein Journal eines Befehls dieses Buchs; \"" + BeiseiteBefehl +
            "\" legt es beiseite (es bleibt erhalten), und das Buch öffnet "
            "sich mit den Dateien, wie sie sind");
    std::optional<std::string> text;
    try {
        text = fs_.LiesEigene(JournalName, true, OhneGrenze);
    } catch (const TQvtFehler& f) {
        throw TVerborgenFehler(f.what()); // replaced since the check: no wait helps either
    }
    if (text) {
        auto journal = JournalLesen(*text);
        if (!journal) {
            // Cut short or not whole: it was never in force, and no file was renamed under it.
            beiseite_ = JournalBeiseitelegen(fs_);
            RaeumeTempDateienAuf(BuchOrdner);
            return namen;
        }
        auto ablehnen = [&](const std::string& grund) {
            throw TVerborgenFehler(
                "Das Journal \"" + VollerName(JournalName) +
                "\" eines unterbrochenen Befehls kann nicht angewandt werden: " + grund +
                ". Die Dateien des Befehls sind " + JournalStaende(fs_, *journal) +
                ". Lässt sich die Ursache beheben, danach den Befehl wiederholen; sonst legt \"" +
                BeiseiteBefehl +
                "\" das Journal beiseite (es bleibt erhalten), und das Buch öffnet sich mit den "
                "Dateien in diesem Stand");
        };
        // Only the book's own files, with bytes a save could have left: a journal never
        // names anything outside its folder.
        if (auto mangel = JournalMangel(*journal)) ablehnen(*mangel);
        try {
            for (const TJournalEintrag& e : journal->eintraege) {
                if (e.vorher) {
                    const std::string ziel = fs_.Speicherziel(e.name);
                    if (fs_.Lies(ziel, nullptr, true, OhneGrenze) != e.vorher) {
                        const std::string temp =
                            fs_.SchreibeTemp(ziel, *e.vorher, false, true, e.name);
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
            ablehnen(grund);
        }
        fs_.Entferne(JournalName);
        fs_.FlushVerzeichnisVon(JournalName);
    }
    RaeumeTempDateienAuf(BuchOrdner);
    return namen;
}

void ProtokolliereOhneEinheit(TTransaktion& tx, const TAufzeichnung& a,
                              std::optional<std::uint64_t> nummer,
                              std::vector<std::string> dateien) {
    const std::string zeile =
        ProtokollZeile(a.zeit, nummer, a.aufruf, a.ergebnis, std::move(dateien));
    if (auto hinweis = Protokolliere(tx.Fs(), zeile))
        if (tx.ProtokollHinweis) tx.ProtokollHinweis(*hinweis);
}

} // namespace qvt
