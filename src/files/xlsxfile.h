#pragma once
// The Office Open XML workbook (.xlsx): a zip of XML parts.
//
// Reading takes the first sheet of the workbook, the shared strings and the styles, each
// where the package's relationships name it (_rels/.rels names the workbook, whose own
// relationships name the rest; where they are missing, xl/workbook.xml and the parts
// beside it), and streams the sheet:
//   CELL (<c t=...>)        CATALOGUE TEXT
//   s (shared string)       the string's text runs joined, phonetic runs left out,
//                           Office's escapes decoded ("_x000D_" a CR, "_x005F_" "_")
//   inlineStr               the <is> text runs joined, decoded the same way
//   str (formula text)      the cached <v>
//   b                       "TOSI" / "EPÄTOSI" (no value: no cell)
//   e                       the error as written ("#N/A")
//   d                       the ISO 8601 text as written
//   n or none               the shortest text of the double, or an ISO 8601 date
//                           when the cell's number format shows a date or time
// A formula's cached value is the cell's value. Column widths (<col width>, in
// characters of the default font's digit, 7 pixels) become pixels; the font size is
// that of the style of the first cell (the default style when it has none). The shared
// strings are read on a second thread while the sheet is; the sheet's cells wait for them
// in a compact form, so the grid comes out as if the strings had been read first. No more
// strings are read than the catalogue has cells, each kept as far as a cell shows it. Row
// and column numbers past the format's last (1,048,576 rows, 16,384 columns) are taken as
// those; a row numbered below 1 is refused. A workbook encrypted with a password is
// refused as such.
//
// Writing goes through libxlsxwriter in constant-memory mode: a cell whose text is the
// form the readers give a number (sheet::numberTextValue) as that number, every other
// cell as text with the control characters XML cannot hold in Office's escape; widths
// in pixels, the font size in every cell's format, the title row frozen.

#include "files/sheetcells.h"

#include <QString>
#include <string_view>

class GridModel;

// Reads the bytes of an .xlsx file into grid. Throws PackageError (zipxml.h) when the
// file is no readable workbook or breaks a bound; the grid then holds what was read.
SheetReadResult readXlsx(std::string_view bytes, GridModel& grid);

// Writes grid's rows and data columns to path as a workbook, with cells of fontSize
// points, atomically and with its temporary files beside path (filebytes.h). Throws
// PlatformError when it cannot be written, libxlsxwriter's reason in parentheses, or
// when a cell is longer than a workbook's cell holds (32,767 characters as written):
// then nothing is written and the message names the cell.
void saveXlsxFile(const GridModel& grid, int fontSize, const QString& path);
