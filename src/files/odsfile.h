#pragma once
// The OpenDocument spreadsheet (.ods): a zip whose first entry is the stored
// "mimetype", and XML parts.
//
// Reading streams content.xml's first table:
//   CELL (office:value-type)         CATALOGUE TEXT
//   float, percentage, currency      the shortest text of office:value
//   date                             office:date-value as written (ISO 8601)
//   time                             office:time-value as "HH:MM:SS"
//   boolean                          "TOSI" / "EPÄTOSI"
//   string or none                   office:string-value, else the paragraphs'
//                                    texts joined by line breaks (text:s, text:tab
//                                    and text:line-break as their characters)
// A repeated run (table:number-columns-repeated, table:number-rows-repeated) is stored
// only as far as the catalogue's limits reach, whatever number it states. Column
// widths come from the columns' automatic styles; the font size from the default
// cell style in styles.xml (the style named "Default" before the default style). A
// package whose manifest tells of encrypted parts (saved with a password) is refused
// as such, not as damaged.
//
// Writing: mimetype (stored), META-INF/manifest.xml, styles.xml (the font size),
// content.xml (a text cell per non-empty cell, a column style per width), settings.xml
// (the title row frozen), zipped by libzip in memory, then saved atomically. XML 1.0
// cannot hold the control characters other than TAB, LF and CR, and ODF has no escape
// for them: they are left out, and the writer says in how many cells.

#include "files/sheetcells.h"

#include <QString>
#include <QStringList>
#include <string_view>

class GridModel;
class QIODevice;

// Reads the bytes of an .ods file into grid. Throws PackageError (zipxml.h) when the
// file is no readable spreadsheet or breaks a bound; the grid then holds what was read.
SheetReadResult readOds(std::string_view bytes, GridModel& grid);

// Writes grid's rows and data columns as an .ods package to out. Returns Finnish
// sentences about what the file could not hold (the control characters that XML
// cannot); empty when every text went in whole.
QStringList writeOds(const GridModel& grid, int fontSize, QIODevice& out);

// writeOds to path, atomically (filebytes.h).
QStringList saveOdsFile(const GridModel& grid, int fontSize, const QString& path);
