/*
 * Turns the figures of a TBuchStand into text in three formats. The selecting functions pick
 * pointers to months or bookings, the table builders make typed cells of them, and Ausgabe renders
 * the table. A number stays in its cell as exact text with "." and gets the region's separator
 * only in Zeigen, so that JSON can take it unchanged. KontoAusgabe adds to the table the sums of
 * the bookings and the partner file's own totals, to be compared side by side. The pointers lead
 * into the TBuchStand, which must outlive them.
 */
#include "report/ausgabe.h"

#include "report/lesehilfen.h"

#include "base/teilhabername.h"

#include <cmath>
#include <cstdio>

namespace qvt {

namespace {

using TZelle = TTabelle::TZelle;
using TArt = TTabelle::TZelle::TArt;

// Exact decimal text of a raw value with "." and two to four decimals.
std::string Dezimal(std::int64_t raw) {
    const bool negativ = raw < 0;
    // The magnitude as unsigned, so that the smallest raw value has one too.
    const std::uint64_t betrag =
        negativ ? ~static_cast<std::uint64_t>(raw) + 1 : static_cast<std::uint64_t>(raw);
    // A raw value counts ten-thousandths. 12345000 leaves "5000", trimmed to "50", and gives
    // "1234.50"; -25 leaves "25", filled up to "0025", and gives "-0.0025". Without the filling
    // zeros the latter would read as 0.25.
    std::string bruch = std::to_string(betrag % 10000);
    bruch.insert(0, 4 - bruch.size(), '0');
    while (bruch.size() > 2 && bruch.back() == '0')
        bruch.pop_back();
    return (negativ ? "-" : "") + std::to_string(betrag / 10000) + "." + bruch;
}

TZelle Zahl(std::optional<Currency> c) {
    // An absent value becomes a gap, the default kind of a cell, and not a zero: the reader must
    // see that the book does not tell it.
    if (!c) return {};
    return {TArt::Zahl, Dezimal(c->raw)};
}
TZelle Zahl(std::optional<std::int32_t> n) {
    if (!n) return {};
    return {TArt::Zahl, std::to_string(*n)};
}
TZelle Anteil(std::optional<double> a) {
    if (!a) return {};
    // Four decimals, as the closing rounds a share; never the C library's locale.
    const long double r = RundeHalbGerade(static_cast<long double>(*a) * 10000);
    // Written as a negated "less than" so that NaN is caught too. Beyond this bound the cast to an
    // integer below might be undefined.
    if (!(std::fabs(r) < 1e15L)) return {};
    std::string t = Dezimal(static_cast<std::int64_t>(r));
    // Dezimal cuts zeros down to two decimals, and a share shows four: 0.5 comes back as "0.50",
    // has two decimals after the point, and gets two zeros to make "0.5000".
    t.append(4 - (t.size() - t.find('.') - 1), '0');
    return {TArt::Zahl, t};
}
TZelle Text(std::string t) {
    return {TArt::Text, std::move(t)};
}
TZelle Wahr(bool w) {
    return {w ? TArt::Wahr : TArt::Falsch, {}};
}

std::string MitTrenner(std::string t, char trenner) {
    // Number texts have one "." and no grouping, so replacing each of them touches the decimal
    // separator alone.
    for (char& c : t)
        if (c == '.') c = trenner;
    return t;
}

// Quotes and escapes a text for JSON. Quote, backslash and control characters are escaped; bytes
// from 0x80 on pass through, so UTF-8 text stays as it is.
std::string JsonText(std::string_view t) {
    std::string j = "\"";
    for (char c : t) {
        switch (c) {
        case '"':
            j += "\\\"";
            break;
        case '\\':
            j += "\\\\";
            break;
        case '\n':
            j += "\\n";
            break;
        case '\r':
            j += "\\r";
            break;
        case '\t':
            j += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                // A backslash, "u", four hex digits and the terminator take seven bytes.
                char u[8];
                std::snprintf(u, sizeof u, "\\u%04x", c);
                j += u;
            } else {
                j += c;
            }
        }
    }
    return j + "\"";
}

// Quotes a field only where CSV needs it: for a quote, a line end or the separator in use. "1,5"
// stays bare between semicolons but is quoted between commas, and a quote inside is doubled.
std::string CsvFeld(const std::string& t, char trenner) {
    if (t.find_first_of(std::string("\"\r\n") + trenner) == std::string::npos) return t;
    std::string f = "\"";
    for (char c : t)
        f += c == '"' ? std::string("\"\"") : std::string(1, c);
    return f + "\"";
}

// A cell as the terminal and the spreadsheet show it.
std::string Zeigen(const TZelle& z, char dezimal, bool text) {
    switch (z.art) {
    case TArt::Luecke:
        // A dash shows the gap to a person; in a spreadsheet the cell must stay empty, or the
        // column would hold text among its numbers.
        return text ? "–" : "";
    case TArt::Text:
        return z.text;
    case TArt::Zahl:
        return MitTrenner(z.text, dezimal);
    case TArt::Wahr:
        return "ja";
    case TArt::Falsch:
        return "nein";
    }
    return {};
}

// Numbers go out without quotes and with ".", whatever the region says, so a cell of kind Zahl
// must hold text that is a valid JSON number.
std::string JsonWert(const TZelle& z) {
    switch (z.art) {
    case TArt::Luecke:
        return "null";
    case TArt::Text:
        return JsonText(z.text);
    case TArt::Zahl:
        return z.text;
    case TArt::Wahr:
        return "true";
    case TArt::Falsch:
        return "false";
    }
    return "null";
}

// Writes one object for each row, with the columns' JSON names as keys. Cells are taken by the
// column's index without a check, so a row needs at least as many cells as the table has columns.
// A table without rows gives "[]" on one line.
std::string JsonZeilen(const TTabelle& t, const std::string& einzug) {
    std::string j = "[";
    for (std::size_t i = 0; i < t.zeilen.size(); ++i) {
        j += i ? ",\n" + einzug + "  {" : "\n" + einzug + "  {";
        for (std::size_t s = 0; s < t.spalten.size(); ++s)
            j += (s ? ", " : "") + JsonText(t.spalten[s].json) + ": " + JsonWert(t.zeilen[i][s]);
        j += "}";
    }
    return j + (t.zeilen.empty() ? "]" : "\n" + einzug + "]");
}

std::string IsoDatum(const TBuchung& b) {
    // Without a readable date the text is empty; TagZelle asks first and makes a gap of it.
    if (!b.datum) return {};
    int j, m, d;
    DekodiereDatum(*b.datum, j, m, d);
    char t[16];
    std::snprintf(t, sizeof t, "%04d-%02d-%02d", j, m, d);
    return t;
}

const char* ArtText(TBuchung::TArt a) {
    return a == TBuchung::TArt::Einzahlung ? "Einzahlung" : "Auszahlung";
}

// The table and CSV show the day as the book's section names it, even when it is no date. JSON
// gives the date in ISO form, or null when the day could not be read.
TZelle TagZelle(const TBuchung& b, bool json) {
    if (!json) return Text(b.tag);
    return b.datum ? Text(IsoDatum(b)) : TZelle{};
}

// Columns of a booking, in the table and in the statement.
void BuchungsSpalten(TTabelle& t, bool mitTeilhaber) {
    // Order and number of these columns must match BuchungsZellen, since cells find their column
    // by position alone. A change here needs the same change there.
    t.spalten.push_back({"Datum", "datum", false});
    t.spalten.push_back({"Monat", "monat", false});
    if (mitTeilhaber) t.spalten.push_back({"Teilhaber", "teilhaber", false});
    t.spalten.push_back({"Art", "art", false});
    t.spalten.push_back({"Betrag", "betrag", true});
    t.spalten.push_back({"Sozialanteil", "sozialanteil", true});
    t.spalten.push_back({"Eigenanteil", "eigenanteil", true});
}

std::vector<TZelle> BuchungsZellen(const TBuchung& b, bool mitTeilhaber, bool json) {
    std::vector<TZelle> z = {TagZelle(b, json), Text(b.monat)};
    if (mitTeilhaber) z.push_back(Text(b.teilhaber));
    z.push_back(Text(ArtText(b.art)));
    z.push_back(Zahl(b.betrag));
    z.push_back(Zahl(b.sozial));
    z.push_back(Zahl(b.eigen));
    return z;
}

// Running sums and counts over bookings. The social and own shares are added for payouts only, as
// LiesBuchungen fills them for no other kind.
struct TSummen {
    TSumme ein, aus, soz, eigen;
    std::int32_t anzahlEin = 0, anzahlAus = 0;
    void Buche(const TBuchung& b) {
        if (b.art == TBuchung::TArt::Einzahlung) {
            ein.Plus(b.betrag);
            ++anzahlEin;
        } else {
            aus.Plus(b.betrag);
            soz.Plus(b.sozial);
            eigen.Plus(b.eigen);
            ++anzahlAus;
        }
    }
};

// Builds the statement's rows. The sums are taken after the row's own booking has gone in, so each
// row shows the state including itself, and the last row agrees with the totals KontoAusgabe
// prints. The order of the bookings therefore matters; they are not sorted here.
TTabelle KontoTabelleIntern(const std::vector<const TBuchung*>& buchungen, bool json) {
    TTabelle t;
    BuchungsSpalten(t, false);
    t.spalten.push_back({"Einzahlungen bisher", "einzahlungenBisher", true});
    t.spalten.push_back({"Auszahlungen bisher", "auszahlungenBisher", true});
    t.spalten.push_back({"Sozialanteile bisher", "sozialanteileBisher", true});
    t.spalten.push_back({"Eigenanteile bisher", "eigenanteileBisher", true});
    TSummen s;
    for (const TBuchung* b : buchungen) {
        s.Buche(*b);
        auto z = BuchungsZellen(*b, false, json);
        // The same order as the four columns added above.
        for (const TSumme* v : {&s.ein, &s.aus, &s.soz, &s.eigen})
            z.push_back(Zahl(v->Wert()));
        t.zeilen.push_back(std::move(z));
    }
    return t;
}

TTabelle BuchungsTabelleIntern(const std::vector<const TBuchung*>& buchungen, bool json) {
    TTabelle t;
    BuchungsSpalten(t, true);
    for (const TBuchung* b : buchungen)
        t.zeilen.push_back(BuchungsZellen(*b, true, json));
    return t;
}

} // namespace

