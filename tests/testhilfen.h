#pragma once
// Helpers shared by the test programs: scratch directories, file bytes, vector tables.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qvt::test {

// A fresh empty directory under the system's temp folder, removed again by the destructor.
class TTempVerzeichnis {
public:
    TTempVerzeichnis();
    ~TTempVerzeichnis();
    TTempVerzeichnis(const TTempVerzeichnis&) = delete;
    TTempVerzeichnis& operator=(const TTempVerzeichnis&) = delete;
    const std::filesystem::path& Pfad() const { return pfad_; }
    std::filesystem::path operator/(std::string_view name) const {
#ifdef _WIN32
        // The tests' names are UTF-8; a narrow name would be read in the ANSI code page there.
        return pfad_ / std::filesystem::path(std::u8string(name.begin(), name.end()));
#else
        return pfad_ / name;
#endif
    }

private:
    std::filesystem::path pfad_;
};

// Changes the working directory for the lifetime of the object.
class TArbeitsverzeichnis {
public:
    explicit TArbeitsverzeichnis(const std::filesystem::path& p);
    ~TArbeitsverzeichnis();

private:
    std::filesystem::path alt_;
};

std::string LiesDatei(const std::filesystem::path& p);
// A log's text with the chain's fields ("#S:", "#V:", "#Z:") taken from every line, for the
// tests of what a line says; the chain has tests of its own.
std::string OhneKette(std::string_view protokoll);
void SchreibeDatei(const std::filesystem::path& p, std::string_view bytes);
// Everything in a book folder, by path below it: a file's bytes, "<Ordner>", "<Verweis auf
// ZIEL>" for a symbolic link (not followed), "<anders>" for a FIFO, device or socket. The
// hidden folder itself and its log, which records refusals too, are left out; the command
// records in it are listed.
std::map<std::string, std::string> Bestand(const std::filesystem::path& dir);
// Windows-1252 bytes with CR LF from a UTF-8 text written with plain "\n".
std::string AlsDatei(std::string_view utf8MitLf);
std::string HexZuBytes(std::string_view hex);
std::string BytesZuHex(std::string_view bytes);
// Rows of a tab-separated table under tests/data (header line skipped).
std::vector<std::vector<std::string>> LiesTabelle(const std::string& relativerPfad);
std::string Testdaten(const std::string& relativerPfad);
// f with the rights of an ordinary user: root may read and write any file, so as root f runs
// in a child process as "nobody", which then owns the directory dir. Only the result of f
// crosses back, so f checks what it needs itself.
bool OhneRootRechte(const std::filesystem::path& dir, const std::function<bool()>& f);

} // namespace qvt::test
