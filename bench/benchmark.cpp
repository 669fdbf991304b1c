// Replays 1-, 10- and 30-year histories of a 50-partner pact with qvt autobuchen, side by side
// with ledger on the same history and with the floor program, then single commands on the
// 30-year book against the floor of the same saves, and prints the figures.
// qvt_benchmark [LAEUFE]   (run from the build directory, or with QVT_BIN=the build directory)
#include "geschichte.h"
#include "report/buchlesen.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TMessung {
    double sekunden = 0;
    long spitzeKb = 0;
    int status = 0;
};

// One whole process: wall time and its peak resident memory. Its output goes to ausgabe, or
// nowhere.
TMessung StarteHier(const std::vector<std::string>& argv, const fs::path& verzeichnis,
                    const fs::path& ausgabe, const std::vector<std::string>& umgebung) {
    TMessung m;
    const auto start = std::chrono::steady_clock::now();
    std::fflush(stdout); // the child must not print what the parent still buffers
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(verzeichnis.c_str()) != 0) _exit(127);
        std::FILE* nichts = std::freopen(ausgabe.c_str(), "w", stdout);
        (void)nichts;
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<char*> env;
        for (const auto& e : umgebung)
            env.push_back(const_cast<char*>(e.c_str()));
        env.push_back(nullptr);
        ::execvpe(args[0], args.data(), env.data());
        _exit(127);
    }
    int status = 0;
    rusage nutzung{};
    ::wait4(pid, &status, 0, &nutzung);
    m.sekunden = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.spitzeKb = nutzung.ru_maxrss;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return m;
}

