#include "import/officeimport.h"

#include "files/clipboardtext.h"
#include "files/worksheet.h"
#include "platform/convert.h"
#include "platform/gridmodel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <chrono>
#include <cmath>
#include <future>
#include <optional>
#include <vector>

using automation::call;
using automation::toInt;
using automation::toReal;
using automation::toText;

QString officeMissingMessage() {
    return QStringLiteral("Ei voinut avata Exceliä tai Openoffice:a, onko asennettu koneelle?") +
           QStringLiteral("\n\n") +
           QStringLiteral("OpenOfficen voi ladata ilmaiseksi osoitteesta: ") +
           QStringLiteral("https://fi.libreoffice.org/lataa/");
}

QString officeFailureMessage(const std::exception& error) {
    const auto* failed = dynamic_cast<const OfficeImportError*>(&error);
    QString reason;
    switch (failed ? failed->failure() : OfficeFailure::Unreadable) {
    case OfficeFailure::NotFound:
        reason = QStringLiteral("Syy: toimisto-ohjelmaa ei löytynyt tai se ei käynnistynyt.");
        break;
    case OfficeFailure::NoAnswer:
        reason = QStringLiteral("Syy: toimisto-ohjelma ei vastannut ajoissa, ja se suljettiin.");
        break;
    case OfficeFailure::Unreadable:
        reason = QStringLiteral("Syy: toimisto-ohjelma ei voinut lukea työkirjaa.");
        break;
    }
    return officeMissingMessage() + u'\n' + reason;
}

