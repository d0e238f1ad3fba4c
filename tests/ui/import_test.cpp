// "Muuta" > "Tuo Excel dokumentti.." through the main window, against the scripted
// doubles of Excel and of the office suite. What the copy itself does to the grid is the
// rule's (tests/import/officeimport_test.cpp); here is what the window does around it.

#include "common/mainwindow.h"
#include "common/nonregular.h"
#include "common/officedoubles.h"
#include "common/qstringprint.h"
#include "import/officeimport.h"
#include "platform/handler.h"
#include "platform/xiwidgets.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

// Both doubles are registered under these names by the BackendScope members of ImportJourney, so a
// creation request for either name reaches a double.
const QString kExcel = QStringLiteral("Excel.Application");
const QString kOffice = QStringLiteral("com.sun.star.ServiceManager");
// The setup the import's open dialog is expected to have: choose() and the cancelled dialog both
// compare against it, so a change to the filter or the start folder shows up in each test that
// scripts the dialog.
const FileDialogSetup kImportDialog{QStringLiteral("Excel [*.xls]|*.xls"), QStringLiteral("."),
                                    QString(), QString()};

// Both doubles stand ready in each test. Excel is asked first and the office suite takes over when
// Excel cannot be created or cannot open the workbook, so a derived fixture picks the path by
// making Excel's creation fail or not.
class ImportJourney : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        workbook = makeFile(QStringLiteral("kokoelma.xls"));
    }

    // The file has to exist because the window checks the path before starting an application; the
    // cell texts come from the doubles. The open is checked with EXPECT because ASSERT needs a
    // function returning void.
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
        // Tests that expect no escaping error may trigger the action directly; those that script
        // expectError need this wrapper, since it is what turns the error into a box.
        runCommand(window->dialogs(), [this] { window->ui().importAction->trigger(); });
    }
    void runImport(const QString& path) {
        choose(path);
        run();
    }

    // Column 0 is included, and the import leaves it empty: sheet column 1 lands in grid column 1,
    // while sheet row 1 becomes grid row 0. A 2 x 2 sheet therefore gives row(1) as "", "r2c1",
    // "r2c2".
    QStringList row(int r) {
        QStringList texts;
        for (int c = 0; c < cells().cols(); ++c)
            texts << cells().text(c, r);
        return texts;
    }

    // A sheet of `rows` x `cols` texts "r<row>c<col>" in both doubles, in the cells
    // each counts from.
    void fillSheets(int rows, int cols) {
        // Excel's double takes counts, the office's the last index from zero: 3 rows and 2 columns
        // become usedRows 3 and usedCols 2, but endRow 2 and endCol 1.
        excel.usedRows = rows;
        excel.usedCols = cols;
        office.endRow = rows - 1;
        office.endCol = cols - 1;
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= cols; ++c) {
                QString text = QStringLiteral("r%1c%2").arg(r).arg(c);
                // The keys differ in order as well as in base: Excel's is row then column from 1,
                // the office's column then row from 0. The text "r3c2" is stored under {3, 2} for
                // Excel and {1, 2} for the office. Old entries are not cleared, so a loop that
                // wants a clean sheet assigns a fresh double first.
                excel.values[{r, c}] = text;
                office.shown[{c - 1, r - 1}] = text;
            }
        }
    }

    // A font size of the user's own, away from the default.
    void setFontSize12() { window->document().setFontSize(12); }
    void expectFontSize12() {
        EXPECT_EQ(window->ui().fontti->text(), "12");
        EXPECT_EQ(window->FontSize(), "12");
        EXPECT_EQ(grid().defaultRowHeight(), 21);
        EXPECT_EQ(grid().fontSize(), 12);
    }

    // The state after the old catalogue has been emptied and nothing imported. The 15 rows differ
    // from the 30 a test starts with, so the count itself shows that the emptying ran. Row 0 and
    // column 0 are checked too, so titles have to go as well.
    void expectEmptiedCatalogue() {
        EXPECT_EQ(grid().rowCount(), 15);
        EXPECT_EQ(grid().colCount(), 11) << "the column count stays";
        for (int r = 0; r < 15; ++r)
            EXPECT_EQ(row(r).join(QString()), QString()) << "row " << r;
        EXPECT_TRUE(window->FileName().isEmpty());
        EXPECT_TRUE(window->ui().Label10->text().isEmpty());
        EXPECT_FALSE(window->Modified());
        EXPECT_FALSE(window->ui().progress->isVisible());
    }

    QTemporaryDir folder;
    QString workbook;
    // The doubles must be declared before the scopes: the scopes' initialisers call factory() on
    // them, and reverse destruction ends the scopes while the doubles still exist.
    ExcelDouble excel;
    OfficeDouble office;
    BackendScope excelScope{kExcel, excel.factory()};
    BackendScope officeScope{kOffice, office.factory()};
};

