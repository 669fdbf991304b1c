#include "transaction/lesestand.h"

#include "fs/dateisystem.h"
#include "store/fehler.h"
#include "transaction/journal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace qvt {

namespace {

bool JournalDa() {
    struct stat st;
    // Where it cannot be told, as if it were there: the reader then waits and says so.
    return ::lstat(JournalName, &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

std::int64_t Nanosekunden(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

TLeseStand TLeseStand::Aufnehmen() {
    TLeseStand s;
    // The journal is looked for on both sides of the listing: a commit that starts during the
    // listing shows either in a file taken after its rename or in its journal afterwards.
    s.journal_ = JournalDa();
    DIR* d = ::opendir(".");
    if (!d)
        throw TQvtFehler(std::string("Das Buchungsverzeichnis kann nicht gelesen werden. ") +
                         std::strerror(errno));
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // Temporary files come and go before a commit's journal, never replacing a data file.
        if (name == "." || name == ".." || name == BuchOrdner || IstTempDatei(name)) continue;
        struct stat st;
        // Through a link: a save replaces the file the link names.
        if (::stat(name.c_str(), &st) != 0 && ::lstat(name.c_str(), &st) != 0) continue;
        s.dateien_.push_back({name, static_cast<std::uint64_t>(st.st_dev),
                              static_cast<std::uint64_t>(st.st_ino),
                              static_cast<std::int64_t>(st.st_size), Nanosekunden(st.st_mtim),
                              Nanosekunden(st.st_ctim)});
    }
    ::closedir(d);
    s.journal_ = s.journal_ || JournalDa();
    std::sort(s.dateien_.begin(), s.dateien_.end(),
              [](const TDatei& a, const TDatei& b) { return a.name < b.name; });
    return s;
}

bool TLeseStand::GleichUndRuhig(const TLeseStand& spaeter) const {
    return Ruhig() && spaeter.Ruhig() && dateien_ == spaeter.dateien_;
}

} // namespace qvt
