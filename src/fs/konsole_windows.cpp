#include "fs/konsole.h"

#include "fs/win32.h"

#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

namespace qvt {

bool IstTerminal(TStrom strom) {
    const HANDLE h = ::GetStdHandle(strom == TStrom::Eingabe   ? STD_INPUT_HANDLE
                                    : strom == TStrom::Ausgabe ? STD_OUTPUT_HANDLE
                                                               : STD_ERROR_HANDLE);
    // A console has a mode; a file, a pipe or the NUL device has none.
    DWORD modus = 0;
    return h != INVALID_HANDLE_VALUE && h != nullptr && ::GetConsoleMode(h, &modus);
}

std::vector<std::string> Programmargumente(int argc, char** argv) {
    // The texts are UTF-8; a console shows them so once it is told. What goes to a file or a
    // pipe is the bytes as on Linux: an export, say, must not get a CR before its LF.
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    int n = 0;
    wchar_t** breit = ::CommandLineToArgvW(::GetCommandLineW(), &n);
    if (!breit) return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> argumente;
    for (int i = 1; i < n; ++i)
        argumente.push_back(Schmal(breit[i], std::wcslen(breit[i])));
    ::LocalFree(breit);
    return argumente;
}

} // namespace qvt
