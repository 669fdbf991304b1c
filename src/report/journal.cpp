/*
 * Walks the months in order and writes their bookings, then each closed month's fees, as text
 * transactions whose amounts add up to zero. One index runs through the bookings across the months
 * and does not start over, so the bookings must come in the same order of months as the month
 * list. A booking or fee with a needed value missing becomes a comment line, so the gap shows in
 * the journal without entering a balance.
 */
#include "report/journal.h"

#include "report/ausgabe.h"

#include <cstdio>

namespace qvt {

namespace {

std::string LedgerDatum(TDateTime d) {
    int j, m, t;
    DekodiereDatum(d, j, m, t);
    char text[16];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", j, m, t);
    return text;
}

// Account names end at two blanks or a tab, and ":" separates their levels.
std::string Konto(std::string name) {
    // Example: "A:  B " first becomes "A_  B ", then "A_ B " with one blank left of the two, and
    // "A_ B" without the blank at the end.
    for (char& c : name)
        if (c == ':' || c == '\t' || c == ';') c = '_';
    std::string k;
    for (char c : name)
        if (!(c == ' ' && !k.empty() && k.back() == ' ')) k += c;
    while (!k.empty() && k.back() == ' ')
        k.pop_back();
    // An account level must not be empty, so a name with nothing left stands as "_".
    return k.empty() ? "_" : k;
}

std::string Buchungszeile(const std::string& konto, Currency c) {
    std::string z = "    " + konto;
    const std::string betrag = BetragText(c, '.') + " EUR";
    // Two blanks follow even an account of 44 or more characters: without them the amount would be
    // read as part of the name.
    z += std::string(konto.size() < 44 ? 44 - konto.size() : 0, ' ') + "  ";
    z += std::string(betrag.size() < 16 ? 16 - betrag.size() : 0, ' ');
    return z + betrag + "\n";
}

// The day of the month's fee settlement: as the fee file or the cash file records it, else
// the last day of the month.
TDateTime HonorarTag(const TBuchStand& st, const std::string& monat, const TRegion& r) {
    auto lies = [&](const std::string& datei, const char* sektion,
                    const char* schluessel) -> std::optional<TDateTime> {
        // A missing file, a missing key and an unreadable date give the same empty result, so the
        // caller goes on to its next source.
        auto it = st.dateien.find(datei);
        if (it == st.dateien.end()) return std::nullopt;
        const auto* z = it->second.Finde(sektion, schluessel);
        if (!z) return std::nullopt;
        std::string text = z->Text();
        text = text.substr(0, text.find(' ')); // a time of day may follow the date
        return TextZuDatumZeit(text, r, 0);
    };
    if (auto d = lies("A_Anwaltshonorare" + monat + ".qvt", "Honorarberechnung", "berechnet am"))
        return *d;
    if (auto d = lies("A_Kassendaten" + monat + ".qvt", "Honorarbuchung", "Datum")) return *d;
    // The day before the first of the next month, so no table of month lengths is needed: "202402"
    // gives 1 March 2024 less one, 29 February. The text must start with six digits, as stoi
    // throws on others.
    const int jahr = std::stoi(monat.substr(0, 4)), m = std::stoi(monat.substr(4, 2));
    return m == 12 ? KodiereDatum(jahr + 1, 1, 1) - 1 : KodiereDatum(jahr, m + 1, 1) - 1;
}

} // namespace

std::string LedgerJournal(const TBuchStand& st, const TRegion& r) {
    std::string j = "; Quorvantel: das ganze Buch als Journal (ledger, hledger)\n\n";
    std::size_t b = 0;
    for (const TMonatsZahlen& m : st.monate) {
        for (; b < st.buchungen.size() && st.buchungen[b].monat == m.monat; ++b) {
            const TBuchung& x = st.buchungen[b];
            const std::string teilhaber = "Teilhaber:" + Konto(x.teilhaber);
            // A withdrawal needs its own part too, because the social part is worked out from it.
            if (!x.datum || !x.betrag || (x.art == TBuchung::TArt::Auszahlung && !x.eigen)) {
                j += "; ausgelassen (Wert fehlt): " + x.tag + " " + x.teilhaber + "\n\n";
                continue;
            }
            if (x.art == TBuchung::TArt::Einzahlung) {
                j += LedgerDatum(*x.datum) + " Einzahlung " + x.teilhaber + "\n";
                j += Buchungszeile("Aktiva:Kasse", *x.betrag);
                j += Buchungszeile(teilhaber + ":Einzahlungen", Currency{-x.betrag->raw});
            } else {
                // The box pays the whole amount and gets the own part back from the partner.
                const Currency sozial{x.betrag->raw - x.eigen->raw};
                j += LedgerDatum(*x.datum) + " Auszahlung " + x.teilhaber + "\n";
                // A payout of 100 with an own part of 30 gives 70, 30, -70 and -30, together zero.
                j += Buchungszeile(teilhaber + ":Auszahlungen:Sozialanteil", sozial);
                j += Buchungszeile(teilhaber + ":Auszahlungen:Eigenanteil", *x.eigen);
                j += Buchungszeile("Aktiva:Kasse", Currency{-sozial.raw});
                j += Buchungszeile(teilhaber + ":Eigenanteile", Currency{-x.eigen->raw});
            }
            j += "\n";
        }
        if (m.offen) continue;
        if (!m.honorare) {
            j += "; ausgelassen (Wert fehlt): Anwaltshonorare " + m.monat + "\n\n";
            continue;
        }
        j += LedgerDatum(HonorarTag(st, m.monat, r)) + " Anwaltshonorare " + m.monat + "\n";
        j += Buchungszeile("Aufwand:Anwaltshonorare", *m.honorare);
        j += Buchungszeile("Aktiva:Kasse", Currency{-m.honorare->raw});
        j += "\n";
    }
    return j;
}

} // namespace qvt
