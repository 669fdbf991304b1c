#pragma once
// The Verlauf window: the book's months as a chart, as a table and a partner's statement, with
// export as PNG, SVG and CSV. It reads the book through the reader and never writes it.
#include "report/ausgabe.h"
#include "report/buchlesen.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QPainter;
class QTabWidget;
class QTableWidget;

namespace qvt {

// The chart over the months: closing balance (line), deposits against withdrawals plus fees
// (bars) on the amount axis, the social share in force (line) on its own axis from 0 to 1.
// Drawn by this one function on the screen and into PNG and SVG files.
struct TDiagrammGeometrie {
    QRect flaeche; // the plot area inside the axes
    int anzahl = 0;
    // The month whose column holds x, or -1.
    int MonatBei(int x) const;
    double Mitte(int i) const; // x of the middle of month i
};
TDiagrammGeometrie DiagrammGeometrie(const QRect& ganz, int anzahl);
void ZeichneVerlauf(QPainter& p, const QRect& ganz, const std::vector<const TMonatsZahlen*>& monate,
                    const TRegion& r, int hervorgehoben = -1);

// The chart saved as PNG or SVG (by the file's extension), breite x hoehe pixels.
// False when the file cannot be written.
bool SpeichereVerlaufsbild(const QString& datei, const std::vector<const TMonatsZahlen*>& monate,
                           const TRegion& r, int breite = 960, int hoehe = 480);

// The figures of one month as one line of text (the tooltip, the line under the chart).
QString MonatsText(const TMonatsZahlen& m, const TRegion& r);

class TVerlaufDiagramm : public QWidget {
    Q_OBJECT
public:
    TVerlaufDiagramm(const TRegion& region, QWidget* eltern = nullptr);
    void SetzeMonate(std::vector<const TMonatsZahlen*> monate);
    const std::vector<const TMonatsZahlen*>& Monate() const { return monate_; }
    // The month under a point of the widget, or -1.
    int MonatBei(const QPoint& punkt) const;
    int Hervorgehoben() const { return hervorgehoben_; }
    void Hervorheben(int i);
    QSize sizeHint() const override { return {720, 360}; }

signals:
    void MonatGewaehlt(int i);
    void Gezeichnet(); // after each paint

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;

private:
    const TRegion& region_;
    std::vector<const TMonatsZahlen*> monate_;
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
    std::vector<const TMonatsZahlen*> MonateImZeitraum() const;

    std::string verzeichnis_;
    TRegion region_;
    TBuchStand stand_;
};

} // namespace qvt
