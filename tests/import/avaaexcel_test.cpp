// The office import against scripted doubles of Excel and of the office suite.

#include "common/mainwindow.h"
#include "common/officedoubles.h"
#include "common/qstringprint.h"
#include "import/officeimport.h"
#include "platform/handler.h"
#include "platform/xiwidgets.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

// The names under which BackendScope puts the doubles in place of the real applications. They must
// be the ones the import asks for, or a double is never created and the created counts stay at 0.
const QString kExcel = QStringLiteral("Excel.Application");
const QString kOffice = QStringLiteral("com.sun.star.ServiceManager");
// The import's open dialog as each scripted choice expects it: the filter and the starting folder
// "." are part of what is tested, and choose() and the cancelling test share this one value.
const FileDialogSetup kImportDialog{QStringLiteral("Excel [*.xls]|*.xls"), QStringLiteral("."),
                                    QString(), QString()};

// Common ground for both paths. It owns the two doubles but registers neither; the derived
// fixtures do that with BackendScope members. Base members are constructed before derived ones and
// destroyed after them, so a double outlives the scope that uses its factory. Keep the doubles
// here, or declare them before the scopes.
class ImportTest : public MainWindowTest {
protected:
    // The base SetUp comes first because it prepares the window and grid the tests use. A failed
    // ASSERT here is fatal, so googletest skips the test body instead of running it without a
    // folder.
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        workbook = makeFile(QStringLiteral("kokoelma.xls"));
    }

    // Creates a real file, because the import reports a missing one before it starts any
    // application. The content is irrelevant: the cells come from the doubles. The QFile closes
    // when the function returns, before the import sees the path. EXPECT is used since ASSERT
    // needs a function that returns void.
    QString makeFile(const QString& name) {
        QString path = folder.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not read by the program itself");
        return path;
    }

    // The user chooses `path` in the import's open dialog.
    void choose(const QString& path) { dialogs.expectOpen(path, kImportDialog); }
    // Runs the import as the menu does: an error that escapes goes to the error box.
    void run() {
        // Tests that expect an error box must go through here. A direct call of avaaexcel(), as in
        // the two cancelling tests, would let the exception escape into the test itself.
        runCommand(window->dialogs(), [this] { window->avaaexcel(); });
    }
    // The dialog answer has to be scripted before the command runs, since the import asks for the
    // file while it runs. Tests that expect a further message call choose() and run() separately
    // and script the message between them.
    void runImport(const QString& path) {
        choose(path);
        run();
    }

    // Includes the grid's column 0, which the import leaves without text, so an expected list
    // starts with "" and sheet column A is its second entry.
    QStringList row(int r) {
        QStringList texts;
        for (int c = 0; c < cells().cols(); ++c)
            texts << cells().text(c, r);
        return texts;
    }

    // A sheet of `rows` x `cols` texts "r<row>c<col>" in both doubles, in the cells
    // each counts from.
    void fillSheets(int rows, int cols) {
        // The doubles count differently: Excel by row and column from 1, with sizes; the office
        // suite by column and row from 0, with the last index. For 3 rows and 4 columns Excel gets
        // 3 and 4, the office 2 and 3, and "r2c3" lies at {2, 3} in Excel but at {2, 1} in the
        // office. Earlier values are not cleared, so a loop that changes the size must also reset
        // the doubles.
        excel.usedRows = rows;
        excel.usedCols = cols;
        office.endRow = rows - 1;
        office.endCol = cols - 1;
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= cols; ++c) {
                QString text = QStringLiteral("r%1c%2").arg(r).arg(c);
                excel.values[{r, c}] = text;
                office.shown[{c - 1, r - 1}] = text;
            }
        }
    }

    // The state after the catalogue has been emptied and no sheet copied. Joining a row's texts
    // gives an empty string only when every cell in it is empty, so one comparison covers the
    // whole row.
    void expectEmptiedCatalogue() {
        EXPECT_EQ(grid().rowCount(), 15);
        EXPECT_EQ(grid().colCount(), 11) << "the column count stays";
        for (int r = 0; r < 15; ++r)
            EXPECT_EQ(row(r).join(QString()), QString()) << "row " << r;
        EXPECT_TRUE(window->FileName.isEmpty());
        EXPECT_TRUE(window->Label10->text().isEmpty());
        EXPECT_FALSE(window->Modified);
        EXPECT_FALSE(window->progress->isVisible());
    }

    QTemporaryDir folder;
    QString workbook;
    ExcelDouble excel;
    OfficeDouble office;
};

