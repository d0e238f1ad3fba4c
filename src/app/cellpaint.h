#pragma once
// The look of the catalogue grid: band colours, the header colour, the grey fixed
// column with the selected-row marker, the cursor colours, grey separator rows and sum
// cells. One call paints one cell over whatever the grid painted before.

#include "app/sums.h"
#include "platform/gridmodel.h"

#include <QColor>
#include <QRect>

class QPainter;

inline constexpr int kHeaderColour = 13349794; // red 162, green 179, blue 203
inline constexpr int kGrey = 8421504;          // red 128, green 128, blue 128

struct CellLook {
    int backColor1 = 16711422;
    int backColor2 = 16774380;
    int cursorColor1 = 255;
    int cursorColor2 = 16711680;
    int selectedRow = 0;
    int selectedCol = 0;
    bool highlightRow = false;
};

// Paints cell (c, r) of `grid` into rect. The painter's pen is the text colour the grid
// prepared; sums come from `sums`.
void paintCatalogueCell(QPainter& painter, const GridModel& grid, ColumnSums& sums,
                        const CellLook& look, int c, int r, const QRect& rect);
