// The office import's rule over a bare grid, against the scripted doubles of Excel and of
// the office suite.

#include "common/officedoubles.h"
#include "common/qstringprint.h"
#include "import/officeimport.h"
#include "platform/gridmodel.h"
#include "platform/handler.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The names the import asks the automation layer for. The fixture's scopes register the doubles
// under these same names, so a change on one side alone would leave the doubles out of reach.
const QString kExcel = QStringLiteral("Excel.Application");
const QString kOffice = QStringLiteral("com.sun.star.ServiceManager");
// The rule never looks at the file itself: only the application opens it.
const QString kWorkbook = QStringLiteral("/kokoelmat/kirjat.xls");

// Ties one grid, one double of each application and a progress recorder together. The doubles are
// registered for the life of a test, so code that asks for Excel or the office gets them. Tests
// script a double, run a copy, then look at the grid, at `told` and at what the double recorded.
class OfficeImportRule : public testing::Test {
protected:
    // The row with its fixed column 0, which is why the rows expected after a copy start with "".
    // Taking every column also makes a surplus or missing column show.
    QStringList row(int r) const {
        QStringList texts;
        for (int c = 0; c < grid.cols(); ++c)
            texts << grid.text(c, r);
        return texts;
    }

    // Sheet cell (row, col), counted from 1, shows `text` in both doubles, each in the
    // cell it counts from.
    void setSheetText(int r, int c, const QString& text) {
        // The two doubles count differently: Excel's key is {row, column} from 1, the office's
        // {column, row} from 0. B3, given as (3, 2), is {3, 2} in one and {1, 2} in the other.
        excel.values[{r, c}] = text;
        office.shown[{c - 1, r - 1}] = text;
    }

