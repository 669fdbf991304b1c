#include "store/dateisystem.h"

#include "store/fehler.h"
#include "store/ini.h"

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qvt {

namespace {

constexpr std::string_view TempMarke = ".tmp-";
constexpr std::size_t TempZufallsLaenge = 6; // the XXXXXX of mkstemp

[[noreturn]] void OeffnenFehler(const std::string& name, int fehler) {
    throw TQvtFehler("Datei " + VollerName(name) + " kann nicht geöffnet werden. " +
                     std::strerror(fehler));
}

[[noreturn]] void ErstellenFehler(const std::string& name, int fehler) {
    throw TQvtFehler("Datei \"" + VollerName(name) + "\" kann nicht erstellt werden. " +
                     std::strerror(fehler));
}

std::string Verzeichnis(const std::string& name) {
    auto pos = name.rfind('/');
    return pos == std::string::npos ? std::string(".") : name.substr(0, pos + 1);
}

std::string Basisname(const std::string& name) {
    auto pos = name.rfind('/');
    return pos == std::string::npos ? name : name.substr(pos + 1);
}

int FlushVerzeichnis(const std::string& verzeichnis, bool ganzesDateisystem) {
    int fd = ::open(verzeichnis.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int rc = 0;
    if (ganzesDateisystem && ::syncfs(fd) != 0) rc = errno;
    if (rc == 0 && ::fsync(fd) != 0) rc = errno;
    ::close(fd);
    return rc;
}

// Where a save of name goes: through a symbolic link to the file it names, as writing into the
// file would, so that the link stays a link and its target gets the bytes.
std::string Speicherziel(const std::string& name) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    char* echt = ::realpath(name.c_str(), nullptr);
    if (!echt) return name; // a dangling link is replaced like a missing file
    std::string ziel(echt);
    std::free(echt);
    return ziel;
}

// What a save checks before it writes, so that a replay saving into memory fails at the same
// line as a save to disk. A file that may not be written is not replaced behind its owner's
// back (the rename would allow it wherever the folder is writable); the temporary file needs a
// writable folder; a folder cannot be replaced by a file. True when ziel is a regular file,
// whose status is then in st. fehlt: ziel is known not to exist.
bool PruefeBeschreibbar(const std::string& ziel, const std::string& name, struct stat& st,
                        bool fehlt = false) {
    const bool da = !fehlt && ::stat(ziel.c_str(), &st) == 0;
    if (da) {
        if (S_ISDIR(st.st_mode)) ErstellenFehler(name, EISDIR);
        if (S_ISREG(st.st_mode) && ::access(ziel.c_str(), W_OK) != 0) ErstellenFehler(name, errno);
    }
    if (::access(Verzeichnis(ziel).c_str(), W_OK | X_OK) != 0) ErstellenFehler(name, errno);
    return da && S_ISREG(st.st_mode);
}

} // namespace

std::string VollerName(const std::string& name) {
    std::error_code ec;
    auto p = std::filesystem::absolute(name, ec);
    return ec ? name : p.lexically_normal().string();
}

bool IstTempDatei(std::string_view name) {
    if (name.size() < 1 + TempMarke.size() + TempZufallsLaenge || name.front() != '.') return false;
    return name.substr(name.size() - TempZufallsLaenge - TempMarke.size(), TempMarke.size()) ==
           TempMarke;
}

void RaeumeTempDateienAuf() {
    DIR* d = ::opendir(".");
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        struct stat st;
        if (IstTempDatei(e->d_name) && ::lstat(e->d_name, &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(e->d_name);
    }
    ::closedir(d);
}

// The writer thread of the files written ahead: one at a time, in the order handed over.
class TPosixDateisystem::TVorausSchreiber {
public:
    explicit TVorausSchreiber(const TPosixDateisystem& fs) : fs_(fs), faden_([this] { Lauf(); }) {}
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
        std::unique_lock<std::mutex> sperre(m_);
        fertig_.wait(sperre, [&] { return v.fertig; });
    }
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
                // A file behind a link elsewhere needs a flush of its own: left to the end.
                if (v->fehlt || Speicherziel(v->name) == v->name) {
                    const std::string bytes = v->inhalt->Text(v->name);
                    v->temp = fs_.SchreibeTemp(v->name, bytes, TFlush::Nein, false, v->fehlt);
                    ungesichert_ += bytes.size();
                }
            } catch (...) {
                v->temp.clear(); // written at the end instead, where its error is reported
            }
            v->inhalt.reset();
            sperre.lock();
            v->fertig = true;
            beschaeftigt_ = false;
            fertig_.notify_all();
            if (naechster_ == schlange_.size() && ungesichert_ >= FlushAb) {
                // A head start for the flush at the end, which then has little left to wait
                // for; its outcome is that flush's.
                ungesichert_ = 0;
                sperre.unlock();
                FlushVerzeichnis(".", true);
                sperre.lock();
            }
        }
    }

    static constexpr std::size_t FlushAb = 1u << 20; // bytes written ahead since the last flush

    const TPosixDateisystem& fs_;
    std::mutex m_;
    std::condition_variable arbeit_, fertig_;
    std::vector<std::shared_ptr<TVoraus>> schlange_; // from naechster_ on still to write
    std::size_t naechster_ = 0;
    bool ende_ = false, beschaeftigt_ = false;
    std::size_t ungesichert_ = 0; // the writer's own
    std::thread faden_;           // last: it starts once everything else is there
};

