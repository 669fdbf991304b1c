// Renders the menu entry's SVG icon at build time, one file of bare pixels per size (32-bit
// premultiplied ARGB words in the machine's order, row by row, named after the size): the window's
// start then only copies them, where parsing and painting the SVG, or even decoding PNG files, cost
// it milliseconds. Aufruf: qvt_symbolbilder SVG ZIELORDNER GROESSE...
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <iostream>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "Aufruf: qvt_symbolbilder SVG ZIELORDNER GROESSE...\n";
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::cerr << "qvt_symbolbilder: \"" << argv[1] << "\" ist kein gültiges SVG.\n";
        return 1;
    }
    const QDir ziel(QString::fromLocal8Bit(argv[2]));
    if (!ziel.mkpath(QStringLiteral("."))) {
        std::cerr << "qvt_symbolbilder: \"" << argv[2] << "\" kann nicht angelegt werden.\n";
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const int groesse = std::atoi(argv[i]);
        if (groesse <= 0) {
            std::cerr << "qvt_symbolbilder: \"" << argv[i] << "\" ist keine Größe.\n";
            return 2;
        }
        // A pixmap's own format, so the start copies them without converting; the machine's
        // byte order is the program's, since the build runs this tool on it.
        QImage bild(groesse, groesse, QImage::Format_ARGB32_Premultiplied);
        bild.fill(Qt::transparent);
        QPainter maler(&bild);
        svg.render(&maler);
        maler.end();
        const QString datei = ziel.filePath(QString::number(groesse) + QStringLiteral(".rgba"));
        QFile aus(datei);
        const qint64 laenge = bild.sizeInBytes();
        if (!aus.open(QIODevice::WriteOnly) ||
            aus.write(reinterpret_cast<const char*>(bild.constBits()), laenge) != laenge ||
            !aus.flush()) {
            std::cerr << "qvt_symbolbilder: \"" << datei.toStdString()
                      << "\" kann nicht geschrieben werden.\n";
            return 1;
        }
    }
    return 0;
}
