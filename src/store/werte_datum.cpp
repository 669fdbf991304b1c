/*
 * Converts between day numbers and calendar dates, writes them by a region's format strings and
 * reads the dates and times of scripts. For writing, Zerlege splits a TDateTime into a whole day
 * and milliseconds, FelderAus turns these into calendar fields and Formatiere writes the fields.
 * Reading goes the other way: TLeser takes the numbers, Reihenfolge says which is day, month or
 * year, and the result is a day count. DatumText and Reihenfolge each keep their last result per
 * thread. The shortcuts for the usual date form have to agree with the general path beside them.
 */
#include "werte.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <utility>

namespace qvt {

namespace {

constexpr std::int64_t MsProTag = 86400000;
constexpr int KleinstesJahr = 1;
constexpr int GroesstesJahr = 9999;

// 1900 is no leap year, 2000 is one.
constexpr bool IstSchaltjahr(int jahr) {
    return jahr % 4 == 0 && (jahr % 100 != 0 || jahr % 400 == 0);
}

constexpr int TagesZahlen[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// monat must be 1 to 12, as it indexes the table unchecked; IstGueltigerTag tests the month before
// it calls this.
constexpr int TageImMonat(int jahr, int monat) {
    return monat == 2 && IstSchaltjahr(jahr) ? 29 : TagesZahlen[monat - 1];
}

// Days from 1 January of year 1 (day 0) in the proleptic Gregorian calendar.
constexpr std::int64_t TageSeitJahrEins(int jahr, int monat, int tag) {
    std::int64_t y = jahr - 1;
    std::int64_t n = y * 365 + y / 4 - y / 100 + y / 400;
    for (int m = 1; m < monat; ++m)
        n += TageImMonat(jahr, m);
    return n + tag - 1;
}

// Compile-time, so dates computed during static initialisation elsewhere are right too.
constexpr std::int64_t Nulltag = TageSeitJahrEins(1899, 12, 30);

// Rounds towards minus infinity where the language rounds towards zero: -1 by 146097 gives -1, not
// 0. The remainder ZivilAusTagen works on is therefore not negative for days before year 1 either.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Peels off cycles of 400, 100, 4 and 1 years, which have 146097, 36524, 1461 and 365 days at
// least. The two caps at 3 are for the leap day that ends a long cycle: for n = 146096, r / 36524
// is 4 and would start a fifth century. Capped, the rest is 36524, then z4 = 24, z1 = 3 and r =
// 365, which is 31 December of year 400.
void ZivilAusTagen(std::int64_t n, int& jahr, int& monat, int& tag) {
    std::int64_t z400 = FloorDiv(n, 146097);
    std::int64_t r = n - z400 * 146097;
    std::int64_t z100 = std::min<std::int64_t>(r / 36524, 3);
    r -= z100 * 36524;
    std::int64_t z4 = r / 1461;
    r -= z4 * 1461;
    std::int64_t z1 = std::min<std::int64_t>(r / 365, 3);
    r -= z1 * 365;
    jahr = static_cast<int>(z400 * 400 + z100 * 100 + z4 * 4 + z1 + 1);
    monat = 1;
    while (r >= TageImMonat(jahr, monat))
        r -= TageImMonat(jahr, monat++);
    tag = static_cast<int>(r) + 1;
}

// Whole day and time of day in ms; the time is the absolute value of the fraction.
void Zerlege(TDateTime d, std::int64_t& tagNr, std::int64_t& ms) {
    // Keeps the conversions defined for values no calendar day can have.
    constexpr double grenze = 4.0e6;
    if (!std::isfinite(d)) d = 0;
    if (d > grenze) d = grenze;
    if (d < -grenze) d = -grenze;
    double ganz = std::trunc(d);
    tagNr = static_cast<std::int64_t>(ganz);
    ms = std::llround(std::fabs(d - ganz) * static_cast<double>(MsProTag));
    // Rounding can fill up the day: 1.999999999999 comes to 86400000 ms, which becomes day 2 at 0
    // ms. Below zero the carry goes down, since the time counts away from zero there.
    if (ms >= MsProTag) {
        ms -= MsProTag;
        tagNr += d < 0 ? -1 : 1;
    }
}

struct TFelder {
    int Jahr = 0, Monat = 0, Tag = 0;
    int Stunde = 0, Minute = 0, Sekunde = 0, Milli = 0;
};

// Pads with zeros on the left up to stellen digits; a longer number is written whole, not cut.
void Zahl(std::string& aus, int wert, int stellen) {
    std::string z = std::to_string(wert);
    if (static_cast<int>(z.size()) < stellen) aus.append(stellen - z.size(), '0');
    aus += z;
}

// Letter case of the format letters and markers, which are ASCII; other bytes stay as they
// are, whatever the C library's locale would make of a single byte of UTF-8.
char KleinAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// pos must not be beyond the end of text, or the subtraction wraps around and the loop reads past
// it.
bool BeginntMitOhneFall(std::string_view text, std::size_t pos, std::string_view wort) {
    if (text.size() - pos < wort.size()) return false;
    for (std::size_t i = 0; i < wort.size(); ++i)
        if (KleinAscii(text[pos + i]) != KleinAscii(wort[i])) return false;
    return true;
}

// Formatiere asks this before it writes anything, because the hour usually stands before the
// marker that makes it a twelve-hour one. Quoted text does not count, and an unclosed quote ends
// the search.
bool HatMarke(std::string_view format) {
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '"' || c == '\'') {
            auto ende = format.find(c, i + 1);
            if (ende == std::string_view::npos) return false;
            i = ende;
        } else if (BeginntMitOhneFall(format, i, "ampm") ||
                   BeginntMitOhneFall(format, i, "am/pm") || BeginntMitOhneFall(format, i, "a/p")) {
            return true;
        }
    }
    return false;
}

// zeit: the format is a time format, where m stands for minutes.
std::string Formatiere(std::string_view format, const TFelder& f, const TRegion& r, bool zeit) {
    std::string aus;
    const bool zwoelf = HatMarke(format);
    const bool nachmittag = f.Stunde >= 12;
    for (std::size_t i = 0; i < format.size();) {
        char c = format[i];
        const char k = KleinAscii(c);
        // The run length ignores case, so "Mm" counts as two like "MM".
        std::size_t lauf = 1;
        while (i + lauf < format.size() && KleinAscii(format[i + lauf]) == k)
            ++lauf;
        if (c == '"' || c == '\'') {
            auto ende = format.find(c, i + 1);
            // An unclosed quote takes the rest of the format as literal text.
            if (ende == std::string_view::npos) ende = format.size();
            aus.append(format.substr(i + 1, ende - i - 1));
            i = ende + 1;
            continue;
        }
        // The markers are tested before the single letters; otherwise the "m" in them would be
        // written as a month or minute.
        if (BeginntMitOhneFall(format, i, "ampm")) {
            aus += nachmittag ? r.Nachmittag : r.Vormittag;
            i += 4;
            continue;
        }
        if (BeginntMitOhneFall(format, i, "am/pm")) {
            // The case of the marker's first letter decides the case of the text: "AM/PM" gives
            // "PM", "am/pm" gives "pm".
            bool gross = c == 'A';
            aus += nachmittag ? (gross ? "PM" : "pm") : (gross ? "AM" : "am");
            i += 5;
            continue;
        }
        if (BeginntMitOhneFall(format, i, "a/p")) {
            bool gross = c == 'A';
            aus += nachmittag ? (gross ? 'P' : 'p') : (gross ? 'A' : 'a');
            i += 3;
            continue;
        }
        const int stellen = lauf >= 2 ? 2 : 1;
        switch (k) {
        case 'd':
            Zahl(aus, f.Tag, stellen);
            break;
        case 'm':
            Zahl(aus, zeit ? f.Minute : f.Monat, stellen);
            break;
        case 'y':
            // One or two letters give the last two digits, three or more the full year: 2024 is
            // "24" or "2024".
            if (lauf <= 2)
                Zahl(aus, f.Jahr % 100, 2);
            else
                Zahl(aus, f.Jahr, 4);
            break;
        case 'h': {
            int h = f.Stunde;
            // Hour 0 becomes 12 and hour 13 becomes 1.
            if (zwoelf) {
                h %= 12;
                if (h == 0) h = 12;
            }
            Zahl(aus, h, stellen);
            break;
        }
        case 'n':
            Zahl(aus, f.Minute, stellen);
            break;
        case 's':
            Zahl(aus, f.Sekunde, stellen);
            break;
        case 'z':
            // 7 ms is "007" for three letters or more, otherwise "7".
            Zahl(aus, f.Milli, lauf >= 3 ? 3 : 1);
            break;
        case '/':
            aus.append(lauf, r.DatumTrenner);
            break;
        default:
            aus.append(format.substr(i, lauf));
            break;
        }
        i += lauf;
    }
    return aus;
}

// ms must be less than a day, as Zerlege leaves it, or the hour would pass 23. Adding Nulltag
// moves the count from 30.12.1899 to the year 1 that ZivilAusTagen starts from.
TFelder FelderAus(std::int64_t tagNr, std::int64_t ms) {
    TFelder f;
    ZivilAusTagen(tagNr + Nulltag, f.Jahr, f.Monat, f.Tag);
    f.Milli = static_cast<int>(ms % 1000);
    f.Sekunde = static_cast<int>(ms / 1000 % 60);
    f.Minute = static_cast<int>(ms / 60000 % 60);
    f.Stunde = static_cast<int>(ms / 3600000);
    return f;
}

// Order of day, month and year in a short date format, as field indexes 0 = d, 1 = m, 2 = y.
void Reihenfolge(std::string_view format, int (&folge)[3]) {
    // Every date a replay reads asks for the same format's order.
    thread_local std::string letztesFormat;
    // -1 marks a cache not yet filled, so an empty format is not mistaken for a hit on the first
    // call.
    thread_local int letzteFolge[3] = {-1, -1, -1};
    if (letzteFolge[0] >= 0 && format == letztesFormat) {
        std::copy(letzteFolge, letzteFolge + 3, folge);
        return;
    }
    // npos is larger than any position, so a field the format does not name sorts behind those it
    // does.
    std::size_t pos[3] = {std::string_view::npos, std::string_view::npos, std::string_view::npos};
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '"' || c == '\'') {
            auto ende = format.find(c, i + 1);
            if (ende == std::string_view::npos) break;
            i = ende;
            continue;
        }
        int feld = -1;
        switch (KleinAscii(c)) {
        case 'd':
            feld = 0;
            break;
        case 'm':
            feld = 1;
            break;
        case 'y':
            feld = 2;
            break;
        }
        // The first place a letter appears counts; repeats of it change nothing.
        if (feld >= 0 && pos[feld] == std::string_view::npos) pos[feld] = i;
    }
    folge[0] = 0;
    folge[1] = 1;
    folge[2] = 2;
    // For "MM/dd/yyyy" the positions are d = 3, m = 0, y = 6, and one swap gives 1, 0, 2: month,
    // day, year.
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
            if (pos[folge[b]] < pos[folge[a]]) std::swap(folge[a], folge[b]);
    letztesFormat.assign(format);
    std::copy(folge, folge + 3, letzteFolge);
}