TPosixDateisystem::TPosixDateisystem(bool dauerhaft) : dauerhaft_(dauerhaft) {}

TPosixDateisystem::~TPosixDateisystem() {
    VorausAufraeumen();
    for (auto& [name, e] : puffer_)
        if (e.offen) e.offen->Loesen();
}

void TPosixDateisystem::Abwarten(TPufferEintrag& e) {
    if (e.voraus && schreiber_) schreiber_->Warte(*e.voraus);
}

void TPosixDateisystem::Verwerfen(TPufferEintrag& e) {
    if (!e.voraus) return;
    Abwarten(e);
    if (!e.voraus->temp.empty()) ::unlink(e.voraus->temp.c_str());
    e.voraus.reset();
}

void TPosixDateisystem::VorausAufraeumen() {
    schreiber_.reset();
    for (auto& [name, e] : puffer_)
        Verwerfen(e);
}

void TPosixDateisystem::Ruhepunkt() {
    if (!puffern_) return;
    ++ruhepunkte_;
    // Writing ahead only gives the end a head start: when any step here fails (memory, a
    // thread), nothing has changed yet and the end writes those files itself.
    try {
        std::vector<std::pair<const std::string*, TPufferEintrag*>> bleiben;
        std::vector<TPufferEintrag*> eintraege;
        std::vector<std::shared_ptr<TVoraus>> neu;
        for (const auto& k : kandidaten_) {
            TPufferEintrag& e = *k.second;
            if (e.offen || e.gesichertBei + 1 >= ruhepunkte_) {
                bleiben.push_back(k); // open, or saved since the previous point: later
                continue;
            }
            if (!e.geaendert || e.voraus || !e.inhalt) continue;
            auto v = std::make_shared<TVoraus>();
            v->name = *k.first;
            v->fehlt = e.fehlt;
            v->inhalt = e.inhalt;
            neu.push_back(std::move(v));
            eintraege.push_back(&e);
        }
        if (!neu.empty()) {
            if (!schreiber_) schreiber_ = std::make_unique<TVorausSchreiber>(*this);
            schreiber_->Auftraege(neu);
        }
        for (const auto& k : kandidaten_)
            k.second->kandidat = false;
        for (const auto& k : bleiben)
            k.second->kandidat = true;
        kandidaten_.swap(bleiben);
        for (std::size_t i = 0; i < neu.size(); ++i)
            eintraege[i]->voraus = std::move(neu[i]);
    } catch (...) {
    }
}

TPosixDateisystem::TPufferEintrag* TPosixDateisystem::Eintrag(const std::string& name) {
    for (const TZuletzt& z : zuletzt_)
        if (z.eintrag && *z.name == name) return z.eintrag;
    auto it = puffer_.find(name);
    if (it == puffer_.end()) return nullptr;
    zuletzt_[naechster_] = {&it->first, &it->second};
    naechster_ = (naechster_ + 1) % zuletzt_.size();
    return &it->second;
}

