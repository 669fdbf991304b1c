#include "app/symbol.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QResource>

namespace qvt {

QIcon FensterSymbol() {
    // Pixels rendered from the SVG when the program was built, one file per size: copying them
    // is all the start pays, and it needs no SVG plugin.
    QIcon symbol;
    QDirIterator bilder(QStringLiteral(":/symbol"), QDir::Files);
    while (bilder.hasNext()) {
        const QString datei = bilder.next();
        const int groesse = QFileInfo(datei).completeBaseName().toInt();
        const QByteArray pixel = QResource(datei).uncompressedData();
        if (groesse <= 0 || pixel.size() != qsizetype(groesse) * groesse * 4) continue;
        const QImage bild(reinterpret_cast<const uchar*>(pixel.constData()), groesse, groesse,
                          groesse * 4, QImage::Format_ARGB32_Premultiplied);
        symbol.addPixmap(QPixmap::fromImage(bild));
    }
    return symbol;
}

} // namespace qvt