// Excel is not there, as on Linux: its creation fails.
class OfficeImport : public ImportJourney {
protected:
    void SetUp() override {
        ImportJourney::SetUp();
        // The failed attempt still counts in excel.created. Assigning a fresh ExcelDouble would
        // drop this flag, so the tests of this fixture renew only the office double.
        excel.failCreate = true;
    }
};

// Excel can be created here and so gets the workbook first; the office double is there to show
// whether the import fell back to it.
class ExcelImport : public ImportJourney {};

// ---- before the copy ---------------------------------------------------------------------

TEST_F(OfficeImport, CancelAtTheSaveChangesPromptChangesNothing) {
    cells().setText(3, 4, QStringLiteral("vanha"));
    window->document().setTitle(QStringLiteral("vanha"));
    window->document().setFileName(QStringLiteral("/tmp/vanha.xls"));
    window->document().markModified();
    // No open dialog is scripted after this prompt: Cancel has to end the command before the
    // catalogue is emptied and before a file is asked for.
    dialogs.expectMessage(QStringLiteral("Tiedostoa vanha muokattu, tallennetaanko? "),
                          MsgType::Confirmation, MsgButton::Yes | MsgButton::No | MsgButton::Cancel,
                          MsgButton::Cancel);
    window->ui().importAction->trigger();
    EXPECT_EQ(cells().text(3, 4), "vanha");
    EXPECT_EQ(grid().rowCount(), 30);
    EXPECT_EQ(window->FileName(), "/tmp/vanha.xls");
    EXPECT_EQ(window->ui().Label10->text(), "vanha");
    EXPECT_TRUE(window->Modified());
    EXPECT_EQ(excel.created + office.created, 0);
}

TEST_F(OfficeImport, NoAtTheSaveChangesPromptGoesOnToTheImport) {
    cells().setText(3, 4, QStringLiteral("vanha"));
    window->document().markModified();
    fillSheets(2, 2);
    dialogs.expectMessage(ExpectedText::containing(QStringLiteral("tallennetaanko")),
                          MsgType::Confirmation, MsgButton::Yes | MsgButton::No | MsgButton::Cancel,
                          MsgButton::No);
    runImport(workbook);
    EXPECT_EQ(row(1), QStringList({"", "r2c1", "r2c2"}));
    EXPECT_TRUE(window->Modified());
}

// The emptying comes before the file dialog, so cancelling the dialog does not bring the old
// catalogue back. No save prompt is scripted, because the texts are written without marking the
// catalogue modified.
TEST_F(OfficeImport, CancellingTheDialogLeavesAnEmptiedCatalogueOf15Rows) {
    cells().setText(3, 4, QStringLiteral("vanha"));
    cells().setText(2, 0, QStringLiteral("Otsikko"));
    cells().setText(0, 7, QStringLiteral("x"));
    window->document().setFileName(folder.filePath(QStringLiteral("vanha.xls")));
    window->document().setTitle(QStringLiteral("vanha"));
    dialogs.expectOpen(std::nullopt, kImportDialog);
    window->ui().importAction->trigger();
    expectEmptiedCatalogue();
    EXPECT_EQ(excel.created + office.created, 0) << "no application is started";
}

