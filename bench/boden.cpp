// The floor of a replay: writes the given final data files once each, as temporary file and
// rename, then flushes them as the replay does. qvt_boden QUELLE ZIEL
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::string Lies(const std::string& pfad) {
    std::string inhalt;
    int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return inhalt;
    char puffer[65536];
    for (ssize_t n; (n = ::read(fd, puffer, sizeof puffer)) > 0;)
        inhalt.append(puffer, static_cast<std::size_t>(n));
    ::close(fd);
    return inhalt;
}

bool Schreibe(const std::string& pfad, const std::string& bytes) {
    int fd = ::open(pfad.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t geschrieben = 0;
    while (geschrieben < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + geschrieben, bytes.size() - geschrieben);
        if (n <= 0) break;
        geschrieben += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && geschrieben == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Aufruf: qvt_boden QUELLE ZIEL\n");
        return 2;
    }
    const std::string quelle = argv[1], ziel = argv[2];
    std::vector<std::pair<std::string, std::string>> dateien;
    DIR* d = ::opendir(quelle.c_str());
    if (!d) return 1;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".qvt") == 0)
            dateien.emplace_back(n, Lies(quelle + "/" + n));
    }
    ::closedir(d);
    for (const auto& [name, bytes] : dateien)
        if (!Schreibe(ziel + "/." + name + ".tmp", bytes)) return 1;
    int dfd = ::open(ziel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return 1;
    ::syncfs(dfd);
    for (const auto& [name, bytes] : dateien)
        if (::rename((ziel + "/." + name + ".tmp").c_str(), (ziel + "/" + name).c_str()) != 0)
            return 1;
    ::fsync(dfd);
    ::close(dfd);
    return 0;
}
