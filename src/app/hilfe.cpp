#include "app/hilfe.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace qvt {

namespace {

QString Ressource(const QString& name) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

QTextBrowser* Textseite(QTabWidget* seiten, const char* name, const QString& titel) {
    auto* t = new QTextBrowser;
    t->setObjectName(QString::fromLatin1(name));
    t->setOpenExternalLinks(true);
    seiten->addTab(t, titel);
    return t;
}

} // namespace

QString ManseiteAlsHtml(const QString& text) {
    enum class TArt { Normal, Fett, Kursiv };
    QString html = QStringLiteral("<pre>");
    TArt offen = TArt::Normal;
    auto wechsle = [&](TArt art) {
        if (art == offen) return;
        if (offen == TArt::Fett) html += QStringLiteral("</b>");
        if (offen == TArt::Kursiv) html += QStringLiteral("</i>");
        if (art == TArt::Fett) html += QStringLiteral("<b>");
        if (art == TArt::Kursiv) html += QStringLiteral("<i>");
        offen = art;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar z = text[i];
        TArt art = TArt::Normal;
        // A character struck over: by itself bold, over "_" in italics.
        if (i + 2 < text.size() && text[i + 1] == QLatin1Char('\b')) {
            art = z == text[i + 2] ? TArt::Fett : z == QLatin1Char('_') ? TArt::Kursiv : art;
            z = text[i + 2];
            i += 2;
        }
        wechsle(art);
        html += QString(z).toHtmlEscaped();
    }
    wechsle(TArt::Normal);
    return html + QStringLiteral("</pre>");
}

QString ErsteSchritte(const QString& readme) {
    const QString kopf = QStringLiteral("## Erste Schritte\n");
    const qsizetype anfang = readme.indexOf(kopf);
    if (anfang < 0) return {};
    const qsizetype ende = readme.indexOf(QStringLiteral("\n## "), anfang + kopf.size());
    return readme.mid(anfang, ende < 0 ? -1 : ende + 1 - anfang);
}

THilfeFenster::THilfeFenster(QWidget* eltern) : QDialog(eltern) {
    setObjectName("Hilfe");
    setWindowTitle(QStringLiteral("Quorvantel – Hilfe"));
    Seiten = new QTabWidget;
    ErsteSchritteText = Textseite(Seiten, "HilfeErsteSchritte", QStringLiteral("&Erste Schritte"));
    FensterText = Textseite(Seiten, "HilfeFenster", QStringLiteral("&Fenster (quorvantel)"));
    QvtText = Textseite(Seiten, "HilfeQvt", QStringLiteral("&Befehle (qvt)"));
    ErsteSchritteText->setMarkdown(ErsteSchritte(Ressource(QStringLiteral(":/hilfe/README.md"))));
    FensterText->setHtml(ManseiteAlsHtml(Ressource(QStringLiteral(":/hilfe/quorvantel.txt"))));
    QvtText->setHtml(ManseiteAlsHtml(Ressource(QStringLiteral(":/hilfe/qvt.txt"))));
    // The manual pages are laid out in columns: a fixed-width font keeps them.
    const QFont fest = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    FensterText->document()->setDefaultFont(fest);
    QvtText->document()->setDefaultFont(fest);

    auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Close);
    knoepfe->button(QDialogButtonBox::Close)->setText(QString::fromUtf8("&Schließen"));
    connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* l = new QVBoxLayout(this);
    l->addWidget(Seiten, 1);
    l->addWidget(knoepfe);
    resize(760, 560);
}

} // namespace qvt