// Excel is not there, as on Linux: its creation fails.
class OfficeImportTest : public ImportTest {
protected:
    // Only Excel's creation fails, so each import that gets as far as starting an application has
    // to fall through to the office double.
    void SetUp() override {
        ImportTest::SetUp();
        excel.failCreate = true;
    }
    BackendScope excelScope{kExcel, excel.factory()};
    BackendScope officeScope{kOffice, office.factory()};
};

// Here both applications can be started. The created counts therefore tell which path ran:
// office.created stays 0 unless the import gave up on Excel.
class ExcelImportTest : public ImportTest {
protected:
    BackendScope excelScope{kExcel, excel.factory()};
    BackendScope officeScope{kOffice, office.factory()};
};

// ---- preparation -------------------------------------------------------------------

TEST_F(OfficeImportTest, CancellingTheDialogLeavesAnEmptiedCatalogueOf15Rows) {
    // Leaves something in a data cell, the title row and column 0, as well as a file name and a
    // title, so that each part of the emptying has something to remove. The emptying comes before
    // the dialog, so cancelling does not bring the old content back.
    cells().setText(3, 4, QStringLiteral("vanha"));
    cells().setText(2, 0, QStringLiteral("Otsikko"));
    cells().setText(0, 7, QStringLiteral("x"));
    window->FileName = folder.filePath(QStringLiteral("vanha.xls"));
    window->setTitle(QStringLiteral("vanha"));
    dialogs.expectOpen(std::nullopt, kImportDialog);
    window->avaaexcel();
    expectEmptiedCatalogue();
    EXPECT_EQ(excel.created + office.created, 0) << "no application is started";
}

// This cancel comes earlier than the one in the file dialog, before anything is emptied. The row
// count shows it: 30 is the untouched grid, 15 would be the emptied one. No open dialog is
// scripted, because none may follow.
TEST_F(OfficeImportTest, CancelAtTheSaveChangesPromptChangesNothing) {
    cells().setText(3, 4, QStringLiteral("vanha"));
    window->setTitle(QStringLiteral("vanha"));
    window->FileName = QStringLiteral("/tmp/vanha.xls");
    window->Modified = true;
    dialogs.expectMessage(QStringLiteral("Tiedostoa vanha muokattu, tallennetaanko? "),
                          MsgType::Confirmation, MsgButton::Yes | MsgButton::No | MsgButton::Cancel,
                          MsgButton::Cancel);
    window->avaaexcel();
    EXPECT_EQ(cells().text(3, 4), "vanha");
    EXPECT_EQ(grid().rowCount(), 30);
    EXPECT_EQ(window->FileName, "/tmp/vanha.xls");
    EXPECT_EQ(window->Label10->text(), "vanha");
    EXPECT_TRUE(window->Modified);
}

// Modified must be set, or the prompt would not appear and its scripted answer would be left over.
TEST_F(OfficeImportTest, NoAtTheSaveChangesPromptGoesOnToTheImport) {
    cells().setText(3, 4, QStringLiteral("vanha"));
    window->Modified = true;
    fillSheets(2, 2);
    dialogs.expectMessage(ExpectedText::containing(QStringLiteral("tallennetaanko")),
                          MsgType::Confirmation, MsgButton::Yes | MsgButton::No | MsgButton::Cancel,
                          MsgButton::No);
    runImport(workbook);
    EXPECT_EQ(row(1), QStringList({"", "r2c1", "r2c2"}));
    EXPECT_TRUE(window->Modified);
}

