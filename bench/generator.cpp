// Writes a generated booking history: qvt_generator JAHRE TEILHABER SKRIPT [JOURNAL]
#include "geschichte.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "Aufruf: qvt_generator JAHRE TEILHABER SKRIPT [JOURNAL]\n";
        return 2;
    }
    // atoi turns text that is no number into 0; with zero years the month loops never run and the
    // script holds just its NeuPakt line.
    const auto g = qvt::bench::ErzeugeGeschichte(std::atoi(argv[1]), std::atoi(argv[2]));
    std::ofstream(argv[3], std::ios::binary) << g.skript;
    // The journal is built in either case and dropped when no fourth argument names a file.
    if (argc > 4) std::ofstream(argv[4], std::ios::binary) << g.journal;
    std::cout << g.buchungen << " Buchungen, " << g.abschluesse << " Abschlüsse\n";
    return 0;
}
