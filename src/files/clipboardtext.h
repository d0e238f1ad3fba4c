#pragma once
// Ranges of cells as the text spreadsheet programs exchange through the clipboard:
// cells separated by TAB, rows ended by LF. A cell holding a TAB, LF, CR or '"' is
// put in double quotes with its quotes doubled, as LibreOffice Calc writes it, so that
// the text reads back into the same cells.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <vector>

using CellRows = std::vector<QStringList>;

// Every row ends with LF, the last one too (as Calc's copy does).
QString toClipboardText(const CellRows& rows);

// Reads plain TAB-separated text and what Calc and Gnumeric copy: quoted cells may
// hold TABs, line ends and doubled quotes; rows end with LF, CR LF or CR; the line end
// after the last row is optional. A quote that does not close a cell is kept as text.
// Rows may differ in length; an empty text gives no rows.
CellRows fromClipboardText(const QString& text);

// The same reading, a cell at a time, for a paste that must stop at its limits before it
// holds more than they allow: `row` is called at the start of each row, `cell` with each
// cell's text (valid during the call) and returns false to stop. Reading stops before a
// row past mostRows or a cell past mostCols in its row. Returns false when it stopped
// early, either way.
bool readClipboardText(QStringView text, qsizetype mostRows, qsizetype mostCols,
                       const std::function<void()>& row,
                       const std::function<bool(QStringView cell)>& cell);
