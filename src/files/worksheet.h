#pragma once
// The worksheet file: an Excel 4.0 worksheet (BIFF4) that the program writes from a
// fixed template, with one column record per data column and one text cell per grid
// cell. Our own reader (worksheetreader.h) finds the column records at byte 1709 and
// the font height at byte 332, so the template is written byte for byte, always.
//
// Every number is little-endian. A record is a 16-bit type, a 16-bit body length and
// the body. Texts are Windows-1252 bytes, as the CODEPAGE record says, and are the
// grid's bytes unchanged.
//
// A file written from a grid of n data columns (grid columns 1..n) and R rows (row 0,
// the titles, included):
//
//   OFFSET        SIZE            MEANING
//   0             1709            template head, 100 records (below); only the word
//                                 at 332 changes: the height of the cell font
//   1709          16 * n          COLINFO for grid columns 1..n (worksheet 0..n-1)
//   1709 + 16n    34              dimension block: DIMENSIONS and ROW, fixed
//   1743 + 16n    12*R*n + texts  LABEL for every cell, row 0 first, within a row
//                                 columns 1..n; empty cells too (text length 0)
//   end - 89      89              template tail: WINDOW1 WINDOW2 SELECTION GCW EOF
//
//   File size = 1832 + 16n + 12Rn + the sum of the text lengths.
//
// Template head:
//
//   OFFSET  SIZE  RECORD (type)                MEANING
//   0       10    BOF (0409)                   worksheet, BIFF4
//   10      116   WRITEACCESS (005C)           user name "Vorkasti", blank-padded
//   126     20    INDEX (020B)                 fixed, never brought up to date
//   146     6     CODEPAGE (0042)              1252
//   152     6     CALCMODE (000D)              automatic
//   158     6     CALCCOUNT (000C)             100
//   164     6     REFMODE (000F)               A1
//   170     6     ITERATION (0011)             off
//   176     12    DELTA (0010)                 0.001
//   188     6     SAVERECALC (005F)            on
//   194     6     PRECISION (000E)             full
//   200     6     DATEMODE (0022)              1900
//   206     6     PRINTHEADERS (002A)          off
//   212     6     PRINTGRIDLINES (002B)        off
//   218     6     GRIDSET (0082)               1
//   224     12    GUTS (0080)                  no outline
//   236     8     DEFAULTROWHEIGHT (0225)      255 twips
//   244     8     COUNTRY (008C)               1, 358
//   252     6     HIDEOBJ (008D)               show all
//   258     6     WSBOOL (0081)                0x04C1
//   264     64    FONT (0231) x 4              fonts 0-3: Arial 10 pt
//   328     16    FONT (0231)                  font 5: Arial, height at 332-333 =
//                                              font size * 20 (twentieths of a point)
//   344     4     HEADER (0014)                empty
//   348     4     FOOTER (0015)                empty
//   352     6     HCENTER (0083)               off
//   358     6     VCENTER (0084)               off
//   364     48    LEFT/RIGHT/TOP/BOTTOMMARGIN  0.75, 0.75, 1.0, 1.0 inch
//   412     38    PAGESETUP (00A1)
//   450     6     BACKUP (0040)                off
//   456     6     BUILTINFMTCOUNT (0056)       27
//   462     835   FORMAT (041E) x 34           number formats
//   1297    6     WINDOWPROTECT (0019)         off
//   1303    352   XF (0443) x 22               cell formats; 15 default, 21 text cells
//   1655    48    STYLE (0293) x 6             built-in styles
//   1703    6     DEFCOLWIDTH (0055)           8 characters
//
// COLINFO (0x007D, 16 bytes):
//   OFFSET  SIZE  MEANING
//   0       2     type 0x007D
//   2       2     body length 12
//   4       2     first column (grid column - 1)
//   6       2     last column (the same)
//   8       2     width in 1/256 of a character = pixels * 37
//   10      2     XF index 15
//   12      2     option flags 0
//   14      2     reserved 0
//
// LABEL (0x0204, 12 bytes + text):
//   OFFSET  SIZE  MEANING
//   0       2     type 0x0204
//   2       2     body length = 8 + text length
//   4       2     row (grid row)
//   6       2     column (grid column - 1)
//   8       2     XF index 21
//   10      2     text length k
//   12      k     the text, no terminator

#include "files/filebytes.h"
#include "platform/handler.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string_view>

class GridModel;

namespace worksheet {

inline constexpr int kHeadSize = 1709;
inline constexpr int kFontHeightOffset = 332;
inline constexpr int kColInfoSize = 16;
inline constexpr int kDimensionsSize = 34;
inline constexpr int kLabelHeaderSize = 12;
inline constexpr int kTailSize = 89;
// The size of a file without column or cell records.
inline constexpr int kFixedSize = kHeadSize + kDimensionsSize + kTailSize; // 1832

inline constexpr uint16_t kColInfoType = 0x007D;
inline constexpr uint16_t kLabelType = 0x0204;

// What a BIFF4 worksheet can hold.
inline constexpr int kMaxRows = 65536;   // the row field is 16 bits
inline constexpr int kMaxDataCols = 256; // worksheet columns 0..255
// A text cell's record body is 8 bytes and the text, and its length field is 16 bits.
inline constexpr int kMaxTextBytes = 65535 - 8;
inline constexpr int kMaxColWidth = 1771; // 1771 * 37 is the last width that fits 16 bits
inline constexpr int kWidthUnitsPerPixel = 37;

} // namespace worksheet

// A catalogue the format cannot hold. Nothing has been written when it is raised.
class WorksheetLimitError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

// Throws WorksheetLimitError when the grid has more rows, data columns or longer cell
// texts than a worksheet holds.
void checkWorksheetLimits(const GridModel& grid);

// The whole file for the grid's rows and data columns, with the cell font at
// fontSize points. Throws WorksheetLimitError (see checkWorksheetLimits). A column
// wider than the format holds is stored at the widest width it holds.
QByteArray writeWorksheet(const GridModel& grid, int fontSize);

// Writes the worksheet to path, replacing the file only once the whole new file is
// on disk: on any failure the old file stays as it was. Throws WorksheetLimitError
// before anything is written, PlatformError when the file cannot be written.
void saveWorksheetFile(const GridModel& grid, int fontSize, const QString& path,
                       FileAccess access = FileAccess::AsTheFolderGives);

// Where Save writes a catalogue: a name ending exactly in ".num" (lower case) gets
// ".xls" in its place; every other name stays.
QString worksheetPathFor(const QString& fileName);

// The single records, each appended to out; writeWorksheet puts them in order. Public
// so that each can be checked against its exact bytes.
namespace worksheet {
void appendHead(QByteArray& out, int fontSize);
void appendColInfo(QByteArray& out, int firstColumn, int widthPixels);
void appendDimensions(QByteArray& out);
void appendLabel(QByteArray& out, int row, int column, std::string_view text);
void appendTail(QByteArray& out);
} // namespace worksheet
