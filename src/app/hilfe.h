#pragma once
// The help inside the program: the README's first steps and the two manual pages, as the
// build renders them from the same sources that are installed as man pages.
#include <QDialog>
#include <QString>

class QTabWidget;
class QTextBrowser;

namespace qvt {

// A manual page as groff renders it for a terminal (bold as "x\bx", italics as "_\bx") as HTML:
// the same lines, bold and italics kept.
QString ManseiteAlsHtml(const QString& text);
// The section "## Erste Schritte" of a README in Markdown, up to the next section of its level.
QString ErsteSchritte(const QString& readme);

class THilfeFenster : public QDialog {
    Q_OBJECT
public:
    explicit THilfeFenster(QWidget* eltern = nullptr);

    QTabWidget* Seiten = nullptr;
    QTextBrowser *ErsteSchritteText = nullptr, *FensterText = nullptr, *QvtText = nullptr;
};

} // namespace qvt
