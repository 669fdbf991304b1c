#pragma once
// Which folder holds the book, the same for the window and qvt: -C VERZEICHNIS or --buchordner
// when given, else the folder QUORVANTEL_BUCH names, else the working directory.
#include <optional>
#include <string>

namespace qvt {

inline constexpr const char* BuchUmgebung = "QUORVANTEL_BUCH";

// The menu entry's book folder $HOME/Quorvantel (the home from the password database when HOME
// is unset) becomes the working directory; only its last folder is ever created (0700).
// Returns the error text, empty on success.
std::string InDenBuchordner();

// The folder QUORVANTEL_BUCH names; empty when it is unset or empty.
std::string BuchAusUmgebung();

// Makes ordner the working directory: 0, or the error number.
int InOrdnerWechseln(const std::string& ordner);
// The working directory, as the messages show it.
std::string Arbeitsverzeichnis();
// name as seen from the working directory now, so that it keeps naming the same file when the
// working directory changes. Nothing, and grund set, when the working directory is not known.
std::optional<std::string> AbsoluterName(const std::string& name, std::string& grund);

// Back to the working directory it was in, when it ends.
class TOrdnerWechsel {
public:
    // Throws TQvtFehler "Der Ordner "%s" kann nicht geöffnet werden. %s".
    explicit TOrdnerWechsel(const std::string& ordner);
    ~TOrdnerWechsel();
    TOrdnerWechsel(const TOrdnerWechsel&) = delete;
    TOrdnerWechsel& operator=(const TOrdnerWechsel&) = delete;

private:
    int alt_;
};

} // namespace qvt