// A cursor over the text. Zeichen and Wort move it only when they match, so alternatives can be
// tried one after the other. Nummer may stop in the middle of a number when it fails, and its
// callers then give up the whole text.
struct TLeser {
    std::string_view Text;
    std::size_t Pos = 0;

    bool Ende() const { return Pos >= Text.size(); }
    bool Zeichen(char c) {
        if (Ende() || Text[Pos] != c) return false;
        ++Pos;
        return true;
    }
    std::size_t Blanks() {
        std::size_t start = Pos;
        while (!Ende() && Text[Pos] == ' ')
            ++Pos;
        return Pos - start;
    }
    // Digits of at most four significant places; stellen counts the leading zeros too.
    bool Nummer(int& wert, std::size_t& stellen) {
        std::size_t start = Pos;
        int v = 0, signifikant = 0;
        while (!Ende() && std::isdigit(static_cast<unsigned char>(Text[Pos]))) {
            v = v * 10 + (Text[Pos] - '0');
            // Stopping at the fifth significant digit also keeps v from overflowing, however long
            // the digits go on. Leading zeros leave v at 0 and are not counted here.
            if (v > 0 && ++signifikant > 4) return false;
            ++Pos;
        }
        stellen = Pos - start;
        wert = v;
        return stellen > 0;
    }
    bool Nummer(int& wert) {
        std::size_t stellen;
        return Nummer(wert, stellen);
    }
    bool Wort(std::string_view wort) {
        // An empty word would match at every position, so a region without a marker text would
        // seem to have found one.
        if (wort.empty() || !BeginntMitOhneFall(Text, Pos, wort)) return false;
        Pos += wort.size();
        return true;
    }
};

