/*
 * Turns a book's state into printable reports and lays them out on pages. Two builders collect
 * titles, lines and tables into a TBericht, or return nothing and put a reason in fehler.
 * ZeichneBericht then sends that report twice through the same layout code, first without a
 * painter to learn the page count, then with one to draw, so each footer can name the total. The
 * layout keeps one vertical position, y, which both runs must move alike. PDF output wraps this
 * drawing in a temporary file that replaces the target only on success.
 */
#include "app/bericht.h"

#include "store/werte.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <functional>
#include <optional>

namespace qvt {

namespace {

// fromStdString reads the bytes as UTF-8, so the umlauts in the report's texts survive.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The cells of the one row of a table by the columns' JSON names.
std::string Zelle(const TTabelle& t, std::size_t zeile, const std::string& json, const TRegion& r) {
    // The search goes by JSON name because titles can repeat, as the two "Anzahl" columns of
    // TeilhaberTabelle do. An unknown name yields an empty text, while zeile must be a valid row,
    // since it is not checked.
    for (std::size_t i = 0; i < t.spalten.size(); ++i)
        if (t.spalten[i].json == json) return ZellenText(t.zeilen[zeile][i], r);
    return {};
}

std::string Zeitraum(const std::string& von, const std::string& bis) {
    if (von == bis) return "Monat " + MonatMitJahr(von);
    return "Monate " + MonatMitJahr(von) + " bis " + MonatMitJahr(bis);
}

// Each partner's deposits and withdrawals in the month: the last line of the partner's
// statement over the month's bookings holds the sums.
TTabelle TeilhaberTabelle(const TBuchStand& st, const std::string& monat, const TRegion& r) {
    // Only partners with a booking in the month get a row. The figures are taken as finished texts
    // from KontoTabelle, so only the two counts are worked out here.
    TTabelle t;
    t.spalten = {{"Teilhaber", "teilhaber", false},      {"Einzahlungen", "einzahlungen", true},
                 {"Anzahl", "einzahlungenAnzahl", true}, {"Auszahlungen", "auszahlungen", true},
                 {"Anzahl", "auszahlungenAnzahl", true}, {"Sozialanteile", "sozialanteile", true},
                 {"Eigenanteile", "eigenanteile", true}};
    std::vector<std::string> namen;
    // The list of names is kept free of duplicates by a linear search, then sorted by the strings'
    // bytes, so the rows do not depend on the order of the bookings.
    for (const TBuchung* b : BuchungenVon(st, monat, ""))
        if (std::find(namen.begin(), namen.end(), b->teilhaber) == namen.end())
            namen.push_back(b->teilhaber);
    std::sort(namen.begin(), namen.end());
    using TZ = TTabelle::TZelle;
    for (const std::string& name : namen) {
        const auto buchungen = BuchungenVon(st, monat, name);
        const TTabelle konto = KontoTabelle(buchungen);
        // The subtraction needs at least one row, as size() is unsigned and 0 - 1 would wrap round
        // to a huge index. Each name was taken from a booking of this month, so buchungen has an
        // entry for it.
        const std::size_t letzte = konto.zeilen.size() - 1;
        // Whatever is not an Einzahlung counts as a withdrawal below: of 5 bookings with 2
        // deposits, the row shows 2 and 3.
        const auto anzahl = std::count_if(buchungen.begin(), buchungen.end(), [](auto* b) {
            return b->art == TBuchung::TArt::Einzahlung;
        });
        // Figures become text cells because Zelle has already formatted them for the region. Their
        // right alignment comes from the column's zahl flag, not from the kind of cell.
        auto zahl = [&](const char* json) {
            return TZ{TZ::TArt::Text, Zelle(konto, letzte, json, r)};
        };
        t.zeilen.push_back({TZ{TZ::TArt::Text, name}, zahl("einzahlungenBisher"),
                            TZ{TZ::TArt::Text, std::to_string(anzahl)}, zahl("auszahlungenBisher"),
                            TZ{TZ::TArt::Text, std::to_string(buchungen.size() - anzahl)},
                            zahl("sozialanteileBisher"), zahl("eigenanteileBisher")});
    }
    return t;
}

// --- Pages -----------------------------------------------------------------------------------

constexpr double Schrift = 9, KleinsteSchrift = 5.5; // points
constexpr double Spaltenabstand = 8;                 // points

// One run of the layout over the whole report. The device, report, region and footer note are held
// by reference and must outlive the run, so do not pass a temporary. Every step that moves y or
// seite has to happen with and without a painter, or the counted pages no longer match the drawn
// ones.
struct TSeitenlauf {
    TSeitenlauf(QPagedPaintDevice& g, QPainter* maler, const TBericht& bericht,
                const TRegion& region, const std::string& vermerk)
        : geraet(g), p(maler), b(bericht), r(region), kette(vermerk) {}
    QPagedPaintDevice& geraet;
    QPainter* p = nullptr; // null while only counting the pages
    const TBericht& b;
    const TRegion& r;
    const std::string& kette;
    int seiten = 0; // known on the second run
    int seite = 1;
    // Set by Lauf from the device's resolution: at 600 dpi it is 600 / 72, about 8.33, so Pt(8) is
    // about 66.7 units.
    double k = 1; // device units per point
    QRectF flaeche;
    double y = 0;

