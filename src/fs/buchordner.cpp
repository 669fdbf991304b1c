/*
 * Sets and queries the working directory, which the whole process shares and relative paths depend
 * on. InDenBuchordner reports failure as a message, empty on success, while InOrdnerWechseln hands
 * back errno, or 0. TOrdnerWechsel builds on the latter for a change that lasts as long as the
 * object, and throws when it fails.
 */
#include "fs/buchordner.h"

#include "base/fehler.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvt {

std::string InDenBuchordner() {
    std::string heim;
    if (const char* h = std::getenv("HOME")) heim = h;
    // An empty HOME counts as unset; the user's password entry then supplies the folder.
    if (heim.empty())
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) heim = pw->pw_dir;
    if (heim.empty()) return "Der Buchordner kann nicht bestimmt werden: HOME ist nicht gesetzt.";
    const std::string ordner = heim + "/Quorvantel";
    // EEXIST also covers an entry that is no folder; the chdir below then reports it.
    if (::mkdir(ordner.c_str(), 0700) != 0 && errno != EEXIST) {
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

int InOrdnerWechseln(const std::string& ordner) {
    return ::chdir(ordner.c_str()) == 0 ? 0 : errno;
}

std::string Arbeitsverzeichnis() {
    return std::filesystem::current_path().string();
}

std::optional<std::string> AbsoluterName(const std::string& name, std::string& grund) {
    std::error_code ec;
    const std::filesystem::path pfad = std::filesystem::absolute(name, ec);
    if (ec) {
        grund = ec.message();
        return std::nullopt;
    }
    return pfad.string();
}

// The old folder is held as a descriptor, so the way back works even if it is renamed meanwhile.
TOrdnerWechsel::TOrdnerWechsel(const std::string& ordner)
    : alt_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    const int fehler = alt_ < 0 ? errno : InOrdnerWechseln(ordner);
    if (fehler == 0) return;
    // The destructor does not run when the constructor throws, so the descriptor is closed here.
    if (alt_ >= 0) ::close(alt_);
    throw TQvtFehler("Der Ordner \"" + ordner + "\" kann nicht geöffnet werden. " +
                     std::strerror(fehler));
}

TOrdnerWechsel::~TOrdnerWechsel() {
    if (alt_ >= 0) {
        [[maybe_unused]] int r = ::fchdir(alt_);
        ::close(alt_);
    }
}

} // namespace qvt