// The path lies in the test's own folder but no file was made there. The catalogue has already
// been emptied when the file is found missing.
TEST_F(OfficeImportTest, AMissingFileIsReportedAndNothingIsStarted) {
    cells().setText(3, 4, QStringLiteral("vanha"));
    choose(folder.filePath(QStringLiteral("poissa.xls")));
    dialogs.expectInformation(QStringLiteral("Tiedostoa ei löydy!"));
    run();
    expectEmptiedCatalogue();
    EXPECT_EQ(excel.created + office.created, 0);
}

// The ending is compared with case, so ".XLS" and ".Xls" are refused like ".xlsx". The files do
// exist, which rules out the missing-file message as the reason. Each round puts a text back so
// that the emptying is seen for every name, and checks allConsumed() so that a leftover is
// reported under the right one.
TEST_F(OfficeImportTest, NamesNotEndingExactlyInDotXlsAreRefusedSilently) {
    for (const QString& name : {QStringLiteral("ISOT.XLS"), QStringLiteral("uusi.xlsx"),
                                QStringLiteral("kirja.Xls"), QStringLiteral("teksti.num")}) {
        SCOPED_TRACE(name.toStdString());
        cells().setText(3, 4, QStringLiteral("vanha"));
        runImport(makeFile(name));
        expectEmptiedCatalogue();
        EXPECT_EQ(excel.created + office.created, 0);
        EXPECT_TRUE(dialogs.allConsumed());
    }
}

// ---- the office suite's path ------------------------------------------------------------

TEST_F(OfficeImportTest, UsedRangeA1ToD3GivesFiveColumnsAndThreeRowsWithTheFirstRowAsTitles) {
    fillSheets(3, 4);
    // An unusual width for column 0, which has no counterpart in the sheet: the import sets widths
    // from grid column 1 onwards and must leave this one alone.
    window->st->setColWidth(0, 8);
    runImport(workbook);
    EXPECT_EQ(grid().colCount(), 5);
    EXPECT_EQ(grid().rowCount(), 3);
    EXPECT_EQ(row(0), QStringList({"", "r1c1", "r1c2", "r1c3", "r1c4"}));
    EXPECT_EQ(row(1), QStringList({"", "r2c1", "r2c2", "r2c3", "r2c4"}));
    EXPECT_EQ(row(2), QStringList({"", "r3c1", "r3c2", "r3c3", "r3c4"}));
    EXPECT_EQ(grid().colWidth(0), 8);
    EXPECT_TRUE(window->Modified);
    EXPECT_TRUE(window->FileName.isEmpty());
    EXPECT_TRUE(window->Label10->text().isEmpty());
    EXPECT_FALSE(window->progress->isVisible());
    EXPECT_TRUE(office.closed);
    EXPECT_EQ(office.liveObjects, 0) << "every object obtained is released";
    EXPECT_EQ(office.loadedUrl, officeFileUrl(workbook));
}

TEST_F(OfficeImportTest, ColumnWidthsAreHundredthsOfAMillimetreOver26RoundedHalfToEven) {
    struct Case {
        int width;
        int pixels;
    };
    // 2540 / 26 = 97.69 gives 98 and 2574 / 26 is exactly 99. The two halves show the rounding:
    // 1313 / 26 = 50.5 goes down to the even 50, 1339 / 26 = 51.5 up to the even 52. Rounding
    // halves upwards would give 51 for the first.
    const Case cases[] = {{2540, 98}, {2574, 99}, {1313, 50}, {1339, 52}, {0, 0}};
    fillSheets(1, 5);
    for (int j = 0; j < 5; ++j)
        office.widths[j] = cases[j].width;
    runImport(workbook);
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(grid().colWidth(j + 1), cases[j].pixels) << "width " << cases[j].width;
}

