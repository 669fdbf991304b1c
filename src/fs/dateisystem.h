#pragma once
// The POSIX file system under the book: whole-file reads, temporary files, flushes, renames.
// It knows nothing of what the files hold; the transaction above decides what to write when.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

// The largest data file or booking script that is read, far above any real book (thirty years
// of fifty partners take a script of about 1 MiB and a pact file of some 100 KiB): a larger one
// is refused, so that no file can make the program take all memory.
inline constexpr std::size_t GroessteDatei = std::size_t{64} << 20;
// Why such a file is not read, for the error naming it: "größer als 64 MiB (n Bytes); ...".
std::string ZuGrossGrund(unsigned long long bytes);

// The system calls the file system can be told to fail, for tests of the save paths.
enum class TAufruf { Oeffnen, Schreiben, Flush, Umbenennen, Entfernen };

// What the file system did to the disk, as a model of the disk in the tests follows it.
enum class TVorgang {
    Geoeffnet,      // a file opened for writing (fd), created when name was missing
    Geschrieben,    // bytes appended to the file fd
    Geflusht,       // the file fd flushed (fsync, fdatasync)
    Umbenannt,      // name renamed to mehr
    Entfernt,       // name removed, where it was there
    OrdnerAngelegt, // the directory name made
    OrdnerGeflusht, // the directory holding name flushed (FlushVerzeichnisVon)
    AllesGeflusht   // every file and directory of the file system flushed (syncfs)
};

// Told of each change to the disk right after it is made, from any thread that writes.
class TBeobachter {
public:
    virtual void Vorgang(TVorgang v, int fd, std::string_view name, std::string_view mehr) = 0;

protected:
    ~TBeobachter() = default;
};

// What a name is in the folder: nothing at all, a regular file (also behind a link), or
// something else (a folder, a device, a dangling link).
enum class TDateiArt { Fehlt, Datei, Anderes };

// A temporary file written and still open, so that its flush can wait until the other files
// of the save are written: the first flush then commits the file system's journal for all of
// them, and the others find little left to do. Closed with the object.
class TOffeneDatei {
public:
    TOffeneDatei() = default;
    TOffeneDatei(TOffeneDatei&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    TOffeneDatei& operator=(TOffeneDatei&& o) noexcept;
    TOffeneDatei(const TOffeneDatei&) = delete;
    TOffeneDatei& operator=(const TOffeneDatei&) = delete;
    ~TOffeneDatei();
    bool Offen() const { return fd_ >= 0; }

private:
    friend class TDateisystem;
    int fd_ = -1;
};

class TDateisystem {
public:
    // dauerhaft: what a commit writes is flushed to disk (files and directories); without it
    // nothing is flushed, which tests use for speed.
    explicit TDateisystem(bool dauerhaft = true);

    bool Dauerhaft() const { return dauerhaft_; }

    // The whole file, or nothing when no regular file of that name exists (a folder, a link
    // that leads nowhere). Throws TQvtFehler "Datei %s kann nicht geöffnet werden. %s" when it
    // exists but cannot be read, when it is a FIFO, a device or a socket, or a link to one or
    // to anything outside the book folder, and when it is larger than grenze. fehlt: set to
    // whether nothing at all of that name exists (no file, folder or link). stoerbar: the
    // fault seam applies.
    std::optional<std::string> Lies(const std::string& name, bool* fehlt = nullptr,
                                    bool stoerbar = true, std::size_t grenze = GroessteDatei) const;
    // The same without the fault seam, into puffer, whose memory serves the next file too: for
    // reading every file of a book once. False where Lies gives nothing.
    bool LiesInPuffer(const std::string& name, std::string& puffer) const;
    // A file of the program's own in the book's hidden folder: never through a link, and only a
    // regular file with no other name (a hard link would let the program act on a file
    // elsewhere). Nothing when there is no such name; else throws TQvtFehler "Datei %s kann
    // nicht geöffnet werden. %s" naming it and what to do.
    std::optional<std::string> LiesEigene(const std::string& name, bool stoerbar = true,
                                          std::size_t grenze = GroessteDatei) const;
    // True for a regular file only; a directory of that name does not count.
    bool Existiert(const std::string& name) const;
    // Nothing of that name is there, not even a dangling link.
    bool Fehlt(const std::string& name) const;
    TDateiArt Art(const std::string& name) const;

    // Where a save of name goes, checked before anything is written: through a symbolic link
    // to the file it names, so that the link stays a link, when that is a regular file in the
    // book folder (the working directory) or below it. Only a regular file is ever replaced:
    // not a file that may not be written, behind its owner's back, nor a folder, a FIFO, a
    // device, a socket or a link that leads nowhere or out of the book folder; and the
    // temporary file needs a writable folder. fehlt: name is known not to exist.
    // Throws TQvtFehler "Datei "%s" kann nicht erstellt werden. %s" naming name.
    std::string Speicherziel(const std::string& name, bool fehlt = false) const;

