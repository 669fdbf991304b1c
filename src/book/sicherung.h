#pragma once
// Backups of the whole book: one zip archive of the data files and the hidden folder's records
// and log, with a manifest naming every file with its size and SHA-256, written whole or not
// at all; their check, and which automatic backups a folder keeps.
#include "fs/dateisystem.h"
#include "store/region.h"

#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace qvt {

// The manifest inside every archive: a first line "Quorvantel-Sicherung\tJJJJMM\tJJJJMMTT-hhmmss"
// (the booking month and the time of the backup), then "SHA256\tBYTES\tNAME" for every file.
inline constexpr const char* SicherungsManifest = "Quorvantel-Inhalt.txt";
// Where backups go until the book is given a folder of its own.
inline constexpr const char* SicherungsOrdnerVorgabe = ".quorvantel/sicherungen";

// The book's own settings of its backups, one "schluessel=wert" a line: "sicherungsordner"
// (the folder set for the book; none: SicherungsOrdnerVorgabe) and "hinweis-gleiche-platte"
// (the window has said that a backup beside the book is no backup).
inline constexpr const char* EinstellungenName = ".quorvantel/einstellungen";
struct TSicherungsEinstellung {
    std::string ordner;
    bool hinweisGezeigt = false;
};
// Throws TQvtFehler when the file is there but cannot be read.
TSicherungsEinstellung LiesSicherungsEinstellung(const TDateisystem& fs);
// Written whole or not at all (temporary file, flush, rename).
void SchreibeSicherungsEinstellung(TDateisystem& fs, const TSicherungsEinstellung& e);

// The files a backup takes from the book in the working directory, sorted: its data files,
// then ".quorvantel/protokoll" and the records of its commands; never the journal, temporary
// files or the backups themselves.
std::vector<std::string> SicherungsDateien();

// "Quorvantel-JJJJMM-JJJJMMTT-hhmmss.zip", with "-auto" before ".zip" for an automatic one.
std::string SicherungsName(const std::string& monat, std::time_t zeit, bool automatisch);

// Writes a backup of the book and returns its name. ziel: a folder (the archive gets its name
// there), a file name ending in ".zip", or empty for the backup folder of the book. The
// archive is a temporary file until it is whole and flushed, then renamed: a failure or a
// crash leaves no part of it under the archive's name, and what an earlier crash left is
// removed first. Throws TQvtFehler naming what failed.
std::string SchreibeSicherung(TDateisystem& fs, const std::string& ziel, bool automatisch,
                              std::time_t zeit);

// The backup after a month's closing, never failing the closing: written into the book's backup
// folder with "-auto" in its name, and then the automatic backups the folder no longer keeps
// removed (AlteAutoSicherungen). pfad: the archive; fehler: why there is none, or what could
// not be removed, as a notice says it; beiDerPlatte: it went to the folder in the book's own
// hidden folder, and the window has not yet said what that means.
struct TAutoSicherung {
    std::string pfad, fehler;
    bool beiDerPlatte = false;
};
TAutoSicherung AutoSicherung(TDateisystem& fs, std::time_t zeit);
// The notice a window shows once when beiDerPlatte.
std::string GleichePlatteHinweis();

// An archive as read: its files, the manifest's month and time, and what is wrong with it.
struct TGeleseneSicherung {
    std::vector<std::pair<std::string, std::string>> dateien; // name, bytes; without manifest
    std::string monat, zeit;                                  // from the manifest's first line
    std::vector<std::string> befunde;                         // empty for a sound archive
};
// Reads an archive and checks every file against the manifest: damage to the zip, a file
// missing, added, of another size or checksum, or not a file of a book.
TGeleseneSicherung LiesSicherung(const std::string& archiv);
// The book's check (PruefeBuch) on a backup's data files, written into a temporary folder.
std::vector<std::string>
PruefeSicherungsInhalt(const std::vector<std::pair<std::string, std::string>>& dateien,
                       const TRegion& einstellungen);
// LiesSicherung, and then the book's own check (PruefeBuch) on the archive's data files, read
// in a temporary folder in the form the book's pact shows. Every finding, one text each.
std::vector<std::string> PruefeSicherung(const std::string& archiv, const TRegion& einstellungen);

// Of the automatic backups among namen (names in a backup folder), those to remove: all but
// the newest 24 and the first of every year. Backups made on demand are never named.
std::vector<std::string> AlteAutoSicherungen(const std::vector<std::string>& namen);
inline constexpr std::size_t AutoSicherungenBehalten = 24;

} // namespace qvt