// The counterpart of the Excel test on font sizes: the office path takes no font size from the
// sheet, so values set beforehand must survive.
TEST_F(OfficeImportTest, LeavesTheFontSizeAndRowHeightAsTheyWere) {
    window->fontti->setText(QStringLiteral("12"));
    window->FontSize = QStringLiteral("12");
    window->st->setDefaultRowHeight(21);
    fillSheets(2, 2);
    runImport(workbook);
    EXPECT_EQ(window->fontti->text(), "12");
    EXPECT_EQ(window->FontSize, "12");
    EXPECT_EQ(grid().defaultRowHeight(), 21);
}

TEST_F(OfficeImportTest, ASheetOfOneUsedRowGivesAGridOfOneRow) {
    fillSheets(1, 3);
    runImport(workbook);
    EXPECT_EQ(grid().rowCount(), 1);
    EXPECT_EQ(grid().colCount(), 4);
    EXPECT_EQ(row(0), QStringList({"", "r1c1", "r1c2", "r1c3"}));
    EXPECT_TRUE(window->Modified);
}

TEST_F(OfficeImportTest, CopiesFromTheFirstCellWhereTheUsedAreaStartsLater) {
    // The last used cell is C4, in 0-based column and row. The copy starts from A1 and not from
    // the first used cell, so B3 at {1, 2} lands in grid column 2, row 2, and the empty rows above
    // it are kept.
    office.endCol = 2;
    office.endRow = 3;
    office.shown[{1, 2}] = QStringLiteral("B3");
    office.shown[{2, 3}] = QStringLiteral("C4");
    runImport(workbook);
    EXPECT_EQ(grid().colCount(), 4);
    EXPECT_EQ(grid().rowCount(), 4);
    EXPECT_EQ(row(0), QStringList({"", "", "", ""}));
    EXPECT_EQ(row(2), QStringList({"", "", "B3", ""}));
    EXPECT_EQ(row(3), QStringList({"", "", "", "C4"}));
}

TEST_F(OfficeImportTest, TextsBeyondWindows1252BecomeQuestionMarks) {
    office.endCol = 1;
    office.shown[{0, 0}] = QStringLiteral("Äänilevy €");
    office.shown[{1, 0}] = QStringLiteral("Ω");
    runImport(workbook);
    // The grid stores Windows-1252 bytes: Ä is C4, ä is E4 and the euro sign 80. Omega has no
    // place in that code page and is stored as "?".
    EXPECT_EQ(cells().cell(1, 0), "\xC4\xE4nilevy \x80");
    EXPECT_EQ(cells().text(2, 0), "?");
}

TEST_F(OfficeImportTest, TheProgressBarMovesOnceForEveryRowBeforeItIsCopied) {
    fillSheets(4, 2);
    // Samples the bar each time a cell is fetched. With four rows the steps are 25, and the first
    // row is already read at 25, not 0, because the bar moves before the row is copied.
    std::vector<int> positions;
    office.onCall = [&](const QString& call) {
        if (call == "Sheet.getCellByPosition") {
            EXPECT_TRUE(window->progress->isVisible());
            positions.push_back(window->prog->position());
        }
    };
    runImport(workbook);
    // Two cells a row, then one call for each column's width.
    EXPECT_EQ(positions, std::vector<int>({25, 25, 50, 50, 75, 75, 100, 100, 100, 100}));
}

