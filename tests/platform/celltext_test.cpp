// A cell's text drawn from its kept layout gives the very pixels that QPainter::drawText
// gives it, the way the grid asked for them before.

#include "platform/celltext.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QFont font(const char* family, int pointSize, bool bold = false) {
    QFont f{QString::fromLatin1(family)};
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

// The text drawn into a cell of an otherwise white image, by `draw`, twice over: the
// second draw must come from what the first one kept.
template <class Draw> QImage cellImage(const QFont& f, const QString& text, Draw draw) {
    QImage image(160, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(3, 7); // a viewport scrolled by some pixels
    painter.setFont(f);
    painter.setPen(Qt::black);
    const QRect cell(10, 5, 90, 17);
    draw(painter, cell, text);
    painter.fillRect(cell, Qt::white);
    draw(painter, cell, text);
    return image;
}

} // namespace

TEST(CellText, IsDrawnAsDrawTextDrawsOneLineAtTheTopCutAtTheCell) {
    const QString texts[] = {
        QString(),
        QStringLiteral("Helsinki"),
        QStringLiteral("ä ö å Ä Ö Å € ‰ ß"),
        QStringLiteral("rivi 1\nrivi 2"),
        QStringLiteral("a\tb\r\nc\rd"),
        QStringLiteral("  välit päissä  "),
        QStringLiteral("Pitkä kuvaus, joka ei mahdu soluun vaan jatkuu reunan yli"),
        QStringLiteral("fi fl Wj Tä ‚„…"),
    };
    const QFont fonts[] = {font("MS Sans Serif", 10), font("DejaVu Sans", 9),
                           font("DejaVu Serif", 12, true), font("Liberation Sans", 14)};
    for (const QFont& f : fonts) {
        for (const QString& text : texts) {
            SCOPED_TRACE(f.family().toStdString() + " " + text.toStdString());
            const QImage expected =
                cellImage(f, text, [](QPainter& p, const QRect& cell, const QString& t) {
                    p.drawText(cell.adjusted(2, 0, 0, 0),
                               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, t);
                });
            const QImage drawn =
                cellImage(f, text, [](QPainter& p, const QRect& cell, const QString& t) {
                    drawCellText(p, cell, t);
                });
            EXPECT_TRUE(drawn == expected);
        }
    }
}

TEST(CellText, FollowsAChangeOfFont) {
    const QString text = QStringLiteral("Helsinki 1952");
    auto draw = [&](const QFont& f) {
        return cellImage(f, text, [](QPainter& p, const QRect& cell, const QString& t) {
            drawCellText(p, cell, t);
        });
    };
    const QImage small = draw(font("DejaVu Sans", 9));
    const QImage large = draw(font("DejaVu Sans", 14));
    EXPECT_FALSE(small == large);
    EXPECT_TRUE(draw(font("DejaVu Sans", 9)) == small);
}