    double Pt(double punkte) const { return punkte * k; }
    QFont Font(double groesse, bool fett = false) const {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(groesse);
        f.setBold(fett);
        return f;
    }
    // Measured against the device and not the screen, so heights and widths come out in the same
    // units as flaeche and y.
    double Hoehe(const QFont& f) const { return QFontMetricsF(f, &geraet).height(); }
    double Breite(const QFont& f, const QString& s) const {
        return QFontMetricsF(f, &geraet).horizontalAdvance(s);
    }
    // Draws one line at y but leaves y where it is; the caller moves on. That lets two calls share
    // a line, one aligned left and one right, and lets the counting run skip the drawing without
    // changing the layout.
    void Text(const QFont& f, double x, double breite, const QString& s, Qt::Alignment a) {
        if (p) {
            p->setFont(f);
            p->drawText(QRectF(x, y, breite, Hoehe(f)), a | Qt::AlignVCenter, s);
        }
    }

    void Kopf() {
        const QFont fett = Font(11, true), klein = Font(8);
        Text(fett, flaeche.left(), flaeche.width(), Q(b.titel), Qt::AlignLeft);
        y += Hoehe(fett);
        Text(klein, flaeche.left(), flaeche.width(), QStringLiteral("Buch: ") + Q(b.buchordner),
             Qt::AlignLeft);
        Text(klein, flaeche.left(), flaeche.width(), Q(b.zeitraum), Qt::AlignRight);
        y += Hoehe(klein) + Pt(2);
        if (p) p->drawLine(QPointF(flaeche.left(), y), QPointF(flaeche.right(), y));
        y += Pt(8);
    }
    // The 6 points are the 4 above the rule and the 2 below it in Fuss. Change them together, or
    // the footer's last line no longer ends at the bottom edge.
    double FussHoehe() const { return (Hoehe(Font(8)) * (kette.empty() ? 1 : 2)) + Pt(6); }
    void Fuss() {
        const QFont klein = Font(8);
        // The footer is placed from the bottom edge upwards, whatever the body has used, so y is
        // borrowed for it and put back at the end.
        const double oben = y;
        y = flaeche.bottom() - FussHoehe() + Pt(4);
        if (p) p->drawLine(QPointF(flaeche.left(), y), QPointF(flaeche.right(), y));
        y += Pt(2);
        // The line on the log's chain, where the caller gives one.
        if (!kette.empty()) {
            Text(klein, flaeche.left(), flaeche.width(), Q(kette), Qt::AlignLeft);
            y += Hoehe(klein);
        }
        const QDateTime jetzt = QDateTime::currentDateTime();
        const QDate d = jetzt.date();
        // A TDateTime counts days, with the time as a fraction of one: noon is 43,200,000 ms /
        // 86,400,000 = 0.5. The divisor is a double, so the division keeps its fraction.
        const TDateTime t = KodiereDatum(d.year(), d.month(), d.day()) +
                            jetzt.time().msecsSinceStartOfDay() / 86400000.0;
        Text(klein, flaeche.left(), flaeche.width(), Q("Gedruckt am " + DatumZeitText(t, r)),
             Qt::AlignLeft);
        // On the counting run seiten is still 0; the maximum keeps the total from ever being below
        // the current page.
        Text(klein, flaeche.left(), flaeche.width(),
             QStringLiteral("Seite %1 von %2").arg(seite).arg(std::max(seiten, seite)),
             Qt::AlignRight);
        y = oben;
    }
    double Unten() const { return flaeche.bottom() - FussHoehe(); }
    // The order matters: the footer must be written while seite and the device still stand on the
    // old page, and the header only after y is back at the top. The counting run turns no page on
    // the device.
    void NeueSeite() {
        Fuss();
        if (p) geraet.newPage();
        ++seite;
        y = flaeche.top();
        Kopf();
    }
    // Room for hoehe more on this page, or the next one.
    void Platz(double hoehe) {
        if (y + hoehe > Unten()) NeueSeite();
    }