// Needs hours and minutes; seconds are optional, and so is a part after them. That part is a
// number of milliseconds, not a decimal fraction: with a comma as separator, "1:02:03,5" ends in 5
// ms and "1:02:03,500" in half a second. ms is set only on success.
bool LiesZeit(TLeser& l, const TRegion& r, std::int64_t& ms) {
    int h = 0, m = 0, s = 0, z = 0;
    if (!l.Nummer(h) || !l.Zeichen(':') || !l.Nummer(m)) return false;
    if (l.Zeichen(':')) {
        if (!l.Nummer(s)) return false;
        if (l.Zeichen(r.DezimalTrenner) && !l.Nummer(z)) return false;
    }
    std::size_t vorMarke = l.Pos;
    l.Blanks();
    int basis = -1;
    if (l.Wort(r.Vormittag) || l.Wort("AM"))
        basis = 0;
    else if (l.Wort(r.Nachmittag) || l.Wort("PM"))
        basis = 12;
    else
        l.Pos = vorMarke;
    // With a marker the hour may be at most 12, and 12 counts as 0 before the half day is added:
    // 12 AM is 0, 12 PM is 12, 1 PM is 13.
    if (basis >= 0) {
        if (h > 12) return false;
        h = h % 12 + basis;
    }
    if (h > 23 || m > 59 || s > 59 || z > 999) return false;
    ms = ((static_cast<std::int64_t>(h) * 60 + m) * 60 + s) * 1000 + z;
    return true;
}

} // namespace

