#pragma once
// The tab-separated catalogue file (".num"): Windows-1252 text, the grid's bytes
// unchanged, no quoting or escaping.
//
//   LINE   CONTENT
//   1      widths of data columns 1..n in pixels, decimal, joined by TAB
//   2..    one line per grid row from row 0 (the titles) to the last row: the texts of
//          columns 1..n joined by TAB (a row of empty cells is n - 1 TABs)
//
// The writer ends every line, the last one too, with CR LF. The reader takes lines by
// the rules of every text file (textfile.h): a line ends at LF (a CR before it is not
// part of the line), a CR that no LF follows is dropped, the byte 0x1A ends the file.
// It takes both TAB and "~" as field separators. Column 0 of the grid is never stored.

#include <QString>
#include <QStringList>
#include <string_view>

class GridModel;
class QIODevice;

// Writes the widths line and every row of the grid to out. Throws PlatformError when
// the device does not take the bytes.
void writeNum(const GridModel& grid, QIODevice& out);

// Writes the grid to path, replacing the file only once the whole new file is on disk;
// on failure (PlatformError) the old file stays as it was. Changes nothing in the grid.
void saveNumFile(const GridModel& grid, const QString& path);

// Reads a file's bytes into the catalogue grid: every cell is emptied, the column count
// comes from the widths line, the row count is the number of rows read but at least 10,
// both within the catalogue's limits (sheetcells.h): rows and columns past them are left
// out, and the sentences returned say so (empty when the file came over whole).
QStringList readNum(std::string_view bytes, GridModel& grid);

// readNum on the whole file at path. A file that cannot be opened or read throws
// PlatformError and leaves the grid untouched.
QStringList readNumFile(const QString& path, GridModel& grid);