    // A sheet of `rows` x `cols` texts "r<row>c<col>" in both doubles.
    void fillSheets(int rows, int cols) {
        // Excel tells how many rows and columns are used, the office the index of the last one, so
        // 3 rows are usedRows 3 and endRow 2. Cells set earlier outside the block are not removed;
        // a test that needs a bare sheet replaces the double first.
        excel.usedRows = rows;
        excel.usedCols = cols;
        office.endRow = rows - 1;
        office.endCol = cols - 1;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                setSheetText(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
    }

    // The whole import through Excel, as the window runs it when all goes well; the
    // font size it returns.
    int copyViaExcel() {
        // Opening, copying and closing are three calls because the caller decides what to do
        // between them. ASSERT_TRUE cannot stand here, as it returns no value, so a failed opening
        // is reported by ADD_FAILURE and 0. An exception from the copy passes through and skips
        // closeExcel.
        std::optional<ExcelBook> book = openInExcel(kWorkbook);
        if (!book) {
            ADD_FAILURE() << "Excel did not open the workbook";
            return 0;
        }
        int size = copyThroughExcel(grid, *book, tell);
        EXPECT_TRUE(closeExcel(*book));
        return size;
    }

    // The cell-by-cell copy, the reference that writing the sheet at once is held to.
    void copyViaOffice() { copyThroughOffice(grid, kWorkbook, tell, OfficeCopy::CellByCell); }

    // Declaration order matters: members go in reverse, so the scopes below end before the doubles
    // whose factories they were given, and `told` outlives `tell`, which writes into it.
    GridModel grid;
    ExcelDouble excel;
    OfficeDouble office;
    std::vector<int> told; // the progress, as the rule told it
    // Records each figure in the order told, repeats included, so that a test can check how often
    // the progress came as well as its values.
    const ImportProgress tell = [this](int percent) { told.push_back(percent); };
    // The factories are taken once, when the fixture is made. Tests start afresh by assigning a
    // new double to the same member rather than by making another object, and the registration
    // goes on serving them.
    BackendScope excelScope{kExcel, excel.factory()};
    BackendScope officeScope{kOffice, office.factory()};
};

// ---- what the copy does through either application ---------------------------------------

enum class Application { Excel, Office };

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of the enum. It
// gives failure messages a readable name instead of a bare enum value.
void PrintTo(Application a, std::ostream* os) {
    *os << (a == Application::Excel ? "Excel" : "the office suite");
}

// Runs each TEST_P once through Excel and once through the office, with the same expectations for
// both. Whatever holds for one application only belongs in the plain fixture instead.
class EitherApplication : public OfficeImportRule, public testing::WithParamInterface<Application> {
protected:
    // The font size that Excel's way returns is dropped here, as the office's way has none to
    // compare it with.
    void copy() {
        if (GetParam() == Application::Excel)
            copyViaExcel();
        else
            copyViaOffice();
    }
    // The call that reads one cell's text.
    QString cellRead() const {
        // Calls reach the hook as "Object.member", in the spelling the doubles use. A name that
        // matched no call would leave the hook silent, which is why the tests also count the reads
        // they saw.
        return GetParam() == Application::Excel ? QStringLiteral("Cell.Value")
                                                : QStringLiteral("Cell.getstring");
    }
    // Runs `f` on every call that reads a cell's text.
    void onCellRead(const std::function<void()>& f) {
        // `f` is captured by value because the hook stays in the doubles after this function
        // returns. Both doubles get it, though only the one under test is called.
        auto hook = [this, f](const QString& call) {
            if (call == cellRead())
                f();
        };
        excel.onCall = hook;
        office.onCall = hook;
    }
};

// The prefix is left empty, so the names begin with the fixture's. The generator spells out its
// own names because gtest allows only letters, digits and underscores there, and PrintTo's "the
// office suite" has spaces.
INSTANTIATE_TEST_SUITE_P(, EitherApplication,
                         testing::Values(Application::Excel, Application::Office),
                         [](const testing::TestParamInfo<Application>& info) {
                             // std::string is named on both branches so that the conditional
                             // yields what gtest wants, not a char pointer.
                             return info.param == Application::Excel ? std::string("Excel")
                                                                     : std::string("Office");
                         });

// The grid starts larger than the sheet, 11 x 30 against 5 x 3, so the copy has to shrink it and
// not merely write over its corner.
TEST_P(EitherApplication, TheSheetsBlockReplacesTheGridWithTheFirstRowAsTitles) {
    // What the grid held before: more rows and columns, and a text where the sheet has
    // none.
    grid.setCols(11);
    grid.setRows(30);
    // Column 0 belongs to the grid and has no counterpart in the sheet, so no width from the sheet
    // may land on it.
    grid.setColWidth(0, 8);
    // Grid cell (column 2, row 2) is where B3 goes: the column number is the sheet's own, as the
    // fixed column takes 0, and the row is one less. An empty sheet cell must wipe this text
    // rather than be skipped.
    grid.setText(2, 2, QStringLiteral("vanha"));
    fillSheets(3, 4);
    // Sheet cell B3 is empty.
    excel.values.erase({3, 2});
    // The same B3 in the office's counting, column 1 and row 2 from 0. Both doubles must lose it,
    // as the test runs against each.
    office.shown.erase({1, 2});

    copy();

    // Four sheet columns and the fixed one make 5. Rows get no such addition: the sheet's first
    // row becomes grid row 0, the titles.
    EXPECT_EQ(grid.cols(), 5) << "the fixed column and the sheet's four";
    EXPECT_EQ(grid.rows(), 3);
    EXPECT_EQ(row(0), QStringList({"", "r1c1", "r1c2", "r1c3", "r1c4"}));
    EXPECT_EQ(row(1), QStringList({"", "r2c1", "r2c2", "r2c3", "r2c4"}));
    EXPECT_EQ(row(2), QStringList({"", "r3c1", "", "r3c3", "r3c4"}));
    EXPECT_EQ(grid.colWidth(0), 8) << "the fixed column keeps its width";
}

// The smallest block: usedRows and usedCols are 1, while endRow and endCol are 0. An end index of
// 0 means one row or column, not none.
TEST_P(EitherApplication, ASheetOfOneCellGivesOneRowBesideTheFixedColumn) {
    fillSheets(1, 1);
    copy();
    EXPECT_EQ(grid.cols(), 2);
    EXPECT_EQ(grid.rows(), 1);
    EXPECT_EQ(row(0), QStringList({"", "r1c1"}));
}

// The test looks at `cell`, the bytes the grid stores, rather than at `text`, which gives them
// back as a QString. One character takes one byte here.
TEST_P(EitherApplication, TextsAreKeptInWindows1252AndWhatItCannotHoldBecomesAQuestionMark) {
    fillSheets(1, 4);
    setSheetText(1, 1, QStringLiteral("Äänilevy €"));
    // These three tell Windows-1252 from Latin-1, which has control codes at those bytes and could
    // not hold the letters.
    setSheetText(1, 2, QStringLiteral("Šœž")); // Windows-1252's own letters at 0x80..0x9F
    setSheetText(1, 3, QStringLiteral("Ω"));
    setSheetText(1, 4, QStringLiteral("a→b"));
    copy();
    // Ä is C4, ä is E4 and € is 80. The literal can run on after \xE4 because n is not a
    // hexadecimal digit and so ends the escape.
    EXPECT_EQ(grid.cell(1, 0), "\xC4\xE4nilevy \x80");
    EXPECT_EQ(grid.cell(2, 0), "\x8A\x9C\x9E");
    EXPECT_EQ(grid.cell(3, 0), "?");
    // Only the arrow is replaced; its neighbours stay, so one character that does not fit costs
    // neither the text nor its length.
    EXPECT_EQ(grid.cell(4, 0), "a?b");
}

// The figure for row r of n, counted from 1, is 100 * r / n, told before the row is read. The last
// row's 100 therefore comes while that row is still to be copied.
TEST_P(EitherApplication, TheProgressIsToldInPercentRoundedHalfToEvenBeforeEachRow) {
    struct Case {
        int rows;
        std::vector<int> percents;
    };
    // Eight rows bring out the halves: 12.5 gives 12, 37.5 gives 38, 62.5 gives 62 and 87.5 gives
    // 88. Rounding halves upwards would give 13 and 63 instead.
    const Case cases[] = {
        {1, {100}},
        {3, {33, 67, 100}},
        {4, {25, 50, 75, 100}},
        {8, {12, 25, 38, 50, 62, 75, 88, 100}},
    };
    const int cols = 2;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rows);
        // Fresh doubles for each case keep the cells of a larger sheet out of the next, and `told`
        // must hold this copy's figures alone.
        excel = ExcelDouble();
        office = OfficeDouble();
        told.clear();
        fillSheets(k.rows, cols);
        // At every cell read: what was told last, which must be its own row's figure.
        std::vector<int> atCells;
        // The -1 marks a cell read before any progress was told. It matches no expected figure, so
        // such a read fails the comparison below.
        onCellRead([&] { atCells.push_back(told.empty() ? -1 : told.back()); });

        copy();

        EXPECT_EQ(told, k.percents) << "once a row";
        // Each row's figure is repeated once per column, as it stands unchanged while the row is
        // read: 3 rows of 2 columns give 33, 33, 67, 67, 100, 100.
        std::vector<int> expected;
        for (int percent : k.percents)
            expected.insert(expected.end(), cols, percent);
        EXPECT_EQ(atCells, expected);
    }
}

// A view of the grid is told of the import once, when it is over: not once a cell.
TEST_P(EitherApplication, TheGridAnnouncesTheCopyOnlyWhenItEnds) {
    fillSheets(3, 2);
    // The spies are set before the copy, while the grid still has its starting size. fillSheets
    // touches only the doubles, so what they count comes from the import.
    QSignalSpy data(&grid, &GridModel::dataChanged);
    QSignalSpy rows(&grid, &GridModel::rowsInserted);
    QSignalSpy cols(&grid, &GridModel::columnsInserted);
    QSignalSpy width(&grid, &GridModel::columnWidthChanged);
    QSignalSpy widths(&grid, &GridModel::columnWidthsReset);
    int readsWhileSilent = 0;
    // Checked from inside the copy, at every cell read: a total taken only afterwards could not
    // tell a signal sent midway from one sent at the end.
    onCellRead([&] {
        EXPECT_EQ(data.count() + rows.count() + cols.count() + width.count() + widths.count(), 0);
        ++readsWhileSilent;
    });

    copy();

    // Three rows of two cells. Without this count the check inside the hook could pass by never
    // having run.
    EXPECT_EQ(readsWhileSilent, 6);
    // One insertion each for rows and columns, however many are added, so a view lays itself out
    // once.
    EXPECT_EQ(rows.count(), 1);
    EXPECT_EQ(cols.count(), 1);
    ASSERT_EQ(data.count(), 1);
    EXPECT_EQ(data[0][0].value<QModelIndex>(), grid.index(0, 0));
    // index(row, column): 3 rows, and 2 sheet columns beside the fixed one, make (2, 2) the last
    // cell.
    EXPECT_EQ(data[0][1].value<QModelIndex>(), grid.index(2, 2)) << "the whole grid";
    // The new widths are announced by one reset for all columns; a columnWidthChanged for each
    // would have a view adjust itself column by column.
    EXPECT_EQ(widths.count(), 1);
    EXPECT_EQ(width.count(), 0);
}

