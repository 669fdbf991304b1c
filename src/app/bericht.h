#pragma once
// The printed reports: a closed month's report and a partner's statement, on A4 pages as PDF or
// to a printer. Every figure is a cell of the reader's tables (report/ausgabe.h), so the pages
// print the same texts as the window and qvt.
#include "report/ausgabe.h"
#include "report/buchlesen.h"

#include <QString>

#include <string>
#include <vector>

class QPagedPaintDevice;

namespace qvt {

struct TBericht {
    struct TTeil {
        std::string ueberschrift;
        std::vector<std::string> zeilen; // lines of text under the heading
        TTabelle tabelle;                // no columns: none
    };
    std::string titel;      // "Monatsbericht 12/2006"
    std::string buchordner; // the book's folder, as the header names it
    std::string zeitraum;   // "Monat 12/2006", "Monate 11/2006 bis 02/2007"
    std::vector<TTeil> teile;
};

// "12/2006" for "200612".
std::string MonatMitJahr(const std::string& monat);

// The report of the closed month monat: its figures, the deposits and withdrawals of each
// partner, the month's bookings. fehler gets the German reason when there is none.
std::optional<TBericht> MonatsBericht(const TBuchStand& st, const std::string& buchordner,
                                      const std::string& monat, const TRegion& r,
                                      std::string& fehler);
// The statement of teilhaber over the months [von, bis] (each empty for no limit).
std::optional<TBericht> KontoBericht(const TBuchStand& st, const std::string& buchordner,
                                     const std::string& teilhaber, const std::string& von,
                                     const std::string& bis, const TRegion& r, std::string& fehler);

// The report on the pages of geraet (A4 is the caller's choice); kettenVermerk is the footer's
// line on the log's chain (empty: no such line). Returns the number of pages.
int ZeichneBericht(QPagedPaintDevice& geraet, const TBericht& b, const TRegion& r,
                   const std::string& kettenVermerk);
// The report as an A4 PDF file; false when the file cannot be written.
bool SpeichereBerichtPdf(const QString& datei, const TBericht& b, const TRegion& r,
                         const std::string& kettenVermerk);

} // namespace qvt
