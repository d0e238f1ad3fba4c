// The office import: the catalogue is emptied, a workbook chosen, and one of its sheets
// copied cell by cell into the grid by Excel, or by the office suite where Excel cannot
// be used. Worksheet row i becomes grid row i - 1 (the first row the titles), worksheet
// column j grid column j; the block copied always starts at the sheet's first cell.

#include "import/officeimport.h"

#include "app/editing.h"
#include "app/trahat.h"
#include "platform/automation.h"
#include "platform/convert.h"
#include "platform/xiwidgets.h"

#include <QFileInfo>
#include <QLineEdit>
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

// Excel with the workbook open: the application, and the size of the block to copy.
struct ExcelBook {
    AutomationValue excel;
    int cols = 0; // the grid's column count: the fixed column and the sheet's columns
    int rows = 0;
};

// Asks Excel to close the workbooks and end. Throws when it cannot.
void closeExcel(const AutomationValue& excel) {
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

// Excel, started invisibly, opens the workbook and tells the size of its active sheet's
// used range. Nothing when Excel cannot be used for this file; an Excel that did start
// is then asked to end, so that it does not stay running unseen.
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

// Cell (row, col) of Excel's active sheet, counted from 1, through a fresh chain of
// calls from the application.
AutomationValue excelCell(const AutomationValue& excel, int row, int col) {
    return call(call(excel, QStringLiteral("ActiveSheet")), QStringLiteral("Cells"), {row, col});
}

// The office suite opens the workbook hidden and hands over the cells of its first
// sheet, from the first cell to the end of the used area, and the column widths.
// Every object obtained lives in this function: when it returns or fails, they are
// all released, which ends the office.
void copyThroughOffice(TRahat& w, const QString& path) {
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

    GridModel& grid = *w.st->model();
    {
        // The grid is redrawn once at the end; the progress bar draws itself as it moves.
        GridModel::BulkUpdate bulk(grid);
        w.st->setColCount(lastCol + 2);
        w.st->setRowCount(lastRow + 1);
        for (int k = 0; k <= lastRow; ++k) {
            w.prog->setPosition(percent(k + 1, lastRow + 1));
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
            w.st->setColWidth(j + 1,
                              roundHalfEven(toReal(call(column, QStringLiteral("Width"))) / 26));
        }
    }
    call(document, QStringLiteral("close"), {true});
}

// Copies the active sheet's block through Excel, then its widths and the font size of
// the title row. On a failure the grid keeps what was copied, the panel goes and Excel
// is asked to end, and the error ends the command.
void copyThroughExcel(TRahat& w, const ExcelBook& book) {
    const AutomationValue& excel = book.excel;
    GridModel& grid = *w.st->model();
    try {
        GridModel::BulkUpdate bulk(grid);
        w.st->setColCount(book.cols);
        w.st->setRowCount(book.rows);
        for (int r = 1; r <= book.rows; ++r) {
            w.prog->setPosition(percent(r, book.rows));
            for (int c = 1; c < book.cols; ++c)
                grid.setText(c, r - 1,
                             toText(call(excelCell(excel, r, c), QStringLiteral("Value"))));
        }
        // Points taken as pixels.
        for (int c = 1; c < book.cols; ++c)
            w.st->setColWidth(
                c, roundHalfEven(toReal(call(excelCell(excel, 1, c), QStringLiteral("width")))));
        // The font size of the title row's first cell right of the block, as it comes:
        // not held to the sizes the font box allows.
        int size = roundHalfEven(toReal(call(
            call(excelCell(excel, 1, book.cols), QStringLiteral("font")), QStringLiteral("size"))));
        w.fontti->setText(QString::number(size));
        w.FontSize = QString::number(size);
        w.st->setDefaultRowHeight(rowHeightForFontSize(size));
        w.st->setFontSize(size);
    } catch (const std::exception&) {
        w.progress->hide();
        try {
            closeExcel(excel);
        } catch (const std::exception&) {
            automation::setProperty(excel, QStringLiteral("Visible"), true);
        }
        throw;
    }
}

} // namespace

void TRahat::avaaexcel() {
    if (tallennetaanko(Modified))
        return;

    // The catalogue is emptied before the file is asked for: every way out from here on
    // leaves an empty catalogue of 15 rows.
    emptyCatalogue();
    st->setRowCount(15);

    std::optional<QString> chosen = dialogs_.openFile(
        FileDialogSetup{kExcelImportFilter, QStringLiteral("."), QString(), QString()});
    if (!chosen)
        return;
    const QString path = *chosen;
    QFileInfo file(path);
    if (!file.exists() || file.isDir()) {
        dialogs_.information(QStringLiteral("Tiedostoa ei löydy!"));
        return;
    }
    // Only names ending exactly in ".xls" are taken.
    if (!path.endsWith(QLatin1String(".xls"), Qt::CaseSensitive))
        return;

    prog->setPosition(0);
    showCentred(progress);

    if (std::optional<ExcelBook> book = openInExcel(path)) {
        copyThroughExcel(*this, *book);
        Modified = true;
        progress->hide();
        try {
            closeExcel(book->excel);
        } catch (const std::exception&) {
            dialogs_.information(QStringLiteral("Ei voinut sulkea MS Exceli:ä!"));
            automation::setProperty(book->excel, QStringLiteral("Visible"), true);
        }
        return;
    }

    try {
        copyThroughOffice(*this, path);
    } catch (const std::exception&) {
        dialogs_.information(officeMissingMessage());
        progress->hide();
        return;
    }
    Modified = true;
    progress->hide();
}
