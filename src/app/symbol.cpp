#include "app/symbol.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace qvt {

QIcon FensterSymbol() {
    // Drawn here rather than through Qt's SVG icon plugin, which a system may lack: the
    // program links the renderer, so the package depends on it.
    QSvgRenderer svg(QStringLiteral(":/quorvantel.svg"));
    QIcon symbol;
    if (!svg.isValid()) return symbol;
    for (int groesse : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap bild(groesse, groesse);
        bild.fill(Qt::transparent);
        QPainter maler(&bild);
        svg.render(&maler);
        maler.end();
        symbol.addPixmap(bild);
    }
    return symbol;
}

} // namespace qvt
