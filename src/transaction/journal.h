#pragma once
// The journal of a unit: every file the unit replaces or creates, with what it held before.
// While it is on disk, a start puts those files back; a unit removes it once it is complete.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

// The book's hidden folder, beside its data files.
inline constexpr const char* BuchOrdner = ".quorvantel";
inline constexpr const char* JournalName = ".quorvantel/journal";

struct TJournalEintrag {
    std::string name;                  // as the unit writes it (a link's target where it has one)
    std::optional<std::string> vorher; // the bytes before, or nothing when it was absent
};

// The journal's bytes: a header line, the entries, and a checksum of all that.
std::string JournalText(const std::vector<const TJournalEintrag*>& eintraege);
// The entries of a whole journal; nothing when the text is not one (wrong header, a length
// beyond the end, a wrong checksum).
std::optional<std::vector<TJournalEintrag>> JournalLesen(std::string_view text);

// FNV-1a, 64 bits: enough to tell a damaged journal, with no table and no dependency.
std::uint64_t Pruefsumme(std::string_view bytes);

} // namespace qvt
