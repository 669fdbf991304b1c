#pragma once
// What a unit holds of one file of the book: the parts of the transaction (the unit, its save
// targets, the writer ahead, the commit) each keep their share of it here, so that a file is
// looked up once and every part works on the same entry.
#include "transaction/dateiinhalt.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qvt {

struct TVoraus;

// Makes a store's content of a file's bytes (empty when there is no file).
using TDateiLeser = std::shared_ptr<TDateiInhalt> (*)(std::string_view bytes);

struct TDateiEintrag {
    std::string name;
    std::shared_ptr<TDateiInhalt> inhalt; // the unit's state, shared with the store that has it
    TDateiLeser leser = nullptr;          // what made inhalt
    bool offen = false;                   // a store has it
    bool existiert = false;               // as a regular file, in the unit's state
    bool geaendert = false;               // saved in the unit
    bool entfernen = false;               // the unit removes it (taking back a creation)
    // Bytes the unit writes as they are (taking back, restoring) while no store saved the
    // file: a store may read them, but its text of them need not be the same bytes.
    std::shared_ptr<const TDateiInhalt> roh;
    // Nothing of this name was on disk when the unit first looked: no link to follow, no
    // file to protect.
    bool fehlt = false;
    bool geprueft = false; // ziel checked; nothing else changes the folder meanwhile
    std::string ziel;      // where its save goes
    // What the disk holds when the unit begins: the journal's before-state.
    bool vorherBekannt = false;
    std::optional<std::string> vorher;
    std::uint64_t gesichertBei = 0; // the count of replay points at its last save
    bool kandidat = false;          // among the writer's candidates
    std::shared_ptr<TVoraus> voraus;
};

using TEintraege = std::unordered_map<std::string, std::unique_ptr<TDateiEintrag>>;

// The journal and the before-states it keeps are the program's own: no size limit for them.
inline constexpr std::size_t OhneGrenze = std::numeric_limits<std::size_t>::max();

} // namespace qvt
