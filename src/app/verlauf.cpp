#include "app/verlauf.h"

#include "store/cp1252.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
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

const QColor FarbeKasse(0x1f, 0x4e, 0x9c), FarbeAnteil(0xd9, 0x6c, 0x00),
    FarbeEin(0x4c, 0xa0, 0x5a), FarbeAus(0xc8, 0x4b, 0x4b);

double Wert(const std::optional<Currency>& c) {
    return c ? static_cast<double>(CurrencyZuReal(*c)) : 0.0;
}

// Withdrawals plus fees: what left the box's accounts in the month.
std::optional<Currency> AusMitHonoraren(const TMonatsZahlen& m) {
    if (!m.auszahlungen) return std::nullopt;
    return Currency{m.auszahlungen->raw + (m.honorare ? m.honorare->raw : 0)};
}

// Steps of 1, 2 or 5 times a power of ten, about fuenf of them over the range.
double Schritt(double spanne, int fuenf = 5) {
    if (spanne <= 0) return 1;
    const double roh = spanne / fuenf;
    const double zehn = std::pow(10.0, std::floor(std::log10(roh)));
    for (double f : {1.0, 2.0, 5.0})
        if (roh <= f * zehn) return f * zehn;
    return 10 * zehn;
}

QString Betrag(double v, const TRegion& r) {
    // Whole amounts on the axis; the thousands grouped with a thin space for reading.
    QString t = QString::number(std::llround(std::fabs(v)));
    for (int i = t.size() - 3; i > 0; i -= 3)
        t.insert(i, QChar(0x202F));
    (void)r;
    return (v < -0.5 ? QStringLiteral("−") : QString()) + t;
}

} // namespace

int TDiagrammGeometrie::MonatBei(int x) const {
    if (anzahl <= 0 || x < flaeche.left() || x > flaeche.right()) return -1;
    const int i = static_cast<int>((x - flaeche.left()) * static_cast<double>(anzahl) /
                                   std::max(1, flaeche.width()));
    return std::clamp(i, 0, anzahl - 1);
}

double TDiagrammGeometrie::Mitte(int i) const {
    return flaeche.left() + (i + 0.5) * flaeche.width() / std::max(1, anzahl);
}

TDiagrammGeometrie DiagrammGeometrie(const QRect& ganz, int anzahl) {
    TDiagrammGeometrie g;
    g.anzahl = anzahl;
    g.flaeche = ganz.adjusted(72, 34, -44, -34);
    return g;
}