bool TPosixDateisystem::Existiert(const std::string& name) {
    if (puffern_) {
        if (TPufferEintrag* e = Eintrag(name)) return e->existiert;
    }
    struct stat st;
    if (::stat(name.c_str(), &st) == 0) return S_ISREG(st.st_mode);
    if (puffern_ && errno == ENOENT) {
        // Asked again and again (a month's files before they are made): remembered.
        TPufferEintrag e;
        e.fehlt = true;
        puffer_.emplace(name, std::move(e));
    }
    return false;
}

std::optional<std::string> TPosixDateisystem::LiesVonPlatte(const std::string& name, bool stoerbar,
                                                            bool* fehlt) {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) {
        if (fehlt) *fehlt = errno == ENOENT;
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    if (int f = stoerbar ? Gestoert(TAufruf::Oeffnen, name) : 0) OeffnenFehler(name, f);
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        OeffnenFehler(name, errno);
    }
    std::string inhalt;
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        inhalt.reserve(static_cast<std::size_t>(st.st_size));
    char puffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, puffer, sizeof puffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int f = errno;
            ::close(fd);
            OeffnenFehler(name, f);
        }
        if (n == 0) break;
        inhalt.append(puffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return inhalt;
}

std::string TPosixDateisystem::GespeicherterText(const std::string& name,
                                                 const TPufferEintrag& e) const {
    if (e.bytes) return *e.bytes;
    if (e.offen) return e.offen->GespeicherterText();
    return e.inhalt->Text(name);
}

std::optional<std::string> TPosixDateisystem::Lies(const std::string& name) {
    if (puffern_) {
        if (TPufferEintrag* e = Eintrag(name)) {
            if (!e->existiert) return std::nullopt;
            return GespeicherterText(name, *e);
        }
    }
    return LiesVonPlatte(name);
}

std::string TPosixDateisystem::SchreibeTemp(const std::string& name, std::string_view bytes,
                                            TFlush flush, bool stoerbar, bool fehlt) const {
    auto gestoert = [&](TAufruf a) { return stoerbar ? Gestoert(a, name) : 0; };
    const std::string verzeichnis = Verzeichnis(name);
    std::string temp = (verzeichnis == "." ? std::string() : verzeichnis) + "." + Basisname(name) +
                       std::string(TempMarke) + std::string(TempZufallsLaenge, 'X');
    if (int f = gestoert(TAufruf::Oeffnen)) ErstellenFehler(name, f);
    int fd = ::mkstemp(temp.data());
    if (fd < 0) ErstellenFehler(name, errno);
    auto scheitern = [&](int fehler) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        ErstellenFehler(name, fehler);
    };
    // The new file keeps the permission bits of the one it replaces.
    struct stat st;
    mode_t modus;
    if (!fehlt && ::stat(name.c_str(), &st) == 0) {
        modus = st.st_mode & 07777;
    } else if (puffern_) {
        modus = static_cast<mode_t>(neuerModus_); // the writer thread must not touch the umask
    } else {
        mode_t maske = ::umask(0);
        ::umask(maske);
        modus = 0666 & ~maske;
    }
    if (::fchmod(fd, modus) != 0) scheitern(errno);

    std::size_t geschrieben = 0;
    while (geschrieben < bytes.size()) {
        if (int f = gestoert(TAufruf::Schreiben)) scheitern(f);
        ssize_t n = ::write(fd, bytes.data() + geschrieben, bytes.size() - geschrieben);
        if (n < 0) {
            if (errno == EINTR) continue;
            scheitern(errno);
        }
        geschrieben += static_cast<std::size_t>(n);
    }
    if (flush == TFlush::Ja) {
        if (int f = gestoert(TAufruf::Flush)) scheitern(f);
        if (::fsync(fd) != 0) scheitern(errno);
    }
    int rc = ::close(fd);
    fd = -1;
    if (rc != 0) scheitern(errno);
    return temp;
}

