/*
 * Builds a synthetic booking history in memory as two texts, a command script and a ledger
 * journal, that grow together in one pass over the months from January 1996. Each month runs in
 * date order: deposits on the first, randomly drawn payouts, then the closing on the last day. The
 * random draws come from one seeded generator, so the order of the calls to it is part of the
 * result: one draw more or less changes what follows.
 */
#include "geschichte.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace qvt::bench {

namespace {

// SplitMix64: the state moves on by a fixed step and the output is mixed from a copy of it, so the
// seed alone fixes the sequence, whatever standard library is used.
struct TZufall {
    std::uint64_t zustand;
    std::uint64_t Naechste() {
        std::uint64_t z = (zustand += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Yields 0 to n - 1; n must be above zero, as it is the divisor.
    int Bis(int n) { return static_cast<int>(Naechste() % static_cast<std::uint64_t>(n)); }
};

// Months count from 1. Century years are leap years just when 400 divides them: 2000 has 29 days
// in February, 2100 has 28.
int TageImMonat(int jahr, int monat) {
    static const int tage[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool schalt = (jahr % 4 == 0 && jahr % 100 != 0) || jahr % 400 == 0;
    return monat == 2 && schalt ? 29 : tage[monat - 1];
}

std::string Datum(int jahr, int monat, int tag) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", tag, monat, jahr);
    return text;
}

std::string LedgerDatum(int jahr, int monat, int tag) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", jahr, monat, tag);
    return text;
}

// Integer arithmetic keeps amounts exact: 12305 with ',' gives "123,05". Expects cent not to be
// negative, as the remainder would carry a sign too.
std::string Cent(long long cent, char trenner) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld%c%02lld", cent / 100, trenner, cent % 100);
    return text;
}

} // namespace

TGeschichte ErzeugeGeschichte(int jahre, int teilhaber, unsigned long long saat) {
    TGeschichte g;
    TZufall zufall{saat};
    std::vector<std::string> namen;
    for (int i = 1; i <= teilhaber; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Teilhaber%02d", i);
        namen.push_back(name);
    }
    auto zeile = [&](const std::string& z) { g.skript += z + "\r\n"; };
    zeile("NeuPakt,01.01.1996");
    for (int jahr = 1996; jahr < 1996 + jahre; ++jahr) {
        for (int monat = 1; monat <= 12; ++monat) {
            const std::string monatsText =
                std::to_string(jahr) + (monat < 10 ? "0" : "") + std::to_string(monat);
            zeile("Datum," + Datum(jahr, monat, 1));
            for (const auto& n : namen) {
                zeile("Einzahlg," + n + ",100");
                // The second posting has no amount; ledger fills in what balances the entry.
                g.journal += LedgerDatum(jahr, monat, 1) + " Einzahlung " + n +
                             "\n    Aktiva:Kasse    100.00 EUR\n    Teilhaber:" + n + "\n\n";
                ++g.buchungen;
            }
            // About one withdrawal per partner, on days in ascending order.
            const int tage = TageImMonat(jahr, monat);
            int tag = 1;
            int ausBuchungen = 0;
            for (std::size_t i = 0; i < namen.size(); ++i) {
                // One pass in ten books nothing. The loop only sets the number of tries; the
                // partner is drawn separately below, so one can be paid several times in a month
                // and another not at all.
                if (zufall.Bis(10) == 0) continue;
                // The day stays or moves on by one and stops at the month's end, so dates never
                // run backwards.
                tag = std::min(tage, tag + (zufall.Bis(3) == 0 ? 1 : 0));
                const long long cent = 100 + zufall.Bis(15000);
                const std::string& n = namen[static_cast<std::size_t>(zufall.Bis(teilhaber))];
                zeile("Datum," + Datum(jahr, monat, tag));
                // The quotes keep the decimal comma from splitting the amount into two fields.
                zeile("Auszahlg," + n + ",\"" + Cent(cent, ',') + "\"");
                g.journal += LedgerDatum(jahr, monat, tag) + " Auszahlung " + n +
                             "\n    Teilhaber:" + n + "    " + Cent(cent, '.') +
                             " EUR\n    Aktiva:Kasse\n\n";
                ++g.buchungen;
                ++ausBuchungen;
            }
            if (zufall.Bis(4) == 0) {
                // A second payout to someone on the last day.
                const std::string& n = namen[static_cast<std::size_t>(zufall.Bis(teilhaber))];
                zeile("Datum," + Datum(jahr, monat, tage));
                zeile("Auszahlg," + n + ",\"" + Cent(500 + zufall.Bis(5000), ',') + "\"");
                g.journal += LedgerDatum(jahr, monat, tage) + " Auszahlung " + n +
                             "\n    Teilhaber:" + n + "    10.00 EUR\n    Aktiva:Kasse\n\n";
                ++g.buchungen;
                ++ausBuchungen;
            }
            zeile("Datum," + Datum(jahr, monat, tage));
            zeile("Monatsab," + monatsText);
            // 50 cents per partner and 2 euros per payout: 50 partners and 45 payouts give 2500 +
            // 9000 = 11500 cents, written as 115.00.
            const long long honorarCent = teilhaber * 50LL + ausBuchungen * 200LL;
            g.journal += LedgerDatum(jahr, monat, tage) + " Anwaltshonorare " + monatsText +
                         "\n    Aufwand:Anwalt    " + Cent(honorarCent, '.') +
                         " EUR\n    Aktiva:Kasse\n\n";
            ++g.abschluesse;
        }
    }
    return g;
}

} // namespace qvt::bench