// ---- the office suite's path ----------------------------------------------------------

TEST_F(OfficeImportRule, OfficeWidthsAreHundredthsOfAMillimetreOver26RoundedHalfToEven) {
    struct Case {
        int width;
        int pixels;
    };
    // Width / 26: 2540 gives 97.69, so 98, and 2574 gives 99 exactly. The halves go to the even
    // neighbour: 1313 gives 50.5, so 50, and 1339 gives 51.5, so 52. A width of 12 gives 0.46 and
    // ends as 0.
    const Case cases[] = {{2540, 98}, {2574, 99}, {1313, 50}, {1339, 52}, {12, 0}, {0, 0}};
    const int n = static_cast<int>(std::size(cases));
    // One column for each case. The office counts its columns from 0, so the width of column j is
    // looked for at grid column j + 1.
    fillSheets(1, n);
    for (int j = 0; j < n; ++j)
        office.widths[j] = cases[j].width;
    copyViaOffice();
    for (int j = 0; j < n; ++j)
        EXPECT_EQ(grid.colWidth(j + 1), cases[j].pixels) << "width " << cases[j].width;
}

// Only B3 and C4 hold text, yet the copy begins at A1. Starting at the used area's own corner
// would move every text up and to the left, and the columns would no longer match the sheet's.
TEST_F(OfficeImportRule, TheOfficeCopiesFromTheFirstCellWhereTheUsedAreaStartsLater) {
    office.endCol = 2;
    office.endRow = 3;
    office.shown[{1, 2}] = QStringLiteral("B3");
    office.shown[{2, 3}] = QStringLiteral("C4");
    copyViaOffice();
    EXPECT_EQ(grid.cols(), 4);
    EXPECT_EQ(grid.rows(), 4);
    EXPECT_EQ(row(0), QStringList({"", "", "", ""}));
    EXPECT_EQ(row(1), QStringList({"", "", "", ""}));
    EXPECT_EQ(row(2), QStringList({"", "", "B3", ""}));
    EXPECT_EQ(row(3), QStringList({"", "", "", "C4"}));
}

TEST_F(OfficeImportRule, TheOfficeLoadsTheWorkbookFromItsFileUrlClosesItAndLetsEverythingGo) {
    // A path full of characters that mean something in a URL: left as they are, # would begin a
    // fragment and ? a query, and %20 would be read as a space.
    const QString odd = QStringLiteral("/kokoelmat/a b ä #1 %20 ?.xls");
    fillSheets(2, 2);
    // Called without the last argument, so this goes the way the import takes by default, not the
    // cell-by-cell reference of copyViaOffice.
    copyThroughOffice(grid, odd, tell);
    EXPECT_EQ(office.created, 1);
    EXPECT_EQ(office.loadedUrl, officeFileUrl(odd));
    EXPECT_TRUE(office.closed);
    EXPECT_EQ(office.liveObjects, 0) << "every object obtained is released, which ends the office";
}

TEST_F(OfficeImportRule, AnOfficeFailureMidCopyKeepsWhatWasCopiedAndLetsEverythingGo) {
    fillSheets(4, 3);
    // {column, row} from 0, like the keys of `shown`; Excel's failingCell is {row, column} from 1.
    office.failingCell = std::make_pair(1, 2); // column B of the third row
    EXPECT_THROW(copyViaOffice(), PlatformError);
    // The grid has its full size although the third row failed: it is sized before the first cell
    // is read, and rows not reached stay blank.
    EXPECT_EQ(grid.rows(), 4);
    EXPECT_EQ(row(0), QStringList({"", "r1c1", "r1c2", "r1c3"}));
    EXPECT_EQ(row(1), QStringList({"", "r2c1", "r2c2", "r2c3"}));
    EXPECT_EQ(row(2), QStringList({"", "r3c1", "", ""}));
    EXPECT_EQ(row(3), QStringList({"", "", "", ""}));
    // 75 is the failing row's own figure, told before its cells are read. The 100 of the fourth
    // row must not follow.
    EXPECT_EQ(told, std::vector<int>({25, 50, 75})) << "no further row is begun";
    EXPECT_EQ(office.liveObjects, 0);
}

TEST_F(OfficeImportRule, AnOfficeFailureAtAnyStepReachesTheCallerWithEverythingLetGo) {
    // The calls a cell-by-cell copy goes through, from starting the office to closing the
    // workbook. A call added to that copy needs its name here, or its failure goes untried.
    const QString steps[] = {"create",
                             "CreateInstance",
                             "Bridge_GetStruct",
                             "Name",
                             "Value",
                             "LoadComponentFromURL",
                             "getSheets",
                             "getByIndex",
                             "createCursor",
                             "gotoEndofUsedArea",
                             "RangeAddress",
                             "EndColumn",
                             "EndRow",
                             "getstring",
                             "getColumns",
                             "Width",
                             "close"};
    for (const QString& step : steps) {
        SCOPED_TRACE(step.toStdString());
        office = OfficeDouble();
        fillSheets(2, 2);
        // Starting the office is no member call, so it is failed through a flag of its own.
        office.failCreate = step == "create";
        office.failingMember = step;
        EXPECT_THROW(copyViaOffice(), PlatformError);
        // The double counts the attempt, so 1 is right for "create" too; a second attempt after a
        // failure would show as 2.
        EXPECT_EQ(office.created, 1);
        EXPECT_EQ(office.liveObjects, 0);
    }
}

