/*
 * Resolves the listed archive functions by name at run time into one table of pointers that
 * callers share. The first successful call fills it; later calls return it at once. A missing
 * library or function ends in the same German error.
 */
#include "book/archivbibliothek.h"

#include "base/fehler.h"
#include "fs/bibliothek.h"

#include <mutex>
#include <string>

namespace qvt {

namespace {

const std::string Bibliothek = BibliotheksDatei("archive", 13);

[[noreturn]] void Fehlt(const std::string& grund) {
    throw TQvtFehler("Die Bibliothek \"" + Bibliothek +
                     "\", mit der Quorvantel Sicherungen schreibt und liest, lässt sich nicht "
                     "laden (" +
                     grund + "). " + BibliothekBereitstellen(Bibliothek, "libarchive13") +
                     "; alle anderen Befehle gehen auch ohne sie");
}

} // namespace

const TArchivBibliothek& ArchivBibliothek() {
    static std::mutex sperre;
    static TArchivBibliothek bibliothek;
    static bool geladen = false;
    // Held through the load as well, so a second thread waits for the finished table.
    const std::lock_guard<std::mutex> halten(sperre);
    if (geladen) return bibliothek;
    // Never closed: the process keeps what it has loaded, as when it was linked.
    std::string grund;
    void* griff = LadeBibliothek(Bibliothek, grund);
    if (!griff) Fehlt(grund);
    // Filled apart and copied only when complete: a missing function throws midway, leaving the
    // shared table and geladen untouched.
    TArchivBibliothek b;
#define QVT_ARCHIV_LADEN(name)                                                                     \
    b.name = reinterpret_cast<decltype(&::name)>(Funktion(griff, #name));                          \
    if (!b.name) Fehlt("die Funktion " #name " fehlt darin");
    QVT_ARCHIV_FUNKTIONEN(QVT_ARCHIV_LADEN)
#undef QVT_ARCHIV_LADEN
    bibliothek = b;
    geladen = true;
    return bibliothek;
}

} // namespace qvt