// 1 January 1900 gives 2, as day 0 is 30.12.1899.
TDateTime KodiereDatum(int jahr, int monat, int tag) {
    return static_cast<double>(TageSeitJahrEins(jahr, monat, tag) - Nulltag);
}

void DekodiereDatum(TDateTime d, int& jahr, int& monat, int& tag) {
    std::int64_t tagNr, ms;
    Zerlege(d, tagNr, ms);
    ZivilAusTagen(tagNr + Nulltag, jahr, monat, tag);
}

// The order matters: the month is known to be 1 to 12 before TageImMonat looks it up.
bool IstGueltigerTag(int jahr, int monat, int tag) {
    return jahr >= KleinstesJahr && jahr <= GroesstesJahr && monat >= 1 && monat <= 12 &&
           tag >= 1 && tag <= TageImMonat(jahr, monat);
}

std::string DatumText(TDateTime d, const TRegion& r) {
    // A booking names its day in several keys and sections: format each day once.
    thread_local TDateTime letzterTag = 0;
    thread_local std::string letztesFormat, letzterText;
    thread_local char letzterTrenner = 0;
    // A hit needs the same d including its time of day, the same separator and the same format. An
    // empty letzterText stands for nothing kept yet.
    if (!letzterText.empty() && d == letzterTag && r.DatumTrenner == letzterTrenner &&
        r.KurzesDatum == letztesFormat)
        return letzterText;
    std::int64_t tagNr, ms;
    Zerlege(d, tagNr, ms);
    const TFelder f = FelderAus(tagNr, ms);
    std::string text;
    // The year is bounded because the ten characters have room for exactly four digits; Zerlege
    // lets through values whose years are negative or have five. The separator of the region plays
    // no part, as the format has "." and not "/".
    if (r.KurzesDatum == "dd.MM.yyyy" && f.Jahr >= 0 && f.Jahr <= 9999) {
        // The German form, in which a German book names the day of every booking: what
        // Formatiere gives for it, digit by digit.
        const char t[10] = {static_cast<char>('0' + f.Tag / 10),
                            static_cast<char>('0' + f.Tag % 10),
                            '.',
                            static_cast<char>('0' + f.Monat / 10),
                            static_cast<char>('0' + f.Monat % 10),
                            '.',
                            static_cast<char>('0' + f.Jahr / 1000),
                            static_cast<char>('0' + f.Jahr / 100 % 10),
                            static_cast<char>('0' + f.Jahr / 10 % 10),
                            static_cast<char>('0' + f.Jahr % 10)};
        text.assign(t, sizeof t);
    } else {
        text = Formatiere(r.KurzesDatum, f, r, false);
    }
    letzterTag = d;
    letztesFormat = r.KurzesDatum;
    letzterTrenner = r.DatumTrenner;
    letzterText = text;
    return text;
}

std::string DatumZeitText(TDateTime d, const TRegion& r) {
    std::int64_t tagNr, ms;
    Zerlege(d, tagNr, ms);
    TFelder f = FelderAus(tagNr, ms);
    std::string aus = Formatiere(r.KurzesDatum, f, r, false);
    // Milliseconds alone do not bring the time in: half a second past midnight is written as the
    // date only.
    if (f.Stunde != 0 || f.Minute != 0 || f.Sekunde != 0) {
        aus += ' ';
        aus += Formatiere(r.LangeZeit, f, r, true);
    }
    return aus;
}

