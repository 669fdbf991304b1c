#pragma once
// The messages of a file that cannot be opened or made, the same on every system: fs/ only.
#include "base/fehler.h"
#include "fs/dateisystem.h"

#include <cstring>
#include <string>

namespace qvt {

[[noreturn]] inline void OeffnenFehler(const std::string& name, const std::string& grund) {
    throw TQvtFehler("Datei " + VollerName(name) + " kann nicht geöffnet werden. " + grund);
}

[[noreturn]] inline void OeffnenFehler(const std::string& name, int fehler) {
    OeffnenFehler(name, std::strerror(fehler));
}

[[noreturn]] inline void ErstellenFehler(const std::string& name, const std::string& grund) {
    throw TQvtFehler("Datei \"" + VollerName(name) + "\" kann nicht erstellt werden. " + grund);
}

[[noreturn]] inline void ErstellenFehler(const std::string& name, int fehler) {
    ErstellenFehler(name, std::strerror(fehler));
}

} // namespace qvt