void ZeichneVerlauf(QPainter& p, const QRect& ganz, const std::vector<const TMonatsZahlen*>& monate,
                    const TRegion& r, int hervorgehoben) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(ganz, Qt::white);
    const TDiagrammGeometrie g = DiagrammGeometrie(ganz, static_cast<int>(monate.size()));
    const QRect& f = g.flaeche;
    const QFontMetrics fm(p.font());

    // The amount axis spans every balance and bar, and zero.
    double unten = 0, oben = 0;
    for (const TMonatsZahlen* m : monate)
        for (const auto& v : {m->kasse, m->einzahlungen, AusMitHonoraren(*m)})
            if (v) {
                unten = std::min(unten, Wert(v));
                oben = std::max(oben, Wert(v));
            }
    const double schritt = Schritt(oben - unten);
    unten = std::floor(unten / schritt) * schritt;
    oben = std::max(unten + schritt, std::ceil(oben / schritt) * schritt);
    auto y = [&](double v) { return f.bottom() - (v - unten) / (oben - unten) * f.height(); };
    auto yAnteil = [&](double a) { return f.bottom() - std::clamp(a, 0.0, 1.0) * f.height(); };

    // Grid and axes.
    p.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 0));
    for (double v = unten; v <= oben + schritt / 2; v += schritt)
        p.drawLine(QPointF(f.left(), y(v)), QPointF(f.right(), y(v)));
    p.setPen(QPen(Qt::black, 0));
    p.drawRect(f);
    for (double v = unten; v <= oben + schritt / 2; v += schritt) {
        const QString t = Betrag(v, r);
        p.drawText(
            QRectF(ganz.left(), y(v) - fm.height() / 2.0, f.left() - ganz.left() - 6, fm.height()),
            Qt::AlignRight | Qt::AlignVCenter, t);
    }
    p.setPen(QPen(FarbeAnteil, 0));
    for (int i = 0; i <= 4; ++i) {
        const double a = i / 4.0;
        p.drawText(QRectF(f.right() + 6, yAnteil(a) - fm.height() / 2.0, 40, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   Q(AnteilText(a, r.DezimalTrenner)).left(i == 0 || i == 4 ? 1 : 4));
    }

    // Month labels: as many as fit, on whole years where there are many months.
    p.setPen(QPen(Qt::black, 0));
    const int n = static_cast<int>(monate.size());
    const double spalte = f.width() / static_cast<double>(std::max(1, n));
    const int platz = fm.horizontalAdvance(QStringLiteral("00/0000")) + 8;
    int jede = 1;
    for (int k : {1, 2, 3, 6, 12, 24, 60, 120})
        if ((jede = k) * spalte >= platz) break;
    for (int i = 0; i < n; ++i) {
        const std::string& m = monate[i]->monat;
        const int monat = std::atoi(m.substr(4, 2).c_str());
        if (jede >= 12 ? (monat != 1 || (std::atoi(m.substr(0, 4).c_str()) % (jede / 12)) != 0)
                       : (i % jede) != 0)
            continue;
        const QString t = Q(m.substr(4, 2) + "/" + m.substr(0, 4));
        p.drawText(QRectF(g.Mitte(i) - platz / 2.0, f.bottom() + 4, platz, fm.height()),
                   Qt::AlignHCenter | Qt::AlignTop, t);
    }

    // The highlighted month behind everything else.
    if (hervorgehoben >= 0 && hervorgehoben < n)
        p.fillRect(QRectF(f.left() + hervorgehoben * spalte, f.top(), spalte, f.height()),
                   QColor(0xff, 0xf3, 0xc0));

    // Bars: deposits and withdrawals plus fees side by side.
    const double balken = std::max(0.5, spalte * 0.4);
    for (int i = 0; i < n; ++i) {
        const double x = g.Mitte(i);
        if (auto e = monate[i]->einzahlungen)
            p.fillRect(QRectF(QPointF(x - balken, y(Wert(e))), QPointF(x, y(0))), FarbeEin);
        if (auto a = AusMitHonoraren(*monate[i]))
            p.fillRect(QRectF(QPointF(x, y(Wert(a))), QPointF(x + balken, y(0))), FarbeAus);
    }
    // Lines, broken where a month has a gap.
    auto linie = [&](const QColor& farbe, auto wert) {
        QPainterPath pfad;
        bool offen = false;
        for (int i = 0; i < n; ++i) {
            const std::optional<double> v = wert(*monate[i]);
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
    linie(FarbeKasse, [&](const TMonatsZahlen& m) -> std::optional<double> {
        return m.kasse ? std::optional<double>(y(Wert(m.kasse))) : std::nullopt;
    });
    linie(FarbeAnteil, [&](const TMonatsZahlen& m) -> std::optional<double> {
        return m.anteil ? std::optional<double>(yAnteil(*m.anteil)) : std::nullopt;
    });

    // Legend above the plot.
    int x = f.left();
    const int ly = ganz.top() + 8;
    for (auto [farbe, text, istLinie] :
         {std::tuple{FarbeKasse, "Kasse am Monatsende", true},
          std::tuple{FarbeEin, "Einzahlungen", false},
          std::tuple{FarbeAus, "Auszahlungen und Honorare", false},
          std::tuple{FarbeAnteil, "Sozialanteil (rechte Achse)", true}}) {
        if (istLinie) {
            p.setPen(QPen(farbe, 2));
            p.drawLine(x, ly + fm.height() / 2, x + 18, ly + fm.height() / 2);
        } else {
            p.fillRect(x + 4, ly + 2, 10, fm.height() - 4, farbe);
        }
        p.setPen(QPen(Qt::black, 0));
        const QString t = QString::fromUtf8(text);
        p.drawText(x + 22, ly, fm.horizontalAdvance(t) + 2, fm.height(), Qt::AlignVCenter, t);
        x += 22 + fm.horizontalAdvance(t) + 16;
    }
    if (n == 0) p.drawText(f, Qt::AlignCenter, QStringLiteral("Noch kein Monat im Buch"));
    p.restore();
}

bool SpeichereVerlaufsbild(const QString& datei, const std::vector<const TMonatsZahlen*>& monate,
                           const TRegion& r, int breite, int hoehe) {
    const QRect ganz(0, 0, breite, hoehe);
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
        return p.end() && QFile::exists(datei);
    }
    // Twice the pixels, so that the picture stays sharp on a high-density screen.
    QImage bild(ganz.size() * 2, QImage::Format_ARGB32);
    bild.setDevicePixelRatio(2);
    QPainter p(&bild);
    p.setFont(schrift);
    ZeichneVerlauf(p, ganz, monate, r);
    p.end();
    return bild.save(datei, "PNG");
}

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
    if (!m.offen) t += QStringLiteral(" → ") + a(m.anteilDanach);
    return t;
}

