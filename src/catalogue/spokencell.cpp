/*
 * Picks a cell's spoken text by the first case that fits; separators are tested before sums, so a
 * sum marker in such a row is not read out.
 */
#include "catalogue/spokencell.h"

QString spokenCellText(const GridModel& grid, ColumnSums& sums, int c, int r) {
    if (c == 0 || r == 0)
        return grid.text(c, r);
    // The row is grey across, its texts unseen.
    if (isSeparatorRow(grid, r))
        return QStringLiteral("Erotinrivi");
    const QString title = grid.text(c, 0);
    if (grid.cell(c, r) == kSumMarker)
        return GridModel::titled(title,
                                 QStringLiteral("summa ") + formatSum(sums.sumAbove(grid, c, r)));
    return GridModel::titled(title, grid.text(c, r));
}
