#pragma once
// The pieces the program's windows and panels are laid out with: labels, edit fields and
// gradient buttons at fixed positions, in fonts given in pixels as the layout was drawn,
// and the place of a window on the screen.

#include "platform/xiwidgets.h"

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

QFont pixelFont(int pixels);

// Moves a top-level window so that its outer size, frame included, stands in the middle
// of the primary screen (each half rounded towards zero).
void centreOnScreen(QWidget& window, QSize outer);

// A label in a font `pixels` high. When `room` is given, the label must end before the
// control beside it: with a font wider than the one the layout was drawn for, its font is
// made smaller until the text fits.
QLabel* addLabel(const QString& text, QWidget* parent, int x, int y, int pixels, int room = 0);

QLineEdit* addEdit(QWidget* parent, const QRect& geometry, const QString& text = {});

TXiButton* addButton(const QString& caption, XiScheme scheme, QWidget* parent,
                     const QRect& geometry);
