#pragma once
// The names of the book's data files, as every room spells them: the pact file, a month's
// cash and fee files, and a partner's file.
#include <cstddef>
#include <string>
#include <string_view>

namespace qvt {

// What a temporary file adds to the name of its data file: "." before, ".tmp-XXXXXX" after.
// A data file's name leaves room for it within the longest file name.
inline constexpr std::size_t TempZusatz = 12;
// The longest file name, in bytes: the POSIX file systems' limit, and within the 255 characters
// of Windows.
inline constexpr std::size_t LaengsterDateiname = 255;

inline constexpr const char* PaktDateiName = "A_Quorvantel.qvt";
// A month's files: the part before the month, and every data file's ending.
inline constexpr std::string_view KassenVorsilbe = "A_Kassendaten";
inline constexpr std::string_view HonorarVorsilbe = "A_Anwaltshonorare";
inline constexpr std::string_view DatenEndung = ".qvt";
std::string KassenDateiName(const std::string& monat);
std::string HonorarDateiName(const std::string& monat);
std::string TeilhaberDateiName(const std::string& teilhaber);

// One of the book's own data files: the pact file, a month's cash or fee file, or a partner's
// file by the rule a partner's name follows.
bool IstDatendateiName(std::string_view name);

} // namespace qvt
