/*
 * Loads shared libraries at run time through the dynamic loader and looks up their functions by
 * name.
 */
#include "fs/bibliothek.h"

#include <dlfcn.h>

namespace qvt {

std::string BibliotheksDatei(const std::string& stamm, int fassung) {
    return "lib" + stamm + ".so." + std::to_string(fassung);
}

std::string BibliothekBereitstellen(const std::string&, const std::string& paket) {
    return "Bitte das Paket " + paket + " installieren";
}

void* LadeBibliothek(const std::string& datei, std::string& grund) {
    // RTLD_NOW makes unresolved symbols fail here, with a reason, instead of at a later call.
    void* griff = ::dlopen(datei.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!griff) {
        const char* text = ::dlerror();
        grund = text ? text : "unbekannter Grund";
    }
    return griff;
}

void* Funktion(void* bibliothek, const char* name) {
    return ::dlsym(bibliothek, name);
}

} // namespace qvt
