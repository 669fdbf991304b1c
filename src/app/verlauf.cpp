/*
 * Turns the monthly figures of a book into a chart, two tables, text, pictures, CSV files and
 * printed reports. TVerlaufFenster::Neu reads the book into stand_; the chosen period picks
 * pointers to its months, which go to the chart and the months table alike. DiagrammGeometrie
 * merges months into columns and fixes axes and scales, and drawing, mouse, keyboard and tooltips
 * work from that one result, which the widget caches until its months or size change. The chart
 * keeps plain pointers obtained from stand_, so after each new reading ZeigeZeitraum has to hand
 * it fresh ones before it paints again.
 */
#include "app/verlauf.h"

#include "report/csvdatei.h"
#include "report/kette.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qvt {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Shared by the legend and the drawing code, so that a colour changed here changes in both.
const QColor FarbeKasse(0x1f, 0x4e, 0x9c), FarbeAnteil(0xd9, 0x6c, 0x00),
    FarbeEin(0x4c, 0xa0, 0x5a), FarbeAus(0xc8, 0x4b, 0x4b);

// A missing amount counts as 0 here, so callers test for a value first where a gap must differ
// from zero. The double serves axis and pixel positions, not the book's sums.
double Wert(const std::optional<Currency>& c) {
    return c ? static_cast<double>(CurrencyZuReal(*c)) : 0.0;
}

// A sum of amounts that may be missing; a gap where it would leave the 64 bits.
class TSumme {
public:
    // Missing amounts are skipped: 5, missing and 7 give 12, and just when nothing was added is
    // the result missing too.
    void Plus(const std::optional<Currency>& c) {
        if (!c) return;
        da_ = true;
        // The flag is sticky: after the first overflow nothing more is added, so later amounts of
        // the other sign cannot bring back a sum that looks valid.
        ueberlauf_ = ueberlauf_ || __builtin_add_overflow(summe_, c->raw, &summe_);
    }
    std::optional<Currency> Ergebnis() const {
        if (!da_ || ueberlauf_) return std::nullopt;
        return Currency{summe_};
    }

private:
    std::int64_t summe_ = 0;
    bool da_ = false, ueberlauf_ = false;
};

// Withdrawals plus fees: what left the box's accounts in the month.
std::optional<Currency> AusMitHonoraren(const TMonatsZahlen& m) {
    // Unknown withdrawals make the whole figure unknown even if the fees are known, while missing
    // fees merely add nothing.
    if (!m.auszahlungen) return std::nullopt;
    TSumme s;
    s.Plus(m.auszahlungen);
    s.Plus(m.honorare);
    return s.Ergebnis();
}

// Steps of 1, 2 or 5 times a power of ten, about fuenf of them over the range.
double Schritt(double spanne, int fuenf = 5) {
    // Without a range there is nothing to divide; the 1 keeps log10 away from zero and gives the
    // axis a usable step. With a range of 1200, roh is 240 and zehn 100: 100 and 200 are too
    // small, so the step is 500. With 3500, roh is 700, beyond 5 times 100, and the last line
    // returns 1000.
    if (spanne <= 0) return 1;
    const double roh = spanne / fuenf;
    const double zehn = std::pow(10.0, std::floor(std::log10(roh)));
    for (double f : {1.0, 2.0, 5.0})
        if (roh <= f * zehn) return f * zehn;
    return 10 * zehn;
}

