#include "report/journal.h"

#include "base/dateinamen.h"
#include "report/ausgabe.h"

#include <cstdio>
#include <set>
#include <string_view>

namespace qvt {

namespace {

std::string LedgerDatum(TDateTime d) {
    int j, m, t;
    DekodiereDatum(d, j, m, t);
    char text[16];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", j, m, t);
    return text;
}

// Names end at two blanks or a tab, and a ";" begins a comment; the characters in verboten
// become "_".
std::string Einzeilig(std::string name, std::string_view verboten) {
    for (char& c : name)
        if (verboten.find(c) != std::string_view::npos) c = '_';
    std::string k;
    for (char c : name)
        if (!(c == ' ' && !k.empty() && k.back() == ' ')) k += c;
    while (!k.empty() && k.back() == ' ')
        k.pop_back();
    return k.empty() ? "_" : k;
}

// ":" separates an account's levels.
std::string Konto(const std::string& name) {
    return Einzeilig(name, ":\t;");
}

// hledger splits a payee at "|", and ledger reads a leading "(", "!" or "*" as a code or a
// status.
std::string Zahler(std::string name) {
    if (!name.empty() && (name[0] == '(' || name[0] == '!' || name[0] == '*')) name[0] = '_';
    return Einzeilig(name, "|\t;");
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

// The strict checks of both tools want every account, payee and commodity declared before use;
// the transactions are collected first and the declarations, sorted, put in front.
class TLedgerText {
public:
    void Transaktion(TDateTime datum, const std::string& zahler, const std::string& art) {
        const std::string z = Zahler(zahler);
        zahler_.insert(z);
        text_ += LedgerDatum(datum) + " " + z + "  ; " + art + "\n";
    }
    void Buchung(const std::string& konto, Currency c) {
        konten_.insert(konto);
        text_ += Buchungszeile(konto, c);
    }
    void Text(const std::string& t) { text_ += t; }
    std::string Ganz() const;

private:
    std::string text_;
    std::set<std::string> konten_, zahler_;
};

std::string TLedgerText::Ganz() const {
    // The format sub-directive is the form ledger and hledger both read as the declaration.
    std::string j = "; Quorvantel: das ganze Buch als Journal (ledger, hledger)\n\n"
                    "commodity EUR\n    format 1000.00 EUR\n\n";
    for (const std::string& k : konten_)
        j += "account " + k + "\n";
    if (!konten_.empty()) j += "\n";
    for (const std::string& z : zahler_)
        j += "payee " + z + "\n";
    if (!zahler_.empty()) j += "\n";
    return j + text_;
}

// The day of the month's fee settlement: as the fee file or the cash file records it, else
// the last day of the month.
TDateTime HonorarTag(const TBuchStand& st, const std::string& monat, const TRegion& r) {
    auto lies = [&](const std::string& datei, const char* sektion,
                    const char* schluessel) -> std::optional<TDateTime> {
        auto it = st.dateien.find(datei);
        if (it == st.dateien.end()) return std::nullopt;
        const auto* z = it->second.Finde(sektion, schluessel);
        if (!z) return std::nullopt;
        std::string text = z->Text();
        text = text.substr(0, text.find(' ')); // a time of day may follow the date
        return TextZuDatumZeit(text, r, 0);
    };
    if (auto d = lies(HonorarDateiName(monat), "Honorarberechnung", "berechnet am")) return *d;
    if (auto d = lies(KassenDateiName(monat), "Honorarbuchung", "Datum")) return *d;
    const int jahr = std::stoi(monat.substr(0, 4)), m = std::stoi(monat.substr(4, 2));
    return m == 12 ? KodiereDatum(jahr + 1, 1, 1) - 1 : KodiereDatum(jahr, m + 1, 1) - 1;
}

} // namespace

std::string LedgerJournal(const TBuchStand& st, const TRegion& r) {
    TLedgerText j;
    std::size_t b = 0;
    for (const TMonatsZahlen& m : st.monate) {
        for (; b < st.buchungen.size() && st.buchungen[b].monat == m.monat; ++b) {
            const TBuchung& x = st.buchungen[b];
            const std::string teilhaber = "Teilhaber:" + Konto(x.teilhaber);
            if (!x.datum || !x.betrag || (x.art == TBuchung::TArt::Auszahlung && !x.eigen)) {
                j.Text("; ausgelassen (Wert fehlt): " + x.tag + " " + x.teilhaber + "\n\n");
                continue;
            }
            if (x.art == TBuchung::TArt::Einzahlung) {
                j.Transaktion(*x.datum, x.teilhaber, "Einzahlung");
                j.Buchung("Aktiva:Kasse", *x.betrag);
                j.Buchung(teilhaber + ":Einzahlungen", Currency{-x.betrag->raw});
            } else {
                // The box pays the whole amount and gets the own part back from the partner.
                const Currency sozial{x.betrag->raw - x.eigen->raw};
                j.Transaktion(*x.datum, x.teilhaber, "Auszahlung");
                j.Buchung(teilhaber + ":Auszahlungen:Sozialanteil", sozial);
                j.Buchung(teilhaber + ":Auszahlungen:Eigenanteil", *x.eigen);
                j.Buchung("Aktiva:Kasse", Currency{-sozial.raw});
                j.Buchung(teilhaber + ":Eigenanteile", Currency{-x.eigen->raw});
            }
            j.Text("\n");
        }
        if (m.offen) continue;
        if (!m.honorare) {
            j.Text("; ausgelassen (Wert fehlt): Anwaltshonorare " + m.monat + "\n\n");
            continue;
        }
        j.Transaktion(HonorarTag(st, m.monat, r), "Anwalt", "Anwaltshonorare " + m.monat);
        j.Buchung("Aufwand:Anwaltshonorare", *m.honorare);
        j.Buchung("Aktiva:Kasse", Currency{-m.honorare->raw});
        j.Text("\n");
    }
    return j.Ganz();
}

} // namespace qvt