// Under the message the import has always shown, each way the office fails is told on
// a line of its own: a missing office, one that did not answer, a workbook it could not
// read. A timeout is a timeout at whatever step it came.
TEST_F(OfficeImportRule, EachOfficeFailureIsToldWithItsOwnReason) {
    // The reasons are added to the text officeMissingMessage gives, after a line break, so a
    // change of that text carries over to all of them.
    const QString shown = officeMissingMessage() + '\n';
    const QString notFound = shown + "Syy: toimisto-ohjelmaa ei löytynyt tai se ei käynnistynyt.";
    const QString noAnswer =
        shown + "Syy: toimisto-ohjelma ei vastannut ajoissa, ja se suljettiin.";
    const QString unreadable = shown + "Syy: toimisto-ohjelma ei voinut lukea työkirjaa.";
    // `what` labels a failing case, `script` sets up the double and `message` is the whole text
    // the user gets.
    struct Case {
        const char* what;
        std::function<void(OfficeDouble&)> script;
        QString message;
    };
    const Case cases[] = {
        {"the office cannot be started", [](OfficeDouble& o) { o.failCreate = true; }, notFound},
        {"the office does not start in time",
         [](OfficeDouble& o) {
             // failCreate alone is told as a missing office; noAnswer turns the same failure into
             // a timeout with another reason.
             o.failCreate = true;
             o.noAnswer = true;
         },
         noAnswer},
        {"the workbook does not load",
         [](OfficeDouble& o) { o.failingMember = "LoadComponentFromURL"; }, unreadable},
        {"the workbook has no sheet", [](OfficeDouble& o) { o.failingMember = "getByIndex"; },
         unreadable},
        {"a cell fails mid-copy", [](OfficeDouble& o) { o.failingCell = std::make_pair(1, 1); },
         unreadable},
        {"loading goes unanswered",
         [](OfficeDouble& o) {
             // The same member fails in the case "the workbook does not load". With noAnswer set,
             // the reason must be the timeout and not an unreadable workbook.
             o.failingMember = "LoadComponentFromURL";
             o.noAnswer = true;
         },
         noAnswer},
        {"closing goes unanswered",
         [](OfficeDouble& o) {
             // By now the cells have been copied, but an office that does not answer here still
             // makes the import fail.
             o.failingMember = "close";
             o.noAnswer = true;
         },
         noAnswer},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        office = OfficeDouble();
        fillSheets(2, 2);
        // Run after the sheet is filled, so the failure strikes a workbook that would otherwise
        // copy well.
        k.script(office);
        try {
            copyViaOffice();
            ADD_FAILURE() << "the import went through";
        } catch (const std::exception& e) {
            // The reason is worked out from the exception alone, so what the import throws must
            // carry enough to tell the three kinds apart.
            EXPECT_EQ(officeFailureMessage(e), k.message);
        }
        EXPECT_EQ(office.liveObjects, 0);
    }

    // Where no backend serves the office at all, as where no plugin is built.
    BackendScope none{kOffice, automation::Factory()};
    // The scope `none` puts an empty factory in place of the fixture's for the rest of the test.
    // Having no backend must read to the user as having no office.
    try {
        copyViaOffice();
        ADD_FAILURE() << "the import went through";
    } catch (const std::exception& e) {
        EXPECT_EQ(officeFailureMessage(e), notFound);
    }
}

// ---- the office writes the sheet at once ------------------------------------------------

class SheetAtOnce : public OfficeImportRule {
protected:
    // Lets the double take the storeToURL way. SetUp runs once a test, so a test that replaces the
    // double in a loop has to set the flag again.
    void SetUp() override { office.writesSheetText = true; }

    // A case of a table: what it scripts the office to do.
    struct Scripted {
        // `what` goes into SCOPED_TRACE, so that a failure inside the loop names its case.
        const char* what;
        std::function<void(OfficeDouble&)> script;
    };

    // The cells every way of copying must give alike: separators, quotes and line ends
    // inside texts, blanks at the ends, empty cells inside and at the ends of rows.
    void fillAwkwardSheet() {
        // End indexes 3 and 4 make 4 columns and 5 rows. Cells left out of the map are the empty
        // ones, such as the last title and all of the fourth row but its second cell.
        office.endCol = 3;
        office.endRow = 4;
        office.shown = {
            {{0, 0}, "Nimi"},
            {{1, 0}, "Hinta €"},
            {{2, 0}, "Huom"},
            {{0, 1}, "sarkain\tvälissä"},
            {{1, 1}, "3,50"},
            {{2, 1}, "\"lainaus\" ja \"\""},
            {{3, 1}, "\"alkaa lainauksella"},
            {{0, 2}, "rivi 1\nrivi 2"},
            {{1, 2}, "CR LF\r\nja CR\r"},
            {{3, 2}, " välit "},
            {{1, 3}, "#DIV/0!"},
            {{0, 4}, "Šœž Ω"},
        };
    }

    // Flattens the grid row by row. Grids of different shapes can give the same list, so the sizes
    // have to be compared as well.
    QStringList cells(const GridModel& g) const {
        QStringList all;
        for (int r = 0; r < g.rows(); ++r)
            for (int c = 0; c < g.cols(); ++c)
                all << g.text(c, r);
        return all;
    }
};

