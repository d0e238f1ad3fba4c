#pragma once
// The office import as a rule over the grid: one worksheet of any workbook, read by a
// spreadsheet application driven through automation, replaces the grid's cells, counts
// and widths. Excel is asked first; where it cannot be used, the same is done through
// the office suite's service manager. Worksheet row i becomes grid row i - 1 (the first
// row the titles), worksheet column j grid column j; the block copied always starts at
// the sheet's first cell.
//
// The window's side (the save-changes prompt, the open dialog, the progress panel, the
// font box) is the main window's "Tuo Excel dokumentti.." command.

#include "platform/automation.h"

#include <QString>
#include <functional>
#include <optional>

class GridModel;

// The open dialog of the import.
inline const QString kExcelImportFilter = QStringLiteral("Excel [*.xls]|*.xls");

// Shown when neither application could do the import.
QString officeMissingMessage();

// Why the office suite could not do the import.
enum class OfficeFailure {
    NotFound,   // no office to start, or it could not be started
    NoAnswer,   // it did not answer in time and was ended
    Unreadable, // it could not read the workbook (or failed while it was copied)
};

// How copyThroughOffice fails: why, and the office's own words in what().
class OfficeImportError : public PlatformError {
public:
    OfficeImportError(OfficeFailure failure, const QString& detail)
        : PlatformError(detail)
        , failure_(failure) {}
    OfficeFailure failure() const { return failure_; }

private:
    OfficeFailure failure_;
};

// The message of a failed import through the office suite: officeMissingMessage, then
// on a line of its own the reason in Finnish. An error that is no OfficeImportError
// reads as a workbook that could not be read.
QString officeFailureMessage(const std::exception& error);

// Shown after an import that cut `cells` texts to what a worksheet cell holds.
QString cutCellsMessage(int cells);

// The address the office suite loads a file from: the file URL of the path, with every
// character the URL syntax reserves ("#", "%", "?", blanks, letters beyond ASCII)
// percent-encoded, so that any file name loads ("file:///" followed by the raw path is
// cut short at a "#" and misread at a "%").
QString officeFileUrl(const QString& path);

// Told the progress in percent before each row is copied.
using ImportProgress = std::function<void(int percent)>;

// Excel with the workbook open: the application, and the size of the block to copy.
struct ExcelBook {
    AutomationValue excel;
    int cols = 0; // the grid's column count: the fixed column and the sheet's columns
    int rows = 0;
};

// Excel, started invisibly, opens the workbook and tells the size of its active sheet's
// used range. Nothing when Excel cannot be used for this file; an Excel that did start
// is then asked to end, so that it does not stay running unseen.
std::optional<ExcelBook> openInExcel(const QString& path);

// Copies the active sheet's block through Excel into the grid, then its widths, and
// returns the font size of the title row's first cell right of the block, as it comes
// (not held to the sizes the font box allows). On a failure the grid keeps what was
// copied and the error goes to the caller, which then calls abandonExcel.
int copyThroughExcel(GridModel& grid, const ExcelBook& book, const ImportProgress& progress);

// Asks Excel to close the workbooks and end; false when it cannot.
bool closeExcel(const ExcelBook& book);

// Makes Excel visible, so that the user can close what it could not.
void showExcel(const ExcelBook& book);

// After a failed copy: Excel is asked to close what it has open and end, and made
// visible when it does not.
void abandonExcel(const ExcelBook& book);

// How the office suite hands over the texts of its sheet's cells.
enum class OfficeCopy {
    // The office writes the whole sheet at once as text, each cell as it shows it (one
    // call, however many cells), and the text is read here. Where that cannot be done
    // or its text does not read back as the sheet's cells, cell by cell instead.
    SheetAtOnce,
    // Two calls for every cell: the cell, then the text it shows. The reference the
    // faster way is held to, and its fallback.
    CellByCell,
};

// How a copy through the office suite went.
struct OfficeCopied {
    OfficeCopy how;   // CellByCell also where SheetAtOnce was asked for and fell back
    int cutCells = 0; // texts longer than a worksheet cell holds, cut to that length
    // Whether the workbook was loaded as a spreadsheet model alone (SheetAtOnce, where the
    // office knows the file's type by its name), not in a frame of the office's desktop.
    bool asModel = false;
};

// The office suite opens the workbook hidden and copies the cells of its first sheet,
// from the first cell to the end of the used area, and the column widths, into the
// grid; the font size stays. Every object obtained lives in this call: when it returns
// or fails, they are all released, which ends the office. A failure goes to the caller
// as an OfficeImportError with the grid holding what was copied; a failure before the
// first cell is copied leaves the grid as it was.
OfficeCopied copyThroughOffice(GridModel& grid, const QString& path, const ImportProgress& progress,
                               OfficeCopy how = OfficeCopy::SheetAtOnce);

// The CSV filter's options for a sheet written as the office shows it: TAB between
// cells (no cell the office shows holds one unquoted), every text in double quotes,
// UTF-8, each cell as shown, not its formula, the first sheet.
inline const QString kSheetAsShownFilter = QStringLiteral("Text - txt - csv (StarCalc)");
inline const QString kSheetAsShownOptions =
    QStringLiteral("9,34,76,1,,0,true,false,true,false,false,1");
