#include "book/buchform.h"

#include "base/dateinamen.h"
#include "base/fehler.h"
#include "store/ini_inhalt.h"
#include "store/werte.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

namespace {

constexpr const char* Startdaten = "Startdaten";
constexpr const char* AktuelleDaten = "aktuelle Daten";

bool IstZiffer(char c) {
    return c >= '0' && c <= '9';
}

// The separator of a real's text with a fraction ("0,85", "-12.5", "1,5E-5"): the one character
// between its digits; nothing for a text without one ("100", "1E15") or one that is no real.
std::optional<char> TrennerIn(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ')
        ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t ganz = i;
    while (i < t.size() && IstZiffer(t[i]))
        ++i;
    if (i == ganz || i + 1 >= t.size()) return std::nullopt;
    const char trenner = t[i++];
    if (trenner <= ' ' || trenner > '~' || trenner == '+' || trenner == '-' || trenner == 'E' ||
        trenner == 'e')
        return std::nullopt;
    const std::size_t bruch = i;
    while (i < t.size() && IstZiffer(t[i]))
        ++i;
    if (i == bruch) return std::nullopt;
    if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        const std::size_t exponent = i;
        while (i < t.size() && IstZiffer(t[i]))
            ++i;
        if (i == exponent) return std::nullopt;
    }
    while (i < t.size() && t[i] == ' ')
        ++i;
    if (i != t.size()) return std::nullopt;
    return trenner;
}

// The separators the reals of a section show.
std::set<char> TrennerDer(const TIniStore& pakt, const char* sektion) {
    std::set<char> trenner;
    for (const char* schluessel : {"Beitrag", "HonorarEingangsbuchung", "HonorarAusgangsbuchung",
                                   "SozVerhältnisregler", "Sozialanteil", "SozWichtung"})
        if (auto t = TrennerIn(pakt.ReadString(sektion, schluessel, ""))) trenner.insert(*t);
    return trenner;
}

struct TMonat {
    int jahr = 0, monat = 0;
};

// Year and month of a booking month text (YYYYMM).
std::optional<TMonat> MonatAus(std::string_view t) {
    if (t.size() < 6 || t.size() > 8 || !std::all_of(t.begin(), t.end(), IstZiffer))
        return std::nullopt;
    TMonat m;
    for (char c : t.substr(0, t.size() - 2))
        m.jahr = m.jahr * 10 + (c - '0');
    m.monat = (t[t.size() - 2] - '0') * 10 + (t.back() - '0');
    if (m.jahr < 1 || m.jahr > 9999 || m.monat < 1 || m.monat > 12) return std::nullopt;
    return m;
}

// Whether the date-time text could have been written with the region's short date format: as
// a day of the given month, or, without one, as any day the region's parser reads back.
bool PasstDatum(std::string_view text, const TRegion& r, const std::optional<TMonat>& monat) {
    auto passt = [&](const std::string& datum) {
        return text == datum ||
               (text.size() > datum.size() && text.substr(0, datum.size()) == datum &&
                text[datum.size()] == ' ');
    };
    if (monat) {
        for (int tag = 1; tag <= 31; ++tag)
            if (IstGueltigerTag(monat->jahr, monat->monat, tag) &&
                passt(DatumText(KodiereDatum(monat->jahr, monat->monat, tag), r)))
                return true;
        return false;
    }
    const std::string_view datum = text.substr(0, text.find(' '));
    const auto gelesen = TextZuDatumZeit(datum, r, KodiereDatum(2000, 1, 1));
    return gelesen && passt(DatumText(*gelesen, r));
}

// A literal of a format, quoted so that no letter of it is taken for a field.
std::optional<std::string> Zitiert(std::string_view text) {
    if (text.empty()) return std::string();
    for (char quote : {'"', '\''})
        if (text.find(quote) == std::string_view::npos) return quote + std::string(text) + quote;
    return std::nullopt;
}

// A short date format a date text may have been written with, and the order of its fields.
struct TForm {
    TRegion region;
    std::array<int, 3> rolle; // of the numbers in turn: 0 day, 1 month, 2 year
    std::string_view zwischen1, zwischen2;
};