TEST_F(SheetAtOnce, TheSheetWrittenAsTextFillsTheGridAsCellByCellDoesInOneCall) {
    fillAwkwardSheet();
    // The expected grid comes from the cell-by-cell copy of the same sheet, not from a list
    // written by hand, so the two ways are held to each other even where a character is replaced.
    GridModel reference;
    copyThroughOffice(reference, kWorkbook, tell, OfficeCopy::CellByCell);
    // The reference copy has just read every cell. Without clearing the log, the check below that
    // Cell.getstring was not called would see those reads.
    office.log.clear();
    grid.setCols(11);
    grid.setRows(30);
    grid.setText(3, 4, QStringLiteral("vanha")); // where the sheet has an empty cell

    // With no way named, the import tries the sheet at once and reports in `how` which way it
    // really went.
    OfficeCopied copied = copyThroughOffice(grid, kWorkbook, tell);

    EXPECT_EQ(copied.how, OfficeCopy::SheetAtOnce);
    EXPECT_EQ(copied.cutCells, 0);
    EXPECT_EQ(grid.cols(), 5);
    EXPECT_EQ(grid.rows(), 5);
    EXPECT_EQ(cells(grid), cells(reference));
    // Sheet cell A3: its line break must stay inside the text and not begin a new row when the
    // written file is read back.
    EXPECT_EQ(grid.text(1, 2), "rivi 1\nrivi 2");
    EXPECT_EQ(grid.text(3, 4), "");
    EXPECT_FALSE(office.called("Cell.getstring")) << "no cell is read one by one";
    // In the filter options 9 and 34 are the character codes of the tab and the double quote, the
    // separators that the awkward texts contain. The options go by position, so the empty one
    // between the commas counts too.
    EXPECT_EQ(office.storedOptions, "FilterName=Text - txt - csv (StarCalc)|"
                                    "FilterOptions=9,34,76,1,,0,true,false,true,false,false,1");
    // The office writes to a file under the system's temporary folder, and the import reads it
    // back from there.
    const QString written = QUrl(office.storedUrl).toLocalFile();
    EXPECT_TRUE(written.startsWith(QDir::tempPath())) << written.toStdString();
    // The folder is looked for rather than the file: deleting the file alone would leave an empty
    // folder behind after each import.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(written).path())) << "its folder is removed";
    EXPECT_TRUE(office.closed);
    EXPECT_EQ(office.liveObjects, 0);
}

TEST_F(SheetAtOnce, WhereTheSheetCannotBeWrittenOrReadBackItIsCopiedCellByCell) {
    // The first two cases fail in the office. In the other two the office succeeds, but the text
    // does not fit the 3 x 3 used area: four rows, then a row of four fields. Such a text must not
    // be spread over the grid.
    const Scripted cases[] = {
        {"the office cannot write a sheet as text",
         [](OfficeDouble& o) { o.writesSheetText = false; }},
        {"writing fails", [](OfficeDouble& o) { o.failingMember = QStringLiteral("storeToURL"); }},
        {"more rows than the used area", [](OfficeDouble& o) { o.sheetText = "a\nb\nc\nd\n"; }},
        {"a row wider than the used area",
         [](OfficeDouble& o) { o.sheetText = "\"a\"\t\"b\"\t\"c\"\t\"d\"\n"; }},
    };
    for (const Scripted& k : cases) {
        SCOPED_TRACE(k.what);
        office = OfficeDouble();
        office.writesSheetText = true;
        told.clear();
        fillSheets(3, 3);
        // Run last, as the first case switches off the flag set just above.
        k.script(office);

        OfficeCopied copied = copyThroughOffice(grid, kWorkbook, tell);

        // Falling back is not an error for the caller: nothing is thrown, and only `how` tells
        // that the slower way was taken.
        EXPECT_EQ(copied.how, OfficeCopy::CellByCell);
        EXPECT_TRUE(office.called("Document.storeToURL"));
        EXPECT_EQ(row(0), QStringList({"", "r1c1", "r1c2", "r1c3"}));
        EXPECT_EQ(row(2), QStringList({"", "r3c1", "r3c2", "r3c3"}));
        // Only the last figure is held here, as this test is about the result; the course of the
        // progress has its own tests.
        EXPECT_EQ(told.back(), 100);
        EXPECT_EQ(office.liveObjects, 0);
    }
}

// The faster road opens the workbook as a spreadsheet model alone, by the filter of the
// type the office detects for it; the copy cell by cell, the reference, opens it as the
// office opens a file for its user. Both forbid its macros and links.
TEST_F(SheetAtOnce, TheWorkbookIsLoadedAsAModelByTheFilterOfItsTypeAndCellByCellInAFrame) {
    for (OfficeCopy how : {OfficeCopy::SheetAtOnce, OfficeCopy::CellByCell}) {
        SCOPED_TRACE(how == OfficeCopy::SheetAtOnce ? "at once" : "cell by cell");
        office = OfficeDouble();
        office.writesSheetText = true;
        // Offers the way through type detection and Document.load. Both rounds offer it, so the
        // second shows that the cell-by-cell copy leaves it unused.
        office.loadsModels = true;
        fillSheets(3, 2);

        OfficeCopied copied = copyThroughOffice(grid, kWorkbook, tell, how);

        EXPECT_EQ(copied.how, how);
        const bool asModel = how == OfficeCopy::SheetAtOnce;
        EXPECT_EQ(copied.asModel, asModel);
        // With the next line this makes the two loads exclude each other: at once it is
        // Document.load alone, cell by cell LoadComponentFromURL alone.
        EXPECT_EQ(office.called("Document.load"), asModel);
        EXPECT_EQ(office.called("Desktop.LoadComponentFromURL"), !asModel);
        // The filter is named only for a model. In a frame none is given, and the office chooses
        // for itself.
        EXPECT_EQ(office.loadedFilter, asModel ? QStringLiteral("MS Excel 97") : QString());
        EXPECT_EQ(office.loadedReadOnly, asModel) << "a model is loaded read-only";
        EXPECT_EQ(office.loadedUrl, officeFileUrl(kWorkbook));
        // Whatever the office's configuration says: no macro runs (NEVER_EXECUTE), no
        // link is followed (NO_UPDATE).
        EXPECT_EQ(office.loadModes,
                  (std::map<QString, int>{{"MacroExecutionMode", 0}, {"UpdateDocMode", 0}}));
        EXPECT_EQ(row(2), QStringList({"", "r3c1", "r3c2"}));
        EXPECT_TRUE(office.closed);
        EXPECT_EQ(office.liveObjects, 0);
    }
}

// A failure while the rows go into the grid, as the office goes on with its own last
// work, reaches the caller once that work is done, with every object let go.
TEST_F(SheetAtOnce, AFailureWhileTheRowsAreCopiedWaitsForTheOfficeAndLetsEverythingGo) {
    fillSheets(4, 2);
    // Figures above 80 belong to the rows going into the grid, those below to the office's
    // writing. With 4 rows the first figure is 85, so this throws at the first row, when the
    // office has already written the sheet.
    const ImportProgress failing = [](int percent) {
        if (percent > 80)
            throw PlatformError(QStringLiteral("the window went"));
    };
    // The callback throws a PlatformError, and the caller gets it as an OfficeImportError, the
    // same kind as for the office's own failures.
    EXPECT_THROW(copyThroughOffice(grid, kWorkbook, failing), OfficeImportError);
    // The widths were fetched although the rows had failed: the office's remaining work is
    // finished, not cut off.
    EXPECT_TRUE(office.called("Column.Width"));
    EXPECT_EQ(office.liveObjects, 0);
}