std::optional<TDateTime> TextZuDatumZeit(std::string_view text, const TRegion& r, TDateTime heute) {
    // The cast to unsigned turns characters below "0" into large numbers, so one comparison covers
    // both ends of the range; -1 stands for no digit.
    const auto ziffer = [&text](std::size_t i) {
        return static_cast<unsigned>(text[i] - '0') <= 9u ? text[i] - '0' : -1;
    };
    // A digit as separator is left to the general reading, where Nummer would take it as part of
    // the number.
    if (text.size() == 10 && text[2] == r.DatumTrenner && text[5] == r.DatumTrenner &&
        static_cast<unsigned>(r.DatumTrenner - '0') > 9u) {
        // A script's every date, day, month and four-digit year: what the reading below gives
        // for it, without the year of today.
        const int z[8] = {ziffer(0), ziffer(1), ziffer(3), ziffer(4),
                          ziffer(6), ziffer(7), ziffer(8), ziffer(9)};
        int folge[3];
        Reihenfolge(r.KurzesDatum, folge);
        // Another field order, or a character that is no digit, falls through to the general
        // reading instead of being refused here.
        if (*std::min_element(z, z + 8) >= 0 && folge[0] == 0 && folge[1] == 1 && folge[2] == 2) {
            const int tag = z[0] * 10 + z[1], monat = z[2] * 10 + z[3];
            const int jahr = ((z[4] * 10 + z[5]) * 10 + z[6]) * 10 + z[7];
            if (!IstGueltigerTag(jahr, monat, tag)) return std::nullopt;
            const std::int64_t tagNr = TageSeitJahrEins(jahr, monat, tag) - Nulltag;
            return static_cast<double>(tagNr * MsProTag) / static_cast<double>(MsProTag);
        }
    }
    TLeser l{text};
    l.Blanks();

    int zahlen[3] = {0, 0, 0};
    std::size_t stellen[3] = {0, 0, 0};
    int anzahl = 0;
    if (!l.Nummer(zahlen[0], stellen[0]) || !l.Zeichen(r.DatumTrenner) ||
        !l.Nummer(zahlen[1], stellen[1]))
        return std::nullopt;
    anzahl = 2;
    if (l.Zeichen(r.DatumTrenner)) {
        if (!l.Nummer(zahlen[2], stellen[2])) return std::nullopt;
        anzahl = 3;
    }

    int folge[3];
    Reihenfolge(r.KurzesDatum, folge);
    int heuteJahr, heuteMonat, heuteTag;
    DekodiereDatum(heute, heuteJahr, heuteMonat, heuteTag);

    // The year of today stays in place when the text gives only two numbers.
    int feld[3] = {0, 0, heuteJahr}; // d, m, y
    std::size_t jahrStellen = 4;
    int k = 0;
    for (int i = 0; i < 3; ++i) {
        // With two numbers the year's place in the order is skipped and the other two keep theirs:
        // "3-5" under "yyyy-MM-dd", with "-" as separator, is month 3, day 5.
        if (anzahl == 2 && folge[i] == 2) continue;
        feld[folge[i]] = zahlen[k];
        if (folge[i] == 2) jahrStellen = stellen[k];
        ++k;
    }
    if (jahrStellen <= 2) {
        // Within the hundred years that begin fifty years before the current one.
        int beginn = heuteJahr - 50;
        // With 2024 as the current year, beginn is 1974 and the century 1900: 74 becomes 1974,
        // while 73 gives 1973, lies before beginn and becomes 2073. Digits are counted as written,
        // so "0024" is the year 24.
        int jahr = beginn / 100 * 100 + feld[2];
        if (jahr < beginn) jahr += 100;
        feld[2] = jahr;
    }
    // Checked only now because 29 February depends on the completed year.
    if (!IstGueltigerTag(feld[2], feld[1], feld[0])) return std::nullopt;
    std::int64_t tagNr = TageSeitJahrEins(feld[2], feld[1], feld[0]) - Nulltag;

    std::int64_t ms = 0;
    // A time has to be set off by at least one blank; blanks at the end without a time are
    // accepted.
    std::size_t blanks = l.Blanks();
    if (!l.Ende()) {
        if (blanks == 0 || !LiesZeit(l, r, ms)) return std::nullopt;
        l.Blanks();
        if (!l.Ende()) return std::nullopt;
    }
    // One rounding: the exact day count in ms divided once.
    std::int64_t gesamt = tagNr * MsProTag + (tagNr < 0 ? -ms : ms);
    // Before day 0 the time was subtracted, the form Zerlege expects: day -1 at 06:00 is -86400000
    // - 21600000 ms, so -1.25, which splits into day -1 and a quarter of a day again.
    return static_cast<double>(gesamt) / static_cast<double>(MsProTag);
}

} // namespace qvt