std::string BetragText(Currency c, char trenner) {
    return MitTrenner(Dezimal(c.raw), trenner);
}

std::string AnteilText(double anteil, char trenner) {
    // A share that Anteil refuses, such as NaN, gives empty text here, not a dash.
    return MitTrenner(Anteil(anteil).text, trenner);
}

std::string ZellenText(const TTabelle::TZelle& z, const TRegion& r) {
    return Zeigen(z, r.DezimalTrenner, true);
}

TTabelle MonatsTabelle(const std::vector<const TMonatsZahlen*>& monate) {
    TTabelle t;
    // Two columns share the title "Anzahl", and only their JSON names tell them apart; these must
    // stay distinct, or an object would have the same key twice. The cells below follow this
    // order.
    t.spalten = {{"Monat", "monat", false},
                 {"Abgeschlossen", "abgeschlossen", false},
                 {"Einzahlungen", "einzahlungen", true},
                 {"Anzahl", "einzahlungenAnzahl", true},
                 {"Auszahlungen", "auszahlungen", true},
                 {"Anzahl", "auszahlungenAnzahl", true},
                 {"Eigenanteile", "eigenanteile", true},
                 {"Honorare", "honorare", true},
                 {"Übertrag", "uebertrag", true},
                 {"Kasse", "kasse", true},
                 {"Sozialanteil", "sozialanteil", true},
                 {"Anteil danach", "sozialanteilDanach", true}};
    for (const TMonatsZahlen* m : monate)
        t.zeilen.push_back({Text(m->monat), Wahr(!m->offen), Zahl(m->einzahlungen),
                            Zahl(m->einAnzahl), Zahl(m->auszahlungen), Zahl(m->ausAnzahl),
                            Zahl(m->eigenanteile), Zahl(m->honorare), Zahl(m->uebertrag),
                            Zahl(m->kasse), Anteil(m->anteil), Anteil(m->anteilDanach)});
    return t;
}