    // Writes bytes to a new temporary file beside ziel and returns its name, "." + the name of
    // fehlerName (the data file) + ".tmp-XXXXXX". The file keeps the permission bits of ziel
    // (unless fehlt), else those the umask gives a new file.
    // flush: fsync before closing. stoerbar: the fault seam applies. Errors name fehlerName.
    // offen, when given: the file is left open in it, unflushed, for FlushUndSchliesse.
    std::string SchreibeTemp(const std::string& ziel, std::string_view bytes, bool fehlt,
                             bool flush, const std::string& fehlerName, bool stoerbar = true,
                             TOffeneDatei* offen = nullptr) const;
    // Flushes and closes a file SchreibeTemp left open; errors name fehlerName.
    void FlushUndSchliesse(TOffeneDatei& datei, const std::string& fehlerName) const;
    // Renames von over nach; errors name fehlerName. von is removed when the rename fails,
    // unless vonBehalten (a journal must outlive a failed rename).
    void Umbenennen(const std::string& von, const std::string& nach, const std::string& fehlerName,
                    bool vonBehalten = false) const;
    // Appends lines (each ending with LF) to name, created when missing, and flushes them.
    // A line an interrupted append left unfinished is ended first; a failed append leaves the
    // file as it was. Neither name nor its folder is followed where it is a link, and only a
    // regular file with no other name is written: anything else is an error naming name.
    // False, and nothing appended, when the file is not empty and the lines would take it past
    // grenze bytes.
    bool HaengeZeilenAn(const std::string& name, std::string_view zeilen,
                        std::uint64_t grenze = UINT64_MAX) const;
    // Removes name; nothing to remove is not an error.
    void Entferne(const std::string& name) const;
    // Flushes the directory holding name (its entries: renames and removals).
    void FlushVerzeichnisVon(const std::string& name) const;
    // Flushes every file written so far on the file system of the directory holding name.
    void FlushAlles(const std::string& name, bool stoerbar = true) const;
    // Creates the directory when it is missing (and flushes its parent then).
    void LegeVerzeichnisAn(const std::string& name) const;

    // Why the book in the working directory cannot be written, as the system tells it: its
    // folder or its hidden folder (verborgen) is on a file system mounted read-only, or this
    // user may not write it. Nothing when the book can be written. Asked once per start, never
    // per save.
    std::optional<std::string> Schreibschutz(const std::string& verborgen) const;

    // Fault seam: called before each system call; a non-zero result is taken as that call's
    // errno.
    std::function<int(TAufruf, const std::string& name)> Stoerung;
    // For tests only; none by default.
    TBeobachter* Beobachter = nullptr;
    // For tests, where root writes any folder: a non-zero result is the errno of the check
    // that the folder named may be written.
    std::function<int(const std::string& ordner)> SchreibschutzStoerung;

    // Removes what a failed or dropped save leaves (a temporary file, a journal not yet in
    // force), as Entferne does; what cannot be removed stays for a start's clean-up, which is
    // no error: false then.
    bool Wegraeumen(const std::string& name) const;
    // The size of the regular file name (never behind a link); nothing for anything else.
    std::optional<std::uint64_t> Groesse(const std::string& name) const;

private:
    int Gestoert(TAufruf a, const std::string& name) const {
        return Stoerung ? Stoerung(a, name) : 0;
    }
    void Melde(TVorgang v, int fd, std::string_view name = {}, std::string_view mehr = {}) const {
        if (Beobachter) Beobachter->Vorgang(v, fd, name, mehr);
    }

    bool dauerhaft_;
    unsigned neuerModus_; // permission bits of a new file, from the umask at the start
};

// A file name as the desktops' file systems compare names, which ignore letter case: the
// UTF-8 name with every letter of Windows-1252 in its small form (A-Z, the Latin-1 capitals
// and S, OE, Z and Y with their marks). Two names denote the same file there when these agree.
std::string NameOhneFall(std::string_view name);

// The full name of a file of the working directory, as the messages show it.
std::string VollerName(const std::string& name);

// A temporary file of an interrupted save of a data file or of the journal: "." + name +
// ".tmp-" + six letters or digits, the name ending with ".qvt" or being "journal". No data
// file's name looks like this, and no file of another program that has not that shape.
bool IstTempDatei(std::string_view name);
// Removes temporary files left in the directory by an interrupted save.
// uebrig, when given, gets the names of the entries that stay (without "." and ".."). False
// when the directory could not be read, or not to its end.
bool RaeumeTempDateienAuf(const std::string& verzeichnis = ".",
                          std::vector<std::string>* uebrig = nullptr);
// The names in a directory, without "." and ".."; none when it cannot be read.
std::vector<std::string> Verzeichnisinhalt(const std::string& verzeichnis);

} // namespace qvt
