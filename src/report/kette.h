#pragma once
// The log's chain checked: each line's own sum, each line's sum of the line before, and the
// state of the data files the chain's lines leave against the files on disk.
#include "report/pruefen.h"

#include <cstddef>
#include <string>
#include <vector>

namespace qvt {

struct TKettenPruefung {
    bool begonnen = false;        // the log holds a chain
    std::size_t zeilen = 0;       // the log's lines
    std::size_t letzte = 0;       // the number of the last chained line
    std::string zeit;             // its time
    std::vector<TBefund> brueche; // lines removed or changed
    std::vector<TBefund> dateien; // data files changed, added or removed outside the program
};
// The log of the book in verzeichnis ("." the working directory, the only one the log is read
// from today) followed from its first line, and its last state against the files.
TKettenPruefung PruefeKette(const std::string& verzeichnis = ".");
// Every finding of the chain; none for a book whose files only the program changed, and none
// for a log that holds no chain yet.
std::vector<TBefund> KettenBefunde(const std::string& verzeichnis = ".");
// One line for a printed report's footer: whether the chain was intact when it was printed.
std::string KettenVermerk(const std::string& verzeichnis);

} // namespace qvt