// Year and month (1 to 12) of a JJJJMM text.
std::optional<std::pair<int, int>> JahrMonat(const std::string& m) {
    // Length and digits are checked first, so stoi below gets nothing it could throw on. "199603"
    // gives 1996 and 3, "199613" gives nothing.
    if (m.size() != 6 ||
        !std::all_of(m.begin(), m.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int monat = std::stoi(m.substr(4, 2));
    if (monat < 1 || monat > 12) return std::nullopt;
    return std::pair{std::stoi(m.substr(0, 4)), monat};
}

// The calendar period of monateJeSpalte months a month belongs to; none for a month that
// stays alone (every month of a monthly chart, and a month whose name is no JJJJMM).
std::optional<int> Periode(const std::string& monat, int monateJeSpalte) {
    const auto jm = JahrMonat(monat);
    if (monateJeSpalte <= 1 || !jm) return std::nullopt;
    // Periods follow the calendar, not the first month of the book. For quarters, March 1996 gives
    // 1996 * 12 + 0 = 23952 and April 23953; the factor 12 keeps the numbers of different years
    // apart. For 60 months the year is divided by 5, so 1995 to 1999 share the number 399.
    if (monateJeSpalte < 12) return jm->first * 12 + (jm->second - 1) / monateJeSpalte;
    return jm->first / (monateJeSpalte / 12);
}

// Counts the columns without building them, by the same rule as DiagrammSpalten: a new one starts
// where the period differs from that of the month before or where there is none. November 1995 to
// January 1996 in quarters gives 2. Both places have to change together, or the chosen period no
// longer fits the width.
int AnzahlSpalten(const std::vector<const TMonatsZahlen*>& monate, int monateJeSpalte) {
    int n = 0;
    std::optional<int> vorige;
    for (const TMonatsZahlen* m : monate) {
        const auto p = Periode(m->monat, monateJeSpalte);
        if (!p || p != vorige) ++n;
        vorige = p;
    }
    return n;
}

QString MonatJahr(const std::string& m) {
    return m.size() == 6 ? Q(m.substr(4, 2) + "/" + m.substr(0, 4)) : Q(m);
}

// The name of the period a column shows: "1. Quartal 1996", "1996", "1990–1994".
QString PeriodenName(const std::string& monat, int monateJeSpalte) {
    const auto jm = JahrMonat(monat);
    if (!jm || monateJeSpalte <= 1) return MonatJahr(monat);
    // MonateJeSpalte offers 3 as the one period between a month and a year, hence the fixed
    // division by 3: May gives (5 - 1) / 3 + 1 = 2.
    if (monateJeSpalte < 12)
        return QStringLiteral("%1. Quartal %2").arg((jm->second - 1) / 3 + 1).arg(jm->first);
    const int jahre = monateJeSpalte / 12;
    // Integer division rounds down to the start of the period: 1996 with 5 years gives 1995, hence
    // "1995–1999". This matches the grouping in Periode and names the full span even where the
    // book covers part of it.
    const int von = jm->first / jahre * jahre;
    return jahre == 1 ? QString::number(von)
                      : QStringLiteral("%1–%2").arg(von).arg(von + jahre - 1);
}

// The period in the legend: "Monat", "Quartal", "Jahr", "5 Jahre".
QString PeriodeWort(int monateJeSpalte) {
    if (monateJeSpalte <= 1) return QStringLiteral("Monat");
    if (monateJeSpalte < 12) return QStringLiteral("Quartal");
    if (monateJeSpalte == 12) return QStringLiteral("Jahr");
    return QStringLiteral("%1 Jahre").arg(monateJeSpalte / 12);
}

struct TLegendenEintrag {
    QColor farbe;
    QString text;
    bool linie;
};

// The legend; for merged months it says which values are sums and which are taken at the
// period's end.
std::vector<TLegendenEintrag> Legende(int monateJeSpalte) {
    // The wording depends on the period, and so does its width; DiagrammGeometrie therefore asks
    // for the legend again whenever the period may have changed, to learn how many rows it takes.
    const int s = monateJeSpalte;
    const QString wort = PeriodeWort(s);
    const QString ende = s == 1    ? QStringLiteral("Monatsende")
                         : s == 3  ? QStringLiteral("Quartalsende")
                         : s == 12 ? QStringLiteral("Jahresende")
                                   : QStringLiteral("Ende der %1").arg(wort);
    const QString je = s == 1 ? QString() : QStringLiteral(" je ") + wort;
    return {{FarbeKasse, QStringLiteral("Kasse am ") + ende, true},
            {FarbeEin, QStringLiteral("Einzahlungen") + je, false},
            {FarbeAus, QStringLiteral("Auszahlungen und Honorare") + je, false},
            {FarbeAnteil,
             s == 1 ? QStringLiteral("Sozialanteil") : QStringLiteral("Sozialanteil am ") + ende,
             true}};
}

// Where each entry of the legend starts, in rows above the plot from links to rechts.
std::vector<QPoint> LegendenPlaetze(const std::vector<TLegendenEintrag>& eintraege,
                                    const QFontMetrics& fm, int links, int rechts) {
    std::vector<QPoint> plaetze;
    int x = links, zeile = 0;
    for (const TLegendenEintrag& e : eintraege) {
        // The 22 pixels are the room for the colour sample; ZeichneVerlauf starts the text at the
        // same offset.
        const int breit = 22 + fm.horizontalAdvance(e.text);
        // An entry wider than the whole row stays at the start of its row, because x > links fails
        // there; otherwise it would leave an empty row above itself.
        if (x > links && x + breit > rechts) {
            x = links;
            ++zeile;
        }
        plaetze.emplace_back(x, zeile * (fm.height() + 4));
        x += breit + 16;
    }
    return plaetze;
}

} // namespace

int MonateJeSpalte(const std::vector<const TMonatsZahlen*>& monate, int breite) {
    int s = 1;
    // Takes the shortest period whose columns still get MindestSpalte pixels. Twenty full calendar
    // years need 240 columns by month, 80 by quarter and 20 by year. If not even 1200 months per
    // column fit, 1200 stands. The product is formed in long long so that a long book cannot
    // overflow it.
    for (int k : {1, 3, 12, 24, 60, 120, 240, 600, 1200}) {
        s = k;
        if (static_cast<long long>(AnzahlSpalten(monate, k)) * MindestSpalte <= breite) break;
    }
    return s;
}

std::vector<TDiagrammSpalte> DiagrammSpalten(const std::vector<const TMonatsZahlen*>& monate,
                                             int monateJeSpalte) {
    std::vector<TDiagrammSpalte> spalten;
    TSumme ein, aus;
    std::optional<int> vorige;
    // Writes the running sums into the last column and starts them anew. It runs before a new
    // column is added and once more after the loop; without that last call the final column would
    // have no deposits or withdrawals.
    auto abschliessen = [&] {
        if (spalten.empty()) return;
        spalten.back().einzahlungen = ein.Ergebnis();
        spalten.back().ausMitHonoraren = aus.Ergebnis();
        ein = aus = TSumme();
    };
    for (std::size_t i = 0; i < monate.size(); ++i) {
        const TMonatsZahlen& m = *monate[i];
        const auto p = Periode(m.monat, monateJeSpalte);
        if (spalten.empty() || !p || p != vorige) {
            abschliessen();
            spalten.push_back({i, i, {}, {}, {}, {}});
        }
        vorige = p;
        TDiagrammSpalte& s = spalten.back();
        s.letzter = i;
        ein.Plus(m.einzahlungen);
        aus.Plus(AusMitHonoraren(m));
        // Balance and share are states, not flows: each month overwrites the one before, so the
        // column ends with the values of its last month. If that month has none, the column shows
        // a gap even when earlier months had a value.
        s.kasse = m.kasse;
        s.anteil = m.anteil;
    }
    abschliessen();
    return spalten;
}

QString AchsenBetrag(double betrag, const TRegion& r) {
    // The raw value counts ten-thousandths, so 2.5 becomes 25000. Rounding instead of cutting off
    // absorbs the small errors that adding up axis steps in double leaves behind.
    return Q(BetragText(Currency{std::llround(betrag * 10000.0)}, r.DezimalTrenner));
}

int TDiagrammGeometrie::Links(int i) const {
    // Multiplying before dividing spreads the leftover pixels over the columns: with 100 pixels
    // and 3 columns the edges lie at 0, 33, 66 and 100. Links(Anzahl()) is the right end of the
    // last column, so callers may ask for i + 1. The product needs long long for wide charts with
    // many columns.
    return flaeche.left() +
           static_cast<int>(static_cast<long long>(i) * flaeche.width() / std::max(1, Anzahl()));
}

double TDiagrammGeometrie::Mitte(int i) const {
    return (Links(i) + Links(i + 1)) / 2.0;
}

int TDiagrammGeometrie::SpalteBei(int x) const {
    const int n = Anzahl();
    if (n <= 0 || x < flaeche.left() || x > flaeche.right()) return -1;
    // A first guess that reverses Links; both round down, so it can miss by a column. With 100
    // pixels and 3 columns, offset 33 gives 33 * 3 / 100 = 0, though column 1 starts at 33. The
    // two loops then move to the column whose edges enclose x.
    int i = std::clamp(static_cast<int>(static_cast<long long>(x - flaeche.left()) * n /
                                        std::max(1, flaeche.width())),
                       0, n - 1);
    while (i + 1 < n && Links(i + 1) <= x)
        ++i;
    while (i > 0 && Links(i) > x)
        --i;
    return i;
}

double TDiagrammGeometrie::Y(double betrag) const {
    // Divides by the range of the axis, which must not be zero; DiagrammGeometrie ensures this by
    // keeping oben at least one step above unten.
    return flaeche.bottom() - (betrag - unten) / (oben - unten) * flaeche.height();
}

TDiagrammGeometrie DiagrammGeometrie(const QRect& ganz, const QFontMetrics& fm,
                                     const std::vector<const TMonatsZahlen*>& monate,
                                     const TRegion& r) {
    TDiagrammGeometrie g;
    // The amount axis as wide as its widest label: the labels depend on the sums, the sums on
    // how many months a column takes, and that on the width left; a second round settles it.
    int links = 72;
    for (int runde = 0; runde < 2; ++runde) {
        // The margins leave room for the legend and axis titles above, the share labels on the
        // right and the column labels below. The left one holds the amounts.
        g.flaeche = ganz.adjusted(links, 34, -44, -34);
        g.monateJeSpalte = MonateJeSpalte(monate, g.flaeche.width());
        const auto plaetze =
            LegendenPlaetze(Legende(g.monateJeSpalte), fm, g.flaeche.left(), g.flaeche.right());
        // Each legend row beyond the first pushes the plot down by its height. back() is valid
        // because the legend has four entries for every period. The width stays as it was, so the
        // period chosen above still fits.
        g.flaeche.setTop(g.flaeche.top() + plaetze.back().y());
        g.spalten = DiagrammSpalten(monate, g.monateJeSpalte);
        // The axis spans every balance and bar, and zero.
        double unten = 0, oben = 0;
        for (const TDiagrammSpalte& s : g.spalten)
            for (const auto& v : {s.kasse, s.einzahlungen, s.ausMitHonoraren})
                if (v) {
                    unten = std::min(unten, Wert(v));
                    oben = std::max(oben, Wert(v));
                }
        // Both ends are moved outward to whole steps. Values from -100 to 1200 give a step of 500
        // and an axis from -500 to 1500. Without any values the step is 1 and the axis runs from 0
        // to 1, so Y still has a range to divide by.
        g.schritt = Schritt(oben - unten);
        g.unten = std::floor(unten / g.schritt) * g.schritt;
        g.oben = std::max(g.unten + g.schritt, std::ceil(oben / g.schritt) * g.schritt);
        int breit = 0;
        // The half step beyond the top lets the last label through although adding up doubles may
        // land slightly above g.oben. Drawing the grid and its labels uses the same bound.
        for (double v = g.unten; v <= g.oben + g.schritt / 2; v += g.schritt)
            breit = std::max(breit, fm.horizontalAdvance(AchsenBetrag(v, r)));
        // If the widest label and 12 pixels of spacing fit, the layout stands; 72 is thus the
        // least margin. Otherwise the second round starts from the wider margin, and its result is
        // kept whatever it measures.
        if (breit + 12 <= links) break;
        links = breit + 12;
    }
    return g;
}

// g must have been made for the same rectangle, font and months: its columns hold indices into
// monate, and its margins were measured for this text. The painter's state is saved and restored,
// so the caller can go on drawing with its own pens and hints.
void ZeichneVerlauf(QPainter& p, const QRect& ganz, const TDiagrammGeometrie& g,
                    const std::vector<const TMonatsZahlen*>& monate, const TRegion& r,
                    int hervorgehoben) {
    p.save();
    // Areas on whole pixels, sharp and in the legend's colours; only the lines are smoothed.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(ganz, Qt::white);
    const QRect& f = g.flaeche;
    const QFontMetrics fm(p.font());
    const int n = g.Anzahl();
    auto y = [&](double v) { return g.Y(v); };
    // The share has its own fixed scale from 0 at the bottom to 1 at the top, independent of the
    // amounts; values outside are held at the edge.
    auto yAnteil = [&](double a) { return f.bottom() - std::clamp(a, 0.0, 1.0) * f.height(); };
    auto yPixel = [&](double v) { return static_cast<int>(std::lround(y(v))); };

    // The highlighted column behind everything else.
    if (hervorgehoben >= 0 && hervorgehoben < n)
        p.fillRect(QRect(g.Links(hervorgehoben), f.top(),
                         g.Links(hervorgehoben + 1) - g.Links(hervorgehoben), f.height()),
                   QColor(0xff, 0xf3, 0xc0));

    // Grid and axes, with the axes' titles above their labels.
    p.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 0));
    // Grid lines go through yPixel like the bars, so a bar that ends on a grid value meets its
    // line exactly.
    for (double v = g.unten; v <= g.oben + g.schritt / 2; v += g.schritt)
        p.drawLine(f.left(), yPixel(v), f.right(), yPixel(v));
    p.setPen(QPen(Qt::black, 0));
    p.drawRect(f);
    for (double v = g.unten; v <= g.oben + g.schritt / 2; v += g.schritt)
        p.drawText(
            QRectF(ganz.left(), y(v) - fm.height() / 2.0, f.left() - ganz.left() - 6, fm.height()),
            Qt::AlignRight | Qt::AlignVCenter, AchsenBetrag(v, r));
    const double titelY = f.top() - fm.height() * 1.5 - 2;
    p.drawText(QRectF(ganz.left(), titelY, f.left() - ganz.left() - 6, fm.height()),
               Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Betrag"));
    p.setPen(QPen(FarbeAnteil, 0));
    for (int i = 0; i <= 4; ++i) {
        const double a = i / 4.0;
        // The text is cut to one character at both ends of the scale and to four in between, which
        // keeps the labels within the 40 pixels given to them.
        p.drawText(QRectF(f.right() + 6, yAnteil(a) - fm.height() / 2.0, 40, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   Q(AnteilText(a, r.DezimalTrenner)).left(i == 0 || i == 4 ? 1 : 4));
    }
    p.drawText(QRectF(f.right() + 6, titelY, ganz.right() - f.right() - 6, fm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Anteil"));

    // Labels under the columns: as many as fit, on whole years where there are many columns.
    p.setPen(QPen(Qt::black, 0));
    const int s = g.monateJeSpalte;
    const double spalte = f.width() / static_cast<double>(std::max(1, n));
    const int platz = fm.horizontalAdvance(QStringLiteral("00/0000")) + 8;
    // Ends as the shortest distance, a multiple of the column's months, at which a label of platz
    // pixels fits. Monthly columns 10 pixels wide and a label of 60 give 6; quarterly ones of the
    // same width give 24, as 12 months are only 40 pixels. The condition assigns jede before it
    // compares, so when nothing fits the longest one tried remains.
    int jede = s; // months from one label to the next
    for (int k : {1, 2, 3, 6, 12, 24, 60, 120, 240, 600, 1200, 2400})
        if (k % s == 0 && (jede = k) / s * spalte >= platz) break;
    for (int i = 0; i < n; ++i) {
        const std::string& m = monate[g.spalten[i].erster]->monat;
        const auto jm = JahrMonat(m);
        // Below a year the labels are counted from the first column. From a year on they sit on
        // calendar years divisible by the distance, so they stay on round years wherever the book
        // starts: at 60 months on 1990, 1995 and 2000. Monthly and quarterly columns get one only
        // if they begin in January; a month without a readable year gets none.
        const bool zeigen =
            jede < 12 ? i % (jede / s) == 0
                      : jm && (s >= 12 || jm->second == 1) && jm->first % (jede / 12) == 0;
        if (!zeigen) continue;
        const QString t = jede >= 12 && jm ? QString::number(jm->first) : MonatJahr(m);
        p.drawText(QRectF(g.Mitte(i) - platz / 2.0, f.bottom() + 4, platz, fm.height()),
                   Qt::AlignHCenter | Qt::AlignTop, t);
    }

    // Bars: deposits and withdrawals plus fees side by side, each a whole number of pixels.
    const int balken = std::max(1, static_cast<int>(spalte * 0.4));
    const int null = yPixel(0);
    // Works for both signs: the rectangle runs from the value to the zero line, upward for a
    // positive amount and downward for a negative one. The - 1 at the lower edge makes up for
    // QRect including its last pixel, so an amount of zero has no height.
    auto balkenRect = [&](int links, double wert) {
        const int oben = yPixel(wert);
        return QRect(QPoint(links, std::min(oben, null)),
                     QPoint(links + balken - 1, std::max(oben, null) - 1));
    };
    for (int i = 0; i < n; ++i) {
        const int mitte = (g.Links(i) + g.Links(i + 1)) / 2;
        const TDiagrammSpalte& sp = g.spalten[i];
        if (sp.einzahlungen)
            p.fillRect(balkenRect(mitte - balken, Wert(sp.einzahlungen)), FarbeEin);
        if (sp.ausMitHonoraren) p.fillRect(balkenRect(mitte, Wert(sp.ausMitHonoraren)), FarbeAus);
    }
    // Lines, broken where a column has a gap.
    p.setRenderHint(QPainter::Antialiasing, true);
    // wert returns a finished pixel height or nothing. A gap ends the current piece, and the next
    // value opens a new one with moveTo, so no line bridges months without a figure; a piece
    // becomes visible from two neighbouring columns on.
    auto linie = [&](const QColor& farbe, auto wert) {
        QPainterPath pfad;
        bool offen = false;
        for (int i = 0; i < n; ++i) {
            const std::optional<double> v = wert(g.spalten[i]);
            if (!v) {
                offen = false;
                continue;
            }
            const QPointF pt(g.Mitte(i), *v);
            if (offen)
                pfad.lineTo(pt);
            else
                pfad.moveTo(pt);
            offen = true;
        }
        p.setPen(QPen(farbe, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(pfad);
    };
    linie(FarbeKasse, [&](const TDiagrammSpalte& sp) -> std::optional<double> {
        return sp.kasse ? std::optional<double>(y(Wert(sp.kasse))) : std::nullopt;
    });
    linie(FarbeAnteil, [&](const TDiagrammSpalte& sp) -> std::optional<double> {
        return sp.anteil ? std::optional<double>(yAnteil(*sp.anteil)) : std::nullopt;
    });

    // The legend in rows above the plot.
    const auto eintraege = Legende(s);
    const auto plaetze = LegendenPlaetze(eintraege, fm, f.left(), f.right());
    for (std::size_t i = 0; i < eintraege.size(); ++i) {
        const auto& [farbe, text, istLinie] = eintraege[i];
        const int x = plaetze[i].x(), ly = ganz.top() + 8 + plaetze[i].y();
        p.setRenderHint(QPainter::Antialiasing, istLinie);
        if (istLinie) {
            p.setPen(QPen(farbe, 2));
            p.drawLine(x, ly + fm.height() / 2, x + 18, ly + fm.height() / 2);
        } else {
            p.fillRect(x + 4, ly + 2, 10, fm.height() - 4, farbe);
        }
        p.setPen(QPen(Qt::black, 0));
        p.drawText(x + 22, ly, fm.horizontalAdvance(text) + 2, fm.height(), Qt::AlignVCenter, text);
    }
    if (n == 0) p.drawText(f, Qt::AlignCenter, QStringLiteral("Noch kein Monat im Buch"));
    p.restore();
}

void ZeichneVerlauf(QPainter& p, const QRect& ganz, const std::vector<const TMonatsZahlen*>& monate,
                    const TRegion& r, int hervorgehoben) {
    // For pictures, which are drawn once: the geometry is measured with the painter's current
    // font, so the font has to be set before this call. The widget uses the other overload with
    // its cached geometry.
    ZeichneVerlauf(p, ganz, DiagrammGeometrie(ganz, QFontMetrics(p.font()), monate, r), monate, r,
                   hervorgehoben);
}

bool SpeichereVerlaufsbild(const QString& datei, const std::vector<const TMonatsZahlen*>& monate,
                           const TRegion& r, int breite, int hoehe) {
    const QRect ganz(0, 0, breite, hoehe);
    // A fixed font makes a saved picture independent of the font the window happens to use.
    QFont schrift(QStringLiteral("DejaVu Sans"), 8);
    if (datei.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setFileName(datei);
        svg.setSize(ganz.size());
        svg.setViewBox(ganz);
        svg.setTitle(QStringLiteral("Verlauf"));
        svg.setDescription(
            QStringLiteral("Quorvantel: Kasse, Sozialanteil, Ein- und Auszahlungen"));
        QPainter p;
        if (!p.begin(&svg)) return false;
        p.setFont(schrift);
        ZeichneVerlauf(p, ganz, monate, r);
        // Ending the painter completes the SVG; the file's existence is then checked as well,
        // since the generator's own result does not name the file. Any other file ending than .svg
        // leads to PNG below.
        return p.end() && QFile::exists(datei);
    }
    // Twice the pixels, so that the picture stays sharp on a high-density screen.
    QImage bild(ganz.size() * 2, QImage::Format_ARGB32);
    // With this ratio the painter keeps working in the coordinates of ganz while the image holds
    // twice as many pixels each way: 900 by 560 becomes 1800 by 1120.
    bild.setDevicePixelRatio(2);
    QPainter p(&bild);
    p.setFont(schrift);
    ZeichneVerlauf(p, ganz, monate, r);
    p.end();
    return bild.save(datei, "PNG");
}

// Missing figures appear as a dash, which keeps them apart from a real zero.
QString MonatsText(const TMonatsZahlen& m, const TRegion& r) {
    const char d = r.DezimalTrenner;
    auto b = [&](const std::optional<Currency>& c) {
        return c ? Q(BetragText(*c, d)) : QStringLiteral("–");
    };
    auto n = [&](const std::optional<std::int32_t>& c) {
        return c ? QString::number(*c) : QStringLiteral("–");
    };
    auto a = [&](const std::optional<double>& c) {
        return c ? Q(AnteilText(*c, d)) : QStringLiteral("–");
    };
    QString t = Q(m.monat.substr(4, 2) + "/" + m.monat.substr(0, 4)) +
                (m.offen ? QStringLiteral(" (offen)") : QString()) + QStringLiteral(": Kasse ") +
                b(m.kasse) + QStringLiteral(", Einzahlungen ") + b(m.einzahlungen) +
                QStringLiteral(" (") + n(m.einAnzahl) + QStringLiteral("), Auszahlungen ") +
                b(m.auszahlungen) + QStringLiteral(" (") + n(m.ausAnzahl) +
                QStringLiteral("), Honorare ") + b(m.honorare) + QStringLiteral(", Sozialanteil ") +
                a(m.anteil);
    // The share after the arrow is the one that results from closing the month, so an open month
    // has none to show.
    if (!m.offen) t += QStringLiteral(" → ") + a(m.anteilDanach);
    return t;
}

namespace {

// The tooltip: the month's figures and how the closing moved the share.
QString MonatsTooltip(const TMonatsZahlen& m, const TRegion& r) {
    QString t = MonatsText(m, r);
    // Explained only where all four figures are known. They are quoted from the book, not
    // calculated again: a share of 0.5, a target of 0.3 and a weight of 0.8 belong to a new share
    // of 0.8 * 0.5 + 0.2 * 0.3 = 0.46.
    if (m.ziel && m.wichtung && m.anteil && m.anteilDanach) {
        const char d = r.DezimalTrenner;
        t += QStringLiteral("\nDer Abschluss zog den Sozialanteil zum Ziel ") +
             Q(AnteilText(*m.ziel, d)) +
             QStringLiteral(" (aus dem Verhältnis der Einzahlungen "
                            "zu allen Bewegungen und der Kasse je "
                            "Einzahlung, gemessen an 500),\nmit der "
                            "Gewichtung ") +
             Q(AnteilText(*m.wichtung, d)) + QStringLiteral(": neu = ") +
             Q(AnteilText(*m.wichtung, d)) + QStringLiteral(" × ") + Q(AnteilText(*m.anteil, d)) +
             QStringLiteral(" + (1 − ") + Q(AnteilText(*m.wichtung, d)) + QStringLiteral(") × ") +
             Q(AnteilText(*m.ziel, d)) + QStringLiteral(" = ") + Q(AnteilText(*m.anteilDanach, d));
    }
    return t;
}

// A cell that sorts by its number where it has one.
class TZelle : public QTableWidgetItem {
public:
    TZelle(const QString& text, std::optional<double> zahl) : QTableWidgetItem(text), zahl_(zahl) {
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        if (zahl) setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Numbers are compared by value, since as text "10" would come before "9". In ascending order
    // cells without a number come before those with one, and two of them are compared by their
    // text.
    bool operator<(const QTableWidgetItem& o) const override {
        const auto* z = dynamic_cast<const TZelle*>(&o);
        if (z && zahl_ && z->zahl_) return *zahl_ < *z->zahl_;
        if (z && zahl_.has_value() != z->zahl_.has_value()) return !zahl_.has_value();
        return text() < o.text();
    }

private:
    std::optional<double> zahl_;
};

void Fuelle(QTableWidget* tab, const TTabelle& t, const TRegion& r) {
    // With sorting on, the table could move a row as soon as one of its cells is set, and the
    // remaining cells would land in other rows. It is switched on again once all cells are in.
    tab->setSortingEnabled(false);
    tab->clear();
    tab->setColumnCount(static_cast<int>(t.spalten.size()));
    tab->setRowCount(static_cast<int>(t.zeilen.size()));
    QStringList kopf;
    for (const auto& s : t.spalten)
        kopf << Q(s.titel);
    tab->setHorizontalHeaderLabels(kopf);
    for (int i = 0; i < static_cast<int>(t.zeilen.size()); ++i)
        for (int s = 0; s < static_cast<int>(t.spalten.size()); ++s) {
            const auto& z = t.zeilen[i][s];
            std::optional<double> zahl;
            if (z.art == TTabelle::TZelle::TArt::Zahl) zahl = Q(z.text).toDouble(); // "." always
            // The number sorts and the text is shown: ZellenText follows the region's separators,
            // while zahl was read from the raw text. The table takes ownership of the item.
            tab->setItem(i, s, new TZelle(Q(ZellenText(z, r)), zahl));
        }
    tab->setSortingEnabled(true);
    tab->resizeColumnsToContents();
}

// Ctrl+C copies the selected cells as tab-separated lines, as spreadsheets paste them.
void Kopierbar(QTableWidget* tab) {
    auto* kopieren = new QAction(QStringLiteral("&Kopieren"), tab);
    kopieren->setShortcut(QKeySequence::Copy);
    // Limits the shortcut to the table that has the focus; both tables of the window register the
    // same key, which would otherwise be ambiguous.
    kopieren->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    tab->addAction(kopieren);
    tab->setContextMenuPolicy(Qt::ActionsContextMenu);
    QObject::connect(kopieren, &QAction::triggered, tab, [tab] {
        // A selection made in several pieces yields several ranges; their lines are put one below
        // the other, without keeping their position in the table. A cell without an item becomes
        // an empty field, so the columns stay aligned.
        const auto bereiche = tab->selectedRanges();
        if (bereiche.isEmpty()) return;
        QString text;
        for (const auto& b : bereiche)
            for (int z = b.topRow(); z <= b.bottomRow(); ++z) {
                QStringList felder;
                for (int s = b.leftColumn(); s <= b.rightColumn(); ++s)
                    felder << (tab->item(z, s) ? tab->item(z, s)->text() : QString());
                text += felder.join(QLatin1Char('\t')) + QLatin1Char('\n');
            }
        QApplication::clipboard()->setText(text);
    });
}

} // namespace

QString SpaltenText(const TDiagrammSpalte& s, const std::vector<const TMonatsZahlen*>& monate,
                    int monateJeSpalte, const TRegion& r) {
    const TMonatsZahlen& erster = *monate[s.erster];
    const TMonatsZahlen& letzter = *monate[s.letzter];
    if (monateJeSpalte <= 1) return MonatsText(letzter, r);
    const char d = r.DezimalTrenner;
    auto b = [&](const std::optional<Currency>& c) {
        return c ? Q(BetragText(*c, d)) : QStringLiteral("–");
    };
    // Adds up one count, chosen by member pointer, over the months of the column. Missing counts
    // are skipped, and a dash appears when none is known. The sum is kept wider than the 32 bits
    // of a single count.
    auto anzahl = [&](auto feld) {
        long long n = 0;
        bool da = false;
        for (std::size_t i = s.erster; i <= s.letzter; ++i)
            if (const auto& a = monate[i]->*feld) {
                n += *a;
                da = true;
            }
        return da ? QString::number(n) : QStringLiteral("–");
    };
    // Counts the months present in the book, not the length of the period: a quarter with two
    // months reads "Summen der 2 Monate". The period's name in front is still that of the whole
    // quarter.
    const std::size_t zahl = s.letzter - s.erster + 1;
    QString t =
        PeriodenName(erster.monat, monateJeSpalte) + QStringLiteral(" (") +
        MonatJahr(erster.monat) +
        (zahl > 1 ? QStringLiteral("–") + MonatJahr(letzter.monat) : QString()) +
        (letzter.offen ? QStringLiteral(", offen") : QString()) + QStringLiteral("): ") +
        (zahl > 1 ? QStringLiteral("Summen der %1 Monate: ").arg(zahl) : QString()) +
        QStringLiteral("Einzahlungen ") + b(s.einzahlungen) + QStringLiteral(" (") +
        anzahl(&TMonatsZahlen::einAnzahl) + QStringLiteral("), Auszahlungen und Honorare ") +
        b(s.ausMitHonoraren) + QStringLiteral(" (") + anzahl(&TMonatsZahlen::ausAnzahl) +
        QStringLiteral("); am Ende: Kasse ") + b(s.kasse) + QStringLiteral(", Sozialanteil ") +
        (s.anteil ? Q(AnteilText(*s.anteil, d)) : QStringLiteral("–"));
    return t;
}

TVerlaufDiagramm::TVerlaufDiagramm(const TRegion& region, QWidget* eltern)
    : QWidget(eltern), region_(region) {
    // Without tracking, move events would arrive only while a button is held. The strong focus
    // policy lets the chart take the keyboard by click and by Tab, which the arrow keys need.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(480, 260);
    setAccessibleName(QStringLiteral("Diagramm des Verlaufs"));
}

// The old highlight is an index into columns that no longer exist, so it goes together with the
// geometry; SpalteGewaehlt is not emitted for this. The months pointed to have to outlive their
// use here, until the next call.
void TVerlaufDiagramm::SetzeMonate(std::vector<const TMonatsZahlen*> monate) {
    monate_ = std::move(monate);
    geometrie_.reset();
    hervorgehoben_ = -1;
    update();
}

const TDiagrammGeometrie& TVerlaufDiagramm::Geometrie() const {
    // Computed on first use and kept until SetzeMonate or resizeEvent drops it, so mouse moves and
    // repaints do not measure all labels again.
    if (!geometrie_) geometrie_ = DiagrammGeometrie(rect(), fontMetrics(), monate_, region_);
    return *geometrie_;
}

int TVerlaufDiagramm::SpalteBei(const QPoint& punkt) const {
    const auto& g = Geometrie();
    // The geometry checks x alone; without this test the legend and the labels below would also
    // pick a column.
    if (punkt.y() < g.flaeche.top() || punkt.y() > g.flaeche.bottom()) return -1;
    return g.SpalteBei(punkt.x());
}

QString TVerlaufDiagramm::Text(int i) const {
    const auto& g = Geometrie();
    if (i < 0 || i >= g.Anzahl()) return {};
    return SpaltenText(g.spalten[i], monate_, g.monateJeSpalte, region_);
}

void TVerlaufDiagramm::Hervorheben(int i) {
    // -1 is allowed and removes the highlight. Returning for an unchanged column spares a repaint
    // and a signal for every mouse move within it.
    if (i < -1 || i >= Geometrie().Anzahl() || i == hervorgehoben_) return;
    hervorgehoben_ = i;
    update();
    emit SpalteGewaehlt(i);
}

void TVerlaufDiagramm::resizeEvent(QResizeEvent* e) {
    // Another width may merge the months otherwise: keep the month that was highlighted.
    const std::size_t monat = hervorgehoben_ >= 0 ? Geometrie().spalten[hervorgehoben_].erster : 0;
    const bool war = hervorgehoben_ >= 0;
    // The first month of the highlighted column was looked up above in the old geometry, which
    // still has to be there: a highlight is set only after Geometrie() has filled the cache, and
    // the two are dropped together in SetzeMonate. From here on the new width counts.
    geometrie_.reset();
    QWidget::resizeEvent(e);
    if (!war) return;
    const auto& sp = Geometrie().spalten;
    // Looks for the column that now contains the month. If March 1996 was highlighted alone and
    // columns have become quarters, the first quarter of 1996 takes over.
    const auto it = std::find_if(sp.begin(), sp.end(), [&](const TDiagrammSpalte& s) {
        return s.erster <= monat && monat <= s.letzter;
    });
    hervorgehoben_ = it == sp.end() ? -1 : static_cast<int>(it - sp.begin());
    // Emitted even if the index is the same, because the column behind it may now cover other
    // months and need another text.
    emit SpalteGewaehlt(hervorgehoben_);
}

void TVerlaufDiagramm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    ZeichneVerlauf(p, rect(), Geometrie(), monate_, region_, hervorgehoben_);
    if (hasFocus()) {
        p.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    // The painter is ended before the signal, so that receivers do not run while it is still
    // active on this widget.
    p.end();
    emit Gezeichnet();
}

void TVerlaufDiagramm::mouseMoveEvent(QMouseEvent* e) {
    const int i = SpalteBei(e->position().toPoint());
    // Leaving the plot keeps the last highlight, so the figures beneath can still be read and
    // selected.
    if (i >= 0) Hervorheben(i);
}

bool TVerlaufDiagramm::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* h = static_cast<QHelpEvent*>(e);
        const int i = SpalteBei(h->pos());
        const auto& g = Geometrie();
        if (i >= 0)
            QToolTip::showText(h->globalPos(),
                               g.monateJeSpalte == 1
                                   ? MonatsTooltip(*monate_[g.spalten[i].erster], region_)
                                   : Text(i),
                               this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

void TVerlaufDiagramm::keyPressEvent(QKeyEvent* e) {
    const int n = Geometrie().Anzahl();
    if (n == 0) return QWidget::keyPressEvent(e);
    // With quarterly columns this is 12 / 3 = 4 columns; where a column covers a year or more it
    // is one, since 12 / 60 would be 0 and the key would do nothing.
    const int jahr = std::max(1, 12 / Geometrie().monateJeSpalte); // Page Up/Down: a year
    // Without a highlight the keys start from the last column: the first Left goes to the one
    // before it.
    int i = hervorgehoben_ < 0 ? n - 1 : hervorgehoben_;
    switch (e->key()) {
    case Qt::Key_Left:
        i = std::max(0, i - 1);
        break;
    case Qt::Key_Right:
        i = std::min(n - 1, i + 1);
        break;
    case Qt::Key_PageUp:
        i = std::max(0, i - jahr);
        break;
    case Qt::Key_PageDown:
        i = std::min(n - 1, i + jahr);
        break;
    case Qt::Key_Home:
        i = 0;
        break;
    case Qt::Key_End:
        i = n - 1;
        break;
    default:
        // Keys not used here go to the base class, which leaves them unaccepted, so that Esc
        // reaches the window and closes it.
        return QWidget::keyPressEvent(e);
    }
    Hervorheben(i);
}

TVerlaufFenster::TVerlaufFenster(std::string verzeichnis, TRegion region, QWidget* eltern)
    : QWidget(eltern, Qt::Window), verzeichnis_(std::move(verzeichnis)),
      region_(std::move(region)) {
    setObjectName("VerlaufFenster");
    setWindowTitle(QStringLiteral("Verlauf – Quorvantel"));
    setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    // Closing only hides the window; its owner keeps the object and may show it again.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* oben = new QHBoxLayout;
    auto* labZeitraum = new QLabel(QStringLiteral("&Zeitraum:"));
    CBZeitraum = new QComboBox;
    CBZeitraum->addItems({QStringLiteral("Letzte 12 Monate"), QStringLiteral("Letzte 5 Jahre"),
                          QStringLiteral("Alle Monate")});
    // Set before the signals are connected, as the handler needs the chart and tables created
    // further down.
    CBZeitraum->setCurrentIndex(2);
    labZeitraum->setBuddy(CBZeitraum);
    auto* btnNeu = new QPushButton(QStringLiteral("&Neu lesen"));
    auto* btnBild = new QPushButton(QStringLiteral("&Bild speichern …"));
    auto* labKodierung = new QLabel(QStringLiteral("K&odierung:"));
    CBKodierung = new QComboBox;
    CBKodierung->addItems({QStringLiteral("Windows-1252"), QStringLiteral("UTF-8")});
    labKodierung->setBuddy(CBKodierung);
    auto* btnCsv = new QPushButton(QStringLiteral("Tabelle als &CSV …"));
    auto* btnSchliessen = new QPushButton(QStringLiteral("Schl&ießen"));
    // The printed reports: each as PDF or on paper.
    auto berichtKnopf = [this](const QString& text, bool konto) {
        auto* knopf = new QPushButton(text);
        auto* menue = new QMenu(knopf);
        connect(menue->addAction(QStringLiteral("Als &PDF speichern …")), &QAction::triggered, this,
                [this, konto] { BerichtClick(konto, false); });
        connect(menue->addAction(QStringLiteral("&Drucken …")), &QAction::triggered, this,
                [this, konto] { BerichtClick(konto, true); });
        knopf->setMenu(menue);
        return knopf;
    };
    auto* btnBericht = berichtKnopf(QStringLiteral("Be&richt"), false);
    btnBericht->setObjectName("BtnBericht");
    auto* btnAuszug = berichtKnopf(QStringLiteral("Konto&auszug"), true);
    btnAuszug->setObjectName("BtnKontoauszug");
    oben->addWidget(labZeitraum);
    oben->addWidget(CBZeitraum);
    oben->addWidget(btnNeu);
    oben->addStretch();
    oben->addWidget(btnBild);
    oben->addWidget(labKodierung);
    oben->addWidget(CBKodierung);
    oben->addWidget(btnCsv);
    oben->addWidget(btnBericht);
    oben->addWidget(btnAuszug);
    oben->addWidget(btnSchliessen);

    // The order of the pages matters: CsvSpeichernClick takes index 2 for the account statement.
    Seiten = new QTabWidget;
    auto* seiteDiagramm = new QWidget;
    auto* lDiagramm = new QVBoxLayout(seiteDiagramm);
    Diagramm = new TVerlaufDiagramm(region_);
    LabMonat = new QLabel(QStringLiteral("Monat mit der Maus oder den Pfeiltasten wählen."));
    LabMonat->setWordWrap(true);
    LabMonat->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lDiagramm->addWidget(Diagramm, 1);
    lDiagramm->addWidget(LabMonat);
    Seiten->addTab(seiteDiagramm, QStringLiteral("&Diagramm"));

    TabMonate = new QTableWidget;
    TabMonate->setObjectName("TabMonate");
    TabMonate->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TabMonate->verticalHeader()->setVisible(false);
    Kopierbar(TabMonate);
    Seiten->addTab(TabMonate, QStringLiteral("&Monate"));

    auto* seiteKonto = new QWidget;
    auto* lKonto = new QVBoxLayout(seiteKonto);
    auto* zeileKonto = new QHBoxLayout;
    auto* labTeilhaber = new QLabel(QStringLiteral("&Teilhaber:"));
    CBTeilhaber = new QComboBox;
    CBTeilhaber->setMinimumContentsLength(16);
    labTeilhaber->setBuddy(CBTeilhaber);
    zeileKonto->addWidget(labTeilhaber);
    zeileKonto->addWidget(CBTeilhaber);
    zeileKonto->addStretch();
    TabKonto = new QTableWidget;
    TabKonto->setObjectName("TabKonto");
    TabKonto->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TabKonto->verticalHeader()->setVisible(false);
    Kopierbar(TabKonto);
    LabKontoSummen = new QLabel;
    LabKontoSummen->setWordWrap(true);
    LabKontoSummen->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lKonto->addLayout(zeileKonto);
    lKonto->addWidget(TabKonto, 1);
    lKonto->addWidget(LabKontoSummen);
    Seiten->addTab(seiteKonto, QStringLiteral("&Kontoauszug"));

    LabWarnungen = new QLabel;
    LabWarnungen->setWordWrap(true);
    LabWarnungen->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* l = new QVBoxLayout(this);
    l->addLayout(oben);
    l->addWidget(Seiten, 1);
    l->addWidget(LabWarnungen);
    resize(900, 560);

    // Connected after all controls exist, because the handlers reach across the pages; the call of
    // Neu at the end then fills everything once.
    connect(CBZeitraum, &QComboBox::currentIndexChanged, this, [this] { ZeigeZeitraum(); });
    connect(CBTeilhaber, &QComboBox::currentIndexChanged, this, [this] { ZeigeKonto(); });
    connect(btnNeu, &QPushButton::clicked, this, [this] { Neu(); });
    connect(btnBild, &QPushButton::clicked, this, [this] { BildSpeichernClick(); });
    connect(btnCsv, &QPushButton::clicked, this, [this] { CsvSpeichernClick(); });
    connect(btnSchliessen, &QPushButton::clicked, this, &QWidget::close);
    connect(Diagramm, &TVerlaufDiagramm::SpalteGewaehlt, this, [this](int i) {
        if (i >= 0) LabMonat->setText(Diagramm->Text(i));
    });
    Neu();
}

void TVerlaufFenster::Neu() {
    try {
        // If LiesBuch throws, stand_ keeps its old content, and with it the months the chart
        // points to. If it succeeds, the chart's pointers are out of date until ZeigeZeitraum at
        // the end; no events are processed in between, so it does not paint with them.
        stand_ = LiesBuch(verzeichnis_, region_);
    } catch (const std::exception& e) {
        // A book that stays busy: the figures shown before stay, with the reason beneath.
        LabWarnungen->setText(Q(e.what()));
        LabWarnungen->setToolTip({});
        LabWarnungen->show();
        return;
    }
    const QString gewaehlt = CBTeilhaber->currentText();
    QStringList namen;
    for (const auto& t : stand_.teilhaber)
        namen << Q(t.name);
    // Names that occur just in bookings are added, so the account of someone no longer among the
    // partners can still be looked at.
    for (const auto& b : stand_.buchungen)
        if (!namen.contains(Q(b.teilhaber))) namen << Q(b.teilhaber);
    namen.sort();
    {
        // Clearing and refilling would each report a changed selection and rebuild the statement;
        // it is built once at the end instead. The earlier choice is restored by name, and a name
        // that is gone (index -1) falls back to the first entry.
        const QSignalBlocker still(CBTeilhaber);
        CBTeilhaber->clear();
        CBTeilhaber->addItems(namen);
        CBTeilhaber->setCurrentIndex(std::max(0, static_cast<int>(namen.indexOf(gewaehlt))));
    }
    if (stand_.warnungen.empty()) {
        LabWarnungen->hide();
    } else {
        QStringList zeilen;
        for (const auto& w : stand_.warnungen)
            zeilen << Q(WarnungText(w));
        // Keeps the label short: of 7 warnings it shows 5 and "… und 2 weitere", while the tooltip
        // has them all.
        const int gezeigt = 5;
        QString text = QStringLiteral("Warnung: ") +
                       zeilen.mid(0, gezeigt).join(QStringLiteral("\nWarnung: "));
        if (zeilen.size() > gezeigt)
            text += QStringLiteral("\n… und %1 weitere").arg(zeilen.size() - gezeigt);
        LabWarnungen->setText(text);
        LabWarnungen->setToolTip(zeilen.join(QLatin1Char('\n')));
        LabWarnungen->show();
    }
    ZeigeZeitraum();
    ZeigeKonto();
}

void TVerlaufFenster::keyPressEvent(QKeyEvent* e) {
    // Only an Esc no control took: an open drop-down closes itself with it, not the window.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) return (void)close();
    QWidget::keyPressEvent(e);
}

void TVerlaufFenster::SetzeZeitraum(TZeitraum z) {
    // The enumeration has to keep the order of the entries in CBZeitraum. A changed index
    // refreshes chart and table through the signal.
    CBZeitraum->setCurrentIndex(static_cast<int>(z));
}

std::vector<const TMonatsZahlen*> TVerlaufFenster::MonateImZeitraum() const {
    std::vector<const TMonatsZahlen*> alle = MonateIm(stand_, "", "");
    const int i = CBZeitraum->currentIndex();
    // The period counts months in the book, not calendar months back from today. Of 70 months,
    // "Letzte 5 Jahre" drops the first 10; a shorter book is shown whole.
    const std::size_t n = i == 0 ? 12 : i == 1 ? 60 : alle.size();
    if (alle.size() > n) alle.erase(alle.begin(), alle.end() - static_cast<std::ptrdiff_t>(n));
    return alle;
}

void TVerlaufFenster::ZeigeZeitraum() {
    const auto monate = MonateImZeitraum();
    Diagramm->SetzeMonate(monate);
    Fuelle(TabMonate, MonatsTabelle(monate), region_);
}

void TVerlaufFenster::ZeigeKonto() {
    const std::string name = CBTeilhaber->currentText().toStdString();
    // The empty month means no restriction: the statement on screen covers the whole book,
    // whatever period is chosen above. KontoBerichtJetzt does restrict the printed one.
    Fuelle(TabKonto, KontoTabelle(BuchungenVon(stand_, "", name)), region_);
    // The totals lines of the statement's text form.
    std::string text =
        name.empty() ? std::string() : KontoAusgabe(stand_, name, TFormat::Text, region_);
    // The blank line and the word are the marker for the totals, so this depends on the wording of
    // the text form. Adding 2 skips the two line breaks; without the marker the label is emptied.
    const auto pos = text.find("\n\nSummen:");
    LabKontoSummen->setText(pos == std::string::npos ? QString()
                                                     : Q(text.substr(pos + 2)).trimmed());
}

bool TVerlaufFenster::SpeichereBild(const QString& datei) const {
    // Draws the months on show anew at the picture's own size, so neither the window's size nor
    // its highlight gets into the file.
    return SpeichereVerlaufsbild(datei, Diagramm->Monate(), region_);
}

bool TVerlaufFenster::SpeichereCsv(const QString& datei, int tabelle, bool cp1252) const {
    const std::string name = CBTeilhaber->currentText().toStdString();
    const std::string csv = tabelle == 0
                                ? Ausgabe(MonatsTabelle(Diagramm->Monate()), TFormat::Csv, region_)
                                : KontoAusgabe(stand_, name, TFormat::Csv, region_);
    const auto kodiert = CsvDatei(csv, cp1252);
    // Text that cannot be encoded ends here, before the file is opened and thereby truncated, so
    // an existing file keeps its content.
    if (!kodiert) return false;
    const std::string& bytes = *kodiert;
    QFile f(datei);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool ok = f.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                    static_cast<qint64>(bytes.size());
    f.close();
    // Buffered data may be written only on closing, so a full disk can show up that late; the
    // error is therefore read after close().
    return ok && f.error() == QFileDevice::NoError;
}

namespace {

QSettings Einstellungen() {
    return QSettings(QStringLiteral("Quorvantel"), QStringLiteral("Quorvantel"));
}

} // namespace

QString ExportOrdner(const QString& buchordner) {
    // Compared in canonical form, so that a link leading to the book's folder is recognised as
    // that folder and exports are not suggested into it. The candidates are the last used folder,
    // the documents folder and the home folder; if none passes, the home folder is returned
    // unchecked.
    const QString buch = QDir(buchordner).canonicalPath();
    const QString zuletzt = Einstellungen().value(QStringLiteral("Export/Ordner")).toString();
    for (const QString& ordner :
         {zuletzt, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
          QDir::homePath()}) {
        if (ordner.isEmpty()) continue;
        const QString echt = QDir(ordner).canonicalPath(); // empty where it does not exist
        if (!echt.isEmpty() && echt != buch) return echt;
    }
    return QDir::homePath();
}

void MerkeExportOrdner(const QString& datei) {
    // The callers in this file do this after a successful save, so a folder that could not be
    // written is not suggested next time.
    Einstellungen().setValue(QStringLiteral("Export/Ordner"), QFileInfo(datei).absolutePath());
}

void TVerlaufFenster::BildSpeichernClick() {
    QString filter;
    const QString datei = QFileDialog::getSaveFileName(
        this, QStringLiteral("Bild speichern"),
        QDir(ExportOrdner(Q(verzeichnis_))).filePath(QStringLiteral("verlauf.png")),
        QStringLiteral("PNG-Bild (*.png);;SVG-Grafik (*.svg)"), &filter);
    if (datei.isEmpty()) return;
    if (!SpeichereBild(datei))
        QMessageBox::warning(
            this, windowTitle(),
            QStringLiteral("Das Bild „%1“ kann nicht gespeichert werden.").arg(datei));
    else
        MerkeExportOrdner(datei);
}

void TVerlaufFenster::CsvSpeichernClick() {
    // The chart page has no table of its own; its export is the months table, which shows the same
    // period.
    const int tabelle = Seiten->currentIndex() == 2 ? 1 : 0;
    const QString vorschlag = tabelle == 0
                                  ? QStringLiteral("monate.csv")
                                  : QStringLiteral("konto-%1.csv").arg(CBTeilhaber->currentText());
    const QString datei =
        QFileDialog::getSaveFileName(this, QStringLiteral("Tabelle als CSV speichern"),
                                     QDir(ExportOrdner(Q(verzeichnis_))).filePath(vorschlag),
                                     QStringLiteral("CSV-Datei (*.csv)"));
    if (datei.isEmpty()) return;
    // Entry 0 of CBKodierung is Windows-1252. The choice decides whether a name with other
    // characters makes the export fail.
    if (!SpeichereCsv(datei, tabelle, CBKodierung->currentIndex() == 0))
        QMessageBox::warning(
            this, windowTitle(),
            QStringLiteral("Die Tabelle „%1“ kann nicht gespeichert werden (in Windows-1252 nur, "
                           "wenn sie keine anderen Zeichen enthält).")
                .arg(datei));
    else
        MerkeExportOrdner(datei);
}

std::string TVerlaufFenster::BerichtsMonat() const {
    const int i = Diagramm->Hervorgehoben();
    const auto& monate = Diagramm->Monate();
    // The highlight is a column number and equals a month's index only while every column holds
    // one month. An open month has no report, so then, as with merged columns, the last closed
    // month is taken; an empty text says that there is none.
    if (i >= 0 && Diagramm->Geometrie().monateJeSpalte == 1 &&
        static_cast<std::size_t>(i) < monate.size() && !monate[i]->offen)
        return monate[i]->monat;
    for (auto m = stand_.monate.rbegin(); m != stand_.monate.rend(); ++m)
        if (!m->offen) return m->monat;
    return {};
}

std::optional<TBericht> TVerlaufFenster::MonatsBerichtVon(const std::string& monat,
                                                          std::string& fehler) const {
    return MonatsBericht(stand_, QDir(Q(verzeichnis_)).absolutePath().toStdString(), monat, region_,
                         fehler);
}

std::optional<TBericht> TVerlaufFenster::KontoBerichtJetzt(std::string& fehler) const {
    const std::string name = CBTeilhaber->currentText().toStdString();
    const auto monate = MonateImZeitraum();
    // All months: the whole statement with its totals lines.
    const bool alle = CBZeitraum->currentIndex() == 2 || monate.empty();
    return KontoBericht(stand_, QDir(Q(verzeichnis_)).absolutePath().toStdString(), name,
                        alle ? std::string() : monate.front()->monat,
                        alle ? std::string() : monate.back()->monat, region_, fehler);
}

void BerichtAusgeben(QWidget* eltern, const TBericht& b, const TRegion& r, bool drucken,
                     const QString& vorschlag, const QString& buchordner,
                     const std::string& kettenVermerk) {
    if (drucken) {
        QPrinter drucker(QPrinter::HighResolution);
        drucker.setPageSize(QPageSize(QPageSize::A4));
        drucker.setDocName(Q(b.titel));
        QPrintDialog dialog(&drucker, eltern);
        dialog.setWindowTitle(Q(b.titel) + QStringLiteral(" drucken"));
        // Cancelling ends quietly, here as in the file dialog below; a message appears just for a
        // failed output. A result of 0 from ZeichneBericht counts as such a failure.
        if (dialog.exec() != QDialog::Accepted) return;
        if (ZeichneBericht(drucker, b, r, kettenVermerk) == 0)
            QMessageBox::warning(eltern, Q(b.titel),
                                 QStringLiteral("Der Bericht kann nicht gedruckt werden."));
        return;
    }
    const QString datei = QFileDialog::getSaveFileName(
        eltern, Q(b.titel) + QStringLiteral(" als PDF speichern"),
        QDir(ExportOrdner(buchordner)).filePath(vorschlag), QStringLiteral("PDF-Datei (*.pdf)"));
    if (datei.isEmpty()) return;
    if (!SpeichereBerichtPdf(datei, b, r, kettenVermerk))
        QMessageBox::warning(
            eltern, Q(b.titel),
            QStringLiteral("Die Datei „%1“ kann nicht gespeichert werden.").arg(datei));
    else
        MerkeExportOrdner(datei);
}

void TVerlaufFenster::BerichtClick(bool konto, bool drucken) {
    std::string fehler;
    std::optional<TBericht> b;
    QString vorschlag;
    if (konto) {
        b = KontoBerichtJetzt(fehler);
        vorschlag = QStringLiteral("kontoauszug-%1.pdf").arg(CBTeilhaber->currentText());
    } else {
        // Prepending puts the newest closed month first. The list is not empty when the dialog
        // opens, and BerichtsMonat preselects the month highlighted in the chart where it can be
        // used.
        QStringList monate;
        for (const auto& m : stand_.monate)
            if (!m.offen) monate.prepend(Q(m.monat));
        if (monate.isEmpty()) {
            QMessageBox::information(this, windowTitle(),
                                     QStringLiteral("Das Buch hat noch keinen abgeschlossenen "
                                                    "Monat."));
            return;
        }
        bool ok = false;
        const QString monat = QInputDialog::getItem(
            this, QStringLiteral("Monatsbericht"), QStringLiteral("&Abgeschlossener Monat:"),
            monate, std::max(0, static_cast<int>(monate.indexOf(Q(BerichtsMonat())))), false, &ok);
        if (!ok) return;
        b = MonatsBerichtVon(monat.toStdString(), fehler);
        vorschlag = QStringLiteral("monatsbericht-%1.pdf").arg(monat);
    }
    // Both kinds of report leave the reason in fehler when they return nothing, so one message
    // serves both.
    if (!b) return (void)QMessageBox::warning(this, windowTitle(), Q(fehler));
    // The footer says whether the log's chain was intact when the report was made.
    const std::string kettenVermerk = KettenVermerk(verzeichnis_);
    BerichtAusgeben(this, *b, region_, drucken, vorschlag, Q(verzeichnis_), kettenVermerk);
}

} // namespace qvt