TEST_F(OfficeImportTest, TheFileAddressIsAnEncodedFileUrl) {
    // Each odd character would change the address if left as it is: "#" starts a fragment, "?" a
    // query, and a literal "%20" would decode to a space, so its percent sign has to become "%25".
    // Converting the address back must give the very same path.
    QString odd = makeFile(QStringLiteral("a b ä #1 %20 ?.xls"));
    fillSheets(1, 1);
    runImport(odd);
    EXPECT_TRUE(office.loadedUrl.startsWith("file:///"));
    EXPECT_TRUE(office.loadedUrl.endsWith("/a%20b%20%C3%A4%20%231%20%2520%20%3F.xls"))
        << office.loadedUrl.toStdString();
    EXPECT_EQ(QUrl(office.loadedUrl).toLocalFile(), odd);
}

TEST_F(OfficeImportTest, AFailureMidCopyShowsTheMessageAndKeepsWhatWasCopied) {
    fillSheets(4, 3);
    // Counted as the office does, column first and from 0. Cells are copied row by row, so A3 is
    // already in the grid when B3 fails; the rest of that row and the fourth row stay empty,
    // though the grid has its full size.
    office.failingCell = std::make_pair(1, 2); // column B of the third row
    choose(workbook);
    dialogs.expectInformation(officeMissingMessage());
    run();
    EXPECT_EQ(grid().rowCount(), 4);
    EXPECT_EQ(row(0), QStringList({"", "r1c1", "r1c2", "r1c3"}));
    EXPECT_EQ(row(1), QStringList({"", "r2c1", "r2c2", "r2c3"}));
    EXPECT_EQ(row(2), QStringList({"", "r3c1", "", ""}));
    EXPECT_EQ(row(3).join(QString()), QString());
    EXPECT_FALSE(window->Modified);
    EXPECT_FALSE(window->progress->isVisible());
    EXPECT_EQ(office.liveObjects, 0) << "the office is let go also after a failure";
}

TEST_F(OfficeImportTest, AFailureAtAnyStepShowsTheMessageWithTheDownloadAddress) {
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
        // Assigning a fresh double clears the counts and failures of the previous round while the
        // object stays the one whose factory officeScope was given. The sheet has to be filled
        // again afterwards. Even a failing "close" counts as a failed import here and leaves
        // Modified unset, unlike Excel's Close further down.
        office = OfficeDouble();
        fillSheets(2, 2);
        office.failCreate = step == "create";
        office.failingMember = step;
        choose(workbook);
        dialogs.expectInformation(officeMissingMessage());
        run();
        EXPECT_FALSE(window->Modified);
        EXPECT_FALSE(window->progress->isVisible());
        EXPECT_EQ(office.liveObjects, 0);
        EXPECT_TRUE(dialogs.allConsumed());
    }
}

TEST_F(OfficeImportTest, TheFailureMessageEndsWithTheFinnishDownloadSite) {
    // The other tests compare with officeMissingMessage() itself, so this is where the wording,
    // the two carriage returns and the address are pinned down.
    EXPECT_EQ(officeMissingMessage(),
              "Ei voinut avata Exceliä tai Openoffice:a, onko asennettu koneelle?\r\r"
              "OpenOfficen voi ladata ilmaiseksi osoitteesta: https://fi.libreoffice.org/lataa/");
}

// ---- Excel's path ---------------------------------------------------------------------

