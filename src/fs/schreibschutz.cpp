// Whether the book may be written at all, asked of the system before a command tries.
#include "fs/dateisystem.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace qvt {

namespace {

// The folder's errno for writing and making entries in it; 0 when it may be written.
int Schreibfehler(const std::string& ordner, const TDateisystem& fs) {
    if (fs.SchreibschutzStoerung)
        if (const int fehler = fs.SchreibschutzStoerung(ordner)) return fehler;
    // The effective user, as the writes would be made.
    return ::faccessat(AT_FDCWD, ordner.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

std::optional<std::string> Grund(int fehler) {
    switch (fehler) {
    case EROFS:
        return "es liegt auf einem Datenträger, der nur zum Lesen eingehängt ist";
    case EACCES:
    case EPERM:
        return "dieser Benutzer hat dort kein Schreibrecht";
    default: // not there, or a fault a write would name better
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string> TDateisystem::Schreibschutz(const std::string& verborgen) const {
    std::error_code ec;
    std::string buch = std::filesystem::current_path(ec).string();
    if (ec) buch = ".";
    if (auto grund = Grund(Schreibfehler(".", *this)))
        return "Das Buchungsverzeichnis \"" + buch + "\" ist schreibgeschützt: " + *grund;
    // A hidden folder not yet there is made in the book's, which may be written; anything else
    // in its place is the start's to refuse, with its own message.
    struct stat st;
    if (::lstat(verborgen.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    if (auto grund = Grund(Schreibfehler(verborgen, *this)))
        return "Der Ordner \"" + VollerName(verborgen) +
               "\" des Buchs ist schreibgeschützt: " + *grund;
    return std::nullopt;
}

} // namespace qvt
