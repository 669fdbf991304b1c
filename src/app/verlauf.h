#pragma once
// The Verlauf window: the book's months as a chart, as a table and a partner's statement, with
// export as PNG, SVG and CSV. It reads the book through the reader and never writes it.
#include "app/bericht.h"
#include "report/ausgabe.h"
#include "report/buchlesen.h"

#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;
class QFontMetrics;
class QLabel;
class QPainter;
class QTabWidget;
class QTableWidget;

namespace qvt {

// The chart over the months: closing balance (line), deposits against withdrawals plus fees
// (bars) on the amount axis, the social share in force (line) on its own axis from 0 to 1.
// Drawn by this one function on the screen and into PNG and SVG files.
//
// Where a month would be narrower than MindestSpalte pixels, the chart shows calendar quarters,
// years or runs of years instead: the bars are the sums of the months, the lines the values at
// the period's end.
constexpr int MindestSpalte = 3;

// One column of the chart: the months [erster, letzter] of the list it was made from.
struct TDiagrammSpalte {
    std::size_t erster = 0, letzter = 0;
    std::optional<Currency> einzahlungen, ausMitHonoraren; // sums
    std::optional<Currency> kasse;                         // at the end
    std::optional<double> anteil;                          // in force in the last month
};

// How many months a column holds (1, 3, 12 or a multiple of 12): the fewest that leave each
// column of a plot breite pixels wide at least MindestSpalte pixels.
int MonateJeSpalte(const std::vector<const TMonatsZahlen*>& monate, int breite);
// The months merged into calendar periods of monateJeSpalte months each.
std::vector<TDiagrammSpalte> DiagrammSpalten(const std::vector<const TMonatsZahlen*>& monate,
                                             int monateJeSpalte);

struct TDiagrammGeometrie {
    QRect flaeche; // the plot area inside the axes
    int monateJeSpalte = 1;
    std::vector<TDiagrammSpalte> spalten;
    double unten = 0, oben = 1, schritt = 1; // the amount axis and its grid
    int Anzahl() const { return static_cast<int>(spalten.size()); }
    // The column that holds x, or -1.
    int SpalteBei(int x) const;
    double Mitte(int i) const; // x of the middle of column i
    int Links(int i) const;    // the first pixel of column i
    double Y(double betrag) const;
};
// The layout of the chart in ganz for the text of fm: the amount axis as wide as its labels.
TDiagrammGeometrie DiagrammGeometrie(const QRect& ganz, const QFontMetrics& fm,
                                     const std::vector<const TMonatsZahlen*>& monate,
                                     const TRegion& r);
// hervorgehoben: a column, or -1.
void ZeichneVerlauf(QPainter& p, const QRect& ganz, const TDiagrammGeometrie& g,
                    const std::vector<const TMonatsZahlen*>& monate, const TRegion& r,
                    int hervorgehoben = -1);
void ZeichneVerlauf(QPainter& p, const QRect& ganz, const std::vector<const TMonatsZahlen*>& monate,
                    const TRegion& r, int hervorgehoben = -1);

// A value of the amount axis as the tables print it: the book's decimal separator, two
// decimals, no grouping ("6000,00").
QString AchsenBetrag(double betrag, const TRegion& r);

// The folder a save dialog of the window proposes: the folder of the last export if it still
// exists, else the user's documents folder, else the home folder; never the book's folder.
QString ExportOrdner(const QString& buchordner);
// Remembers the folder of a file just saved for the next ExportOrdner.
void MerkeExportOrdner(const QString& datei);

// A report as PDF (the save dialog in the export folder) or on a printer (the print dialog);
// the messages go to boxes over eltern.
void BerichtAusgeben(QWidget* eltern, const TBericht& b, const TRegion& r, bool drucken,
                     const QString& vorschlag, const QString& buchordner,
                     const std::string& kettenVermerk);

// The chart saved as PNG or SVG (by the file's extension), breite x hoehe pixels.
// False when the file cannot be written.
bool SpeichereVerlaufsbild(const QString& datei, const std::vector<const TMonatsZahlen*>& monate,
                           const TRegion& r, int breite = 960, int hoehe = 480);

// The figures of one month as one line of text (the tooltip, the line under the chart).
QString MonatsText(const TMonatsZahlen& m, const TRegion& r);
// The same for a column: the month's figures, or a period's sums and end values.
QString SpaltenText(const TDiagrammSpalte& s, const std::vector<const TMonatsZahlen*>& monate,
                    int monateJeSpalte, const TRegion& r);

class TVerlaufDiagramm : public QWidget {
    Q_OBJECT
public:
    TVerlaufDiagramm(const TRegion& region, QWidget* eltern = nullptr);
    void SetzeMonate(std::vector<const TMonatsZahlen*> monate);
    const std::vector<const TMonatsZahlen*>& Monate() const { return monate_; }
    // The layout as the widget is drawn at its size now.
    const TDiagrammGeometrie& Geometrie() const;
    // The column under a point of the widget, or -1.
    int SpalteBei(const QPoint& punkt) const;
    int Hervorgehoben() const { return hervorgehoben_; } // a column, or -1
    void Hervorheben(int i);
    // The text of column i for the line under the chart.
    QString Text(int i) const;
    QSize sizeHint() const override { return {720, 360}; }

signals:
    void SpalteGewaehlt(int i);
    void Gezeichnet(); // after each paint

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;

private:
    const TRegion& region_;
    std::vector<const TMonatsZahlen*> monate_;
    mutable std::optional<TDiagrammGeometrie> geometrie_; // made again after a change
    int hervorgehoben_ = -1;
};

class TVerlaufFenster : public QWidget {
    Q_OBJECT
public:
    // Reads the book in verzeichnis.
    TVerlaufFenster(std::string verzeichnis, TRegion region, QWidget* eltern = nullptr);

    // Reads the book again and shows it.
    void Neu();
    enum class TZeitraum { Jahr, FuenfJahre, Alle };
    void SetzeZeitraum(TZeitraum z);

    bool SpeichereBild(const QString& datei) const;
    // The months table (tabelle 0) or the statement (1) as CSV.
    bool SpeichereCsv(const QString& datei, int tabelle, bool cp1252) const;

    // The month-end report of a closed month, or the statement of the chosen partner over the
    // months of the chosen range; empty with the reason in fehler.
    std::optional<TBericht> MonatsBerichtVon(const std::string& monat, std::string& fehler) const;
    std::optional<TBericht> KontoBerichtJetzt(std::string& fehler) const;
    // The closed month the report proposes: the one in the chart if closed, else the last.
    std::string BerichtsMonat() const;

    const TBuchStand& Stand() const { return stand_; }
    TVerlaufDiagramm* Diagramm = nullptr;
    QComboBox *CBZeitraum = nullptr, *CBTeilhaber = nullptr, *CBKodierung = nullptr;
    QTabWidget* Seiten = nullptr;
    QTableWidget *TabMonate = nullptr, *TabKonto = nullptr;
    QLabel *LabMonat = nullptr, *LabKontoSummen = nullptr, *LabWarnungen = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ZeigeZeitraum();
    void ZeigeKonto();
    void BildSpeichernClick();
    void CsvSpeichernClick();
    void BerichtClick(bool konto, bool drucken);
    std::vector<const TMonatsZahlen*> MonateImZeitraum() const;

    std::string verzeichnis_;
    TRegion region_;
    TBuchStand stand_;
};

} // namespace qvt
