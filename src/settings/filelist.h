#pragma once
// The list of favourite catalogue files and its file "asetukset2.txt".
//
// The list grid `lista` is a GridModel of two columns, one entry per row:
//   column 0  the display name, as screen text (written with setText, shown as is);
//   column 1  the full path, kept as its UTF-8 bytes so that any path survives (the
//             column is hidden and never shown); read it with listPath().
// A row whose path is empty is no entry; the list shows it as a blank line.
//
// The file holds one full path per line, in list order, in the system's encoding
// (UTF-8), each line ending in CR LF; it is read by the rules of readTextLines().
//
// The commands (adding, removing, opening) are the main window's; these are their steps
// that need no window.

#include "settings/appfolder.h"

#include <QByteArray>
#include <QString>

class GridModel;

// Where the file is kept: settingsFolder() + "asetukset2.txt".
QString fileListPath();

// A favourites list is short: its first kMostListEntries entries are loaded, the rest
// of a longer file is not, and a file larger than kMostListEntries paths is refused
// whole, unread.
inline constexpr int kMostListEntries = 1000;
inline constexpr qint64 kMostFileListBytes = qint64{kMostListEntries} * (kMostPathBytes + 2);

// The path of row `row` (empty for an empty row or a row outside the list).
QString listPath(const GridModel& lista, int row);

// Whether some row holds exactly this path (case-sensitive, whole path).
bool listHasPath(const GridModel& lista, const QString& path);

// Loads the list from the bytes of its file. Before each line the row count is set
// to (entries so far) + 1; an empty line is skipped, and so is a line longer than a path
// (kMostPathBytes), which names no file; any other line becomes the next entry, up to
// kMostListEntries entries, where the loading stops. So the list ends with one row per
// non-empty line, plus one empty row when the last line is empty. A file with no lines leaves the
// list as it is and returns false; otherwise returns true, and the list's current cell goes back to
// its first row (the caller sets ListRow to 0). When every line is empty, row 0 keeps what it held,
// as only the row count is set.
bool loadFileList(const QByteArray& bytes, GridModel& lista);

// Adding, once the path is accepted: a row is added at the end unless the first row is
// empty (an empty list takes its first entry there); the entry goes into the last row.
// Returns that row.
int addToFileList(GridModel& lista, const QString& path);

// The bytes of the list file: every row's path, empty rows as empty lines (after
// adding), or only the non-empty ones (after removing).
enum class ListRows { All, NonEmpty };
QByteArray fileListBytes(const GridModel& lista, ListRows which);

// Removing, first step: empties both cells of the row (the list file is then written
// with ListRows::NonEmpty).
void clearListRow(GridModel& lista, int row);

// Removing, after the file was written: empties every row, reduces the row count by
// one (never below one), and puts line i of the written file into row i.
void reloadAfterRemove(GridModel& lista, const QByteArray& writtenBytes);

// Whether the list file can keep the path: one line a path, so a path holding a line
// break (LF or CR) or the byte that ends a text file (0x1A) would split the file or cut
// it short, and the entries after it would be lost at the next rewrite.
bool listCanHoldPath(const QString& path);