TEST_F(OfficeImport, AMissingFileOrAFolderIsReportedAndNothingIsStarted) {
    // A folder with the right ending passes both a test of the name and a test of mere existence,
    // so it shows that the window also asks what kind of entry the path is.
    const QString folderNamedXls = folder.filePath(QStringLiteral("kansio.xls"));
    ASSERT_TRUE(QDir().mkpath(folderNamedXls));
    for (const QString& path : {folder.filePath(QStringLiteral("poissa.xls")), folderNamedXls}) {
        SCOPED_TRACE(path.toStdString());
        // Written again on each pass, since the pass before has emptied the grid and the check
        // would otherwise find nothing to clear.
        cells().setText(3, 4, QStringLiteral("vanha"));
        choose(path);
        dialogs.expectInformation(QStringLiteral("Tiedostoa ei löydy!"));
        run();
        expectEmptiedCatalogue();
        EXPECT_EQ(excel.created + office.created, 0);
        EXPECT_TRUE(dialogs.allConsumed());
    }
}

// A workbook's name that stands for a FIFO or a device is refused before any office is
// started: the office would wait on it, or read it without end.
TEST_F(OfficeImport, AWorkbookThatIsNoRegularFileIsRefusedAndNothingIsStarted) {
    for (const NonRegularName& name : nonRegularNames(folder.path(), "kirja.xls")) {
        SCOPED_TRACE(name.kind);
        cells().setText(3, 4, QStringLiteral("vanha"));
        const FifoGuard guard({name.path});
        choose(name.path);
        // This refusal arrives as an error that leaves the command, unlike the information box for
        // a missing file, so it must go through run().
        dialogs.expectError(notOpened(name));
        run();
        expectEmptiedCatalogue();
        EXPECT_EQ(excel.created + office.created, 0);
        EXPECT_TRUE(dialogs.allConsumed());
    }
}

