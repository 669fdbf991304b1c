#pragma once
// The guard of the book's hidden folder: what a book handed on from elsewhere holds there (a
// link, a hard link, a foreign journal) never makes the program act outside the book.
#include "base/dateinamen.h"
#include "base/fehler.h"
#include "base/ungespeichert.h"
#include "fs/dateisystem.h"
#include "transaction/journal.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

// A hidden folder or journal the program refuses to act on: the message names it and says
// what to do. A reader ends with it at once instead of waiting for the book to be quiet.
class TVerborgenFehler : public TQvtFehler {
public:
    using TQvtFehler::TQvtFehler;
};

// The command that sets a journal aside, as the messages name it.
inline constexpr const char* BeiseiteBefehl = "qvt journal-beiseitelegen";

// Checks, once a start, that .quorvantel is a real folder of the book (or absent) and that its
// journal, the journal's temporary files and the records are regular files with one name.
// Throws TVerborgenFehler naming what is not. Returns the entries named like records that are
// not records of this book: they are never read, and the start says so.
std::vector<std::string> PruefeVerborgenenOrdner();

// Why a journal (or a record) may not be applied: an entry that is no data file of the book,
// or a before-state no save leaves. Nothing when it may.
std::optional<std::string> JournalMangel(const TJournal& journal);

// What the data files a journal names hold now: before the command, after it, or neither.
std::string JournalStaende(const TDateisystem& fs, const TJournal& journal);

// Moves the journal aside as ".quorvantel/journal.beschaedigt-JJJJMMTT-hhmmss", so that it is
// kept but no start obeys it; returns the new name. Refuses (TVerborgenFehler) in a folder
// behind a link.
std::string JournalBeiseitelegen(const TDateisystem& fs);

// A name for a message: control bytes as \xHH, so that a NUL or a line end shows.
std::string Sichtbar(std::string_view name);

} // namespace qvt