TEST_F(SheetAtOnce, WhereTheWorkbookDoesNotLoadAsAModelItIsLoadedInAFrame) {
    // Each case breaks the model way at another step: no detection, no type found, detection
    // failing, loading failing. All must end in the frame.
    const Scripted cases[] = {
        {"the office has no type detection", [](OfficeDouble& o) { o.loadsModels = false; }},
        {"the type is not known", [](OfficeDouble& o) { o.detectedType.clear(); }},
        {"detecting the type fails",
         [](OfficeDouble& o) { o.failingMember = QStringLiteral("queryTypeByURL"); }},
        {"the model does not load (a workbook named as another type)",
         [](OfficeDouble& o) { o.failingMember = QStringLiteral("load"); }},
    };
    for (const Scripted& k : cases) {
        SCOPED_TRACE(k.what);
        office = OfficeDouble();
        office.writesSheetText = true;
        office.loadsModels = true;
        fillSheets(3, 2);
        // Must follow the flags above: the first case takes loadsModels back.
        k.script(office);

        OfficeCopied copied = copyThroughOffice(grid, kWorkbook, tell);

        // The two choices are independent: losing the model does not lose the writing at once, so
        // only `asModel` changes.
        EXPECT_EQ(copied.how, OfficeCopy::SheetAtOnce);
        EXPECT_FALSE(copied.asModel);
        EXPECT_TRUE(office.called("Desktop.LoadComponentFromURL"));
        EXPECT_EQ(office.loadedUrl, officeFileUrl(kWorkbook));
        // Whatever the office's configuration says: no macro runs (NEVER_EXECUTE), no
        // link is followed (NO_UPDATE).
        EXPECT_EQ(office.loadModes,
                  (std::map<QString, int>{{"MacroExecutionMode", 0}, {"UpdateDocMode", 0}}));
        EXPECT_EQ(row(2), QStringList({"", "r3c1", "r3c2"}));
        EXPECT_EQ(office.liveObjects, 0);
    }
}

// The office's one call takes as long as the whole sheet: the bar moves meanwhile, and
// again as the rows go into the grid.
TEST_F(SheetAtOnce, TheBarMovesWhileTheOfficeWritesAndWhileTheRowsAreCopied) {
    fillSheets(4, 2);
    // Makes the one writing call last 1.3 seconds, long enough for several figures to be told
    // while it is still running.
    office.writeMs = 1300;

    copyThroughOffice(grid, kWorkbook, tell);

    // Five a second would give about six in 1.3 seconds. Asking for four leaves room for a slow
    // machine; the other four are the rows'.
    ASSERT_GE(told.size(), 4u + 4u) << "at least five times a second, then once a row";
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end())) << "the bar never goes back";
    const std::vector<int> rows(told.end() - 4, told.end());
    // The rows share the last fifth of the bar: 80 + 20 * r / 4 gives 85, 90, 95 and 100.
    EXPECT_EQ(rows, std::vector<int>({85, 90, 95, 100}));
    const std::vector<int> writing(told.begin(), told.end() - 4);
    EXPECT_GT(writing.front(), 0);
    // Were the writing to reach 80 or more, the first row's figure could take the bar back.
    EXPECT_LT(writing.back(), 80) << "the writing never reaches the rows' part";
}

// What is left for the office once the sheet is written (the widths, closing the workbook
// and ending) goes on while the rows go into the grid: here the last row waits until the
// workbook has been closed, which a copy that closes only after its last row never sees.
TEST_F(SheetAtOnce, TheOfficeClosesTheWorkbookWhileTheRowsGoIntoTheGrid) {
    fillSheets(4, 2);
    // The office's calls and the progress can come from different threads, so `closed` is read and
    // written under this mutex only.
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    office.onCall = [&](const QString& call) {
        if (call == "Document.close") {
            std::lock_guard lock(mutex);
            closed = true;
            changed.notify_all();
        }
    };
    bool closedBeforeTheLastRow = false;
    const ImportProgress waitAtTheLastRow = [&](int percent) {
        if (percent == 100) {
            // The predicate also covers a close that came before the wait began, when its
            // notification has already passed. The ten seconds are a limit: a copy that closes
            // only after its last row would otherwise wait here for ever, and now fails the check
            // instead.
            std::unique_lock lock(mutex);
            closedBeforeTheLastRow =
                changed.wait_for(lock, std::chrono::seconds(10), [&] { return closed; });
        }
    };

    OfficeCopied copied = copyThroughOffice(grid, kWorkbook, waitAtTheLastRow);

    EXPECT_EQ(copied.how, OfficeCopy::SheetAtOnce);
    EXPECT_TRUE(closedBeforeTheLastRow) << "the workbook was closed only after the last row";
    EXPECT_EQ(row(3), QStringList({"", "r4c1", "r4c2"}));
    // The widths are fetched while the rows are being copied, so they have to be set from the
    // other thread's result at the end. The test scripts none; 87 comes from the double's own
    // width.
    EXPECT_EQ(grid.colWidth(2), 87) << "the widths fetched meanwhile arrive";
    EXPECT_EQ(office.liveObjects, 0);
}

// Loading a large workbook takes the office seconds: the bar moves meanwhile, and then
// goes on from there, however the cells are copied.
TEST_F(SheetAtOnce, TheBarMovesWhileTheOfficeLoadsAndThenOnwardsEitherWay) {
    for (OfficeCopy how : {OfficeCopy::SheetAtOnce, OfficeCopy::CellByCell}) {
        SCOPED_TRACE(how == OfficeCopy::SheetAtOnce ? "at once" : "cell by cell");
        office = OfficeDouble();
        office.writesSheetText = true;
        told.clear();
        fillSheets(4, 2);
        // Holds only the load in a frame, which both ways use here as loadsModels is not switched
        // on. The 900 milliseconds give the progress time to move before any cell is available.
        office.onCall = [&](const QString& call) {
            if (call == "Desktop.LoadComponentFromURL")
                std::this_thread::sleep_for(std::chrono::milliseconds(900));
        };

        copyThroughOffice(grid, kWorkbook, tell, how);

        // At least three figures while loading and one for each of the four rows. The writing at
        // once may add more, so only a lower bound is asked.
        ASSERT_GE(told.size(), 3u + 4u) << "while loading, then once a row";
        EXPECT_GT(told.front(), 0);
        // Equal neighbours are allowed. The row figures must start from where loading left the
        // bar, not from their plain 25 percent if it has passed that.
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end())) << "the bar never goes back";
        EXPECT_EQ(told.back(), 100);
        EXPECT_EQ(row(3), QStringList({"", "r4c1", "r4c2"}));
    }
}