TEST_F(OfficeImport, NamesNotEndingExactlyInDotXlsAreRefusedSilently) {
    // The files are really created, so the refusal comes from the name and not from a missing
    // file. The comparison is case-sensitive: "ISOT.XLS" and "kirja.Xls" fail as "uusi.xlsx" does.
    // Apart from the open dialog no box is scripted, which is what makes the refusal silent.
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

// ---- the progress panel ------------------------------------------------------------------

TEST_F(ImportJourney, TheProgressPanelIsShownFromZeroWhileCopyingAndHiddenAfter) {
    struct Case {
        const char* path;
        bool excelThere;
        QString firstCall; // the first call to the application that copies
        QString cellRead;
    };
    const Case cases[] = {
        {"Excel", true, "Workbooks.Open", "Cell.Value"},
        {"the office suite", false, "ServiceManager.CreateInstance", "Cell.getstring"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        // The pass before left an imported, modified catalogue, which would bring up the save
        // prompt that is not scripted here.
        window->document().markUnmodified();
        // Fresh state is assigned into the same objects because the registered factories belong to
        // them. It also replaces the onCall of the pass before, which refers to vectors that no
        // longer exist. failCreate has to be set after this, or it would be lost.
        excel = ExcelDouble();
        office = OfficeDouble();
        excel.failCreate = !k.excelThere;
        fillSheets(3, 2);
        // With the bar away from zero, a reading of 0 at the first call proves that the import
        // reset it.
        window->ui().prog->setPosition(70); // where an earlier import left it
        std::vector<int> atFirstCall;
        std::vector<int> atCells;
        // Called by the doubles during the copy, so it sees the panel as it stands at that moment.
        // On the office path the first CreateInstance goes to atFirstCall, later ones are skipped
        // because that vector is no longer empty, and each Cell.getstring goes to atCells.
        auto watch = [&](const QString& call) {
            // The first call only: the office is asked for more than one service.
            if ((call != k.firstCall || !atFirstCall.empty()) && call != k.cellRead)
                return;
            EXPECT_TRUE(window->ui().progress->isVisible()) << call.toStdString();
            (call == k.firstCall ? atFirstCall : atCells).push_back(window->ui().prog->position());
        };
        excel.onCall = watch;
        office.onCall = watch;

        runImport(workbook);

        EXPECT_EQ(atFirstCall, std::vector<int>({0}));
        // Three rows of two columns make six cell reads. ASSERT is needed because front() and
        // back() are undefined on an empty vector.
        ASSERT_EQ(atCells.size(), 6u);
        EXPECT_GT(atCells.front(), 0) << "the bar moves before the first row";
        EXPECT_EQ(atCells.back(), 100) << "and is full at the last";
        EXPECT_FALSE(window->ui().progress->isVisible());
        EXPECT_TRUE(window->Modified());
    }
}

// ---- the office suite's path ------------------------------------------------------------

TEST_F(OfficeImport, TheCopiedSheetLeavesAnUnnamedModifiedCatalogueAndTheFontSizeAsItWas) {
    // A size other than the default shows that this path leaves the font alone, whereas Excel's
    // path takes the size from the workbook.
    setFontSize12();
    fillSheets(3, 4);
    runImport(workbook);
    EXPECT_EQ(excel.created, 1) << "Excel is asked first";
    EXPECT_EQ(office.created, 1);
    EXPECT_EQ(office.loadedUrl, officeFileUrl(workbook));
    // One column more than the sheet's four, for the empty column 0; the rows match the sheet's
    // three exactly.
    EXPECT_EQ(grid().colCount(), 5);
    EXPECT_EQ(grid().rowCount(), 3);
    EXPECT_EQ(row(2), QStringList({"", "r3c1", "r3c2", "r3c3", "r3c4"}));
    EXPECT_TRUE(window->Modified());
    EXPECT_TRUE(window->FileName().isEmpty());
    EXPECT_TRUE(window->ui().Label10->text().isEmpty());
    expectFontSize12();
    EXPECT_TRUE(dialogs.allConsumed());
}

TEST_F(OfficeImport, TextsTooLongForAWorksheetCellAreCutAndTheUserIsToldHowMany) {
    for (bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce ? "the sheet written at once" : "cell by cell");
        office = OfficeDouble();
        office.writesSheetText = atOnce;
        fillSheets(2, 3);
        // The limit is 65527, so one text is far over it and the other, at 65528, by a single
        // character; both count in the message. The key {1, 1} is the second column and second row
        // from zero, which lands in grid column 2, row 1.
        office.shown[{1, 1}] = QStringLiteral("x").repeated(70000);
        office.shown[{2, 1}] = QStringLiteral("y").repeated(65528);
        choose(workbook);
        dialogs.expectInformation(cutCellsMessage(2));
        run();
        EXPECT_TRUE(dialogs.allConsumed());
        EXPECT_EQ(cells().cell(2, 1), std::string(65527, 'x'));
        EXPECT_EQ(cells().cell(3, 1), std::string(65527, 'y'));
        EXPECT_EQ(cells().text(1, 1), "r2c1");
        EXPECT_TRUE(window->Modified());
        EXPECT_FALSE(window->ui().progress->isVisible());
        window->document().markUnmodified();
    }
}

TEST_F(OfficeImport, WhenTheOfficeFailsTheUserIsToldToInstallIt) {
    struct Case {
        const char* what;
        bool failCreate;
        std::optional<std::pair<int, int>> failingCell;
        const char* reason;
    };
    const Case cases[] = {
        {"no office", true, std::nullopt,
         "Syy: toimisto-ohjelmaa ei löytynyt tai se ei käynnistynyt."},
        {"a cell fails mid-copy", false, std::make_pair(1, 1),
         "Syy: toimisto-ohjelma ei voinut lukea työkirjaa."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        office = OfficeDouble();
        fillSheets(3, 2);
        office.failCreate = k.failCreate;
        office.failingCell = k.failingCell;
        choose(workbook);
        dialogs.expectInformation(officeMissingMessage() + '\n' + QString::fromUtf8(k.reason));
        run();
        EXPECT_TRUE(dialogs.allConsumed());
        EXPECT_FALSE(window->Modified());
        EXPECT_FALSE(window->ui().progress->isVisible());
    }
}

// ---- Excel's path -----------------------------------------------------------------------

TEST_F(ExcelImport, TheTitleRowsFontSizeGoesToTheFontBoxAndRowHeightUnclamped) {
    struct Case {
        double size;
        QString shown;
        int rowHeight;
    };
    // 20 and 6 are beyond what the font box itself allows.
    const Case cases[] = {{11, "11", 19}, {20, "20", 34}, {6, "6", 10}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.size);
        excel = ExcelDouble();
        window->document().markUnmodified();
        fillSheets(2, 3);
        // The size is stored under 4, one more than the three columns filled above, and the window
        // is expected to take it from there.
        excel.fontSizes[4] = k.size;
        runImport(workbook);
        EXPECT_EQ(window->ui().fontti->text(), k.shown);
        EXPECT_EQ(window->FontSize(), k.shown);
        EXPECT_EQ(grid().defaultRowHeight(), k.rowHeight);
        EXPECT_EQ(grid().fontSize(), k.shown.toInt());
        EXPECT_EQ(excel.openedFile, workbook);
        EXPECT_EQ(row(1), QStringList({"", "r2c1", "r2c2", "r2c3"}));
        EXPECT_TRUE(window->Modified());
        EXPECT_TRUE(excel.called("Excel.quit")) << "Excel is closed";
        EXPECT_FALSE(excel.visible);
        // Every object handed out must have been released as well as quit called, since a held
        // reference can keep a real Excel process alive.
        EXPECT_EQ(excel.liveObjects, 0);
        EXPECT_EQ(office.created, 0) << "the office suite is not needed";
        EXPECT_TRUE(dialogs.allConsumed());
    }
}

TEST_F(ExcelImport, WhenExcelCannotBeClosedTheUserIsToldAndThenExcelIsShown) {
    fillSheets(2, 2);
    excel.failingMember = QStringLiteral("Close");
    // Stays empty if Excel is never made visible, so the comparison with true below fails in that
    // case as well as when Excel appears before the message. A later Excel.Visible call overwrites
    // an earlier one.
    std::optional<bool> messageShownBeforeExcel;
    choose(workbook);
    dialogs.expectInformation(QStringLiteral("Ei voinut sulkea MS Exceli:ä!"));
    excel.onCall = [&](const QString& call) {
        if (call == "Excel.Visible")
            messageShownBeforeExcel = dialogs.allConsumed();
    };
    run();
    EXPECT_TRUE(excel.visible);
    EXPECT_EQ(messageShownBeforeExcel, true) << "Excel is shown after the message";
    EXPECT_TRUE(window->Modified()) << "the import is complete";
    EXPECT_EQ(row(1), QStringList({"", "r2c1", "r2c2"}));
    EXPECT_FALSE(window->ui().progress->isVisible());
}

// A cell that has no text form (an error value) ends the command with the error; the
// panel does not stay up and Excel does not stay running.
TEST_F(ExcelImport, AFailedCellEndsTheCommandWithTheErrorBoxAndLetsExcelGo) {
    setFontSize12();
    fillSheets(3, 2);
    // Row 2, column 2 of three rows, so the copy is under way. A failure at this stage does not
    // hand the workbook to the office suite, unlike a failure to open it, and office.created must
    // stay 0.
    excel.failingCell = std::make_pair(2, 2);
    choose(workbook);
    dialogs.expectError(ExpectedText::containing(QStringLiteral("Error")));
    run();
    EXPECT_TRUE(dialogs.allConsumed());
    EXPECT_FALSE(window->Modified());
    EXPECT_FALSE(window->ui().progress->isVisible());
    expectFontSize12();
    EXPECT_TRUE(excel.called("Excel.quit"));
    EXPECT_FALSE(excel.visible);
    EXPECT_EQ(excel.liveObjects, 0);
    EXPECT_EQ(office.created, 0);
}

TEST_F(ExcelImport, WhenExcelCannotOpenTheWorkbookTheOfficeSuiteImportsItSilently) {
    // A failure at either of these steps leads to the office suite. Excel must still be quit and
    // its objects released, and the user sees no message because the second attempt succeeds.
    for (const QString& step : {QStringLiteral("Open"), QStringLiteral("Rows")}) {
        SCOPED_TRACE(step.toStdString());
        window->document().markUnmodified();
        excel = ExcelDouble();
        office = OfficeDouble();
        fillSheets(2, 3);
        excel.failingMember = step;
        runImport(workbook);
        EXPECT_TRUE(excel.called("Excel.quit"));
        EXPECT_EQ(excel.liveObjects, 0);
        EXPECT_EQ(office.created, 1);
        EXPECT_EQ(office.loadedUrl, officeFileUrl(workbook));
        EXPECT_EQ(row(1), QStringList({"", "r2c1", "r2c2", "r2c3"}));
        EXPECT_TRUE(window->Modified());
        EXPECT_FALSE(window->ui().progress->isVisible());
        EXPECT_TRUE(dialogs.allConsumed());
    }
}

} // namespace