    void Tabelle(const TTabelle& t) {
        if (t.spalten.empty()) return;
        // The cells are formatted once, as the texts are measured again for every font size tried
        // and then drawn. Each row needs at least as many cells as there are columns, because the
        // loops below index it by column.
        std::vector<std::vector<QString>> texte;
        for (const auto& z : t.zeilen) {
            std::vector<QString> zeile;
            for (const auto& c : z)
                zeile.push_back(Q(ZellenText(c, r)));
            texte.push_back(std::move(zeile));
        }
        // The widest column text at a size; titles break at spaces.
        auto breiten = [&](double groesse) {
            // A column is at least as wide as the longest single word of its title in bold, and as
            // wide as its widest value. The wrapping below relies on this, since each word then
            // fits on a line of its own.
            const QFont f = Font(groesse), fett = Font(groesse, true);
            std::vector<double> w(t.spalten.size(), 0);
            for (std::size_t i = 0; i < t.spalten.size(); ++i) {
                for (const QString& wort : Q(t.spalten[i].titel).split(QLatin1Char(' ')))
                    w[i] = std::max(w[i], Breite(fett, wort));
                for (const auto& zeile : texte)
                    w[i] = std::max(w[i], Breite(f, zeile[i]));
            }
            return w;
        };
        // Gaps stand only between columns, so the one added after the last is taken off again:
        // widths 100, 50 and 50 with gaps of 8 give 216.
        auto summe = [&](const std::vector<double>& w) {
            double s = 0;
            for (double x : w)
                s += x + Pt(Spaltenabstand);
            return s - Pt(Spaltenabstand);
        };
        // The font shrinks in half points from 9 until the table fits, and stops at 5.5 whether it
        // fits or not. Half points are exact in a double, so the comparison meets 5.5 precisely.
        double groesse = Schrift;
        std::vector<double> w = breiten(groesse);
        while (summe(w) > flaeche.width() && groesse > KleinsteSchrift) {
            groesse -= 0.5;
            w = breiten(groesse);
        }
        const QFont f = Font(groesse), fett = Font(groesse, true);
        // Titles wrapped into the columns' widths.
        std::vector<QStringList> titel;
        int titelZeilen = 1;
        // Words are joined greedily while the line stays within the column. The tallest title sets
        // titelZeilen, the number of heading lines for the whole table.
        for (std::size_t i = 0; i < t.spalten.size(); ++i) {
            QStringList zeilen;
            for (const QString& wort : Q(t.spalten[i].titel).split(QLatin1Char(' '))) {
                if (!zeilen.isEmpty() &&
                    Breite(fett, zeilen.back() + QLatin1Char(' ') + wort) <= w[i])
                    zeilen.back() += QLatin1Char(' ') + wort;
                else
                    zeilen << wort;
            }
            titelZeilen = std::max(titelZeilen, static_cast<int>(zeilen.size()));
            titel.push_back(zeilen);
        }
        const double h = Hoehe(f);
        // Draws the column titles and the rule at the current y; used again on each further page
        // of the table.
        auto kopf = [&] {
            for (int z = 0; z < titelZeilen; ++z) {
                double x = flaeche.left();
                for (std::size_t i = 0; i < t.spalten.size(); ++i) {
                    // Titles stand at the bottom of their cell, over the values.
                    const int versatz = z - (titelZeilen - static_cast<int>(titel[i].size()));
                    // With three heading lines, a one-line title has versatz -2, -1 and 0, so it
                    // is skipped twice and drawn on the third.
                    if (versatz >= 0)
                        Text(fett, x, w[i], titel[i][versatz],
                             t.spalten[i].zahl ? Qt::AlignRight : Qt::AlignLeft);
                    x += w[i] + Pt(Spaltenabstand);
                }
                y += h;
            }
            if (p) p->drawLine(QPointF(flaeche.left(), y), QPointF(flaeche.left() + summe(w), y));
            y += Pt(2);
        };
        // Asks for the titles, the gap under the rule and one row together, so the titles never
        // stand alone at the foot of a page.
        Platz(h * (titelZeilen + 1) + Pt(2));
        kopf();
        for (const auto& zeile : texte) {
            // Platz would not do here, as a page break inside the table must also repeat the
            // column titles before the row.
            if (y + h > Unten()) {
                NeueSeite();
                kopf();
            }
            double x = flaeche.left();
            for (std::size_t i = 0; i < t.spalten.size(); ++i) {
                Text(f, x, w[i], zeile[i], t.spalten[i].zahl ? Qt::AlignRight : Qt::AlignLeft);
                x += w[i] + Pt(Spaltenabstand);
            }
            y += h;
        }
    }

