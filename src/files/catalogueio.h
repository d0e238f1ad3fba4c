#pragma once
// One entry for reading and one for saving a catalogue in any format, switching on
// CatalogueFormat.
//
// The worksheet and .num readings stay with their own functions (worksheetreader.h,
// tsvfile.h): the open road treats their results by rules of its own. The spreadsheet
// formats (.xlsx, .ods, .csv) read here all give a SheetReadResult.

#include "files/catalogueformat.h"
#include "files/csvfile.h"
#include "files/sheetcells.h"

#include <QString>

class GridModel;

// Reads a .xlsx, .ods or .csv file into grid (csv gets the dialect the file came in).
// Throws PlatformError when the file cannot be read (PackageError, a Finnish sentence,
// when it is damaged or breaks a bound): the grid then holds what was read.
SheetReadResult readSpreadsheetFile(CatalogueFormat format, const QString& path, GridModel& grid,
                                    CsvDialect& csv);

// Saves grid in format at path, atomically: the worksheet with its own rules (at
// worksheetPathFor(path)'s name the caller chose), .num, .xlsx and .ods with the font
// size, .csv in the dialect. Throws PlatformError (WorksheetLimitError) as the format's
// writer does. Returns Finnish sentences about what the file could not hold, for the
// user (empty when the catalogue went in whole).
QStringList saveCatalogueFile(CatalogueFormat format, const GridModel& grid, int fontSize,
                              const CsvDialect& csv, const QString& path);