TEST_F(ExcelImportTest, CopiesTheUsedRangesSizeFromA1WithTheTextFormOfEachValue) {
    // Set by hand instead of through fillSheets to mix value types: 1e20 becomes "1E20", true
    // becomes "True", and 0.1 + 0.2, which is not exactly 0.3 in binary, still shows as "0.3". The
    // cells {3, 1} and {3, 4} are left without a value and come out empty.
    excel.usedRows = 3;
    excel.usedCols = 4;
    excel.values[{1, 1}] = QStringLiteral("Nimi");
    excel.values[{1, 2}] = QStringLiteral("Vuosi");
    excel.values[{1, 3}] = QStringLiteral("Hinta");
    excel.values[{1, 4}] = QStringLiteral("Käytetty");
    excel.values[{2, 1}] = QStringLiteral("Äänilevy");
    excel.values[{2, 2}] = 1999;
    excel.values[{2, 3}] = 12.5;
    excel.values[{2, 4}] = true;
    excel.values[{3, 2}] = 1e20;
    excel.values[{3, 3}] = 0.1 + 0.2;
    runImport(workbook);
    EXPECT_EQ(grid().colCount(), 5);
    EXPECT_EQ(grid().rowCount(), 3);
    EXPECT_EQ(row(0), QStringList({"", "Nimi", "Vuosi", "Hinta", "Käytetty"}));
    EXPECT_EQ(row(1), QStringList({"", "Äänilevy", "1999", "12.5", "True"}));
    EXPECT_EQ(row(2), QStringList({"", "", "1E20", "0.3", ""}));
    EXPECT_EQ(excel.openedFile, workbook);
    EXPECT_TRUE(window->Modified);
    EXPECT_FALSE(window->progress->isVisible());
    EXPECT_TRUE(excel.called("Workbooks.Close"));
    EXPECT_TRUE(excel.called("Excel.quit"));
    EXPECT_FALSE(excel.visible);
    EXPECT_EQ(office.created, 0) << "the office suite is not needed";
    EXPECT_EQ(excel.liveObjects, 0);
}

TEST_F(ExcelImportTest, WidthsInPointsBecomePixelsRoundedHalfToEven) {
    // A point counts as one pixel, and only the rounding changes the number: 48.5 goes to the even
    // 48 and 49.5 to the even 50.
    const std::pair<double, int> cases[] = {{48, 48}, {48.5, 48}, {49.5, 50}, {8.43, 8}};
    fillSheets(1, 4);
    for (int c = 1; c <= 4; ++c)
        excel.widths[c] = cases[c - 1].first;
    runImport(workbook);
    for (int c = 1; c <= 4; ++c)
        EXPECT_EQ(grid().colWidth(c), cases[c - 1].second) << "width " << cases[c - 1].first;
}

TEST_F(ExcelImportTest, TheFontSizeRightOfTheBlockSetsTheFontAndRowHeightUnclamped) {
    struct Case {
        double size;
        QString shown;
        int rowHeight;
    };
    // The expected heights fit 1.7 times the size shown: 11 gives 18.7 and so 19, 6 gives 10.2 and
    // so 10. The size is rounded first: 10.5 becomes 10 and gives 17, whereas 10.5 itself would
    // give 17.85 and so 18. The sizes 6 and 20 pass through without being limited.
    const Case cases[] = {{11, "11", 19}, {20, "20", 34}, {6, "6", 10}, {10.5, "10", 17}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.size);
        // The previous round's import set Modified. Left set, it would bring up the save-changes
        // prompt, for which no answer is scripted.
        window->Modified = false;
        fillSheets(2, 3);
        excel.fontSizes.clear();
        excel.fontSizes[3] = 99; // a copied column's cell does not count
        excel.fontSizes[4] = k.size;
        runImport(workbook);
        EXPECT_EQ(window->fontti->text(), k.shown);
        EXPECT_EQ(window->FontSize, k.shown);
        EXPECT_EQ(grid().defaultRowHeight(), k.rowHeight);
        EXPECT_EQ(grid().fontSize(), k.shown.toInt());
    }
}

TEST_F(ExcelImportTest, ASheetOfOneUsedRowGivesAGridOfOneRow) {
    fillSheets(1, 2);
    runImport(workbook);
    EXPECT_EQ(grid().rowCount(), 1);
    EXPECT_EQ(row(0), QStringList({"", "r1c1", "r1c2"}));
}

TEST_F(ExcelImportTest, TheProgressBarMovesOnceForEveryRowBeforeItIsCopied) {
    fillSheets(3, 2);
    // Three rows do not divide 100 evenly: 33.3 and 66.7 are rounded to 33 and 67. Each position
    // appears twice because a row has two cells.
    std::vector<int> positions;
    excel.onCall = [&](const QString& call) {
        if (call == "Cell.Value") {
            EXPECT_TRUE(window->progress->isVisible());
            positions.push_back(window->prog->position());
        }
    };
    runImport(workbook);
    EXPECT_EQ(positions, std::vector<int>({33, 33, 67, 67, 100, 100}));
}