TTabelle BuchungsTabelle(const std::vector<const TBuchung*>& buchungen) {
    return BuchungsTabelleIntern(buchungen, false);
}

TTabelle KontoTabelle(const std::vector<const TBuchung*>& buchungen) {
    return KontoTabelleIntern(buchungen, false);
}

std::string Ausgabe(const TTabelle& t, TFormat f, const TRegion& r, const std::string& jsonName) {
    const char dezimal = r.DezimalTrenner;
    // JSON leaves before the region's separator is used, so scripts read the same bytes under any
    // settings.
    if (f == TFormat::Json) return "{" + JsonText(jsonName) + ": " + JsonZeilen(t, "") + "}\n";
    if (f == TFormat::Csv) {
        // A spreadsheet under settings with a decimal comma splits fields at semicolons.
        const char trenner = dezimal == ',' ? ';' : ',';
        std::string csv;
        auto zeile = [&](const std::vector<std::string>& felder) {
            for (std::size_t i = 0; i < felder.size(); ++i)
                csv += (i ? std::string(1, trenner) : std::string()) + CsvFeld(felder[i], trenner);
            csv += "\r\n";
        };
        std::vector<std::string> kopf;
        for (const auto& s : t.spalten)
            kopf.push_back(s.titel);
        zeile(kopf);
        for (const auto& z : t.zeilen) {
            std::vector<std::string> felder;
            // Cells are formatted first and quoted in zeile afterwards, because a decimal comma
            // may itself make the quotes necessary.
            for (const auto& c : z)
                felder.push_back(Zeigen(c, dezimal, false));
            zeile(felder);
        }
        return csv;
    }
    // Aligned columns, measured in characters.
    std::vector<std::vector<std::string>> zellen;
    // Each width begins with the title and grows with the widest cell, so all rows must be
    // formatted before the first line can be written. Bytes would not do: "Übertrag" has eight
    // characters but nine bytes in UTF-8.
    std::vector<std::size_t> breite(t.spalten.size(), 0);
    std::vector<std::string> kopf;
    for (std::size_t s = 0; s < t.spalten.size(); ++s) {
        kopf.push_back(t.spalten[s].titel);
        breite[s] = ZeichenAnzahl(kopf[s]);
    }
    for (const auto& z : t.zeilen) {
        std::vector<std::string> felder;
        // The cell's index also picks the width, so a row must not have more cells than the table
        // has columns.
        for (std::size_t s = 0; s < z.size(); ++s) {
            felder.push_back(Zeigen(z[s], dezimal, true));
            breite[s] = std::max(breite[s], ZeichenAnzahl(felder.back()));
        }
        zellen.push_back(std::move(felder));
    }
    std::string text;
    auto zeile = [&](const std::vector<std::string>& felder) {
        std::string z;
        for (std::size_t s = 0; s < felder.size(); ++s) {
            // The width is the largest of its column, so this difference of unsigned numbers
            // cannot wrap below zero.
            const std::string luecke(breite[s] - ZeichenAnzahl(felder[s]), ' ');
            if (s) z += "  ";
            // Numbers are filled on the left so that their ends line up, texts on the right.
            z += t.spalten[s].zahl ? luecke + felder[s] : felder[s] + luecke;
        }
        // The filling of a last text column would otherwise leave blanks at the line's end.
        while (!z.empty() && z.back() == ' ')
            z.pop_back();
        text += z + "\n";
    };
    zeile(kopf);
    for (const auto& z : zellen)
        zeile(z);
    return text;
}