void TPosixDateisystem::Ersetze(const std::string& temp, const std::string& name) {
    int f = Gestoert(TAufruf::Umbenennen, name);
    if (f == 0 && ::rename(temp.c_str(), name.c_str()) != 0) f = errno;
    if (f) {
        ::unlink(temp.c_str());
        ErstellenFehler(name, f);
    }
}

void TPosixDateisystem::SyncVerzeichnis(const std::string& name) {
    int f = Gestoert(TAufruf::Flush, name);
    if (f == 0) f = FlushVerzeichnis(Verzeichnis(name), false);
    if (f) ErstellenFehler(name, f);
}

void TPosixDateisystem::PruefeEinmal(const std::string& name, TPufferEintrag* e) {
    if (e && e->beschreibbar) return;
    struct stat st;
    if (e && e->fehlt)
        PruefeBeschreibbar(name, name, st, true); // no link, and no file to protect
    else
        PruefeBeschreibbar(Speicherziel(name), name, st);
    if (e) e->beschreibbar = true;
}

void TPosixDateisystem::Schreibe(const std::string& name, std::string_view bytes) {
    if (puffern_) {
        TPufferEintrag* alt = Eintrag(name);
        PruefeEinmal(name, alt);
        if (alt) Verwerfen(*alt);
        TPufferEintrag& e = puffer_[name];
        e.beschreibbar = true;
        e.gesichertBei = ruhepunkte_;
        e.bytes = std::string(bytes);
        e.inhalt.reset();
        e.existiert = e.geaendert = true;
        return;
    }
    const std::string ziel = Speicherziel(name);
    struct stat st;
    const bool da = PruefeBeschreibbar(ziel, name, st);
    // A save that would write the bytes the file already holds leaves it alone (a start-up
    // saves the open month's cash file this way): the same text, and no flush to wait for.
    if (da && static_cast<std::size_t>(st.st_size) == bytes.size()) {
        try {
            if (auto alt = LiesVonPlatte(ziel, false); alt && *alt == bytes) {
                // Still made durable, in case an earlier writer never flushed it; a clean
                // file costs no disk write here.
                if (dauerhaft_) {
                    int fd = ::open(ziel.c_str(), O_RDONLY | O_CLOEXEC);
                    if (fd >= 0) {
                        ::fsync(fd);
                        ::close(fd);
                    }
                }
                return;
            }
        } catch (const TQvtFehler&) {
            // Unreadable: then it is written anew.
        }
    }
    Ersetze(SchreibeTemp(ziel, bytes, dauerhaft_ || ziel != name ? TFlush::Ja : TFlush::Nein),
            ziel);
    if (dauerhaft_ || ziel != name)
        SyncVerzeichnis(ziel); // the flush at the end covers only this directory's file system
    else
        ungesichert_ = true;
}

bool TPosixDateisystem::Ausleihen(TIniStore& store) {
    if (!puffern_) return false;
    const std::string& name = store.Dateiname();
    TPufferEintrag* gefunden = Eintrag(name);
    if (!gefunden) {
        TPufferEintrag e;
        auto bytes = LiesVonPlatte(name, true, &e.fehlt);
        e.existiert = bytes.has_value();
        e.inhalt =
            std::make_shared<TIniInhalt>(bytes ? TIniInhalt::AusBytes(*bytes) : TIniInhalt());
        gefunden = &puffer_.emplace(name, std::move(e)).first->second;
    }
    TPufferEintrag& e = *gefunden;
    if (e.offen) throw TQvtFehler("Die Datei \"" + VollerName(name) + "\" ist bereits geöffnet");
    Abwarten(e); // the store may change the state the writer reads
    if (!e.inhalt) {
        e.inhalt = std::make_shared<TIniInhalt>(TIniInhalt::AusBytes(e.bytes ? *e.bytes : ""));
        e.bytes.reset();
    }
    e.offen = &store;
    store.Teilen(e.inhalt);
    return true;
}

void TPosixDateisystem::Zurueckgeben(TIniStore& store) {
    if (TPufferEintrag* e = Eintrag(store.Dateiname()); e && e->offen == &store) e->offen = nullptr;
}