TEST_F(SheetAtOnce, TextsLongerThanAWorksheetCellHoldsAreCutAndCountedEitherWay) {
    // ä takes two bytes in UTF-8 but one in Windows-1252. The limit of 65527 must count
    // characters: cutting the written file by bytes would leave about half the text.
    const QString longText = QStringLiteral("ä").repeated(70000);
    for (OfficeCopy how : {OfficeCopy::SheetAtOnce, OfficeCopy::CellByCell}) {
        SCOPED_TRACE(how == OfficeCopy::SheetAtOnce ? "at once" : "cell by cell");
        office.endCol = 2;
        office.endRow = 0;
        office.shown = {
            {{0, 0}, longText}, {{1, 0}, QStringLiteral("x").repeated(65527)}, {{2, 0}, longText}};
        OfficeCopied copied = copyThroughOffice(grid, kWorkbook, tell, how);
        EXPECT_EQ(copied.how, how);
        // Two of the three texts are over the limit. The one of exactly 65527 is neither cut nor
        // counted.
        EXPECT_EQ(copied.cutCells, 2);
        EXPECT_EQ(grid.cell(1, 0), std::string(65527, '\xE4'));
        EXPECT_EQ(grid.cell(2, 0).size(), 65527u) << "a text of exactly the limit stays whole";
        EXPECT_EQ(grid.cell(3, 0).size(), 65527u);
    }
}

TEST(OfficeFileUrl, EveryReservedCharacterOfThePathIsPercentEncoded) {
    struct Case {
        QString path;
        QString url;
    };
    // Slashes stay, as they separate the folders. Other characters go by their UTF-8 bytes, so ä
    // becomes %C3%A4, and a percent sign becomes %25, which turns a literal %20 in a name into
    // %2520.
    const Case cases[] = {
        {"/tmp/kirjat.xls", "file:///tmp/kirjat.xls"},
        {"/tmp/a b ä #1 %20 ?.xls", "file:///tmp/a%20b%20%C3%A4%20%231%20%2520%20%3F.xls"},
        {"/koti/Åsa/näyte #2/50% €.xls",
         "file:///koti/%C3%85sa/n%C3%A4yte%20%232/50%25%20%E2%82%AC.xls"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path.toStdString());
        QString url = officeFileUrl(k.path);
        EXPECT_EQ(url, k.url);
        // The way back: StrictMode refuses a badly encoded URL instead of mending it, and decoding
        // must give the very path that went in.
        EXPECT_EQ(QUrl(url, QUrl::StrictMode).toLocalFile(), k.path) << "the URL names the file";
    }
}

// The text is held whole, as the user sees it; the messages with a reason begin with it.
TEST(OfficeMissingMessage, TellsWhereTheOfficeSuiteCanBeDownloaded) {
    EXPECT_EQ(officeMissingMessage(),
              "Ei voinut avata Exceliä tai Openoffice:a, onko asennettu koneelle?\n\n"
              "OpenOfficen voi ladata ilmaiseksi osoitteesta: https://fi.libreoffice.org/lataa/");
}

// ---- Excel's path -----------------------------------------------------------------------

TEST_F(OfficeImportRule, ExcelOpensTheWorkbookUnseenAndSizesTheBlockByTheUsedRange) {
    // Only the size of the used range is set and no values, as opening reads nothing more.
    excel.usedRows = 3;
    excel.usedCols = 4;
    std::optional<ExcelBook> book = openInExcel(kWorkbook);
    ASSERT_TRUE(book);
    // `cols` already counts the fixed column while `rows` is the sheet's own number, so code that
    // uses the book must not add the column again.
    EXPECT_EQ(book->cols, 5) << "the fixed column and the used range's four";
    EXPECT_EQ(book->rows, 3);
    EXPECT_EQ(excel.created, 1);
    EXPECT_EQ(excel.openedFile, kWorkbook);
    EXPECT_FALSE(excel.called("Excel.Visible"));
    EXPECT_FALSE(excel.called("Cell.Value")) << "nothing is copied yet";
    // The objects used on the way to the sheet are released before openInExcel returns. The
    // application stays alive through the book, so the book must be kept until Excel has been
    // closed.
    EXPECT_EQ(excel.liveObjects, 1) << "only the application, which the book holds";
    EXPECT_EQ(office.created, 0);
}

TEST_F(OfficeImportRule, OpenInExcelGivesNothingWhenAnyStepFailsAndEndsAnExcelThatStarted) {
    // "create" stands for starting Excel; the others are the members used while opening. Columns
    // and Rows come after the workbook is open, so a failure there has more to undo.
    const QString steps[] = {"create", "Workbooks", "Open", "Columns", "Rows"};
    for (const QString& step : steps) {
        SCOPED_TRACE(step.toStdString());
        excel = ExcelDouble();
        excel.usedRows = 2;
        excel.usedCols = 2;
        excel.failCreate = step == "create";
        excel.failingMember = step;
        // A failure comes back as an empty optional and not as an exception, so the caller can go
        // on to the office without a catch.
        EXPECT_FALSE(openInExcel(kWorkbook).has_value());
        EXPECT_EQ(excel.created, 1);
        // An Excel that did start is not left running unseen.
        EXPECT_EQ(excel.called("Excel.quit"), step != "create");
        EXPECT_FALSE(excel.visible);
        EXPECT_EQ(excel.liveObjects, 0);
    }
    EXPECT_EQ(office.created, 0) << "the office suite is the caller's choice";
}

