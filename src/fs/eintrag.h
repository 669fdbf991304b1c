#pragma once
// What a name in a folder is, for the rooms above that decide and say what to do with it: its
// kind, its count of names and its size, and what tells one version of a file from the next.
#include <cstdint>
#include <string>

namespace qvt {

enum class TEintragsArt { Datei, Ordner, Verweis, Fifo, Geraet, Socket, Anderes };

struct TEintrag {
    int fehler = 0; // the error number (<cerrno>) when it could not be looked at; ENOENT: absent
    TEintragsArt art = TEintragsArt::Anderes;
    std::uint64_t namen = 0; // a file with more than one is reached from elsewhere too
    std::uint64_t groesse = 0;
    // Together they tell whether a file was replaced or changed since it was looked at.
    std::uint64_t geraet = 0, nummer = 0;
    std::int64_t geaendertNs = 0, umgestelltNs = 0;

    bool Da() const { return fehler == 0; }
    bool GleicheFassung(const TEintrag& e) const {
        return geraet == e.geraet && nummer == e.nummer && groesse == e.groesse &&
               geaendertNs == e.geaendertNs && umgestelltNs == e.umgestelltNs;
    }
};

// The entry name; folgen: what a link in its place leads to, else the link itself.
TEintrag Eintrag(const std::string& name, bool folgen);
// The text a link holds; empty when name is no link or it cannot be read.
std::string VerweisZiel(const std::string& name);
// The kind as a message names it: "eine Datei", "ein Ordner", "ein FIFO", "ein Gerät", ...
const char* ArtText(TEintragsArt art);

} // namespace qvt
