#include "import/officeimport.h"

#include "platform/convert.h"
#include "platform/gridmodel.h"

#include <QUrl>
#include <optional>

using automation::call;
using automation::toInt;
using automation::toReal;
using automation::toText;

QString officeMissingMessage() {
    return QStringLiteral("Ei voinut avata Exceliä tai Openoffice:a, onko asennettu koneelle?") +
           QStringLiteral("\r\r") +
           QStringLiteral("OpenOfficen voi ladata ilmaiseksi osoitteesta: ") +
           QStringLiteral("https://fi.libreoffice.org/lataa/");
}

QString officeFileUrl(const QString& path) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

namespace {

// The progress of row `done` of `total`, in percent.
int percent(int done, int total) {
    return roundHalfEven(static_cast<double>(done) / total * 100);
}

// Asks Excel to close the workbooks and end. Throws when it cannot.
void closeWorkbooksAndQuit(const AutomationValue& excel) {
    call(call(excel, QStringLiteral("Workbooks")), QStringLiteral("Close"));
    call(excel, QStringLiteral("quit"));
}

// Asks Excel to close what it has open and to end, as far as it still answers.
void quitExcel(const AutomationValue& excel) {
    try {
        call(call(excel, QStringLiteral("Workbooks")), QStringLiteral("Close"));
    } catch (const std::exception&) {
    }
    try {
        call(excel, QStringLiteral("quit"));
    } catch (const std::exception&) {
    }
}

// Cell (row, col) of Excel's active sheet, counted from 1, through a fresh chain of
// calls from the application.
AutomationValue excelCell(const AutomationValue& excel, int row, int col) {
    return call(call(excel, QStringLiteral("ActiveSheet")), QStringLiteral("Cells"), {row, col});
}

} // namespace

std::optional<ExcelBook> openInExcel(const QString& path) {
    AutomationValue excel;
    try {
        excel = automation::createObject(QStringLiteral("Excel.Application"));
        AutomationValue books = call(excel, QStringLiteral("Workbooks"));
        call(books, QStringLiteral("Open"), {path});
        auto usedRange = [&] {
            return call(call(excel, QStringLiteral("ActiveSheet")), QStringLiteral("UsedRange"));
        };
        int cols =
            toInt(call(call(usedRange(), QStringLiteral("Columns")), QStringLiteral("Count")));
        int rows = toInt(call(call(usedRange(), QStringLiteral("Rows")), QStringLiteral("Count")));
        return ExcelBook{excel, cols + 1, rows};
    } catch (const std::exception&) {
        if (!excel.isEmpty())
            quitExcel(excel);
        return std::nullopt;
    }
}

void copyThroughOffice(GridModel& grid, const QString& path, const ImportProgress& progress) {
    AutomationValue manager =
        automation::createObject(QStringLiteral("com.sun.star.ServiceManager"));
    AutomationValue desktop = call(manager, QStringLiteral("CreateInstance"),
                                   {QStringLiteral("com.sun.star.frame.Desktop")});
    AutomationValue hidden = call(manager, QStringLiteral("Bridge_GetStruct"),
                                  {QStringLiteral("com.sun.star.beans.PropertyValue")});
    automation::setProperty(hidden, QStringLiteral("Name"), QStringLiteral("Hidden"));
    automation::setProperty(hidden, QStringLiteral("Value"), true);
    AutomationValue options = automation::oneElementArray(hidden);
    AutomationValue document = call(desktop, QStringLiteral("LoadComponentFromURL"),
                                    {officeFileUrl(path), QStringLiteral("_blank"), 0, options});
    AutomationValue sheet =
        call(call(document, QStringLiteral("getSheets")), QStringLiteral("getByIndex"), {0});
    AutomationValue cursor = call(sheet, QStringLiteral("createCursor"));
    call(cursor, QStringLiteral("gotoEndofUsedArea"), {true});
    int lastCol =
        toInt(call(call(cursor, QStringLiteral("RangeAddress")), QStringLiteral("EndColumn")));
    int lastRow =
        toInt(call(call(cursor, QStringLiteral("RangeAddress")), QStringLiteral("EndRow")));

    {
        // The grid is redrawn once at the end; the progress bar draws itself as it moves.
        GridModel::BulkUpdate bulk(grid);
        grid.setCols(lastCol + 2);
        grid.setRows(lastRow + 1);
        for (int k = 0; k <= lastRow; ++k) {
            progress(percent(k + 1, lastRow + 1));
            for (int j = 0; j <= lastCol; ++j) {
                AutomationValue cell = call(sheet, QStringLiteral("getCellByPosition"), {j, k});
                grid.setText(j + 1, k, toText(call(cell, QStringLiteral("getstring"))));
            }
        }
        // Hundredths of a millimetre; 26 of them are close to a pixel at 96 dots per inch.
        for (int j = 0; j <= lastCol; ++j) {
            AutomationValue column =
                call(call(call(sheet, QStringLiteral("getCellByPosition"), {j, 0}),
                          QStringLiteral("getColumns")),
                     QStringLiteral("getByIndex"), {0});
            grid.setColWidth(j + 1,
                             roundHalfEven(toReal(call(column, QStringLiteral("Width"))) / 26));
        }
    }
    call(document, QStringLiteral("close"), {true});
}

int copyThroughExcel(GridModel& grid, const ExcelBook& book, const ImportProgress& progress) {
    const AutomationValue& excel = book.excel;
    GridModel::BulkUpdate bulk(grid);
    grid.setCols(book.cols);
    grid.setRows(book.rows);
    for (int r = 1; r <= book.rows; ++r) {
        progress(percent(r, book.rows));
        for (int c = 1; c < book.cols; ++c)
            grid.setText(c, r - 1, toText(call(excelCell(excel, r, c), QStringLiteral("Value"))));
    }
    // Points taken as pixels.
    for (int c = 1; c < book.cols; ++c)
        grid.setColWidth(
            c, roundHalfEven(toReal(call(excelCell(excel, 1, c), QStringLiteral("width")))));
    return roundHalfEven(toReal(call(call(excelCell(excel, 1, book.cols), QStringLiteral("font")),
                                     QStringLiteral("size"))));
}

bool closeExcel(const ExcelBook& book) {
    try {
        closeWorkbooksAndQuit(book.excel);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void showExcel(const ExcelBook& book) {
    automation::setProperty(book.excel, QStringLiteral("Visible"), true);
}

void abandonExcel(const ExcelBook& book) {
    if (!closeExcel(book))
        showExcel(book);
}