// The short date formats that write the date text as a day of the given month: its three
// numbers taken as day, month and year in each order their values allow, the text between them
// kept as it is, two digits written as dd, MM or yy and one as d or M.
std::vector<TForm> FormenAus(std::string_view text, const TMonat& monat, const TRegion& basis) {
    struct TLauf {
        std::size_t anfang, ende;
        int wert;
    };
    std::vector<TLauf> laeufe;
    std::size_t i = 0;
    while (i < text.size() && laeufe.size() < 3) {
        if (!IstZiffer(text[i])) {
            ++i;
            continue;
        }
        TLauf l{i, i, 0};
        while (l.ende < text.size() && IstZiffer(text[l.ende]) && l.ende - l.anfang < 5)
            l.wert = l.wert * 10 + (text[l.ende++] - '0');
        laeufe.push_back(l);
        i = l.ende;
    }
    std::vector<TForm> formen;
    if (laeufe.size() < 3) return formen;
    // The date ends after its last number and what follows it up to a blank (a time may follow).
    std::size_t ende = laeufe[2].ende;
    while (ende < text.size() && text[ende] != ' ' && !IstZiffer(text[ende]))
        ++ende;
    if (ende < text.size() && text[ende] != ' ') return formen;
    const std::array<std::string_view, 4> literal = {
        text.substr(0, laeufe[0].anfang),
        text.substr(laeufe[0].ende, laeufe[1].anfang - laeufe[0].ende),
        text.substr(laeufe[1].ende, laeufe[2].anfang - laeufe[1].ende),
        text.substr(laeufe[2].ende, ende - laeufe[2].ende)};
    std::array<int, 3> rolle = {0, 1, 2}; // of the numbers in turn: 0 day, 1 month, 2 year
    do {
        std::string format;
        bool geht = true;
        for (std::size_t k = 0; k < 3 && geht; ++k) {
            const auto vorn = Zitiert(literal[k]);
            const TLauf& l = laeufe[k];
            const std::size_t stellen = l.ende - l.anfang;
            geht = vorn.has_value();
            if (!geht) break;
            format += *vorn;
            switch (rolle[k]) {
            case 0:
                geht = stellen <= 2 && IstGueltigerTag(monat.jahr, monat.monat, l.wert);
                format += stellen == 2 ? "dd" : "d";
                break;
            case 1:
                geht = stellen <= 2 && l.wert == monat.monat;
                format += stellen == 2 ? "MM" : "M";
                break;
            default:
                geht = (stellen == 4 && l.wert == monat.jahr) ||
                       (stellen == 2 && l.wert == monat.jahr % 100);
                format += stellen == 4 ? "yyyy" : "yy";
                break;
            }
        }
        const auto hinten = Zitiert(literal[3]);
        if (!geht || !hinten) continue;
        TRegion r = basis;
        r.KurzesDatum = format + *hinten;
        // The separator a script's dates would be read with: the one between the first two.
        const std::string_view zwischen = literal[1];
        r.DatumTrenner = zwischen.size() == 1 ? zwischen[0] : '/';
        if (PasstDatum(text, r, monat))
            formen.push_back({std::move(r), rolle, literal[1], literal[2]});
    } while (std::next_permutation(rolle.begin(), rolle.end()));
    return formen;
}

// Formats that differ in a day that is no month (the 23rd of November) or that has one digit
// differ for the book: day and month taken the wrong way round, or written otherwise.
std::string Probe(const TRegion& r) {
    return DatumText(KodiereDatum(2033, 11, 23), r) + " " + DatumText(KodiereDatum(2033, 1, 5), r);
}

bool Einig(const std::vector<TForm>& formen) {
    return !formen.empty() && std::all_of(formen.begin(), formen.end(), [&](const TForm& f) {
        return Probe(f.region) == Probe(formen.front().region);
    });
}

// Month, day, year between slashes: the order of the C and en_US settings.
bool MonatVorn(const TForm& f) {
    return f.rolle == std::array{1, 0, 2} && f.zwischen1 == "/" && f.zwischen2 == "/";
}

// The orders regional settings write dates in: day, month, year and year, month, day with any
// separator; month, day, year only with slashes. No settings write a month first between dots
// or dashes, so 03.03.2006 is a German date and not one of an unknown form.
bool Ueblich(const TForm& f) {
    return f.rolle == std::array{0, 1, 2} || f.rolle == std::array{2, 1, 0} || MonatVorn(f);
}

template <class P> void Behalte(std::vector<TForm>& formen, P passt) {
    if (std::any_of(formen.begin(), formen.end(), passt)) std::erase_if(formen, std::not_fn(passt));
}

// What a cash file shows of the form it was written in: the date texts of its day sections,
// day counters, opening and closing days, and the decimal separators of its reals.
struct TKassenTexte {
    std::vector<std::string> daten;
    std::set<char> trenner;
};

