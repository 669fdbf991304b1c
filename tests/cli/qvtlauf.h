#pragma once
// Runs the real qvt for end-to-end tests: German settings unless LC_ALL is set otherwise,
// stdin never a terminal.
#include <filesystem>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qvt::test {

struct TLauf {
    int status = -1; // exit status, or -1 when the program did not exit normally
    std::string aus, err;
};

bool HatDeutschesLocale();
bool HatLocale(const char* name);
// Runs qvt with the arguments as given and waits for it.
TLauf Qvt(const std::vector<std::string>& argumente);
// Starts qvt without waiting; its output goes to /dev/null.
pid_t StarteQvt(const std::vector<std::string>& argumente);
// The peak memory of a qvt run with these arguments that exits with 0, in bytes; -1 otherwise.
long SpitzenspeicherVonQvt(const std::vector<std::string>& argumente);
// The same with standard input from the descriptor eingabe (a terminal, say).
pid_t StarteQvtMitEingabe(const std::vector<std::string>& argumente, int eingabe);
// Runs qvt with standard input from the descriptor eingabe and waits for it.
TLauf QvtMitEingabe(const std::vector<std::string>& argumente, int eingabe);
// The same for another program of the project; setzen changes the environment (an empty
// value removes the variable).
TLauf Programm(const std::string& programm, const std::vector<std::string>& argumente,
               const std::map<std::string, std::string>& setzen = {});
pid_t StarteProgramm(const std::string& programm, const std::vector<std::string>& argumente,
                     const std::map<std::string, std::string>& setzen = {});
// Waits (up to 10 s) until the program pid holds the lock of the book in dir. Read from
// /proc/locks: asking another program would take the lock itself for a moment and could make
// the program under test give up.
bool WarteAufSperre(const std::filesystem::path& dir, pid_t pid);

} // namespace qvt::test
