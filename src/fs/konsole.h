#pragma once
// The console a command runs in: its arguments and whether a person sits at it.
#include <string>
#include <vector>

namespace qvt {

enum class TStrom { Eingabe, Ausgabe, Fehlerausgabe };

// Whether the stream is a terminal (a console), not a file or a pipe.
bool IstTerminal(TStrom strom);

// The arguments after the program's name, as UTF-8 text. Where the system hands them in
// another code page they are taken from its own wide command line, and a console that shows
// another code page is set to show UTF-8, as the program writes its texts.
std::vector<std::string> Programmargumente(int argc, char** argv);

} // namespace qvt
