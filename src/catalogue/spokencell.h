#pragma once
// How a screen reader reads a catalogue cell: as the screen shows it, with its column's
// title. A "#sum#" cell is read as the sum it shows, every cell of a "#line#" row as the
// separator it is, and the titles and the fixed column as their texts.

#include "catalogue/sums.h"
#include "platform/gridmodel.h"

#include <QString>

QString spokenCellText(const GridModel& grid, ColumnSums& sums, int c, int r);
