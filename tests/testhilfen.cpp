/*
 * Gives tests a disposable folder, moves file contents in and out as raw bytes, and converts
 * fixtures and tables into forms a test can compare. The two directory classes undo their work in
 * their destructors, so the one that switches the working directory belongs after the one that
 * owns the folder, to leave it before it is deleted. Failing to create, read, write or encode
 * something throws, while the destructors swallow their errors. OhneRootRechte instead reports a
 * failed setup through its bool.
 */
#include "testhilfen.h"

#include "base/cp1252.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#ifdef _WIN32
#include <random>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace qvt::test {

#ifdef _WIN32
// Windows has no mkdtemp: a random name, created exclusively, until one is free.
TTempVerzeichnis::TTempVerzeichnis() {
    std::random_device zufall;
    for (int versuch = 0; versuch < 100; ++versuch) {
        const auto p =
            std::filesystem::temp_directory_path() / ("qvt-test-" + std::to_string(zufall()));
        // A name already taken returns false and leads to another try; other errors throw. pfad_
        // is set only after creation, so the destructor deletes nothing that existed before.
        if (std::filesystem::create_directory(p)) {
            pfad_ = p;
            return;
        }
    }
    throw std::runtime_error("no temp directory");
}
#else
TTempVerzeichnis::TTempVerzeichnis() {
    std::string muster = (std::filesystem::temp_directory_path() / "qvt-test-XXXXXX").string();
    // mkdtemp replaces the X's inside muster itself, so the buffer must be writable and pfad_ is
    // read from it afterwards.
    if (!mkdtemp(muster.data())) throw std::runtime_error("mkdtemp failed");
    pfad_ = muster;
}
#endif

TTempVerzeichnis::~TTempVerzeichnis() {
    std::error_code ec;
    // A test may have taken away the folder's own rights, without which remove_all could not empty
    // it. The error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(pfad_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(pfad_, ec);
}

TArbeitsverzeichnis::TArbeitsverzeichnis(const std::filesystem::path& p)
    : alt_(std::filesystem::current_path()) {
    std::filesystem::current_path(p);
}

TArbeitsverzeichnis::~TArbeitsverzeichnis() {
    std::error_code ec;
    std::filesystem::current_path(alt_, ec);
}

std::string LiesDatei(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream s;
    // An empty file inserts nothing and sets failbit on s, but str() still returns "", so empty is
    // not an error.
    s << in.rdbuf();
    return s.str();
}

std::string OhneKette(std::string_view protokoll) {
    std::string text;
    while (!protokoll.empty()) {
        const std::size_t lf = protokoll.find('\n');
        std::string_view zeile = protokoll.substr(0, lf);
        bool erstes = true;
        while (true) {
            const std::size_t tab = zeile.find('\t');
            const std::string_view feld = zeile.substr(0, tab);
            const bool kette = feld.size() > 2 && feld[0] == '#' && feld[2] == ':' &&
                               std::string_view("SVZ").find(feld[1]) != std::string_view::npos;
            // The first field of a line stays even if it looks like a chain field. "a\t#S:1\tb"
            // becomes "a\tb": a dropped field takes its leading tab along.
            if (!kette || erstes) {
                if (!erstes) text += '\t';
                text += feld;
            }
            erstes = false;
            if (tab == std::string_view::npos) break;
            zeile.remove_prefix(tab + 1);
        }
        if (lf == std::string_view::npos) break;
        text += '\n';
        protokoll.remove_prefix(lf + 1);
    }
    return text;
}

void SchreibeDatei(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::map<std::string, std::string> Bestand(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> bestand;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path& p = it->path();
#ifdef _WIN32
        // "/" and UTF-8, as the names are written in the tests.
        const std::u8string u8 = p.lexically_relative(dir).generic_u8string();
        const std::string name(u8.begin(), u8.end());
#else
        const std::string name = p.lexically_relative(dir).generic_string();
#endif
        // symlink_status looks at the link itself; status would report its target and the link
        // branch could not match.
        const fs::file_status st = it->symlink_status();
        if (fs::is_symlink(st)) {
            bestand[name] = "<Verweis auf " + fs::read_symlink(p).string() + ">";
        } else if (fs::is_directory(st)) {
            // Skips only this entry; the iterator still descends into the folder.
            if (name == ".quorvantel") continue; // what it holds is listed file by file
            bestand[name] = "<Ordner>";
        } else if (fs::is_regular_file(st)) {
            if (name == ".quorvantel/protokoll") continue; // logs refusals too, by design
            bestand[name] = LiesDatei(p);
        } else {
            bestand[name] = "<anders>";
        }
    }
    return bestand;
}

std::string AlsDatei(std::string_view utf8MitLf) {
    auto bytes = Utf8ZuCp1252(utf8MitLf);
    if (!bytes) throw std::runtime_error("fixture text not representable in Windows-1252");
    std::string out;
    for (char c : *bytes) {
        // Text must come with plain "\n": an existing "\r\n" would turn into "\r\r\n".
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string HexZuBytes(std::string_view hex) {
    if (hex == "-") return {};
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

std::string BytesZuHex(std::string_view bytes) {
    static const char* ziffern = "0123456789abcdef";
    std::string out;
    // Unsigned, so that bytes from 0x80 up do not give a negative index: 0xe4 yields 14 and 4,
    // hence "e4".
    for (unsigned char c : bytes) {
        out += ziffern[c >> 4];
        out += ziffern[c & 15];
    }
    return out;
}

std::string Testdaten(const std::string& relativerPfad) {
    return std::string(QVT_TESTDATEN) + "/" + relativerPfad;
}

std::vector<std::vector<std::string>> LiesTabelle(const std::string& relativerPfad) {
    std::ifstream in(Testdaten(relativerPfad), std::ios::binary);
    if (!in) throw std::runtime_error("missing table " + relativerPfad);
    std::vector<std::vector<std::string>> zeilen;
    std::string zeile;
    bool kopf = true;
    while (std::getline(in, zeile)) {
        if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
        if (kopf) {
            kopf = false;
            continue;
        }
        if (zeile.empty()) continue;
        std::vector<std::string> felder;
        std::size_t start = 0;
        for (;;) {
            auto tab = zeile.find('\t', start);
            // Without a further tab the count is huge and substr stops at the line's end. Empty
            // fields are kept: "a\t\t" gives three.
            felder.push_back(zeile.substr(start, tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        zeilen.push_back(std::move(felder));
    }
    return zeilen;
}

bool OhneRootRechte(const std::filesystem::path& dir, const std::function<bool()>& f) {
#ifdef _WIN32
    (void)dir; // no root to drop
    return f();
#else
    if (::geteuid() != 0) return f();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The order matters: chown and setgid need root, which setuid gives up. _exit skips the
        // exit handlers and stream buffers copied from the parent.
        const bool ok = ::chown(dir.c_str(), 65534, 65534) == 0 && ::setgid(65534) == 0 &&
                        ::setuid(65534) == 0 && f();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // A failed fork or a child killed by a signal counts as false, like a false from f.
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
#endif
}

} // namespace qvt::test
