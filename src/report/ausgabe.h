#pragma once
// The reader's figures as text: an aligned table for the terminal, CSV for a spreadsheet
// (semicolons and decimal commas where the settings use a comma), JSON for scripts. The window
// and qvt write the same bytes.
#include "report/buchlesen.h"

#include <string>
#include <vector>

namespace qvt {

enum class TFormat { Text, Csv, Json };

// An amount with at least two decimals ("1234,50", "-0,0025").
std::string BetragText(Currency c, char trenner);
// A share with four decimals ("0,5296").
std::string AnteilText(double anteil, char trenner);

// One table of the reader: columns with a title and a JSON name, cells that are a number, a
// text or a gap.
struct TTabelle {
    struct TSpalte {
        std::string titel, json;
        bool zahl = false; // right-aligned; a number in JSON
    };
    struct TZelle {
        enum class TArt { Luecke, Text, Zahl, Wahr, Falsch } art = TArt::Luecke;
        std::string text; // a number with "." as separator
    };
    std::vector<TSpalte> spalten;
    std::vector<std::vector<TZelle>> zeilen;
};

// A cell as the aligned table shows it ("–" for a gap).
std::string ZellenText(const TTabelle::TZelle& z, const TRegion& r);

TTabelle MonatsTabelle(const std::vector<const TMonatsZahlen*>& monate);
TTabelle BuchungsTabelle(const std::vector<const TBuchung*>& buchungen);
// The partner's bookings with the split and running totals.
TTabelle KontoTabelle(const std::vector<const TBuchung*>& buchungen);

// The table in a format; Text and Csv with the settings' decimal separator, CSV rows end with
// CR LF. jsonName: the name of the array in the JSON object.
std::string Ausgabe(const TTabelle& t, TFormat f, const TRegion& r,
                    const std::string& jsonName = "zeilen");
// The bookings; JSON gives their dates as JJJJ-MM-TT.
std::string BuchungsAusgabe(const std::vector<const TBuchung*>& buchungen, TFormat f,
                            const TRegion& r);
// The statement: the table, then the totals and the partner file's own totals.
std::string KontoAusgabe(const TBuchStand& st, const std::string& teilhaber, TFormat f,
                         const TRegion& r);

// The months of the range [von, bis] (each empty for no limit).
std::vector<const TMonatsZahlen*> MonateIm(const TBuchStand& st, const std::string& von,
                                           const std::string& bis);
// The bookings of a month and of a partner (each empty for all).
std::vector<const TBuchung*> BuchungenVon(const TBuchStand& st, const std::string& monat,
                                          const std::string& teilhaber);

} // namespace qvt
