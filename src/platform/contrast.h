#pragma once
// Legible text on colours the program paints itself. The bands of the grid, its header
// and fixed column, the gradient panels and the dialogs have fixed light colours, drawn
// for dark text; the system's palette may be dark, with light text. Text on such a fill
// keeps the palette's colour where it reads well and turns to the colour the fills were
// drawn for (black) where it does not, so that the look under a light palette is exactly
// the drawn one and a dark palette cannot make a cell unreadable.

#include <QColor>
#include <QPalette>
#include <initializer_list>

// Relative luminance of an sRGB colour as WCAG 2 defines it: 0 for black, 1 for white.
double relativeLuminance(const QColor& colour);
// WCAG 2 contrast ratio of two colours: 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);
// The least contrast that WCAG 2 (level AA) asks of normal text.
inline constexpr double kLegibleContrast = 4.5;

// The colour to write text in on the given fills (the two ends of a gradient, or one
// fill): `preferred` when it reaches kLegibleContrast on every fill, else whichever of
// `preferred` and black has the greater least contrast.
QColor legibleTextColour(const QColor& preferred, std::initializer_list<QColor> fills);

// The fill of a cell in a selected range, as spreadsheets paint one: the highlight
// colour laid over the cell's own fill as a tint, as strong as kSelectionTint, or
// weaker where text (the cell's text colour) would no longer reach kLegibleContrast on
// it (the whole tint where it reaches it on no tint). The text keeps its colour.
inline constexpr double kSelectionTint = 0.3;
QColor selectionFill(const QColor& fill, const QColor& highlight, const QColor& text);

// Whether a palette writes light text on a dark window (a dark desktop theme).
bool isDarkPalette(const QPalette& palette);
