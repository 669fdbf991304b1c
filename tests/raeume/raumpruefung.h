#pragma once
// The check of src/'s rooms: which room a file may include, and where raw file calls stand.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qvt::test {

// The rooms as src/raeume.txt lists them: folder → level, bottom (1) to top.
struct TRaumordnung {
    std::map<std::string, int> ebene;
    std::vector<std::string> reihenfolge;
    std::map<std::string, std::string> text; // what the room is, as its line says

};

// Throws std::runtime_error naming the line that is not "LEVEL FOLDER TEXT" or whose level
// falls below the line before it.
TRaumordnung LiesRaumordnung(const std::filesystem::path& datei);

// Every offence of the sources below quelle, as "PATH:LINE: what", PATH relative to the
// parent of quelle: an include of a higher room or of a neighbour on the same level, a raw
// file call outside fs, a folder that is no room.
// The rooms the README's map lists, in its order, as "FOLDER TEXT": the rows "| `FOLDER/` |
// TEXT |" of its section "Aufbau des Codes".
std::vector<std::string> RaeumeDerKarte(const std::filesystem::path& readme);

std::vector<std::string> PruefeRaeume(const TRaumordnung& ordnung,
                                      const std::filesystem::path& quelle);

} // namespace qvt::test
