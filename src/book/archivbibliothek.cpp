#include "book/archivbibliothek.h"

#include "base/fehler.h"

#include <dlfcn.h>
#include <mutex>
#include <string>

namespace qvt {

namespace {

constexpr const char* Bibliothek = "libarchive.so.13";

[[noreturn]] void Fehlt(const std::string& grund) {
    throw TQvtFehler("Die Bibliothek \"" + std::string(Bibliothek) +
                     "\", mit der Quorvantel Sicherungen schreibt und liest, lässt sich nicht "
                     "laden (" +
                     grund +
                     "). Bitte das Paket libarchive13 installieren; alle anderen Befehle gehen "
                     "auch ohne sie");
}

} // namespace

const TArchivBibliothek& ArchivBibliothek() {
    static std::mutex sperre;
    static TArchivBibliothek bibliothek;
    static bool geladen = false;
    const std::lock_guard<std::mutex> halten(sperre);
    if (geladen) return bibliothek;
    // Never closed: the process keeps what it has loaded, as when it was linked.
    void* griff = ::dlopen(Bibliothek, RTLD_NOW | RTLD_LOCAL);
    if (!griff) {
        const char* grund = ::dlerror();
        Fehlt(grund ? grund : "unbekannter Grund");
    }
    TArchivBibliothek b;
#define QVT_ARCHIV_LADEN(name)                                                                     \
    b.name = reinterpret_cast<decltype(&::name)>(::dlsym(griff, #name));                           \
    if (!b.name) Fehlt("die Funktion " #name " fehlt darin");
    QVT_ARCHIV_FUNKTIONEN(QVT_ARCHIV_LADEN)
#undef QVT_ARCHIV_LADEN
    bibliothek = b;
    geladen = true;
    return bibliothek;
}

} // namespace qvt