bool SchreibeAlles(int fd, const void* daten, std::size_t n) {
    const char* p = static_cast<const char*>(daten);
    while (n > 0) {
        const ssize_t k = ::write(fd, p, n);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

bool LiesAlles(int fd, void* daten, std::size_t n) {
    char* p = static_cast<char*>(daten);
    while (n > 0) {
        const ssize_t k = ::read(fd, p, n);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

// Every measured process is started by this small one, forked before the benchmark holds its
// histories: the peak memory the kernel reports for a process counts that of the process it
// was forked from, across the exec, and the benchmark's own would hide the program's.
class TStarter {
public:
    TStarter() {
        if (::pipe(auftrag_) != 0 || ::pipe(antwort_) != 0) std::exit(2);
        std::fflush(stdout);
        pid_ = ::fork();
        if (pid_ < 0) std::exit(2);
        if (pid_ == 0) {
            ::close(auftrag_[1]);
            ::close(antwort_[0]);
            Lauf();
            _exit(0);
        }
        ::close(auftrag_[0]);
        ::close(antwort_[1]);
    }
    ~TStarter() {
        ::close(auftrag_[1]); // the starter ends at the end of its requests
        ::waitpid(pid_, nullptr, 0);
        ::close(antwort_[0]);
    }
    // The directory, the output, the count of arguments, the arguments and the environment as
    // the benchmark has it now, each ended by a NUL.
    TMessung Starte(const std::vector<std::string>& argv, const fs::path& verzeichnis,
                    const fs::path& ausgabe) {
        std::string auftrag = verzeichnis.string() + '\0' + ausgabe.string() + '\0' +
                              std::to_string(argv.size()) + '\0';
        for (const std::string& a : argv)
            auftrag += a + '\0';
        for (char** e = environ; *e; ++e)
            auftrag += std::string(*e) + '\0';
        const auto laenge = static_cast<std::uint32_t>(auftrag.size());
        std::fflush(stdout); // what is printed so far comes before what the process prints
        TMessung m;
        m.status = 127;
        if (!SchreibeAlles(auftrag_[1], &laenge, sizeof laenge) ||
            !SchreibeAlles(auftrag_[1], auftrag.data(), auftrag.size()) ||
            !LiesAlles(antwort_[0], &m, sizeof m))
            std::exit(2);
        return m;
    }

private:
    void Lauf() {
        for (std::uint32_t laenge; LiesAlles(auftrag_[0], &laenge, sizeof laenge);) {
            std::string auftrag(laenge, '\0');
            if (!LiesAlles(auftrag_[0], auftrag.data(), laenge)) return;
            std::vector<std::string> teile;
            for (std::size_t a = 0, e; (e = auftrag.find('\0', a)) != std::string::npos; a = e + 1)
                teile.push_back(auftrag.substr(a, e - a));
            if (teile.size() < 3) return;
            const std::size_t n = std::strtoul(teile[2].c_str(), nullptr, 10);
            if (teile.size() < 3 + n) return;
            const auto args = teile.begin() + 3;
            const TMessung m =
                StarteHier({args, args + static_cast<std::ptrdiff_t>(n)}, teile[0], teile[1],
                           {args + static_cast<std::ptrdiff_t>(n), teile.end()});
            if (!SchreibeAlles(antwort_[1], &m, sizeof m)) return;
        }
    }
    int auftrag_[2], antwort_[2];
    pid_t pid_;
};

TStarter* starter = nullptr; // made first thing in main

TMessung Starte(const std::vector<std::string>& argv, const fs::path& verzeichnis,
                const fs::path& ausgabe = "/dev/null") {
    return starter->Starte(argv, verzeichnis, ausgabe);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median of the ratios a[i] / b[i] of runs made one right after the other: the machine's
// speed, which drifts by up to two times within minutes, then changes both sides of a ratio
// alike, where it moves a ratio of two medians taken minutes apart.
double MedianDerVerhaeltnisse(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> q;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        q.push_back(a[i] / b[i]);
    return Median(q);
}

std::string LiesDatei(const fs::path& pfad) {
    std::ifstream ein(pfad, std::ios::binary);
    return {std::istreambuf_iterator<char>(ein), std::istreambuf_iterator<char>()};
}

// The seconds of its durable work alone that the floor program printed.
double BodenPhase(const fs::path& ausgabe) {
    return std::atof(LiesDatei(ausgabe).c_str());
}

// A book's data files with their bytes; hidden entries (the journal's folder, temporary files)
// are no data.
std::map<std::string, std::string> DatenDateien(const fs::path& buch) {
    std::map<std::string, std::string> dateien;
    for (const auto& e : fs::directory_iterator(buch)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && name.front() != '.') dateien[name] = LiesDatei(e.path());
    }
    return dateien;
}

// The copies just made must not be flushed inside the next timed process.
void Flushe(const fs::path& verzeichnis) {
    int fd = ::open(verzeichnis.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::syncfs(fd);
    ::close(fd);
}

bool Gefunden(const std::string& programm) {
    for (const char* p : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
        if (fs::exists(std::string(p) + programm)) return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    const int laeufe = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path bin = std::getenv("QVT_BIN") ? fs::path(std::getenv("QVT_BIN"))
                                                : fs::absolute(fs::path(argv[0]).parent_path());
    const std::string qvt = (bin / "qvt").string(), boden = (bin / "qvt_boden").string();
    const bool mitLedger = Gefunden("ledger");
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    // Every run works in the folder it is started in, never in the user's own book.
    ::unsetenv("QUORVANTEL_BUCH");
    // With the environment set, before anything is generated.
    TStarter eigenerStarter;
    starter = &eigenerStarter;

    char muster[] = "/tmp/qvt-bench-XXXXXX";
    const fs::path arbeit = ::mkdtemp(muster);
    std::printf("Wiederholungen je Messung: %d (Median), Verzeichnis %s\n", laeufe, arbeit.c_str());
    std::printf("%5s %6s %9s %8s %10s %10s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s\n", "Jahre",
                "Teilh.", "Buchungen", "Zeilen", "Replay s", "Buch./s", "us/Buch.", "Spitze MB",
                "Buch MB", "Grenze MB", "ledger s", "/ledger", "Boden s", "/Boden", "Phase s",
                "/Phase");
    const fs::path bodenAusgabe = arbeit / "boden.txt";
    fs::path buch30;
    double usProBuchung1 = 0, usProBuchung30 = 0;
    // Years and partners: the 50-partner pact over time, then two large ones.
    const std::pair<int, int> geschichten[] = {{1, 50}, {10, 50}, {30, 50}, {30, 500}, {100, 200}};
    for (const auto& [jahre, teilhaber] : geschichten) {
        const bool gross = teilhaber != 50;
        const auto g = qvt::bench::ErzeugeGeschichte(jahre, teilhaber);
        const std::string kennung = std::to_string(jahre) + "x" + std::to_string(teilhaber);
        const fs::path skript = arbeit / ("skript" + kennung + ".txt");
        const fs::path journal = arbeit / ("journal" + kennung + ".ledger");
        std::ofstream(skript, std::ios::binary) << g.skript;
        std::ofstream(journal, std::ios::binary) << g.journal;
        const auto zeilen = std::count(g.skript.begin(), g.skript.end(), '\n');

        std::vector<double> replay, ledger, bodenZeit, bodenPhase;
        long spitze = 0;
        fs::path ergebnis;
        for (int i = 0; i < laeufe; ++i) {
            // Side by side, in turn, so that drift of the machine hits all three alike.
            const fs::path dir = arbeit / ("replay" + kennung + "_" + std::to_string(i));
            fs::create_directory(dir);
            TMessung m = Starte({qvt, "autobuchen", skript.string()}, dir);
            if (m.status != 0) {
                std::fprintf(stderr, "qvt autobuchen endete mit %d\n", m.status);
                return 1;
            }
            replay.push_back(m.sekunden);
            spitze = std::max(spitze, m.spitzeKb);
            // ledger on the large histories would take longer than all the rest.
            if (mitLedger && !gross)
                ledger.push_back(
                    Starte({"ledger", "-f", journal.string(), "balance"}, arbeit).sekunden);
            const fs::path ziel = arbeit / ("boden" + std::to_string(i));
            fs::create_directory(ziel);
            TMessung mb = Starte({boden, dir.string(), ziel.string()}, arbeit, bodenAusgabe);
            if (mb.status != 0) {
                std::fprintf(stderr, "qvt_boden endete mit %d\n", mb.status);
                return 1;
            }
            bodenZeit.push_back(mb.sekunden);
            bodenPhase.push_back(BodenPhase(bodenAusgabe));
            fs::remove_all(ziel);
            if (i + 1 < laeufe)
                fs::remove_all(dir);
            else
                ergebnis = dir;
        }
        std::uintmax_t buchBytes = 0;
        for (const auto& e : fs::recursive_directory_iterator(ergebnis))
            if (e.is_regular_file()) buchBytes += e.file_size();
        if (jahre == 30 && !gross)
            buch30 = ergebnis;
        else
            fs::remove_all(ergebnis);
        const double r = Median(replay), b = Median(bodenZeit), p = Median(bodenPhase);
        const double us = r / static_cast<double>(g.buchungen) * 1e6;
        if (jahre == 1) usProBuchung1 = us;
        if (jahre == 30 && !gross) usProBuchung30 = us;
        char ledgerText[32] = "-", verhaeltnis[32] = "-";
        if (!ledger.empty()) {
            std::snprintf(ledgerText, sizeof ledgerText, "%.3f", Median(ledger));
            std::snprintf(verhaeltnis, sizeof verhaeltnis, "%.2f",
                          MedianDerVerhaeltnisse(replay, ledger));
        }
        const double buchMb = static_cast<double>(buchBytes) / (1024.0 * 1024.0);
        std::printf("%5d %6d %9zu %8ld %10.3f %10.0f %9.1f %9.1f %9.1f %9.1f %9s %9s %9.3f %9.2f "
                    "%9.3f %9.2f\n",
                    jahre, teilhaber, g.buchungen, static_cast<long>(zeilen), r,
                    static_cast<double>(g.buchungen) / r, us, static_cast<double>(spitze) / 1024.0,
                    buchMb, 3 * buchMb + 16, ledgerText, verhaeltnis, b,
                    MedianDerVerhaeltnisse(replay, bodenZeit), p,
                    MedianDerVerhaeltnisse(replay, bodenPhase));
    }
    std::printf("Boden: ganzer Prozess; Phase: nur seine dauerhafte Schreibarbeit im Prozess; "
                "Grenze: 3 x Buch + 16 MB; /ledger, /Boden, /Phase: Median der Verhältnisse "
                "der Läufe gleich nacheinander\n");
    std::printf("Zeit je Buchung, 30 Jahre / 1 Jahr (50 Teilhaber): %.2f\n",
                usProBuchung30 / usProBuchung1);
    if (!mitLedger)
        std::printf("ledger ist nicht installiert (Debian-Paket ledger): kein Vergleich.\n");

    // Single commands on the 30-year book, each on a fresh copy, against the floor that
    // replaces the same files with the same bytes.
    std::printf("%-30s %7s %10s %10s %9s %10s %9s\n", "Befehl (30-Jahre-Buch)", "Dateien",
                "Befehl ms", "Boden ms", "/Boden", "Phase ms", "/Phase");
    const auto vorher = DatenDateien(buch30);
    const std::vector<std::vector<std::string>> befehle = {
        {"einzahlen", "Neuling"},
        {"auszahlen", "Teilhaber07", "10", "--ja"},
        {"monat-abschliessen", "--ja"},
    };
    for (const auto& befehl : befehle) {
        std::vector<std::string> aufruf = {qvt};
        std::string titel;
        for (const auto& a : befehl) {
            aufruf.push_back(a);
            titel += (titel.empty() ? "" : " ") + a;
        }
        // What the command changes, from one run: those files' final bytes are the floor's.
        const fs::path probe = arbeit / "probe", nachher = arbeit / "nachher";
        fs::copy(buch30, probe, fs::copy_options::recursive);
        if (TMessung m = Starte(aufruf, probe); m.status != 0) {
            std::fprintf(stderr, "qvt %s endete mit %d\n", titel.c_str(), m.status);
            return 1;
        }
        fs::create_directory(nachher);
        int geaendert = 0;
        for (const auto& [name, bytes] : DatenDateien(probe)) {
            const auto alt = vorher.find(name);
            if (alt != vorher.end() && alt->second == bytes) continue;
            std::ofstream(nachher / name, std::ios::binary) << bytes;
            ++geaendert;
        }
        fs::remove_all(probe);

        // Three times the runs of a replay: a command of a few milliseconds moves more with
        // the machine than a replay does, and a run costs little.
        std::vector<double> zeit, bodenZeit, bodenPhase;
        for (int i = 0; i < 3 * laeufe; ++i) {
            const fs::path kopie = arbeit / "befehl", bodenBuch = arbeit / "bodenbuch";
            fs::copy(buch30, kopie, fs::copy_options::recursive);
            fs::copy(buch30, bodenBuch, fs::copy_options::recursive);
            // A book that has seen a command already has the journal's folder.
            fs::create_directory(bodenBuch / ".quorvantel");
            Flushe(arbeit);
            TMessung m = Starte(aufruf, kopie);
            if (m.status != 0) {
                std::fprintf(stderr, "qvt %s endete mit %d\n", titel.c_str(), m.status);
                return 1;
            }
            zeit.push_back(m.sekunden);
            TMessung mb =
                Starte({boden, nachher.string(), bodenBuch.string()}, arbeit, bodenAusgabe);
            if (mb.status != 0) {
                std::fprintf(stderr, "qvt_boden endete mit %d\n", mb.status);
                return 1;
            }
            bodenZeit.push_back(mb.sekunden);
            bodenPhase.push_back(BodenPhase(bodenAusgabe));
            fs::remove_all(kopie);
            fs::remove_all(bodenBuch);
        }
        fs::remove_all(nachher);
        const double t = Median(zeit), b = Median(bodenZeit), p = Median(bodenPhase);
        std::printf("%-30s %7d %10.2f %10.2f %9.2f %10.2f %9.2f\n", titel.c_str(), geaendert,
                    t * 1e3, b * 1e3, MedianDerVerhaeltnisse(zeit, bodenZeit), p * 1e3,
                    MedianDerVerhaeltnisse(zeit, bodenPhase));
    }

    // The readers on the 30-year book: the reader in this process, qvt verlauf --csv as a
    // process, against hledger and ledger on the journal qvt exports of the same book.
    const fs::path journal30 = arbeit / "buch30.journal";
    Starte({qvt, "journal"}, buch30, journal30);
    const bool mitHledger = Gefunden("hledger");
    std::vector<double> leser, verlaufCsv, hledger, ledgerMonate;
    std::size_t dateien = 0, monate = 0;
    for (int i = 0; i < laeufe * 2; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const qvt::TBuchStand st = qvt::LiesBuch(buch30.string(), qvt::TRegion::Deutsch());
        leser.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        dateien = st.dateien.size();
        monate = st.monate.size();
        verlaufCsv.push_back(Starte({qvt, "verlauf", "--csv"}, buch30).sekunden);
        if (mitHledger)
            hledger.push_back(
                Starte({"hledger", "-f", journal30.string(), "balance", "-M"}, arbeit).sekunden);
        if (mitLedger)
            ledgerMonate.push_back(Starte({"ledger", "-f", journal30.string(), "register",
                                           "--monthly", "Aktiva:Kasse"},
                                          arbeit)
                                       .sekunden);
    }
    auto ms = [](const std::vector<double>& v) {
        char t[32] = "-";
        if (!v.empty()) std::snprintf(t, sizeof t, "%.1f", Median(v) * 1e3);
        return std::string(t);
    };
    std::printf("Leser (30-Jahre-Buch, %zu Dateien, %zu Monate): im Prozess %s ms; qvt verlauf "
                "--csv %s ms; hledger balance -M %s ms; ledger register --monthly %s ms\n",
                dateien, monate, ms(leser).c_str(), ms(verlaufCsv).c_str(), ms(hledger).c_str(),
                ms(ledgerMonate).c_str());
    if (!mitHledger)
        std::printf("hledger ist nicht installiert: kein Vergleich mit hledger balance -M.\n");

    // The window from process start until shown, offscreen, against a bare Qt window.
    const std::string fenster = (bin / "quorvantel").string(),
                      leer = (bin / "qvt_leeres_fenster").string();
    if (fs::exists(fenster) && fs::exists(leer)) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const fs::path buch = arbeit / "fensterbuch";
        fs::create_directory(buch);
        // Both windows get a runtime folder of their own, or Qt warns on every start.
        if (!::getenv("XDG_RUNTIME_DIR")) {
            const fs::path laufzeit = arbeit / "laufzeit";
            fs::create_directory(laufzeit);
            fs::permissions(laufzeit, fs::perms::owner_all, fs::perm_options::replace);
            ::setenv("XDG_RUNTIME_DIR", laufzeit.c_str(), 1);
        }
        // A book with a pact, so the start opens the pact and a cash file.
        Starte({qvt, "pakt-anlegen", "--ja"}, buch);
        std::vector<double> tFenster, tLeer;
        long mFenster = 0, mLeer = 0;
        for (int i = 0; i < laeufe * 2; ++i) {
            TMessung a = Starte({fenster, "--nur-starten"}, buch);
            TMessung b = Starte({leer}, buch);
            tFenster.push_back(a.sekunden);
            tLeer.push_back(b.sekunden);
            mFenster = std::max(mFenster, a.spitzeKb);
            mLeer = std::max(mLeer, b.spitzeKb);
        }
        std::printf(
            "Fensterstart (offscreen): %.1f ms, %.1f MB; leeres Qt-Fenster: %.1f ms, %.1f MB; "
            "Verhältnis Zeit %.2f, Speicher %.2f\n",
            Median(tFenster) * 1e3, static_cast<double>(mFenster) / 1024.0, Median(tLeer) * 1e3,
            static_cast<double>(mLeer) / 1024.0, MedianDerVerhaeltnisse(tFenster, tLeer),
            static_cast<double>(mFenster) / static_cast<double>(mLeer));

        // The Verlauf window on the 30-year book, from process start until the chart is drawn.
        std::vector<double> tVerlauf;
        long mVerlauf = 0;
        for (int i = 0; i < laeufe * 2; ++i) {
            TMessung a = Starte({fenster, "--verlauf", "--nur-starten"}, buch30);
            tVerlauf.push_back(a.sekunden);
            mVerlauf = std::max(mVerlauf, a.spitzeKb);
        }
        std::printf("Verlaufsfenster (30-Jahre-Buch, bis das Diagramm gezeichnet ist): %.1f ms, "
                    "%.1f MB; Verhältnis zum leeren Qt-Fenster: Zeit %.2f, Speicher %.2f\n",
                    Median(tVerlauf) * 1e3, static_cast<double>(mVerlauf) / 1024.0,
                    Median(tVerlauf) / Median(tLeer),
                    static_cast<double>(mVerlauf) / static_cast<double>(mLeer));
    }
    fs::remove_all(buch30);
    fs::remove_all(arbeit);
    return 0;
}