    // Resets area, scale, page number and y, then walks the parts in order. Page layout and
    // resolution must be set on the device before this, as all measures are derived from them
    // here.
    void Lauf() {
        flaeche = geraet.pageLayout().paintRectPixels(geraet.logicalDpiX());
        flaeche.moveTo(0, 0); // the painter's origin is the paint rectangle's corner
        k = geraet.logicalDpiX() / 72.0;
        seite = 1;
        y = flaeche.top();
        Kopf();
        const QFont f = Font(Schrift), fett = Font(10, true);
        for (const TBericht::TTeil& teil : b.teile) {
            if (!teil.ueberschrift.empty()) {
                // Room for three lines keeps a heading from being left at the bottom without
                // anything under it.
                Platz(Hoehe(fett) * 3);
                Text(fett, flaeche.left(), flaeche.width(), Q(teil.ueberschrift), Qt::AlignLeft);
                y += Hoehe(fett) + Pt(3);
            }
            // A few lines (the totals) stay together on one page.
            if (teil.zeilen.size() <= 5) Platz(Hoehe(f) * static_cast<double>(teil.zeilen.size()));
            // Longer lists may break between any two lines, so the room is checked again for each.
            for (const std::string& z : teil.zeilen) {
                Platz(Hoehe(f));
                Text(f, flaeche.left(), flaeche.width(), Q(z), Qt::AlignLeft);
                y += Hoehe(f);
            }
            Tabelle(teil.tabelle);
            y += Pt(10);
        }
        // NeueSeite writes the footer only of pages that are followed by another; the last page
        // gets its footer here.
        Fuss();
    }
};

} // namespace

std::string MonatMitJahr(const std::string& monat) {
    // Any text that is not six characters long comes back unchanged, which also keeps substr(4, 2)
    // from throwing on a short one.
    return monat.size() == 6 ? monat.substr(4, 2) + "/" + monat.substr(0, 4) : monat;
}

std::optional<TBericht> MonatsBericht(const TBuchStand& st, const std::string& buchordner,
                                      const std::string& monat, const TRegion& r,
                                      std::string& fehler) {
    // The month is asked for as a range of one. An empty result and a first entry with another
    // name both count as not found.
    const auto monate = MonateIm(st, monat, monat);
    if (monate.empty() || monate.front()->monat != monat) {
        fehler = "Das Buch hat keinen Monat " + monat + ".";
        return std::nullopt;
    }
    if (monate.front()->offen) {
        fehler = "Der Monat " + monat + " ist noch nicht abgeschlossen.";
        return std::nullopt;
    }
    const TTabelle zahlen = MonatsTabelle(monate);
    // The one requested month fills row 0 of zahlen. The values come back formatted for the
    // region, ready to be put into labels as well as cells.
    auto z = [&](const char* json) { return Zelle(zahlen, 0, json, r); };
    TBericht b;
    b.titel = "Monatsbericht " + MonatMitJahr(monat);
    b.buchordner = buchordner;
    b.zeitraum = Zeitraum(monat, monat);
    TTabelle kasse;
    kasse.spalten = {{"Posten", "posten", false}, {"Betrag", "betrag", true}};
    using TZ = TTabelle::TZelle;
    // The order of this list is the order of the printed rows. Counts are not given a column but
    // set in the label, as in "Einzahlungen (12)".
    for (const auto& [posten, wert] : std::initializer_list<std::pair<std::string, std::string>>{
             {"Übertrag aus dem Vormonat", z("uebertrag")},
             {"Einzahlungen (" + z("einzahlungenAnzahl") + ")", z("einzahlungen")},
             {"Auszahlungen ohne Honorare (" + z("auszahlungenAnzahl") + ")", z("auszahlungen")},
             {"davon Eigenanteile", z("eigenanteile")},
             {"Honorare", z("honorare")},
             {"Kasse am Monatsende (Übertrag in den nächsten Monat)", z("kasse")},
             {"Sozialanteil im Monat", z("sozialanteil")},
             {"Sozialanteil nach dem Abschluss", z("sozialanteilDanach")}})
        kasse.zeilen.push_back({TZ{TZ::TArt::Text, posten}, TZ{TZ::TArt::Text, wert}});
    b.teile.push_back({"Kasse und Sozialanteil", {}, kasse});
    b.teile.push_back({"Ein- und Auszahlungen je Teilhaber", {}, TeilhaberTabelle(st, monat, r)});
    b.teile.push_back({"Buchungen des Monats", {}, BuchungsTabelle(BuchungenVon(st, monat, ""))});
    return b;
}

std::optional<TBericht> KontoBericht(const TBuchStand& st, const std::string& buchordner,
                                     const std::string& teilhaber, const std::string& von,
                                     const std::string& bis, const TRegion& r,
                                     std::string& fehler) {
    // A partner without an entry of their own still gets a statement if the book holds bookings
    // under that name; the error needs both to be missing.
    if (!st.Teilhaber(teilhaber) && BuchungenVon(st, "", teilhaber).empty()) {
        fehler = "Dieser Teilhaber existiert nicht.";
        return std::nullopt;
    }
    const auto monate = MonateIm(st, von, bis);
    if (monate.empty()) {
        fehler = "Das Buch hat keinen Monat in diesem Zeitraum.";
        return std::nullopt;
    }
    // Both limits are inclusive and an empty one does not filter: from 200611 to 200702, a booking
    // of 200611 stays and one of 200703 is dropped.
    std::vector<const TBuchung*> buchungen;
    for (const TBuchung* b : BuchungenVon(st, "", teilhaber))
        if ((von.empty() || !MonatVor(b->monat, von)) && (bis.empty() || !MonatVor(bis, b->monat)))
            buchungen.push_back(b);
    TBericht b;
    b.titel = "Kontoauszug " + teilhaber;
    b.buchordner = buchordner;
    // The heading names the first and last month found, not the limits asked for, so it also works
    // when these are empty.
    b.zeitraum = Zeitraum(monate.front()->monat, monate.back()->monat);
    TBericht::TTeil teil{"Buchungen von " + teilhaber, {}, KontoTabelle(buchungen)};
    if (buchungen.empty()) teil.zeilen.push_back("Keine Buchungen in diesem Zeitraum.");
    b.teile.push_back(teil);
    // Over the whole book the statement's totals lines, as the window and qvt show them; over a
    // period its last line holds the period's sums.
    if (von.empty() && bis.empty()) {
        const std::string text = KontoAusgabe(st, teilhaber, TFormat::Text, r);
        // The totals are cut out of the finished text output. If this exact marker is not found,
        // summen stays empty and no part is added.
        const auto pos = text.find("\n\nSummen:");
        TBericht::TTeil summen;
        if (pos != std::string::npos) {
            // Skips the two line breaks, so the first line taken is the one starting with
            // "Summen:".
            std::size_t a = pos + 2;
            while (a < text.size()) {
                const std::size_t e = text.find('\n', a);
                // Without a further line break e is npos, and substr cuts the oversized length at
                // the end of the text. A closing line break leaves a == text.size(), so no empty
                // last line is added.
                summen.zeilen.push_back(text.substr(a, e - a));
                if (e == std::string::npos) break;
                a = e + 1;
            }
        }
        if (!summen.zeilen.empty()) b.teile.push_back(summen);
    }
    return b;
}

int ZeichneBericht(QPagedPaintDevice& geraet, const TBericht& b, const TRegion& r,
                   const std::string& kettenVermerk) {
    // First the pages are counted, then drawn with the same layout.
    TSeitenlauf zaehlen(geraet, nullptr, b, r, kettenVermerk);
    // Counting needs only the device's measures, so it runs before the painter begins. Both runs
    // get the same note, because its presence makes the footer taller and can change the page
    // count.
    zaehlen.Lauf();
    QPainter p;
    // 0 is the failure value; a run that draws returns at least 1, even for a report without
    // parts.
    if (!p.begin(&geraet)) return 0;
    TSeitenlauf zeichnen(geraet, &p, b, r, kettenVermerk);
    zeichnen.seiten = zaehlen.seite;
    zeichnen.Lauf();
    p.end();
    return zeichnen.seite;
}

bool SpeichereBerichtPdf(const QString& datei, const TBericht& b, const TRegion& r,
                         const std::string& kettenVermerk) {
    // A temporary file of its own beside the target, renamed over it once whole: a failed run
    // leaves no half PDF and never touches another file of the user's.
    QSaveFile ziel(datei);
    if (!ziel.open(QIODevice::WriteOnly)) return false;
    {
        // The writer lives in a block of its own so that it is gone before commit() closes and
        // renames the file it writes to.
        QPdfWriter pdf(&ziel);
        // The margins are left, top, right, bottom; they leave 210 - 18 - 15 = 177 mm of width for
        // the tables.
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(18, 15, 15, 15), QPageLayout::Millimeter));
        pdf.setResolution(600);
        pdf.setTitle(Q(b.titel));
        pdf.setCreator(QStringLiteral("Quorvantel"));
        if (ZeichneBericht(pdf, b, r, kettenVermerk) == 0) {
            // Marks the temporary file to be dropped, so the file already at the target stays as
            // it was.
            ziel.cancelWriting();
            return false;
        }
    }
    // Also false when an earlier write failed, for instance on a full disk, as QSaveFile remembers
    // such errors until here.
    return ziel.commit();
}

} // namespace qvt
