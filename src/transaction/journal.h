#pragma once
// The journal of a unit: every file the unit replaces, creates or removes, with what it held
// before and a checksum of what the unit leaves there. While it is on disk, a start puts those
// files back; a unit that is complete removes it, or keeps it as the record of its command.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

// The book's hidden folder, beside its data files.
inline constexpr const char* BuchOrdner = ".quorvantel";
inline constexpr const char* JournalName = ".quorvantel/journal";

// What a file holds, in short: enough to tell whether it still holds it.
struct TDateiSumme {
    std::size_t groesse = 0;
    std::uint64_t wert = 0;
    bool operator==(const TDateiSumme&) const = default;
};

struct TJournalEintrag {
    std::string name;                  // as the unit writes it (a link's target where it has one)
    std::optional<std::string> vorher; // the bytes before, or nothing when it was absent
    // The file as the unit leaves it, or nothing when the unit removes it (or, in a journal of
    // the first format, does not say).
    std::optional<TDateiSumme> nachher;
};

struct TJournal {
    std::string kopf; // what a record says of its command; empty for a unit without one
    std::vector<TJournalEintrag> eintraege;
};

// The journal's bytes: a header line, the head, the entries, and a checksum of all that.
std::string JournalText(std::string_view kopf,
                        const std::vector<const TJournalEintrag*>& eintraege);
// A whole journal; nothing when the text is not one (wrong header, a length beyond the end, a
// wrong checksum). Journals of the first format, without head and checksums, are read too.
std::optional<TJournal> JournalLesen(std::string_view text);
// The head alone, without checking the rest: nothing when the text does not begin like a
// journal of the current format.
std::optional<std::string_view> JournalKopf(std::string_view text);

// FNV-1a, 64 bits: enough to tell a damaged journal, with no table and no dependency.
std::uint64_t Pruefsumme(std::string_view bytes);
// A file's size and a 64-bit checksum of its bytes, eight at a time in two lanes: a commit sums
// every file it writes (a replay some 3 MB), so this must cost next to nothing. Any change of
// one 8-byte word changes it; other changes go unseen once in 2^64.
TDateiSumme DateiSumme(std::string_view bytes);

} // namespace qvt