TKassenTexte TexteDerKasse(std::string_view bytes) {
    TKassenTexte k;
    const TIniInhalt ini = TIniInhalt::AusBytes(bytes);
    auto nach = [](std::string_view text, std::string_view vorn) -> std::optional<std::string> {
        if (text.size() <= vorn.size() || !GleichOhneFall(text.substr(0, vorn.size()), vorn))
            return std::nullopt;
        return std::string(text.substr(vorn.size()));
    };
    for (const auto& sektion : ini.Sektionen()) {
        for (std::string_view vorn :
             {"TeilhaberEinzahlungen ", "TeilhaberEigenanteil ", "TeilhaberAuszahlungen "})
            if (auto tag = nach(sektion.name, vorn)) k.daten.push_back(*tag);
        const bool kasse = GleichOhneFall(sektion.name, "Kasse");
        const bool kopf = GleichOhneFall(sektion.name, "Kopfdaten");
        const bool honorar = GleichOhneFall(sektion.name, "Honorarbuchung");
        for (const auto& zeile : sektion.zeilen) {
            const std::string_view name = zeile.name;
            const std::string wert = zeile.Text();
            if (auto t = TrennerIn(wert)) k.trenner.insert(*t);
            if (kasse)
                for (std::string_view vorn : {"Eingangsbuchungen", "Ausgangsbuchungen"})
                    if (auto tag = nach(name, vorn); tag && !MonatAus(*tag))
                        k.daten.push_back(*tag);
            if ((kopf &&
                 (GleichOhneFall(name, "ABGESCHLOSSEN") ||
                  (nach(name, "Kassendatei vom Monat ") && name.ends_with(" eröffnet am")))) ||
                (honorar && GleichOhneFall(name, "Datum")))
                k.daten.push_back(wert);
        }
    }
    return k;
}

// The months whose cash files may show the book's form, the current one first: the booking
// months of the pact and those of its archive sections.
std::vector<std::string> MonateDesBuchs(const TIniStore& pakt) {
    std::vector<std::string> monate;
    auto dazu = [&](const std::string& monat) {
        if (MonatAus(monat) && std::find(monate.begin(), monate.end(), monat) == monate.end())
            monate.push_back(monat);
    };
    dazu(pakt.ReadString(AktuelleDaten, "Buchungsmonat", ""));
    dazu(pakt.ReadString(Startdaten, "Buchungsmonat", ""));
    const TIniInhalt ini = TIniInhalt::AusBytes(pakt.GespeicherterText());
    for (const auto& sektion : ini.Sektionen())
        if (sektion.name.size() > 5 && GleichOhneFall(sektion.name.substr(0, 5), "Monat"))
            dazu(sektion.name.substr(5));
    return monate;
}

// The separators the reals of the pact's archive sections show.
std::set<char> TrennerDesArchivs(const TIniStore& pakt) {
    std::set<char> trenner;
    const TIniInhalt ini = TIniInhalt::AusBytes(pakt.GespeicherterText());
    for (const auto& sektion : ini.Sektionen())
        if (sektion.name.size() > 5 && GleichOhneFall(sektion.name.substr(0, 5), "Monat"))
            for (const auto& zeile : sektion.zeilen)
                if (auto t = TrennerIn(zeile.Text())) trenner.insert(*t);
    return trenner;
}

std::string TrennerText(const std::set<char>& trenner) {
    if (trenner.empty()) return "keine Zahl mit Dezimaltrennzeichen";
    std::string text = trenner.size() == 1 ? "Dezimaltrennzeichen " : "die Dezimaltrennzeichen ";
    std::size_t n = 0;
    for (char c : trenner)
        text += (n++ ? " und \"" : "\"") + std::string(1, c) + "\"";
    return text;
}

// The settings to start the program with, for the forms the book may have been written in.
std::string Vorschlag(const std::vector<TForm>& formen, const std::set<char>& trenner) {
    struct TBekannt {
        const char* locale;
        char dezimal;
        const char* datum;
    };
    static const TBekannt bekannte[] = {{"de_DE.UTF-8", ',', "dd.MM.yyyy"},
                                        {"C.UTF-8", '.', "MM/dd/yy"},
                                        {"en_US.UTF-8", '.', "MM/dd/yyyy"},
                                        {"en_GB.UTF-8", '.', "dd/MM/yy"}};
    std::string vorschlag;
    for (const TBekannt& b : bekannte) {
        TRegion r = TRegion::Rueckfall();
        r.DezimalTrenner = b.dezimal;
        r.KurzesDatum = b.datum;
        const bool passt = (trenner.empty() || trenner.count(b.dezimal)) &&
                           std::any_of(formen.begin(), formen.end(),
                                       [&](const TForm& f) { return Probe(f.region) == Probe(r); });
        if (passt)
            vorschlag += std::string(vorschlag.empty() ? ", etwa mit " : " oder mit ") +
                         "LC_ALL=" + b.locale + " (Datumsformat \"" + b.datum + "\")";
    }
    // No date form fits: the settings whose decimal separator the book has, at least.
    const bool keineForm = vorschlag.empty();
    for (const TBekannt& b : bekannte)
        if (keineForm && trenner.size() == 1 && trenner.count(b.dezimal))
            vorschlag += std::string(vorschlag.empty() ? ", etwa mit " : " oder mit ") +
                         "LC_ALL=" + b.locale;
    return " (LC_NUMERIC für das Dezimaltrennzeichen und LC_TIME für das Datumsformat, oder LC_ALL "
           "für beide)" +
           (vorschlag.empty() ? std::string(", etwa mit LC_ALL=de_DE.UTF-8") : vorschlag);
}

} // namespace

