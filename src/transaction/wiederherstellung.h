#pragma once
// A start's recovery: every file an interrupted unit changed is put back as its journal says,
// before anything else of the book is read.
#include "fs/dateisystem.h"
#include "transaction/journal.h"

#include <string>
#include <vector>

namespace qvt {

class TWiederherstellung {
public:
    explicit TWiederherstellung(const TDateisystem& fs) : fs_(fs) {}

    // See TTransaktion::Wiederherstellen.
    std::vector<std::string> Ausfuehren();
    const std::string& Beiseitegelegt() const { return beiseite_; }
    const std::vector<std::string>& FremdeAufzeichnungen() const { return fremd_; }

private:
    void PruefeGroesse() const;
    // Puts back every file of the journal and removes it; the names put back.
    std::vector<std::string> Anwenden(const TJournal& journal);
    [[noreturn]] void Ablehnen(const TJournal& journal, const std::string& grund) const;

    const TDateisystem& fs_;
    std::string beiseite_;
    std::vector<std::string> fremd_;
};

} // namespace qvt
