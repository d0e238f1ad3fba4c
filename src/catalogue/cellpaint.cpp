#include "catalogue/cellpaint.h"

#include "platform/celltext.h"
#include "platform/contrast.h"
#include "platform/convert.h"

#include <QPainter>

namespace {

// Writes one line of text 2 pixels in from the left edge, its top at the top edge, on
// the fill colour; what does not fit is not seen.
void write(QPainter& painter, const QRect& rect, const QColor& fill, const QString& text) {
    painter.fillRect(rect, fill);
    drawCellText(painter, rect, text);
}

} // namespace

void paintCatalogueCell(QPainter& painter, const GridModel& grid, ColumnSums& sums,
                        const CellLook& look, int c, int r, const QRect& rect,
                        const std::optional<QColor>& rangeHighlight) {
    std::string_view bytes = grid.cell(c, r);
    QString text = fromCp1252(bytes);
    const QColor gridText = painter.pen().color();
    auto penFor = [&](const QColor& fill) { painter.setPen(legibleTextColour(gridText, {fill})); };

    // Band: the header colour for the fixed row and column, then odd and even rows. In a
    // selected range the band is tinted with the highlight colour and the text keeps the
    // colour it has on the band.
    QColor fill = colourFromRef(c == 0 || r == 0 ? kHeaderColour
                                : (r % 2 == 1)   ? look.BackColor2
                                                 : look.BackColor1);
    penFor(fill);
    if (rangeHighlight) {
        fill = selectionFill(fill, *rangeHighlight, painter.pen().color());
        painter.setPen(legibleTextColour(painter.pen().color(), {fill}));
    }
    write(painter, rect, fill, text);

    // Cursor: the selected cell, or its whole row while a search match is shown.
    const bool cursor = r == look.SelectedRow && (c == look.SelectedCol || look.HighlightRow);
    if (cursor) {
        painter.setPen(colourFromRef(look.CursorColor1));
        fill = colourFromRef(look.CursorColor2);
        write(painter, rect, fill, text);
    }

    // Fixed column: grey, but the selected row keeps its colour as a marker.
    if (c == 0 && r != 0) {
        if (r != look.SelectedRow)
            fill = colourFromRef(kGrey);
        write(painter, rect, fill, QStringLiteral(" "));
    }

    // Separator row: grey across every column but the fixed one, without text.
    if (c != 0 && isSeparatorRow(grid, r)) {
        fill = colourFromRef(kGrey);
        painter.fillRect(rect, fill);
    }

    if (bytes == kSumMarker) {
        if (!cursor)
            penFor(fill);
        write(painter, rect, fill, formatSum(sums.sumAbove(grid, c, r)));
    }
}
