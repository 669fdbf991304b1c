/*
 * Starts child programs with a controlled environment and redirected descriptors, and collects
 * what they leave behind. Every start ends in Starte, which takes its environment from Umgebung,
 * forks and execs. The functions that return a pid do so at once and leave it to the caller to
 * reap the child, while Warte sends the output to files in a temporary folder and reaps the child
 * before it reads them. WarteAufSperre serves the first kind: it polls the kernel's lock table
 * until the given process holds a lock on a folder.
 */
#include "cli/qvtlauf.h"

#include "testhilfen.h"

#include <chrono>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <locale.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qvt::test {

bool HatLocale(const char* name) {
    // Building a locale object does not switch the locale of the test process, so asking has no
    // side effect.
    locale_t l = ::newlocale(LC_ALL_MASK, name, locale_t(0));
    if (l == locale_t(0)) return false;
    ::freelocale(l);
    return true;
}

bool HatDeutschesLocale() {
    return HatLocale("de_DE.UTF-8");
}

namespace {

// The environment with the locale pinned to German and without QUORVANTEL_BUCH, changed by
// setzen.
std::vector<std::string> Umgebung(const std::map<std::string, std::string>& setzen) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string eintrag = *e;
        // The prefix LANG also catches LANGUAGE, which could otherwise change the language of
        // messages.
        if (eintrag.rfind("LC_", 0) == 0 || eintrag.rfind("LANG", 0) == 0) continue;
        // A test's book is the folder it names, never the user's.
        if (eintrag.rfind("QUORVANTEL_BUCH=", 0) == 0) continue;
        // Dropped here and added again below, so the child never gets a name twice; a name with an
        // empty value is not added again, which removes it.
        if (setzen.count(eintrag.substr(0, eintrag.find('=')))) continue;
        env.push_back(eintrag);
    }
    // Naming LC_ALL in setzen turns the pin off even with an empty value; the child then has no
    // LC_ALL at all.
    if (!setzen.count("LC_ALL")) env.push_back("LC_ALL=de_DE.UTF-8");
    for (const auto& [name, wert] : setzen)
        if (!wert.empty()) env.push_back(name + "=" + wert);
    return env;
}

// eingabe: standard input, /dev/null when negative.
pid_t Starte(std::string programm, const std::vector<std::string>& argumente,
             const std::string& ausDatei, const std::string& errDatei,
             const std::map<std::string, std::string>& setzen = {}, int eingabe = -1) {
    // The strings and pointer arrays are finished before the fork, so the child allocates nothing.
    // The pointers lead into env and args, which must not change from here on.
    std::vector<std::string> env = Umgebung(setzen);
    std::vector<char*> envp, argv;
    for (auto& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argumente;
    argv.push_back(programm.data());
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int ein = eingabe >= 0 ? eingabe : ::open("/dev/null", O_RDONLY);
        int aus = ::open(ausDatei.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(errDatei.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The caller sees 126 for a failed redirection and 127 for a failed exec, as ordinary exit
        // statuses.
        if (ein < 0 || aus < 0 || err < 0) ::_exit(126);
        ::dup2(ein, 0);
        ::dup2(aus, 1);
        ::dup2(err, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

} // namespace

pid_t StarteProgramm(const std::string& programm, const std::vector<std::string>& argumente,
                     const std::map<std::string, std::string>& setzen) {
    return Starte(programm, argumente, "/dev/null", "/dev/null", setzen);
}

bool WarteAufSperre(const std::filesystem::path& dir, pid_t pid) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return false;
    // The colon makes the suffix test cover the whole inode number: ":123" matches "08:01:123" but
    // not "08:01:4123".
    const std::string inode = ":" + std::to_string(st.st_ino);
    for (int i = 0; i < 400; ++i) {
        std::ifstream locks("/proc/locks");
        for (std::string zeile; std::getline(locks, zeile);) {
            std::istringstream felder(zeile);
            std::string nr, art, beratend, modus, wer, geraet;
            // For a process still waiting for a lock the second field is "->" instead of FLOCK, so
            // a waiter does not count as the holder.
            felder >> nr >> art >> beratend >> modus >> wer >> geraet;
            if (art == "FLOCK" && wer == std::to_string(pid) && geraet.size() > inode.size() &&
                geraet.compare(geraet.size() - inode.size(), inode.size(), inode) == 0)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

pid_t StarteQvt(const std::vector<std::string>& argumente) {
    return StarteProgramm(QVT_PROGRAMM, argumente);
}

long SpitzenspeicherVonQvt(const std::vector<std::string>& argumente) {
    const pid_t pid = StarteQvt(argumente);
    int status = 0;
    rusage r{};
    // wait4 reports the usage of this one child, where getrusage would mix in children reaped
    // earlier. Linux gives ru_maxrss in kilobytes, hence the factor below.
    if (pid < 0 || ::wait4(pid, &status, 0, &r) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return r.ru_maxrss * 1024L;
}

pid_t StarteQvtMitEingabe(const std::vector<std::string>& argumente, int eingabe) {
    return Starte(QVT_PROGRAMM, argumente, "/dev/null", "/dev/null", {}, eingabe);
}

TLauf Qvt(const std::vector<std::string>& argumente) {
    return Programm(QVT_PROGRAMM, argumente);
}

namespace {

TLauf Warte(const std::string& programm, const std::vector<std::string>& argumente,
            const std::map<std::string, std::string>& setzen, int eingabe) {
    // Files, unlike pipes, cannot fill up and block the child while nobody reads. The folder lives
    // until the return, after both files are read.
    TTempVerzeichnis ausgabe;
    const std::string ausDatei = (ausgabe / "stdout").string();
    const std::string errDatei = (ausgabe / "stderr").string();
    const pid_t pid = Starte(programm, argumente, ausDatei, errDatei, setzen, eingabe);
    TLauf lauf;
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return lauf;
    // After a death by signal the status stays -1, but the output written until then is still
    // returned.
    if (WIFEXITED(status)) lauf.status = WEXITSTATUS(status);
    lauf.aus = LiesDatei(ausDatei);
    lauf.err = LiesDatei(errDatei);
    return lauf;
}

} // namespace

// stdin from /dev/null, so never a terminal.
TLauf Programm(const std::string& programm, const std::vector<std::string>& argumente,
               const std::map<std::string, std::string>& setzen) {
    return Warte(programm, argumente, setzen, -1);
}

TLauf QvtMitEingabe(const std::vector<std::string>& argumente, int eingabe) {
    return Warte(QVT_PROGRAMM, argumente, {}, eingabe);
}

} // namespace qvt::test