namespace {

// The tooltip: the month's figures and how the closing moved the share.
QString MonatsTooltip(const TMonatsZahlen& m, const TRegion& r) {
    QString t = MonatsText(m, r);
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
            tab->setItem(i, s, new TZelle(Q(ZellenText(z, r)), zahl));
        }
    tab->setSortingEnabled(true);
    tab->resizeColumnsToContents();
}

// Ctrl+C copies the selected cells as tab-separated lines, as spreadsheets paste them.
void Kopierbar(QTableWidget* tab) {
    auto* kopieren = new QAction(QStringLiteral("&Kopieren"), tab);
    kopieren->setShortcut(QKeySequence::Copy);
    kopieren->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    tab->addAction(kopieren);
    tab->setContextMenuPolicy(Qt::ActionsContextMenu);
    QObject::connect(kopieren, &QAction::triggered, tab, [tab] {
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

TVerlaufDiagramm::TVerlaufDiagramm(const TRegion& region, QWidget* eltern)
    : QWidget(eltern), region_(region) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(480, 260);
    setAccessibleName(QStringLiteral("Diagramm des Verlaufs"));
}

void TVerlaufDiagramm::SetzeMonate(std::vector<const TMonatsZahlen*> monate) {
    monate_ = std::move(monate);
    hervorgehoben_ = -1;
    update();
}

int TVerlaufDiagramm::MonatBei(const QPoint& punkt) const {
    const auto g = DiagrammGeometrie(rect(), static_cast<int>(monate_.size()));
    if (punkt.y() < g.flaeche.top() || punkt.y() > g.flaeche.bottom()) return -1;
    return g.MonatBei(punkt.x());
}

void TVerlaufDiagramm::Hervorheben(int i) {
    if (i < -1 || i >= static_cast<int>(monate_.size()) || i == hervorgehoben_) return;
    hervorgehoben_ = i;
    update();
    emit MonatGewaehlt(i);
}

void TVerlaufDiagramm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    ZeichneVerlauf(p, rect(), monate_, region_, hervorgehoben_);
    if (hasFocus()) {
        p.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    p.end();
    emit Gezeichnet();
}

void TVerlaufDiagramm::mouseMoveEvent(QMouseEvent* e) {
    const int i = MonatBei(e->position().toPoint());
    if (i >= 0) Hervorheben(i);
}

bool TVerlaufDiagramm::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* h = static_cast<QHelpEvent*>(e);
        const int i = MonatBei(h->pos());
        if (i >= 0)
            QToolTip::showText(h->globalPos(), MonatsTooltip(*monate_[i], region_), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

void TVerlaufDiagramm::keyPressEvent(QKeyEvent* e) {
    const int n = static_cast<int>(monate_.size());
    if (n == 0) return QWidget::keyPressEvent(e);
    int i = hervorgehoben_ < 0 ? n - 1 : hervorgehoben_;
    switch (e->key()) {
    case Qt::Key_Left:
        i = std::max(0, i - 1);
        break;
    case Qt::Key_Right:
        i = std::min(n - 1, i + 1);
        break;
    case Qt::Key_PageUp:
        i = std::max(0, i - 12);
        break;
    case Qt::Key_PageDown:
        i = std::min(n - 1, i + 12);
        break;
    case Qt::Key_Home:
        i = 0;
        break;
    case Qt::Key_End:
        i = n - 1;
        break;
    default:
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
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* oben = new QHBoxLayout;
    auto* labZeitraum = new QLabel(QStringLiteral("&Zeitraum:"));
    CBZeitraum = new QComboBox;
    CBZeitraum->addItems({QStringLiteral("Letzte 12 Monate"), QStringLiteral("Letzte 5 Jahre"),
                          QStringLiteral("Alle Monate")});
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
    oben->addWidget(labZeitraum);
    oben->addWidget(CBZeitraum);
    oben->addWidget(btnNeu);
    oben->addStretch();
    oben->addWidget(btnBild);
    oben->addWidget(labKodierung);
    oben->addWidget(CBKodierung);
    oben->addWidget(btnCsv);
    oben->addWidget(btnSchliessen);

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

    connect(CBZeitraum, &QComboBox::currentIndexChanged, this, [this] { ZeigeZeitraum(); });
    connect(CBTeilhaber, &QComboBox::currentIndexChanged, this, [this] { ZeigeKonto(); });
    connect(btnNeu, &QPushButton::clicked, this, [this] { Neu(); });
    connect(btnBild, &QPushButton::clicked, this, [this] { BildSpeichernClick(); });
    connect(btnCsv, &QPushButton::clicked, this, [this] { CsvSpeichernClick(); });
    connect(btnSchliessen, &QPushButton::clicked, this, &QWidget::close);
    connect(Diagramm, &TVerlaufDiagramm::MonatGewaehlt, this, [this](int i) {
        if (i >= 0) LabMonat->setText(MonatsText(*Diagramm->Monate()[i], region_));
    });
    Neu();
}

void TVerlaufFenster::Neu() {
    stand_ = LiesBuch(verzeichnis_, region_);
    const QString gewaehlt = CBTeilhaber->currentText();
    QStringList namen;
    for (const auto& t : stand_.teilhaber)
        namen << Q(t.name);
    for (const auto& b : stand_.buchungen)
        if (!namen.contains(Q(b.teilhaber))) namen << Q(b.teilhaber);
    namen.sort();
    {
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
    CBZeitraum->setCurrentIndex(static_cast<int>(z));
}

std::vector<const TMonatsZahlen*> TVerlaufFenster::MonateImZeitraum() const {
    std::vector<const TMonatsZahlen*> alle = MonateIm(stand_, "", "");
    const int i = CBZeitraum->currentIndex();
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
    Fuelle(TabKonto, KontoTabelle(BuchungenVon(stand_, "", name)), region_);
    // The totals lines of the statement's text form.
    std::string text =
        name.empty() ? std::string() : KontoAusgabe(stand_, name, TFormat::Text, region_);
    const auto pos = text.find("\n\nSummen:");
    LabKontoSummen->setText(pos == std::string::npos ? QString()
                                                     : Q(text.substr(pos + 2)).trimmed());
}

bool TVerlaufFenster::SpeichereBild(const QString& datei) const {
    return SpeichereVerlaufsbild(datei, Diagramm->Monate(), region_);
}

bool TVerlaufFenster::SpeichereCsv(const QString& datei, int tabelle, bool cp1252) const {
    const std::string name = CBTeilhaber->currentText().toStdString();
    const std::string csv = tabelle == 0
                                ? Ausgabe(MonatsTabelle(Diagramm->Monate()), TFormat::Csv, region_)
                                : KontoAusgabe(stand_, name, TFormat::Csv, region_);
    std::string bytes = csv;
    if (cp1252) {
        auto b = Utf8ZuCp1252(csv);
        if (!b) return false;
        bytes = *b;
    }
    QFile f(datei);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool ok = f.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                    static_cast<qint64>(bytes.size());
    f.close();
    return ok && f.error() == QFileDevice::NoError;
}

void TVerlaufFenster::BildSpeichernClick() {
    QString filter;
    const QString datei = QFileDialog::getSaveFileName(
        this, QStringLiteral("Bild speichern"), QStringLiteral("verlauf.png"),
        QStringLiteral("PNG-Bild (*.png);;SVG-Grafik (*.svg)"), &filter);
    if (datei.isEmpty()) return;
    if (!SpeichereBild(datei))
        QMessageBox::warning(
            this, windowTitle(),
            QStringLiteral("Das Bild „%1“ kann nicht gespeichert werden.").arg(datei));
}

void TVerlaufFenster::CsvSpeichernClick() {
    const int tabelle = Seiten->currentIndex() == 2 ? 1 : 0;
    const QString vorschlag = tabelle == 0
                                  ? QStringLiteral("monate.csv")
                                  : QStringLiteral("konto-%1.csv").arg(CBTeilhaber->currentText());
    const QString datei =
        QFileDialog::getSaveFileName(this, QStringLiteral("Tabelle als CSV speichern"), vorschlag,
                                     QStringLiteral("CSV-Datei (*.csv)"));
    if (datei.isEmpty()) return;
    if (!SpeichereCsv(datei, tabelle, CBKodierung->currentIndex() == 0))
        QMessageBox::warning(
            this, windowTitle(),
            QStringLiteral("Die Tabelle „%1“ kann nicht gespeichert werden (in Windows-1252 nur, "
                           "wenn sie keine anderen Zeichen enthält).")
                .arg(datei));
}

} // namespace qvt