TEST_F(OfficeImportRule, ExcelValuesAreCopiedInTheirTextForm) {
    struct Case {
        AutomationValue value;
        QString text;
    };
    // The sum 0.1 + 0.2 is not exactly 0.3 in binary, yet the text is "0.3", so numbers are
    // written with fewer digits than they hold. A large number gets a capital E without a plus
    // sign, and an empty value gives an empty text.
    const Case cases[] = {
        {QStringLiteral("Käytetty"), "Käytetty"},
        {1999, "1999"},
        {-3, "-3"},
        {12.5, "12.5"},
        {0.1 + 0.2, "0.3"},
        {1e20, "1E20"},
        {true, "True"},
        {false, "False"},
        {AutomationValue(), ""},
    };
    const int n = static_cast<int>(std::size(cases));
    // Set by hand rather than by fillSheets, which would put texts where the typed values of the
    // table are needed.
    excel.usedRows = 1;
    excel.usedCols = n;
    for (int c = 1; c <= n; ++c)
        excel.values[{1, c}] = cases[c - 1].value;
    copyViaExcel();
    for (int c = 1; c <= n; ++c)
        EXPECT_EQ(grid.text(c, 0), cases[c - 1].text) << "column " << c;
}

TEST_F(OfficeImportRule, ExcelWidthsInPointsBecomePixelsRoundedHalfToEven) {
    // A point is taken as one pixel, so only the rounding shows: 48.5 gives 48, 49.5 gives 50 and
    // 0.5 gives 0.
    const std::pair<double, int> cases[] = {{48, 48}, {48.5, 48}, {49.5, 50}, {8.43, 8}, {0.5, 0}};
    const int n = static_cast<int>(std::size(cases));
    fillSheets(1, n);
    for (int c = 1; c <= n; ++c)
        excel.widths[c] = cases[c - 1].first;
    copyViaExcel();
    for (int c = 1; c <= n; ++c)
        EXPECT_EQ(grid.colWidth(c), cases[c - 1].second) << "width " << cases[c - 1].first;
}

// With three columns copied the size is read from column 4 of the title row, just outside the
// block.
TEST_F(OfficeImportRule, ExcelGivesTheFontSizeOfTheTitleCellRightOfTheBlockRoundedHalfToEven) {
    struct Case {
        double size;
        int returned;
    };
    // Sizes outside what the font box allows come as they are.
    const Case cases[] = {{11, 11}, {10.5, 10}, {11.5, 12}, {6, 6}, {72, 72}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.size);
        excel = ExcelDouble();
        // The column count decides where the size is looked for: 3 here puts it at fontSizes[4].
        fillSheets(2, 3);
        excel.fontSizes[3] = 99; // a copied column's title does not count
        excel.fontSizes[4] = k.size;
        EXPECT_EQ(copyViaExcel(), k.returned);
    }
}

TEST_F(OfficeImportRule, AFailedExcelCellReachesTheCallerWithWhatWasCopiedKept) {
    fillSheets(3, 2);
    // {row, column} from 1, so this is B2, the second cell of the second row.
    excel.failingCell = std::make_pair(2, 2);
    {
        // The block ends the book's life before the counts below, so that they show what dropping
        // it releases.
        std::optional<ExcelBook> book = openInExcel(kWorkbook);
        ASSERT_TRUE(book);
        EXPECT_THROW(copyThroughExcel(grid, *book, tell), PlatformError);
        EXPECT_EQ(excel.liveObjects, 1) << "only the application, which the book holds";
        EXPECT_FALSE(excel.called("Excel.quit")) << "ending Excel is the caller's";
    }
    // Dropping the book lets the last object go without telling Excel to quit, so releasing and
    // ending are separate steps for the caller.
    EXPECT_EQ(excel.liveObjects, 0);
    EXPECT_EQ(grid.rows(), 3);
    EXPECT_EQ(row(0), QStringList({"", "r1c1", "r1c2"}));
    EXPECT_EQ(row(1), QStringList({"", "r2c1", ""}));
    EXPECT_EQ(row(2), QStringList({"", "", ""}));
    // 67 belongs to the row that failed, as its figure is told before its cells are read.
    EXPECT_EQ(told, std::vector<int>({33, 67}));
}

TEST_F(OfficeImportRule, CloseExcelClosesTheWorkbooksAndEndsItOrSaysItCannot) {
    struct Case {
        const char* failing;
        bool closed;
    };
    // The empty name lets every call through. The others break the closing at each of its three
    // steps, and closeExcel must answer false rather than throw.
    const Case cases[] = {{"", true}, {"Workbooks", false}, {"Close", false}, {"quit", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.failing);
        excel = ExcelDouble();
        std::optional<ExcelBook> book = openInExcel(kWorkbook);
        ASSERT_TRUE(book);
        // Leaves out the calls made by opening, so the log compared below holds the closing alone.
        excel.log.clear();
        // Set only after opening, which uses Workbooks too and would itself fail.
        excel.failingMember = QString::fromLatin1(k.failing);
        EXPECT_EQ(closeExcel(*book), k.closed);
        EXPECT_FALSE(excel.visible) << "showing Excel is the caller's";
        if (k.closed) {
            // The order counts: the workbooks are closed before Excel is told to quit.
            EXPECT_EQ(excel.log,
                      std::vector<QString>({"Excel.Workbooks", "Workbooks.Close", "Excel.quit"}));
        }
    }
}

TEST_F(OfficeImportRule, AbandonedExcelIsShownOnlyWhenItCannotBeClosed) {
    struct Case {
        const char* failing;
        bool shown;
    };
    // Shown only when closing or quitting fails: an Excel that cannot be ended must not go on
    // running unseen, and one that did end has nothing to show.
    const Case cases[] = {{"", false}, {"Close", true}, {"quit", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.failing);
        excel = ExcelDouble();
        std::optional<ExcelBook> book = openInExcel(kWorkbook);
        ASSERT_TRUE(book);
        excel.failingMember = QString::fromLatin1(k.failing);
        // Gives no result and lets no failure through, so a caller already dealing with a failed
        // import can use it as a last step.
        abandonExcel(*book);
        EXPECT_TRUE(excel.called("Workbooks.Close"));
        EXPECT_EQ(excel.visible, k.shown);
    }
}

} // namespace