std::string BuchungsAusgabe(const std::vector<const TBuchung*>& buchungen, TFormat f,
                            const TRegion& r) {
    // The table must know the format already when it is built, because the day's cell differs
    // between JSON and the other two.
    return Ausgabe(BuchungsTabelleIntern(buchungen, f == TFormat::Json), f, r, "buchungen");
}

// Writes a partner's statement. The bookings are summed once more for the totals, beside the
// running sums in the table. The partner file's figures are put next to them as they stand there;
// a difference is shown, not judged. Without such a file JSON says null and the text leaves the
// line out.
std::string KontoAusgabe(const TBuchStand& st, const std::string& teilhaber, TFormat f,
                         const TRegion& r) {
    const auto buchungen = BuchungenVon(st, "", teilhaber);
    TSummen s;
    for (const TBuchung* b : buchungen)
        s.Buche(*b);
    const TTeilhaberDatei* datei = st.Teilhaber(teilhaber);
    const char d = r.DezimalTrenner;
    if (f == TFormat::Json) {
        std::string j = "{\"teilhaber\": " + JsonText(teilhaber) +
                        ",\n\"buchungen\": " + JsonZeilen(KontoTabelleIntern(buchungen, true), "") +
                        ",\n";
        j += "\"summen\": {\"einzahlungen\": " + JsonWert(Zahl(s.ein.Wert())) +
             ", \"einzahlungenAnzahl\": " + std::to_string(s.anzahlEin) +
             ", \"auszahlungen\": " + JsonWert(Zahl(s.aus.Wert())) +
             ", \"auszahlungenAnzahl\": " + std::to_string(s.anzahlAus) +
             ", \"sozialanteile\": " + JsonWert(Zahl(s.soz.Wert())) +
             ", \"eigenanteile\": " + JsonWert(Zahl(s.eigen.Wert())) + "},\n";
        j += "\"teilhaberdatei\": ";
        if (datei)
            j += "{\"summeEinz\": " + JsonWert(Zahl(datei->summeEinz)) +
                 ", \"anzahlEinz\": " + JsonWert(Zahl(datei->anzahlEinz)) +
                 ", \"summeAusz\": " + JsonWert(Zahl(datei->summeAusz)) +
                 ", \"anzahlAusz\": " + JsonWert(Zahl(datei->anzahlAusz)) +
                 ", \"summeEigen\": " + JsonWert(Zahl(datei->summeEigen)) + "}";
        else
            j += "null";
        return j + "}\n";
    }
    std::string text = Ausgabe(KontoTabelleIntern(buchungen, false), f, r);
    // CSV ends with the table: the lines of totals have no columns and would break the
    // spreadsheet's rows.
    if (f == TFormat::Csv) return text;
    auto z = [&](std::optional<Currency> c) { return Zeigen(Zahl(c), d, true); };
    text += "\nSummen: Einzahlungen " + z(s.ein.Wert()) + " (" + std::to_string(s.anzahlEin) +
            "), Auszahlungen " + z(s.aus.Wert()) + " (" + std::to_string(s.anzahlAus) +
            "), Sozialanteile " + z(s.soz.Wert()) + ", Eigenanteile " + z(s.eigen.Wert()) + "\n";
    if (datei) {
        // The file's counts may be missing, unlike those counted here, so they go through a cell
        // and show a dash as a gap.
        auto n = [&](std::optional<std::int32_t> v) { return Zeigen(Zahl(v), d, true); };
        text += "Laut Teilhaberdatei " + datei->datei + ": Einzahlungen " + z(datei->summeEinz) +
                " (" + n(datei->anzahlEinz) + "), Auszahlungen " + z(datei->summeAusz) + " (" +
                n(datei->anzahlAusz) + "), Eigenanteile " + z(datei->summeEigen) + "\n";
    }
    return text;
}

std::vector<const TMonatsZahlen*> MonateIm(const TBuchStand& st, const std::string& von,
                                           const std::string& bis) {
    std::vector<const TMonatsZahlen*> v;
    // Both ends belong to the range: from 202401 to 202403 gives three months. MonatVor compares
    // instead of "<", because years may differ in length.
    for (const auto& m : st.monate)
        if ((von.empty() || !MonatVor(m.monat, von)) && (bis.empty() || !MonatVor(bis, m.monat)))
            v.push_back(&m);
    return v;
}

std::vector<const TBuchung*> BuchungenVon(const TBuchStand& st, const std::string& monat,
                                          const std::string& teilhaber) {
    std::vector<const TBuchung*> v;
    // Both conditions must hold, and the order of st.buchungen is kept, on which the running
    // totals of the statement rest.
    for (const auto& b : st.buchungen)
        if ((monat.empty() || b.monat == monat) && (teilhaber.empty() || b.teilhaber == teilhaber))
            v.push_back(&b);
    return v;
}

} // namespace qvt
