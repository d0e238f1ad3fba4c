#pragma once
// A cell's text as the grid draws it: one line (line breaks and tabs as blanks), 2 pixels
// in from the cell's left edge, its top at the top edge, cut off at the cell's edges: the
// same pixels as QPainter::drawText with Qt::AlignLeft | Qt::AlignTop |
// Qt::TextSingleLine. Each text is laid out once and kept for the next paint in the same
// font: laying the texts of a screenful out again was most of the time of drawing it.

class QPainter;
class QRect;
class QString;

void drawCellText(QPainter& painter, const QRect& rect, const QString& text);