TRegion RegionDesBuchs(const TIniStore& pakt, const TRegion& einstellungen,
                       const TBuchDateiLeser& lies) {
    // The start values are written once, by the program; the current ones may be edited.
    std::set<char> trenner = TrennerDer(pakt, Startdaten);
    if (trenner.size() != 1)
        for (char c : TrennerDer(pakt, AktuelleDaten))
            trenner.insert(c);
    const std::string datum = pakt.ReadString(Startdaten, "Quorvantel begonnen am", "");
    const auto monat = MonatAus(pakt.ReadString(Startdaten, "Buchungsmonat", ""));

    const bool trennerPasst = trenner.empty() || trenner.count(einstellungen.DezimalTrenner);
    const bool datumPasst = datum.empty() || PasstDatum(datum, einstellungen, monat);
    if (trennerPasst && datumPasst) return einstellungen;

    // The book was written otherwise: each part must then be told from its texts, the cash
    // files' only where the pact's leave it open.
    std::optional<std::vector<std::string>> monate;
    std::size_t gelesen = 0;
    auto kasse = [&]() -> std::optional<TKassenTexte> {
        if (!lies) return std::nullopt;
        if (!monate) monate = MonateDesBuchs(pakt);
        while (gelesen < monate->size()) {
            std::optional<std::string> bytes;
            try {
                bytes = lies(KassenDateiName((*monate)[gelesen++]));
            } catch (const TQvtFehler&) {
                // Only a witness: the command that needs the file says what is wrong with it.
            }
            if (bytes) return TexteDerKasse(*bytes);
        }
        return std::nullopt;
    };
    if (trenner.empty()) trenner = TrennerDesArchivs(pakt);
    std::vector<TKassenTexte> kassen;
    while (trenner.empty()) {
        auto k = kasse();
        if (!k) break;
        trenner = k->trenner;
        kassen.push_back(std::move(*k));
    }

    TRegion buch = einstellungen;
    std::vector<TForm> formen;
    if (trenner.size() == 1) buch.DezimalTrenner = *trenner.begin();
    if (!datumPasst && monat) {
        formen = FormenAus(datum, *monat, buch);
        if (!Einig(formen)) Behalte(formen, Ueblich);
        // The other dates of the book leave the forms that could have written them; a text
        // that none could have is no date of the book's.
        for (std::size_t i = 0; !Einig(formen) && formen.size() > 1; ++i) {
            if (i == kassen.size()) {
                auto k = kasse();
                if (!k) break;
                kassen.push_back(std::move(*k));
            }
            for (const std::string& text : kassen[i].daten)
                Behalte(formen, [&](const TForm& f) { return PasstDatum(text, f.region, {}); });
        }
        // No date of the book tells day from month between slashes: the month first, as the
        // settings' own fallback ("m/d/yy") and the C and en_US locales write it, so that a
        // book from those opens whatever day it was begun on.
        if (!Einig(formen)) Behalte(formen, MonatVorn);
    }
    const bool erkannt = trenner.size() == 1 && !datum.empty() && (datumPasst || Einig(formen));
    if (erkannt) return datumPasst ? buch : formen.front().region;
    throw TQvtFehler(
        "Die Ländereinstellungen des Buchs lassen sich nicht sicher erkennen: Die Paktdatei hat " +
        TrennerText(trenner) + " und " +
        (datum.empty() ? std::string("kein Anfangsdatum") : "das Anfangsdatum \"" + datum + "\"") +
        ", die jetzigen Einstellungen haben Dezimaltrennzeichen \"" +
        std::string(1, einstellungen.DezimalTrenner) + "\" und das Datumsformat \"" +
        einstellungen.KurzesDatum +
        "\". Damit nichts in der falschen Form geschrieben wird, bleibt das Buch, wie es ist; "
        "bitte das Programm mit den Ländereinstellungen starten, unter denen es angelegt wurde" +
        Vorschlag(formen, trenner) + ".");
}

} // namespace qvt
