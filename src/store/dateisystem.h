#pragma once
// The file layer under every store: whole-file reads and atomic replacing writes.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qvt {

class TIniStore;
class TIniInhalt;

class TDateisystem {
public:
    virtual ~TDateisystem() = default;
    // The whole file, or nothing when no regular file of that name exists.
    // Throws TQvtFehler "Datei %s kann nicht geöffnet werden. %s" when it exists but cannot be
    // read.
    virtual std::optional<std::string> Lies(const std::string& name) = 0;
    // True for a regular file only; a directory of that name does not count.
    virtual bool Existiert(const std::string& name) = 0;
    // Replaces the file as a whole or not at all.
    // Throws TQvtFehler "Datei "%s" kann nicht erstellt werden. %s".
    virtual void Schreibe(const std::string& name, std::string_view bytes) = 0;
    // Makes every write so far durable.
    virtual void Sichern() = 0;

    // A layer that keeps saved files in memory shares their parsed state with the store that
    // opens them (true), takes it back on release, and is told of each save.
    virtual bool Ausleihen(TIniStore&) { return false; }
    // A script replay saves into memory and writes each changed file once at its end.
    virtual void PufferBeginnen() {}
    // A store opened before the buffering began shares its state with it from now on.
    virtual void Aufnehmen(TIniStore&) {}
    virtual void PufferBeenden() { Sichern(); }
    // A point in a replay (a month's closing) after which a file saved only before the previous
    // such point is not expected to change again: it may be written ahead, off the replay's path.
    virtual void Ruhepunkt() {}
    virtual void Zurueckgeben(TIniStore&) {}
    virtual void Uebernehmen(TIniStore&) {}
};

// The system calls the POSIX layer can be told to fail, for tests of the save paths.
enum class TAufruf { Oeffnen, Schreiben, Flush, Umbenennen };

// The working directory's files through POSIX calls.
class TPosixDateisystem : public TDateisystem {
public:
    // dauerhaft: each write is flushed to disk (file before the rename, directory after).
    explicit TPosixDateisystem(bool dauerhaft = true);
    ~TPosixDateisystem() override;

    std::optional<std::string> Lies(const std::string& name) override;
    bool Existiert(const std::string& name) override;
    void Schreibe(const std::string& name, std::string_view bytes) override;
    void Sichern() override;

    // While buffering, saves stay in memory and everything reads the saved state from there;
    // Sichern writes each changed file once (temporary files written and flushed, then
    // renamed, then the directory flushed). Nothing else may use the directory meanwhile.
    void PufferBeginnen() override;
    void Aufnehmen(TIniStore& store) override;
    // Sichern, then back to saving at once (also when Sichern fails).
    void PufferBeenden() override;

    // Hands files that stayed unsaved since the previous point to a writer thread, which
    // writes their temporary files; Sichern then only renames them. A file saved again is
    // written anew at the end. The fault seam applies to the end only: what fails ahead is
    // written again there.
    void Ruhepunkt() override;

    bool Ausleihen(TIniStore& store) override;
    void Zurueckgeben(TIniStore& store) override;
    void Uebernehmen(TIniStore& store) override;

    // Fault seam: called before each system call; a non-zero result is taken as that call's errno.
    std::function<int(TAufruf, const std::string& name)> Stoerung;

private:
    // A file handed to the writer thread. The writer reads inhalt and sets temp (empty when it
    // failed: the end then writes the file as usual); fertig is guarded by its mutex.
    struct TVoraus {
        std::string name;
        std::shared_ptr<const TIniInhalt> inhalt;
        bool fehlt = false;
        std::string temp;
        bool fertig = false;
    };
    class TVorausSchreiber;
    struct TPufferEintrag {
        std::shared_ptr<TIniInhalt> inhalt; // the saved state, parsed
        std::optional<std::string> bytes;   // or as text, from a store that did not share it
        TIniStore* offen = nullptr;         // the store sharing it now
        bool existiert = false;
        bool geaendert = false;
        bool beschreibbar = false; // checked once: nothing else changes the directory meanwhile
        // Nothing of this name was there (no file, folder or link that leads anywhere), so a
        // save need not look for one.
        bool fehlt = false;
        std::uint64_t gesichertBei = 0;  // the count of replay points at its last save
        bool kandidat = false;           // in kandidaten_
        std::shared_ptr<TVoraus> voraus; // written ahead, or being written
    };
    // Waits until the writer is done with the entry's file; Verwerfen also drops what it wrote,
    // before the saved state changes.
    void Abwarten(TPufferEintrag& e);
    void Verwerfen(TPufferEintrag& e);
    void VorausAufraeumen();
    void PruefeEinmal(const std::string& name, TPufferEintrag* e);

    // stoerbar: the fault seam applies (not to the comparison read before a save).
    // fehlt: set to whether nothing of that name exists.
    std::optional<std::string> LiesVonPlatte(const std::string& name, bool stoerbar = true,
                                             bool* fehlt = nullptr);
    // flush: fsync before the rename (else the flush at the end covers it). stoerbar: the
    // fault seam applies.
    enum class TFlush { Nein, Ja };
    // fehlt: name is known not to exist, so the new file gets the umask's permissions.
    std::string SchreibeTemp(const std::string& name, std::string_view bytes, TFlush flush,
                             bool stoerbar = true, bool fehlt = false) const;
    void Ersetze(const std::string& temp, const std::string& name);
    void SyncVerzeichnis(const std::string& name);
    std::string GespeicherterText(const std::string& name, const TPufferEintrag& e) const;
    int Gestoert(TAufruf a, const std::string& name) const {
        return Stoerung ? Stoerung(a, name) : 0;
    }

    bool dauerhaft_;
    bool ungesichert_ = false;
    bool puffern_ = false;
    std::unordered_map<std::string, TPufferEintrag> puffer_;
    // The entry of a file, or null. An operation asks for the same one or two files again and
    // again, so the last two answers are kept (the map's nodes do not move).
    TPufferEintrag* Eintrag(const std::string& name);
    struct TZuletzt {
        const std::string* name = nullptr;
        TPufferEintrag* eintrag = nullptr;
    };
    std::array<TZuletzt, 2> zuletzt_{};
    std::size_t naechster_ = 0;
    std::uint64_t ruhepunkte_ = 0;
    // The entries saved since they were last written ahead, for the next replay point to look
    // at: a book has hundreds of files, a month saves a few dozen.
    std::vector<std::pair<const std::string*, TPufferEintrag*>> kandidaten_;
    unsigned neuerModus_ = 0; // permission bits of a new file, from the umask at the start
    std::unique_ptr<TVorausSchreiber> schreiber_;
};

// The full name of a file of the working directory, as the messages show it.
std::string VollerName(const std::string& name);

// Temporary files of interrupted saves look like this, never like a data file.
bool IstTempDatei(std::string_view name);
// Removes temporary files left in the working directory by an interrupted save.
void RaeumeTempDateienAuf();

} // namespace qvt