QString cutCellsMessage(int cells) {
    return QStringLiteral("Tuodussa taulukossa oli %1 solua, joiden teksti oli pidempi kuin "
                          "%2 merkkiä. Ne lyhennettiin %2 merkkiin.")
        .arg(cells)
        .arg(worksheet::kMaxTextBytes);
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

// Puts the imported texts into the grid, each cut to what a worksheet cell holds, and
// counts the cells cut.
class CellWriter {
public:
    explicit CellWriter(GridModel& grid)
        : grid_(grid) {}
    void put(int c, int r, QStringView text) {
        std::string bytes = toCp1252(text);
        if (bytes.size() > static_cast<size_t>(worksheet::kMaxTextBytes)) {
            bytes.resize(worksheet::kMaxTextBytes);
            ++cut_;
        }
        grid_.setCell(c, r, bytes);
    }
    int cut() const { return cut_; }

private:
    GridModel& grid_;
    int cut_ = 0;
};

// The part of the bar that the office's own writing of the sheet takes; the rest moves
// as its rows go into the grid.
constexpr int kWritingPercent = 80;

// Runs `work` (calls to the office, each answering only when it is done) on a thread of
// its own, and meanwhile moves the bar five times a second towards kWritingPercent:
// quickly at first, then ever slower, so that it never stands still and never arrives
// before the work does. The work's failure is thrown here.
template <class Work> void whileMoving(Work&& work, const ImportProgress& progress) {
    using namespace std::chrono_literals;
    // The scale of the bar's slowing down: a workbook of some ten thousand rows.
    constexpr double scaleMs = 3000;
    std::future<void> done = std::async(std::launch::async, std::forward<Work>(work));
    const auto start = std::chrono::steady_clock::now();
    while (done.wait_for(200ms) != std::future_status::ready) {
        const double elapsed =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        progress(static_cast<int>(kWritingPercent * (1 - std::exp(-elapsed / scaleMs))));
    }
    done.get();
}

// A property value of the office (its load and store options), made by its bridge.
AutomationValue propertyValue(const AutomationValue& manager, const QString& name,
                              const AutomationValue& value) {
    AutomationValue option = call(manager, QStringLiteral("Bridge_GetStruct"),
                                  {QStringLiteral("com.sun.star.beans.PropertyValue")});
    automation::setProperty(option, QStringLiteral("Name"), name);
    automation::setProperty(option, QStringLiteral("Value"), value);
    return option;
}

// The office's MacroExecMode.NEVER_EXECUTE and UpdateDocMode.NO_UPDATE.
constexpr int kNeverExecuteMacros = 0;
constexpr int kNoLinkUpdate = 0;

// What every load of a workbook names, whatever the office's own configuration or its
// defaults say: a workbook is outside data, so none of its macros runs (its events
// included) and none of its links to other files or addresses is followed.
AutomationValue::Array safeLoadOptions(const AutomationValue& manager) {
    return {propertyValue(manager, QStringLiteral("MacroExecutionMode"), kNeverExecuteMacros),
            propertyValue(manager, QStringLiteral("UpdateDocMode"), kNoLinkUpdate)};
}

// The workbook opened hidden in a frame of the office's desktop, as the office opens a
// file for its user.
AutomationValue loadInFrame(const AutomationValue& manager, const QString& url) {
    AutomationValue desktop = call(manager, QStringLiteral("CreateInstance"),
                                   {QStringLiteral("com.sun.star.frame.Desktop")});
    AutomationValue::Array options = safeLoadOptions(manager);
    options.insert(options.begin(), propertyValue(manager, QStringLiteral("Hidden"), true));
    return call(desktop, QStringLiteral("LoadComponentFromURL"),
                {url, QStringLiteral("_blank"), 0, AutomationValue(std::move(options))});
}

// The workbook loaded as a spreadsheet model alone, with the filter of the type the
// office's type detection names for it: without the frame, window and view that the
// desktop makes for a document, which are a fifth of loading a large workbook and of no
// use to the import. Nothing where the type or its filter is not known or the model does
// not load (a workbook named as another type): the caller then loads it in a frame, where
// the office looks into the file itself.
std::optional<AutomationValue> loadAsModel(const AutomationValue& manager, const QString& url) {
    try {
        AutomationValue detection = call(manager, QStringLiteral("CreateInstance"),
                                         {QStringLiteral("com.sun.star.document.TypeDetection")});
        const QString type = toText(call(detection, QStringLiteral("queryTypeByURL"), {url}));
        if (type.isEmpty())
            return std::nullopt;
        QString filter;
        const AutomationValue properties = call(detection, QStringLiteral("getByName"), {type});
        for (const AutomationValue& property : properties.array()) {
            if (toText(call(property, QStringLiteral("Name"))) == QLatin1String("PreferredFilter"))
                filter = toText(call(property, QStringLiteral("Value")));
        }
        if (filter.isEmpty())
            return std::nullopt;
        AutomationValue model = call(manager, QStringLiteral("CreateInstance"),
                                     {QStringLiteral("com.sun.star.sheet.SpreadsheetDocument")});
        // One argument: the load's options as one array. Read-only, as the import only
        // reads: the office then leaves no lock file beside the workbook, and a workbook
        // that the user has open in an office of their own loads all the same.
        AutomationValue::Array options{propertyValue(manager, QStringLiteral("URL"), url),
                                       propertyValue(manager, QStringLiteral("FilterName"), filter),
                                       propertyValue(manager, QStringLiteral("ReadOnly"), true)};
        for (AutomationValue& option : safeLoadOptions(manager))
            options.push_back(std::move(option));
        call(model, QStringLiteral("load"), {AutomationValue(std::move(options))});
        return model;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The workbook, opened by the office. The copy cell by cell, the reference the faster road
// is held to, opens it as the office opens a file for its user.
AutomationValue loadWorkbook(const AutomationValue& manager, const QString& url, OfficeCopy how,
                             bool& asModel) {
    if (how == OfficeCopy::SheetAtOnce) {
        if (std::optional<AutomationValue> model = loadAsModel(manager, url)) {
            asModel = true;
            return *model;
        }
    }
    return loadInFrame(manager, url);
}

// The sheet's cells as the office shows them: the office writes the first sheet as text
// into a private temporary folder, and its bytes (UTF-8) are read back. Nothing where the
// office could not write it: the caller then copies cell by cell.
std::optional<QByteArray> sheetText(const AutomationValue& manager,
                                    const AutomationValue& document) {
    QTemporaryDir folder;
    if (!folder.isValid())
        return std::nullopt;
    try {
        const AutomationValue options(AutomationValue::Array{
            propertyValue(manager, QStringLiteral("FilterName"), kSheetAsShownFilter),
            propertyValue(manager, QStringLiteral("FilterOptions"), kSheetAsShownOptions)});
        call(document, QStringLiteral("storeToURL"),
             {officeFileUrl(folder.filePath(QStringLiteral("taulukko.csv"))), options});
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Asked for one sheet by its number, the office adds the sheet's name to the file's
    // (taulukko-Kokoelma.csv); the folder is the import's own, so its one file is it.
    const QStringList written = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    if (written.size() != 1)
        return std::nullopt;
    QFile file(folder.filePath(written.front()));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Whether the sheet's text reads back as a block within the used area (lastCol + 1
// columns by lastRow + 1 rows). Read without keeping a cell: measured before the grid
// changes.
bool fitsUsedArea(QStringView text, int lastCol, int lastRow) {
    return readClipboardText(
        text, qsizetype(lastRow) + 1, qsizetype(lastCol) + 1, [] {},
        [](QStringView) { return true; });
}

// The widths of the sheet's first lastCol + 1 columns in pixels. The office gives
// hundredths of a millimetre; 26 of them are close to a pixel at 96 dots per inch. The
// sheet's columns are taken once: every call is a round trip to the office.
std::vector<int> officeWidths(const AutomationValue& sheet, int lastCol) {
    std::vector<int> widths;
    const AutomationValue columns = call(sheet, QStringLiteral("getColumns"));
    for (int j = 0; j <= lastCol; ++j) {
        AutomationValue column = call(columns, QStringLiteral("getByIndex"), {j});
        widths.push_back(roundHalfEven(toReal(call(column, QStringLiteral("Width"))) / 26));
    }
    return widths;
}

// Copies the sheet cell by cell: for each cell the cell, then the text it shows. The
// bar goes from `from` percent (where the office's start left it) to the end, a step
// before each row.
void copyCellByCell(CellWriter& cells, const AutomationValue& sheet, int lastCol, int lastRow,
                    int from, const ImportProgress& progress) {
    for (int k = 0; k <= lastRow; ++k) {
        progress(from == 0 ? percent(k + 1, lastRow + 1)
                           : from + roundHalfEven((100.0 - from) * (k + 1) / (lastRow + 1)));
        for (int j = 0; j <= lastCol; ++j) {
            AutomationValue cell = call(sheet, QStringLiteral("getCellByPosition"), {j, k});
            cells.put(j + 1, k, toText(call(cell, QStringLiteral("getstring"))));
        }
    }
}

// Copies the text of sheetText into every cell of the used area, those the text left
// out (empty cells at the ends of rows and of the sheet) as empty; the bar goes on from
// where the writing left it, a step before each row. The cells go from the text into the
// grid as they are read: a sheet of many thousand cells makes no list of them on the way.
void copyShown(CellWriter& cells, QStringView text, int lastCol, int lastRow,
               const ImportProgress& progress) {
    int k = 0; // the row being copied
    int j = 0; // its next column
    auto beginRow = [&] {
        progress(kWritingPercent +
                 roundHalfEven((100.0 - kWritingPercent) * (k + 1) / (lastRow + 1)));
    };
    auto endRow = [&] {
        for (; j <= lastCol; ++j)
            cells.put(j + 1, k, QStringView());
        ++k;
        j = 0;
    };
    bool inRow = false;
    readClipboardText(
        text, qsizetype(lastRow) + 1, qsizetype(lastCol) + 1,
        [&] {
            if (inRow)
                endRow();
            beginRow();
            inRow = true;
        },
        [&](QStringView cell) {
            cells.put(j + 1, k, cell);
            ++j;
            return true;
        });
    if (inRow)
        endRow();
    while (k <= lastRow) {
        beginRow();
        endRow();
    }
}

// The failure of a step of the import as the import tells it: an office that did not
// answer is that wherever it happened; any other failure is `otherwise`.
OfficeImportError importError(const std::exception& e, OfficeFailure otherwise) {
    if (const auto* already = dynamic_cast<const OfficeImportError*>(&e))
        return *already;
    const auto* automation = dynamic_cast<const AutomationError*>(&e);
    const bool noAnswer =
        automation != nullptr && automation->cause() == AutomationError::Cause::NoAnswer;
    return OfficeImportError(noAnswer ? OfficeFailure::NoAnswer : otherwise,
                             QString::fromStdString(e.what()));
}

// The office suite's service manager: starting it is where a missing office shows.
AutomationValue startOffice() {
    try {
        return automation::createObject(QStringLiteral("com.sun.star.ServiceManager"));
    } catch (const std::exception& e) {
        throw importError(e, OfficeFailure::NotFound);
    }
}

OfficeCopied copyThroughOfficeOrThrow(GridModel& grid, const QString& path,
                                      const ImportProgress& progress, OfficeCopy how);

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

OfficeCopied copyThroughOffice(GridModel& grid, const QString& path, const ImportProgress& progress,
                               OfficeCopy how) {
    try {
        return copyThroughOfficeOrThrow(grid, path, progress, how);
    } catch (const std::exception& e) {
        throw importError(e, OfficeFailure::Unreadable);
    }
}

namespace {

OfficeCopied copyThroughOfficeOrThrow(GridModel& grid, const QString& path,
                                      const ImportProgress& progress, OfficeCopy how) {
    AutomationValue manager;
    AutomationValue document;
    AutomationValue sheet;
    int lastCol = 0;
    int lastRow = 0;
    std::optional<QByteArray> written;
    bool asModel = false;
    int reached = 0;
    // Starting the office, loading the workbook and writing its sheet are calls that
    // answer only when done, seconds each for a large workbook: the bar moves meanwhile.
    // Read before the grid changes: a failure here leaves the grid as it was.
    whileMoving(
        [&] {
            manager = startOffice();
            document = loadWorkbook(manager, officeFileUrl(path), how, asModel);
            sheet = call(call(document, QStringLiteral("getSheets")), QStringLiteral("getByIndex"),
                         {0});
            AutomationValue cursor = call(sheet, QStringLiteral("createCursor"));
            call(cursor, QStringLiteral("gotoEndofUsedArea"), {true});
            // The address is a struct held here: read from it, its fields cost no round trip.
            const AutomationValue area = call(cursor, QStringLiteral("RangeAddress"));
            lastCol = toInt(call(area, QStringLiteral("EndColumn")));
            lastRow = toInt(call(area, QStringLiteral("EndRow")));
            if (how == OfficeCopy::SheetAtOnce)
                written = sheetText(manager, document);
        },
        [&](int percent) {
            reached = percent;
            progress(percent);
        });

    // Closes the workbook and lets every object of the office go, which ends it.
    auto closeAndLetGo = [&] {
        call(document, QStringLiteral("close"), {true});
        sheet = {};
        document = {};
        manager = {};
    };
    CellWriter cells(grid);
    bool atOnce = false;
    {
        // The grid is redrawn once at the end; the progress bar draws itself as it moves.
        GridModel::BulkUpdate bulk(grid);
        std::vector<int> widths;
        if (written) {
            // What is left for the office (the widths, closing the workbook, ending) goes on
            // while the text is read and put into the grid: neither waits for the other.
            // Only a text that does not fit the used area keeps the workbook open, for the
            // copy cell by cell.
            std::promise<bool> verdict;
            std::future<void> ending =
                std::async(std::launch::async, [&, fitting = verdict.get_future()]() mutable {
                    widths = officeWidths(sheet, lastCol);
                    if (fitting.get())
                        closeAndLetGo();
                });
            // Gone before `ending` on the way out of a failure, which frees the office's
            // thread from its wait (a broken promise) before `ending` waits for that thread.
            std::promise<bool> fits = std::move(verdict);
            const QString text = QString::fromUtf8(*written);
            atOnce = fitsUsedArea(text, lastCol, lastRow);
            fits.set_value(atOnce);
            if (atOnce) {
                grid.setCols(lastCol + 2);
                grid.setRows(lastRow + 1);
                copyShown(cells, text, lastCol, lastRow, progress);
            }
            ending.get();
        }
        if (!atOnce) {
            grid.setCols(lastCol + 2);
            grid.setRows(lastRow + 1);
            copyCellByCell(cells, sheet, lastCol, lastRow, reached, progress);
            if (!written)
                widths = officeWidths(sheet, lastCol);
            closeAndLetGo();
        }
        for (int j = 0; j <= lastCol; ++j)
            grid.setColWidth(j + 1, widths[size_t(j)]);
    }
    return {atOnce ? OfficeCopy::SheetAtOnce : OfficeCopy::CellByCell, cells.cut(), asModel};
}

} // namespace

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
