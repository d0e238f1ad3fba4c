#pragma once
// The pieces the main window and its panels are laid out with: labels, edit fields and
// gradient buttons at fixed positions, in fonts given in pixels as the layout was drawn.

#include "platform/xiwidgets.h"

#include <QFont>
#include <QRect>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

QFont pixelFont(int pixels);

// A label in a font `pixels` high. When `room` is given, the label must end before the
// control beside it: with a font wider than the one the layout was drawn for, its font is
// made smaller until the text fits.
QLabel* addLabel(const QString& text, QWidget* parent, int x, int y, int pixels, int room = 0);

QLineEdit* addEdit(QWidget* parent, const QRect& geometry, const QString& text = {});

TXiButton* addButton(const QString& caption, XiScheme scheme, QWidget* parent,
                     const QRect& geometry);
