#pragma once
// A deterministic booking history of a pact: as a booking script and as a ledger journal.
#include <cstddef>
#include <string>

namespace qvt::bench {

struct TGeschichte {
    std::string skript;  // Windows-1252 bytes, CR LF
    std::string journal; // a plain-text journal of the same history for ledger
    std::size_t buchungen = 0, abschluesse = 0;
};

// jahre years from January 1996 with teilhaber partners: every month a deposit per partner,
// about as many withdrawals with random cents on random days, and a closing.
TGeschichte ErzeugeGeschichte(int jahre, int teilhaber, unsigned long long saat = 20061215);

} // namespace qvt::bench
