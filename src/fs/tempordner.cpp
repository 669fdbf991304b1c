/*
 * Makes a folder with a unique name when the object is built, writes files into it on request, and
 * deletes the whole tree when the object ends.
 */
#include "fs/tempordner.h"

#include "base/fehler.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace qvt {

TTempOrdner::TTempOrdner(const std::string& vorn)
    : name_(std::filesystem::temp_directory_path() / (vorn + "XXXXXX")) {
    // mkdtemp replaces the six X in place, so name_ holds the real name afterwards.
    if (!::mkdtemp(name_.data()))
        throw TQvtFehler("Kein temporärer Ordner für die Prüfung. " +
                         std::string(std::strerror(errno)));
}

TTempOrdner::~TTempOrdner() {
    // With an error_code a failed removal throws nothing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(name_, ec);
}

TTempOrdner::TGeschrieben TTempOrdner::Schreibe(const std::string& name,
                                                std::string_view bytes) const {
    std::FILE* f = std::fopen((name_ + "/" + name).c_str(), "wb");
    const bool gut = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0) return TGeschrieben::NichtGeschlossen;
    return gut ? TGeschrieben::Ja : TGeschrieben::Nein;
}

} // namespace qvt
