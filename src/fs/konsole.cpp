#include "fs/konsole.h"

#include <unistd.h>

namespace qvt {

bool IstTerminal(TStrom strom) {
    const int fd = strom == TStrom::Eingabe   ? STDIN_FILENO
                   : strom == TStrom::Ausgabe ? STDOUT_FILENO
                                              : STDERR_FILENO;
    return ::isatty(fd);
}

std::vector<std::string> Programmargumente(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

} // namespace qvt
