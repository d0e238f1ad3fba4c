#pragma once
// Comma-separated values (.csv), RFC 4180: records end at CR LF (a lone LF or CR ends
// one too), fields are separated by one separator byte, a field in double quotes may
// hold separators, line breaks and doubled quotes (""). A quote inside an unquoted
// field is an ordinary character, and so is text after a closing quote.
//
// Reading tells the encoding and the separator by the file's first bytes:
//   - a byte-order mark of UTF-16 or UTF-32 (either byte order): that encoding (Excel's
//     "Unicode text" is UTF-16LE with TABs);
//   - a UTF-8 byte-order mark, or a first megabyte that is valid UTF-8: UTF-8 (a field
//     that is not valid UTF-8 after all is read as Windows-1252);
//   - anything else: Windows-1252, the catalogue's own bytes;
//   - the separator is the one of ";", "," and TAB that gives the same number of fields
//     (outside quotes) on most of the first thousand lines of that megabyte, so that a
//     title line above the table does not decide; "," when none splits any line.
// The file is read a chunk at a time, and a field keeps only what a cell can hold, so a
// file of one 1 GB line takes no more memory than a cell. A CSV file carries no widths:
// the catalogue's widths stay.
//
// Writing keeps the encoding and separator the file came with (a new file: ";", the
// spreadsheets' separator where "," is the decimal comma, and UTF-8 with its mark, by
// which spreadsheet programs know it). Every row and data column of the grid is
// written; a field is quoted when it holds a quote, a line break or any of the three
// separators (that of the file or not: a file of one column has no separator to tell).

#include "files/sheetcells.h"

#include <QString>
#include <string_view>

class GridModel;
class QIODevice;

struct CsvDialect {
    // The wide encodings always come with their byte-order mark.
    enum class Encoding { Utf8WithMark, Utf8, Windows1252, Utf16LE, Utf16BE, Utf32LE, Utf32BE };
    char separator = ';';
    Encoding encoding = Encoding::Utf8WithMark;
    bool operator==(const CsvDialect&) const = default;
};

// The dialect of a file that begins with these bytes.
CsvDialect sniffCsv(std::string_view head);

// Reads CSV bytes into grid; dialect gets what was found.
SheetReadResult readCsv(std::string_view bytes, GridModel& grid, CsvDialect& dialect);

// readCsv on the file at path, a chunk at a time. Throws PlatformError when the file
// cannot be opened or read.
SheetReadResult readCsvFile(const QString& path, GridModel& grid, CsvDialect& dialect);

// Writes the grid's rows and data columns in the dialect.
void writeCsv(const GridModel& grid, const CsvDialect& dialect, QIODevice& out);
// writeCsv to path, atomically (filebytes.h).
void saveCsvFile(const GridModel& grid, const CsvDialect& dialect, const QString& path);
