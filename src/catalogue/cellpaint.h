#pragma once
// The look of the catalogue grid: band colours, the header colour, the grey fixed
// column with the selected-row marker, the cursor colours, grey separator rows and sum
// cells. One call paints one cell over whatever the grid painted before.

#include "catalogue/sums.h"
#include "platform/gridmodel.h"

#include <QColor>
#include <QRect>
#include <optional>

class QPainter;

// The grid's hint over the picture-name column, in the catalogue and in the results.
inline constexpr char16_t kPictureNameHint[] = u"Jpg tiedoston nimi ilman päätettä.";

inline constexpr int kHeaderColour = 13349794; // red 162, green 179, blue 203
inline constexpr int kGrey = 8421504;          // red 128, green 128, blue 128

// The catalogue's colours, as the program starts with them and as "Palauta oletukset"
// puts them back: even rows $FEFEFE, odd rows $FFF4EC, the cursor red on blue.
inline constexpr int kDefaultBackColor1 = 16711422;
inline constexpr int kDefaultBackColor2 = 16774380;
inline constexpr int kDefaultCursorColor1 = 255;
inline constexpr int kDefaultCursorColor2 = 16711680;

// What the painting of a cell depends on besides the cells: the band and cursor colours
// (colour values, red in the low byte), the cursor, and whether the cursor's whole row
// is highlighted (while a search match is shown).
struct CellLook {
    int BackColor1 = kDefaultBackColor1;     // even rows
    int BackColor2 = kDefaultBackColor2;     // odd rows
    int CursorColor1 = kDefaultCursorColor1; // the cursor's text
    int CursorColor2 = kDefaultCursorColor2; // the cursor's fill
    int SelectedRow = 0;
    int SelectedCol = 0;
    bool HighlightRow = false;
};

// Paints cell (c, r) of `grid` into rect. The painter's pen is the text colour the grid
// prepared (the palette's); on the catalogue's own light fills the text is written in it
// where it reads well and in black where it does not (a dark palette's light text). A
// cell of a selected range (rangeHighlight: the palette's highlight colour) has its
// band tinted with the highlight and its text in the colour it has on the band, at a
// contrast of at least 4.5:1. The cursor keeps its own colours, in a range too. Sums
// come from `sums`.
void paintCatalogueCell(QPainter& painter, const GridModel& grid, ColumnSums& sums,
                        const CellLook& look, int c, int r, const QRect& rect,
                        const std::optional<QColor>& rangeHighlight = std::nullopt);
