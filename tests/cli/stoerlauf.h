#pragma once
// qvt under the preloaded library qvt_stoerung (killed or failing at its n-th file-system call
// on the book), whole book folders compared byte for byte, and the commands the crash and fault
// tables run.
#include "cli/qvtlauf.h"
#include "testhilfen.h"

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qvt::test {

// Every regular file of a book folder by its path inside it, bytes as they are; the hidden
// folder .quorvantel/ (the journal's) is left out.
using TBaum = std::map<std::string, std::string>;
TBaum LiesBaum(const std::filesystem::path& dir);
// nach becomes a copy of von (any earlier content removed).
void KopiereBuch(const std::filesystem::path& von, const std::filesystem::path& nach);
// How ist differs from davor and from danach, a file a line, for a failure message.
std::string Abweichung(const TBaum& ist, const TBaum& davor, const TBaum& danach);

struct TStoerung {
    std::string arten;           // kinds counted, comma-separated; empty: all
    long bei = 0;                // the counted call hit; 0: none
    std::string aktion = "kill"; // or the errno the call fails with, e.g. "ENOSPC"
};

struct TGestoerterLauf : TLauf {
    // The counted calls of the chosen kinds, and of each kind; -1 and empty when the process
    // did not exit.
    long gezaehlt = -1;
    std::map<std::string, long> jeArt;
    // "n kind function what", one per counted call, when asked for.
    std::vector<std::string> protokoll;
};

TGestoerterLauf QvtGestoert(const std::vector<std::string>& argumente, const TStoerung& s,
                            bool protokollieren = false);

// The value of schluessel in [sektion] of a data file's bytes.
std::optional<std::string> IniWert(const std::string& bytes, const std::string& sektion,
                                   const std::string& schluessel);
// The lines of [sektion], without its header.
std::optional<std::string> IniSektion(const std::string& bytes, const std::string& sektion);
// Whether the text has a line starting with "Fehler: ".
bool HatFehlerzeile(const std::string& text);

// A command of the tables: the book it starts from and its arguments.
struct TBefehlsFall {
    std::string name;
    bool leeresBuch = false; // else the small history (a pact, one closed month, April open)
    std::vector<std::string> argumente; // after "-C BUCH"; "@GESCHICHTE" is the 10-year script
    bool teuer = false;                 // many calls: the fault table rotates the errnos
};
const std::vector<TBefehlsFall>& BefehlsFaelle();
std::string FallName(const TBefehlsFall& fall); // for the test names
inline void PrintTo(const TBefehlsFall& fall, std::ostream* os) {
    *os << fall.name;
}

// A scratch folder with the books before the commands and the scripts they need.
class TWerkstatt {
public:
    TWerkstatt(); // throws when a book cannot be made
    const std::filesystem::path& Vorher(const TBefehlsFall& fall) const {
        return fall.leeresBuch ? leer_ : geschichte_;
    }
    const std::filesystem::path& MitGeschichte() const { return geschichte_; }
    // The command line for the book folder buch.
    std::vector<std::string> Argumente(const TBefehlsFall& fall,
                                       const std::filesystem::path& buch) const;
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

private:
    TTempVerzeichnis dir_;
    std::filesystem::path geschichte_, leer_, skript_;
};

} // namespace qvt::test
