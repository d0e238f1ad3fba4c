#pragma once
// Bringing the rows of another list into the catalogue: the incoming file's columns are
// matched to the catalogue's, rows whose key is in the catalogue already are found before
// anything is added, and the plan says what will happen before it is applied
// (CatalogueDocument::append applies it as one step of the history).
//
// Columns are numbered as in the grid: column 0 is the fixed one, the last column of a
// catalogue names its pictures.

#include "platform/handler.h"

#include <QString>
#include <QStringList>
#include <map>
#include <string>
#include <vector>

class GridModel;

// The target of an incoming column: a catalogue column (1 ..), or one of these.
inline constexpr int kSkipColumn = 0; // "Ohita": the column is left out
inline constexpr int kNewColumn = -1; // "Uusi sarake": added before the picture column

// A title as matching compares it: blanks at the ends trimmed, accents dropped (ä is a
// for matching only), case folded.
QString titleMatchKey(const QString& title);

// The proposed target of each incoming column, indexed by incoming column (index 0 is
// the fixed column, always kSkipColumn). A column goes to the catalogue column whose
// title matches (each catalogue column taken once, untitled columns never matched); the
// incoming picture column that matches no title goes to the catalogue's picture column;
// every other column is a new one: nothing is dropped unasked.
std::vector<int> proposeColumnMatching(const GridModel& catalogue, const GridModel& incoming);

// The key columns proposed: the first incoming column matched to a catalogue column, else
// the first one not skipped; none when every column is skipped.
std::vector<int> proposeKeyColumns(const std::vector<int>& targets);

// What an incoming row whose key is in the catalogue already (or in an earlier row of
// the incoming file) does.
enum class DuplicateChoice {
    Skip,      // "Ohita"
    FillEmpty, // "Täydennä tyhjät": only the empty cells of the row already there are filled
    AddAnyway, // "Lisää silti"
};

struct AppendOptions {
    std::vector<int> targets; // as proposeColumnMatching gives them
    std::vector<int> keys;    // incoming columns; empty: no row is a duplicate
    DuplicateChoice duplicates = DuplicateChoice::Skip;
};

// The key of a row as duplicates are found by: the key cells as whole texts, blanks at
// the ends trimmed and case folded, joined; empty when every key cell is empty (such a
// row is never a duplicate).
QString rowKey(const GridModel& grid, int r, const std::vector<int>& cols);

struct AppendPlan {
    // Where the new columns go, and their titles in order.
    int newColumnAt = 1;
    std::vector<std::string> newTitles;
    // The catalogue column of each incoming column once the new columns are in
    // (kSkipColumn: left out).
    std::vector<int> columns;
    // The first row the new rows are written from, and whether the row there holds a sum
    // that moves below them.
    int firstNewRow = 1;
    bool aboveSum = false;
    // The new rows' cells by catalogue data column (index 0 is column 1), in order.
    std::vector<std::vector<std::string>> rows;
    // The cells filled in rows of the catalogue: row -> column -> text.
    std::map<int, std::map<int, std::string>> fills;

    int incomingRows = 0;       // rows of the incoming file that hold a cell
    int inCatalogue = 0;        // of them, rows whose key the catalogue holds already
    int inFile = 0;             // rows whose key an earlier incoming row holds
    int filledRows = 0;         // duplicates that fill at least one empty cell
    int rowsLeftOut = 0;        // new rows past the catalogue's last row
    int firstRowLeftOut = 0;    // the file's row number (as a spreadsheet counts) of the first
    QStringList columnsLeftOut; // titles of new columns past the last column

    bool changesNothing() const { return rows.empty() && fills.empty(); }
};

// Plans the append of incoming's rows (1 ..) into catalogue; catalogue is not changed.
AppendPlan planAppend(const GridModel& catalogue, const GridModel& incoming,
                      const AppendOptions& options);

// What the plan will do, for the dialog: "1 204 uutta riviä, 37 on jo luettelossa,
// 5 täydennetään", in Finnish digits.
QString appendSummaryText(const AppendPlan& plan, DuplicateChoice choice);

// Finnish sentences naming what the catalogue's limits leave out; empty when all fits.
QStringList appendLeftOutText(const AppendPlan& plan);

// A worksheet (.xls) in which the program's own reading finds no text cells: another
// program's workbook, for the office import to read.
class NotOwnWorksheet : public PlatformError {
public:
    using PlatformError::PlatformError;
};

// Reads the file at path, in the format its name opens in, into grid with the readers
// and bounds of Open; throws PlatformError with Open's messages when it cannot
// (NotOwnWorksheet for another program's workbook). Returns the readers' notes (texts
// outside Windows-1252 turned to "?", cut texts).
QStringList readIncomingFile(const QString& path, GridModel& grid);

// The rows shown for "Etsi kaksoiskappaleet…": the data rows whose key over cols occurs
// in more than one row (flags as RowMap keeps them, the header shown), and the number
// of such rows.
struct DuplicateRows {
    std::vector<unsigned char> flags;
    int rows = 0;
    int groups = 0;
};
DuplicateRows findDuplicateRows(const GridModel& grid, const std::vector<int>& cols);
