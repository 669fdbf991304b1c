/*
 * Makes a fixed folder under the user's home the working directory, creating it if needed and
 * returning failures as text, and reads the environment variable that can name another folder.
 */
#include "fs/buchordner.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvt {

std::string InDenBuchordner() {
    std::string heim;
    if (const char* h = std::getenv("HOME")) heim = h;
    if (heim.empty())
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) heim = pw->pw_dir;
    if (heim.empty()) return "Der Buchordner kann nicht bestimmt werden: HOME ist nicht gesetzt.";
    const std::string ordner = heim + "/Quorvantel";
    // An existing entry is accepted here; if it is not a directory, chdir below reports it.
    if (::mkdir(ordner.c_str(), 0700) != 0 && errno != EEXIST) {
        // Saved first, since building the message can overwrite errno.
        const int fehler = errno;
        return "Der Buchordner \"" + ordner + "\" kann nicht angelegt werden. " +
               std::strerror(fehler);
    }
    if (::chdir(ordner.c_str()) != 0) {
        const int fehler = errno;
        return "Das Verzeichnis \"" + ordner + "\" kann nicht geöffnet werden. " +
               std::strerror(fehler);
    }
    return {};
}

std::string BuchAusUmgebung() {
    const char* wert = std::getenv(BuchUmgebung);
    return wert ? wert : "";
}

} // namespace qvt