TEST_F(ExcelImportTest, AFailureInAnyOfTheFirstFiveStepsGoesOnThroughTheOfficeSuiteSilently) {
    // These steps all come before the first cell is read, so the import can still start over
    // through the office suite without leaving a half-copied grid. The check that "Cell.Value" was
    // not called confirms it. A failure after that point is not passed on to the office, as the
    // failed-cell test shows.
    const QString steps[] = {"create", "Workbooks", "Open", "Columns", "Rows"};
    for (const QString& step : steps) {
        SCOPED_TRACE(step.toStdString());
        window->Modified = false;
        excel = ExcelDouble();
        office = OfficeDouble();
        fillSheets(2, 3);
        excel.failCreate = step == "create";
        excel.failingMember = step;
        runImport(workbook);
        EXPECT_EQ(office.created, 1);
        EXPECT_EQ(row(1), QStringList({"", "r2c1", "r2c2", "r2c3"}));
        EXPECT_TRUE(window->Modified);
        EXPECT_FALSE(window->progress->isVisible());
        // An Excel that did start is not left running unseen.
        EXPECT_EQ(excel.called("Excel.quit"), step != "create");
        EXPECT_EQ(excel.liveObjects, 0);
        EXPECT_FALSE(excel.called("Cell.Value"));
        EXPECT_TRUE(dialogs.allConsumed());
    }
}

TEST_F(ExcelImportTest, WhenExcelCannotBeClosedTheUserIsToldAndExcelIsShown) {
    fillSheets(2, 2);
    excel.failingMember = QStringLiteral("Close");
    // Each "Excel.Visible" call overwrites this, so the last one decides. allConsumed() turns true
    // once the scripted message has been shown, which makes the value tell whether Excel was shown
    // before or after it.
    bool visibleAtMessage = true;
    choose(workbook);
    dialogs.expectInformation(QStringLiteral("Ei voinut sulkea MS Exceli:ä!"));
    excel.onCall = [&](const QString& call) {
        if (call == "Excel.Visible")
            visibleAtMessage = dialogs.allConsumed();
    };
    run();
    EXPECT_TRUE(excel.visible);
    EXPECT_TRUE(visibleAtMessage) << "Excel is shown after the message";
    EXPECT_TRUE(window->Modified) << "the import is complete";
    EXPECT_EQ(row(1), QStringList({"", "r2c1", "r2c2"}));
    EXPECT_FALSE(window->progress->isVisible());
}

// A cell that has no text form (an error value) ends the command with the error; the
// panel does not stay up and Excel does not stay running.
TEST_F(ExcelImportTest, AFailedCellEndsTheCommandWithTheErrorAndClosesExcel) {
    fillSheets(3, 2);
    // Excel's order, row first and from 1, so this is B2. A2 has been copied by then and stays.
    // Copying has begun, so the office suite is not tried, and the exception leaves avaaexcel() to
    // be shown by runCommand as an error rather than an information message.
    excel.failingCell = std::make_pair(2, 2);
    choose(workbook);
    dialogs.expectError(ExpectedText::containing(QStringLiteral("Error")));
    run();
    EXPECT_EQ(row(0), QStringList({"", "r1c1", "r1c2"}));
    EXPECT_EQ(row(1), QStringList({"", "r2c1", ""}));
    EXPECT_FALSE(window->Modified);
    EXPECT_FALSE(window->progress->isVisible());
    EXPECT_TRUE(excel.called("Excel.quit"));
    EXPECT_EQ(office.created, 0);
    EXPECT_EQ(excel.liveObjects, 0);
}

} // namespace
