#include "transaction/lesestand.h"

#include "base/fehler.h"
#include "fs/dateisystem.h"
#include "transaction/journal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qvt {

namespace {

std::int64_t Nanosekunden(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The journal as it lies there; where it cannot be told, as if one were there that changes
// each time, so that no read counts.
struct TJournalBlick {
    bool da = false, unklar = false;
    struct stat st {};
};

TJournalBlick Journal(const std::string& vorn) {
    TJournalBlick j;
    if (::lstat((vorn + JournalName).c_str(), &j.st) == 0)
        j.da = true;
    else
        j.unklar = errno != ENOENT && errno != ENOTDIR;
    return j;
}

bool Gleich(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           Nanosekunden(a.st_mtim) == Nanosekunden(b.st_mtim) &&
           Nanosekunden(a.st_ctim) == Nanosekunden(b.st_ctim);
}

} // namespace

bool AnderesProgrammHaeltBuch(const std::string& verzeichnis) {
    struct stat st;
    if (::stat(verzeichnis.c_str(), &st) != 0) return true;
    // The kernel's table of locks names the locked file by device and inode. The inode alone is
    // matched: some file systems show a device there that stat does not; a lock on another
    // file system's file of the same number only makes a reader wait.
    std::ifstream locks("/proc/locks");
    if (locks) {
        const std::string inode = ":" + std::to_string(st.st_ino);
        const std::string selbst = std::to_string(::getpid());
        for (std::string zeile; std::getline(locks, zeile);) {
            std::istringstream felder(zeile);
            std::string nr, art, beratend, modus, wer, datei;
            felder >> nr >> art >> beratend >> modus >> wer >> datei;
            if (art == "FLOCK" && wer != selbst && datei.size() > inode.size() &&
                datei.compare(datei.size() - inode.size(), inode.size(), inode) == 0)
                return true;
        }
        return false;
    }
    // Without the table, a shared lock for a moment: it fails while a writer holds the book.
    const int fd = ::open(verzeichnis.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool gehalten = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return gehalten;
}

TLeseStand TLeseStand::Aufnehmen(const std::string& verzeichnis) {
    const std::string ordner = verzeichnis.empty() ? std::string(".") : verzeichnis;
    const std::string vorn = ordner == "." ? std::string() : ordner + "/";
    TLeseStand s;
    // The journal is looked at on both sides of the listing: a commit that starts during the
    // listing shows either in a file taken after its rename or in its journal afterwards.
    const TJournalBlick vorher = Journal(vorn);
    DIR* d = ::opendir(ordner.c_str());
    if (!d)
        throw TQvtFehler(std::string("Das Buchungsverzeichnis kann nicht gelesen werden. ") +
                         std::strerror(errno));
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // Temporary files come and go before a commit's journal, never replacing a data file.
        if (name == "." || name == ".." || name == BuchOrdner || IstTempDatei(name)) continue;
        struct stat st;
        const std::string pfad = vorn + name;
        // Through a link: a save replaces the file the link names.
        if (::stat(pfad.c_str(), &st) != 0 && ::lstat(pfad.c_str(), &st) != 0) continue;
        s.dateien_.push_back({name, static_cast<std::uint64_t>(st.st_dev),
                              static_cast<std::uint64_t>(st.st_ino),
                              static_cast<std::int64_t>(st.st_size), Nanosekunden(st.st_mtim),
                              Nanosekunden(st.st_ctim)});
    }
    ::closedir(d);
    // The hidden folder too: every command adds its record and its line to the log there, so a
    // data file replaced twice during a read, back to an inode and times it had (a freed inode
    // is soon given again, and file times are coarser than a commit can be), still shows.
    // Opened without following a link: a hidden folder that leads elsewhere is not the book's,
    // and a reader never looks into it.
    const int ho =
        ::open((vorn + BuchOrdner).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (DIR* h = ho >= 0 ? ::fdopendir(ho) : nullptr) {
        while (dirent* e = ::readdir(h)) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || IstTempDatei(name)) continue;
            struct stat st;
            if (::fstatat(ho, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            s.dateien_.push_back(
                {std::string(BuchOrdner) + "/" + name, static_cast<std::uint64_t>(st.st_dev),
                 static_cast<std::uint64_t>(st.st_ino), static_cast<std::int64_t>(st.st_size),
                 Nanosekunden(st.st_mtim), Nanosekunden(st.st_ctim)});
        }
        ::closedir(h);
    } else if (ho >= 0) {
        ::close(ho);
    }
    const TJournalBlick nachher = Journal(vorn);
    std::sort(s.dateien_.begin(), s.dateien_.end(),
              [](const TDatei& a, const TDatei& b) { return a.name < b.name; });
    if (!vorher.da && !nachher.da && !vorher.unklar && !nachher.unklar) return s;
    const auto& j = nachher.da ? nachher.st : vorher.st;
    s.journal_ = TDatei{JournalName,
                        static_cast<std::uint64_t>(j.st_dev),
                        static_cast<std::uint64_t>(j.st_ino),
                        static_cast<std::int64_t>(j.st_size),
                        Nanosekunden(j.st_mtim),
                        Nanosekunden(j.st_ctim)};
    // Only a journal that stayed as it was can be one a crash left; after the listing, so that
    // a commit's journal is seen with its writer still holding the book.
    s.gehalten_ = true;
    if (vorher.da && nachher.da && Gleich(vorher.st, nachher.st))
        s.gehalten_ = AnderesProgrammHaeltBuch(ordner);
    return s;
}

bool TLeseStand::GleichUndRuhig(const TLeseStand& spaeter) const {
    return Ruhig() && spaeter.Ruhig() && journal_ == spaeter.journal_ &&
           dateien_ == spaeter.dateien_;
}

void StillLesen(const std::string& verzeichnis, const std::function<void()>& lesen,
                bool mitUnterbrochenem, std::chrono::milliseconds geduld) {
    using TUhr = std::chrono::steady_clock;
    const auto frist = TUhr::now() + geduld;
    auto pause = std::chrono::milliseconds(1);
    bool unterbrochen = false;
    for (;;) {
        const TLeseStand vorher = TLeseStand::Aufnehmen(verzeichnis);
        unterbrochen = vorher.Unterbrochen();
        if (vorher.Ruhig() && (mitUnterbrochenem || !unterbrochen)) {
            std::exception_ptr fehler;
            try {
                lesen();
            } catch (...) {
                fehler = std::current_exception();
            }
            if (vorher.GleichUndRuhig(TLeseStand::Aufnehmen(verzeichnis))) {
                if (fehler) std::rethrow_exception(fehler);
                return;
            }
        }
        if (TUhr::now() >= frist) break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    const auto sekunden = std::max<long long>(
        1, std::chrono::duration_cast<std::chrono::seconds>(geduld + std::chrono::milliseconds(999))
               .count());
    const std::string seit = "seit " + std::to_string(sekunden) + " Sekunden";
    if (unterbrochen && !mitUnterbrochenem)
        throw TQvtFehler("Das Buch kann nicht gelesen werden: " + seit +
                         " liegt das Journal eines unterbrochenen Befehls da (\"" +
                         VollerName(JournalName) +
                         "\"), und kein Programm nimmt ihn zurück; das tut der nächste Start des "
                         "Fensters oder eines Befehls, der schreibt");
    throw TQvtFehler("Das Buch kann nicht gelesen werden: " + seit +
                     " schreibt ein anderes Programm darin. Bitte gleich noch einmal versuchen.");
}

} // namespace qvt
