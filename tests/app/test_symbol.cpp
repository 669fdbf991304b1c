// The window's icon: the menu entry's SVG, built into the program, at the usual sizes.
#include "app/symbol.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

TEST(FensterSymbol, IstDasSvgDesMenueeintrags) {
    const QIcon symbol = qvt::FensterSymbol();
    ASSERT_FALSE(symbol.isNull());
    for (int groesse : {16, 32, 48, 256}) {
        SCOPED_TRACE(groesse);
        EXPECT_TRUE(symbol.availableSizes().contains(QSize(groesse, groesse)));
        const QImage bild = symbol.pixmap(groesse).toImage();
        ASSERT_EQ(bild.size(), QSize(groesse, groesse));
        // Drawn: the corner stays transparent, the body of the cash box is green.
        EXPECT_EQ(qAlpha(bild.pixel(0, 0)), 0);
        const QRgb mitte = bild.pixel(groesse / 4, groesse * 3 / 4);
        EXPECT_EQ(qAlpha(mitte), 255);
        EXPECT_GT(qGreen(mitte), qRed(mitte));
    }
}

// The pixels built into the program are the menu entry's SVG at each size, drawn now, pixel for
// pixel: a stale or misread picture shows here.
TEST(FensterSymbol, GleichtDemSvgPixelFuerPixel) {
    QSvgRenderer svg(QStringLiteral(QVT_TESTDATEN "/../../data/quorvantel.svg"));
    ASSERT_TRUE(svg.isValid());
    const QIcon symbol = qvt::FensterSymbol();
    const QList<QSize> groessen = symbol.availableSizes();
    EXPECT_EQ(groessen.size(), 8);
    for (const QSize& groesse : groessen) {
        SCOPED_TRACE(groesse.width());
        QImage erwartet(groesse, QImage::Format_ARGB32_Premultiplied);
        erwartet.fill(Qt::transparent);
        QPainter maler(&erwartet);
        svg.render(&maler);
        maler.end();
        EXPECT_EQ(symbol.pixmap(groesse).toImage().convertToFormat(erwartet.format()), erwartet);
    }
}

} // namespace