void TPosixDateisystem::Uebernehmen(TIniStore& store) {
    TPufferEintrag* gefunden = Eintrag(store.Dateiname());
    if (!gefunden) throw std::logic_error("saved store without a buffer entry");
    TPufferEintrag& e = *gefunden;
    PruefeEinmal(store.Dateiname(), &e);
    Verwerfen(e);
    e.existiert = e.geaendert = true;
    e.gesichertBei = ruhepunkte_;
    if (!e.kandidat) {
        e.kandidat = true;
        kandidaten_.emplace_back(&puffer_.find(store.Dateiname())->first, &e);
    }
}

void TPosixDateisystem::PufferBeginnen() {
    mode_t maske = ::umask(0);
    ::umask(maske);
    neuerModus_ = 0666 & ~maske;
    ruhepunkte_ = 0;
    puffern_ = true;
}

void TPosixDateisystem::Aufnehmen(TIniStore& store) {
    // A store with unsaved changes does not hold the saved state; it keeps saving as text.
    if (!puffern_ || store.HatUngespeicherteAenderungen()) return;
    const std::string& name = store.Dateiname();
    if (puffer_.count(name)) return;
    TPufferEintrag e;
    struct stat st;
    e.existiert = ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    e.inhalt = store.GemeinsamerInhalt();
    e.offen = &store;
    puffer_.emplace(name, std::move(e));
    store.Teilen(store.GemeinsamerInhalt());
}

void TPosixDateisystem::PufferBeenden() {
    auto beenden = [&] {
        VorausAufraeumen();
        for (auto& [name, e] : puffer_)
            if (e.offen) e.offen->Loesen();
        puffer_.clear();
        kandidaten_.clear();
        zuletzt_ = {};
        puffern_ = false;
    };
    try {
        Sichern();
    } catch (...) {
        // Later commands must save to disk again, not into a buffer nobody writes.
        beenden();
        throw;
    }
    beenden();
}

void TPosixDateisystem::Sichern() {
    if (puffern_) {
        // Every changed file once: all temporary files first, one flush, then the renames.
        struct TTemp {
            const std::string* name;
            TPufferEintrag* eintrag;
            std::string ziel, temp;
        };
        std::vector<TTemp> temps;
        std::vector<std::string> fremdeZiele; // files behind links, flushed on their own
        try {
            if (schreiber_) schreiber_->WarteAlle();
            for (auto& [name, e] : puffer_) {
                if (!e.geaendert) continue;
                if (e.voraus && !e.voraus->temp.empty()) {
                    // Written ahead and not saved since: its temporary file is ready.
                    temps.push_back({&name, &e, name, std::move(e.voraus->temp)});
                    e.voraus.reset();
                    continue;
                }
                e.voraus.reset();
                std::string ziel = e.fehlt ? name : Speicherziel(name);
                const bool fremd = ziel != name;
                temps.push_back({&name, &e, ziel,
                                 SchreibeTemp(ziel, GespeicherterText(name, e),
                                              fremd ? TFlush::Ja : TFlush::Nein, true, e.fehlt)});
                if (fremd) fremdeZiele.push_back(std::move(ziel));
            }
            if (!temps.empty()) {
                int f = Gestoert(TAufruf::Flush, *temps.front().name);
                if (f == 0) f = FlushVerzeichnis(".", true);
                if (f) ErstellenFehler(*temps.front().name, f);
            }
            for (TTemp& t : temps) {
                Ersetze(t.temp, t.ziel);
                t.eintrag->geaendert = t.eintrag->fehlt = false;
                t.temp.clear();
            }
        } catch (...) {
            for (const TTemp& t : temps)
                if (!t.temp.empty()) ::unlink(t.temp.c_str());
            VorausAufraeumen();
            throw;
        }
        if (!temps.empty()) SyncVerzeichnis(*temps.front().name);
        for (const std::string& ziel : fremdeZiele)
            SyncVerzeichnis(ziel);
        return;
    }
    if (!ungesichert_) return;
    // syncfs covers the files renamed without a flush since the last one.
    if (int f = FlushVerzeichnis(".", true)) ErstellenFehler(".", f);
    ungesichert_ = false;
}

} // namespace qvt
