#pragma once
// The file layer under every store: whole-file reads and atomic replacing writes.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qvt {

class TDateisystem {
public:
    virtual ~TDateisystem() = default;
    // The whole file, or nothing when no regular file of that name exists.
    // Throws TQvtFehler "Datei %s kann nicht geöffnet werden. %s" when it exists but cannot be read.
    virtual std::optional<std::string> Lies(const std::string& name) = 0;
    // True for a regular file only; a directory of that name does not count.
    virtual bool Existiert(const std::string& name) = 0;
    // Replaces the file as a whole or not at all.
    // Throws TQvtFehler "Datei "%s" kann nicht erstellt werden. %s".
    virtual void Schreibe(const std::string& name, std::string_view bytes) = 0;
    // Makes every write so far durable.
    virtual void Sichern() = 0;
};

// The system calls the POSIX layer can be told to fail, for tests of the save paths.
enum class TAufruf { Oeffnen, Schreiben, Flush, Umbenennen };

// The working directory's files through POSIX calls.
class TPosixDateisystem : public TDateisystem {
public:
    // dauerhaft: each write is flushed to disk (file before the rename, directory after).
    explicit TPosixDateisystem(bool dauerhaft = true) : dauerhaft_(dauerhaft) {}

    std::optional<std::string> Lies(const std::string& name) override;
    bool Existiert(const std::string& name) override;
    void Schreibe(const std::string& name, std::string_view bytes) override;
    void Sichern() override;

    void SetzeDauerhaft(bool dauerhaft) { dauerhaft_ = dauerhaft; }

    // Fault seam: called before each system call; a non-zero result is taken as that call's errno.
    std::function<int(TAufruf, const std::string& name)> Stoerung;

private:
    int Gestoert(TAufruf a, const std::string& name) const { return Stoerung ? Stoerung(a, name) : 0; }
    bool dauerhaft_;
    bool ungesichert_ = false;
};

// The full name of a file of the working directory, as the messages show it.
std::string VollerName(const std::string& name);

// Temporary files of interrupted saves look like this, never like a data file.
bool IstTempDatei(std::string_view name);
// Removes temporary files left in the working directory by an interrupted save.
void RaeumeTempDateienAuf();

} // namespace qvt
