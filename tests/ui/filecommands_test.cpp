/*
 * Runs the main window's New, Open, Save, Save as and Exit commands through their actions, and the
 * close box through close(), then checks the grid, the title, the file name, the Modified flag and
 * the bytes on disk. Dialogs come up while the command is still running, so a test queues the
 * expected ones with their answers first and triggers afterwards. The title and the file name are
 * separate pieces of document state: prompts show the title, while saving goes by the file name. A
 * command that may discard changes has to get past the save-changes prompt, and past the save
 * itself when the answer is Yes, before it touches the grid.
 */
#include "common/filebytes.h"
#include "common/mainwindow.h"
#include "files/worksheet.h"
#include "platform/handler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The leading space separates a title from the text. With an empty title the message is "Tiedostoa
// " plus this, so two spaces stand before "muokattu", and the expected strings must keep both.
const QString kPrompt = QStringLiteral(" muokattu, tallennetaanko? ");
const MsgButtons kYesNoCancel = MsgButton::Yes | MsgButton::No | MsgButton::Cancel;

// Fixture for the file commands. The window, the dialog queue and the cells come from
// MainWindowTest; this class adds ways to make unsaved changes and files to open.
class FileCommands : public MainWindowTest {
protected:
    QString path(const QString& name) { return dir.filePath(name); }
    // Writes straight into the model at column 3, row 4 and sets the modified flag itself, since
    // the save-changes prompt goes by that flag and not by the cell contents.
    void edit(const char* text) {
        cells().setCell(3, 4, text);
        window->document().markModified();
    }
    // For catalogues of two data columns, where (3, 4) lies outside the grid.
    void editFirstCell(const char* text) {
        cells().setCell(1, 1, text);
        window->document().markModified();
    }
    // A worksheet of our own: 3 data columns, 4 rows.
    QString makeWorksheet(const QString& name, int fontSize = 12) {
        GridModel m;
        // The count includes column 0, so four columns leave data columns 1 to 3. Row 0 is the
        // heading row, and the first data row is row 1.
        m.setCols(4);
        m.setRows(4);
        m.setCell(1, 0, "Nimi");
        m.setCell(2, 0, "Vuosi");
        m.setCell(1, 1, "Markka");
        m.setCell(2, 1, "1952");
        // These widths add up to 300, which the window width test below builds on.
        m.setColWidth(1, 150);
        m.setColWidth(2, 60);
        m.setColWidth(3, 90);
        writeBytes(path(name), writeWorksheet(m, fontSize));
        return path(name);
    }
    // GoogleTest makes a new fixture for each test, so names such as kirjat.xls can be reused
    // between tests. Rounds of a loop inside one test do share the folder.
    QTemporaryDir dir;
};

} // namespace

TEST_F(FileCommands, NewAsksFirstAndCancelKeepsEverything) {
    edit("keep");
    window->document().setTitle("kirjat");
    window->document().setFileName(path("kirjat.xls"));
    // The prompt names the title "kirjat", not the path that was set beside it.
    dialogs.expectMessage("Tiedostoa kirjat" + kPrompt, MsgType::Confirmation, kYesNoCancel,
                          MsgButton::Cancel);
    window->ui().newAction->trigger();
    EXPECT_EQ(cells().cell(3, 4), "keep");
    EXPECT_TRUE(window->Modified());
    EXPECT_EQ(window->document().title(), "kirjat");
    // The size panel is the step after the prompt, so its staying hidden shows that New stopped at
    // Cancel.
    EXPECT_FALSE(window->ui().uusi->isVisible());
}

TEST_F(FileCommands, NewWithNoEmptiesTheGridAndShowsTheSizePanel) {
    edit("gone");
    window->document().setFileName(path("x.xls"));
    dialogs.expectMessage("Tiedostoa " + kPrompt, MsgType::Confirmation, kYesNoCancel,
                          MsgButton::No);
    window->ui().newAction->trigger();
    EXPECT_EQ(cells().cell(3, 4), "");
    EXPECT_FALSE(window->Modified());
    EXPECT_EQ(window->FileName(), "");
    EXPECT_EQ(window->document().title(), "");
    EXPECT_TRUE(window->ui().uusi->isVisible());
    // The file was never written before the command, so its absence shows that No skips the save
    // and does not merely leave old bytes in place.
    EXPECT_FALSE(QFile::exists(path("x.xls")));
}

TEST_F(FileCommands, NewWithYesButSaveAsCancelledKeepsTheUnsavedCatalogue) {
    edit("precious");
    dialogs.expectMessage("Tiedostoa " + kPrompt, MsgType::Confirmation, kYesNoCancel,
                          MsgButton::Yes);
    // There is no file name yet, so Yes leads on to the save dialog, and nullopt stands for
    // cancelling it. A save cancelled there must stop New as well, or the cell would be lost
    // although the user asked to keep it.
    dialogs.expectSave(std::nullopt);
    window->ui().newAction->trigger();
    EXPECT_EQ(cells().cell(3, 4), "precious");
    EXPECT_TRUE(window->Modified());
    EXPECT_FALSE(window->ui().uusi->isVisible());
}

TEST_F(FileCommands, NewWithYesSavesToTheFileFirst) {
    edit("saved");
    window->document().setFileName(path("k.xls"));
    dialogs.expectMessage("Tiedostoa " + kPrompt, MsgType::Confirmation, kYesNoCancel,
                          MsgButton::Yes);
    window->ui().newAction->trigger();
    // Together with the empty cell checked next, this fixes the order: the save has to run before
    // the grid is emptied, or the worksheet would lack the text.
    EXPECT_TRUE(fileBytes(path("k.xls")).contains("saved"));
    EXPECT_EQ(cells().cell(3, 4), "");
}

TEST_F(FileCommands, PromptShowsATitleWithPercentUnchanged) {
    edit("x");
    // A title run through a printf-style format would lose its "%s" or read an argument that is
    // not there, so the expected message holds it letter for letter.
    window->document().setTitle("50% %s");
    dialogs.expectMessage("Tiedostoa 50% %s" + kPrompt, MsgType::Confirmation, kYesNoCancel,
                          MsgButton::Cancel);
    window->ui().newAction->trigger();
    EXPECT_FALSE(window->ui().uusi->isVisible()) << "Cancel stops the command";
    EXPECT_TRUE(window->Modified());
    // The cell still holds "x" here; clearing the flag alone is enough to silence the prompt.
    window->document().markUnmodified();
    window->ui().newAction->trigger();
    EXPECT_TRUE(window->ui().uusi->isVisible()) << "nothing is asked without changes";
}

// Rows and columns are kept as the text typed into the fields, so that "abc" and an empty field
// can be tried like numbers.
struct SizeCase {
    const char* rows;
    const char* cols;
    bool accepted;
};

TEST_F(FileCommands, SizePanelAcceptsOnlyItsRanges) {
    // The limits are tried from both sides: 4 and 5, 254 and 255 for columns, 4 and 5, 16380 and
    // 16381 for rows. A refused pair has just one bad field, so the other field cannot be the
    // cause of the refusal.
    const SizeCase cases[] = {{"30", "4", false},     {"30", "255", false},  {"4", "10", false},
                              {"16381", "10", false}, {"abc", "10", false},  {"30", "", false},
                              {"5", "5", true},       {"16380", "254", true}};
    for (const SizeCase& c : cases) {
        // Sets a known size before each round, so a refused size is compared with 11 columns and
        // 30 rows and not with what the previous round left.
        grid().setColCount(11);
        grid().setRowCount(30);
        window->showCentred(window->ui().uusi);
        window->ui().uusi->le1->setText(c.rows);
        window->ui().uusi->le2->setText(c.cols);
        if (!c.accepted)
            dialogs.expectInformation("rivejä (5-16380)\nSarakkeita (5-254)");
        window->ui().uusi->XiButton4->click();
        EXPECT_EQ(window->ui().uusi->isVisible(), !c.accepted) << c.rows << " x " << c.cols;
        if (c.accepted) {
            // The fields count data rows and columns, while the grid also counts row 0 and column
            // 0: "5" gives 6, and "254" columns give 255.
            EXPECT_EQ(grid().rowCount(), QString(c.rows).toInt() + 1);
            EXPECT_EQ(grid().colCount(), QString(c.cols).toInt() + 1);
            // The first and the last data column are checked, so that columns added by a larger
            // size are known to get the width too.
            EXPECT_EQ(grid().colWidth(1), 100);
            EXPECT_EQ(grid().colWidth(grid().colCount() - 1), 100);
        } else {
            EXPECT_EQ(grid().rowCount(), 30);
            EXPECT_EQ(grid().colCount(), 11);
        }
    }
    // Choosing a size is not an edit: even the accepted rounds leave nothing to save.
    EXPECT_FALSE(window->Modified());
}

TEST_F(FileCommands, OpenThenCancelAtThePromptKeepsTheCatalogue) {
    QString file = makeWorksheet("toinen.xls");
    edit("mine");
    window->document().setTitle("oma");
    window->document().setFileName(path("oma.xls"));
    // The file is picked before the question about unsaved changes is put, so Cancel has to
    // discard a choice already made and leave the open catalogue as it was.
    dialogs.expectOpen(file, window->openDialogSetup());
    dialogs.expectMessage("Tiedostoa oma" + kPrompt, MsgType::Confirmation, kYesNoCancel,
                          MsgButton::Cancel);
    window->ui().openAction->trigger();
    EXPECT_EQ(cells().cell(3, 4), "mine");
    EXPECT_EQ(window->FileName(), path("oma.xls"));
    EXPECT_EQ(window->document().title(), "oma");
}

TEST_F(FileCommands, OpenOurWorksheetShowsItsNameSizeAndFitsTheWidth) {
    QString file = makeWorksheet("kolikot.xls", 14);
    dialogs.expectOpen(file);
    window->ui().openAction->trigger();
    EXPECT_EQ(window->document().title(), "kolikot");
    EXPECT_EQ(window->FileName(), file);
    EXPECT_EQ(window->ui().fontti->text(), "14");
    // The row height follows the font size stored in the worksheet: 14 gives 24.
    EXPECT_EQ(grid().defaultRowHeight(), 24);
    EXPECT_EQ(grid().colCount(), 4);
    EXPECT_EQ(grid().rowCount(), 4);
    EXPECT_EQ(cells().text(1, 1), "Markka");
    // The sum is 364, below the least width of 700, so the floor decides here and not the columns.
    EXPECT_EQ(window->frameGeometry().width(), 700) << "150 + 60 + 90 + 4 + 60 is raised to 700";
    EXPECT_FALSE(window->Modified());
    EXPECT_TRUE(window->ui().openDialogName.isEmpty());
}

TEST_F(FileCommands, OpenAForeignWorksheetWarnsAndSearches) {
    dialogs.expectOpen(QStringLiteral(KOKOELMO_TEST_DATA "/gn_biff5.xls"));
    // Matches a part of the message. The warning does not end the command: the cells are loaded
    // and the title is taken from the file name.
    dialogs.expectInformation(ExpectedText::containing("aikaisemmalla versiolla"));
    window->ui().openAction->trigger();
    EXPECT_TRUE(window->ui().CellsLoaded);
    EXPECT_EQ(window->document().title(), "gn_biff5");
}

TEST_F(FileCommands, OpenAFileCutShortSaysItAndForgetsTheName) {
    QString file = makeWorksheet("rikki.xls");
    QByteArray bytes = fileBytes(file);
    // The start of the file stays valid, so reading fails halfway, after cells have already
    // reached the grid.
    writeBytes(file, bytes.left(bytes.size() - 95)); // into the last text record
    window->document().setFileName(path("vanha.xls"));
    window->document().setTitle("vanha");
    dialogs.expectOpen(file);
    dialogs.expectInformation("Tiedostoa ei voinut avata!");
    window->ui().openAction->trigger();
    // If the name stayed on vanha.xls, the next Save would write the half-read cells over that
    // catalogue.
    EXPECT_EQ(window->FileName(), "");
    EXPECT_EQ(window->document().title(), "") << "cells were loaded, so the title is emptied";
    EXPECT_EQ(cells().text(1, 1), "Markka") << "the cells before the cut stay";
}

TEST_F(FileCommands, NumFileSavesAsAWorksheetBesideIt) {
    QString num = path("kirjat.num");
    // The first line holds the column widths, the second the headings and the rest the data, with
    // tabs between fields.
    writeBytes(num, "100\t80\r\nNimi\tVuosi\r\nMarkka\t1952\r\n");
    dialogs.expectOpen(num);
    window->ui().openAction->trigger();
    EXPECT_EQ(window->document().title(), "kirjat");
    EXPECT_EQ(window->FileName(), num);
    EXPECT_EQ(cells().text(2, 1), "1952");
    QByteArray numBefore = fileBytes(num);
    window->ui().saveAction->trigger();
    // Saving moves the catalogue to the worksheet's name, so later saves go there and not back to
    // the .num file.
    EXPECT_EQ(window->FileName(), path("kirjat.xls"));
    EXPECT_TRUE(QFile::exists(path("kirjat.xls")));
    EXPECT_EQ(fileBytes(num), numBefore) << "the .num file is left untouched";
}

// A catalogue opened from "x.num" is saved as "x.xls". A worksheet already there is
// another catalogue: it is replaced only on Yes, and the next save goes to the
// catalogue's own worksheet without a question.
TEST_F(FileCommands, SavingANumCatalogueOverAnotherWorksheetAsksFirst) {
    struct Case {
        const char* name;
        MsgButton answer;
        bool written;
    };
    const Case cases[] = {{"Yes writes", MsgButton::Yes, true},
                          {"No writes nothing", MsgButton::No, false},
                          {"Cancel writes nothing", MsgButton::Cancel, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString num = path("kirjat.num");
        QString xls = path("kirjat.xls");
        // Both files are written anew in each round, because the Yes round replaces the worksheet.
        // Its placeholder text is no worksheet at all; any write to the file shows as a
        // difference.
        writeBytes(num, "100\t80\r\nNimi\tVuosi\r\nMarkka\t1952\r\n");
        writeBytes(xls, "toinen kokoelma");
        dialogs.expectOpen(num);
        window->ui().openAction->trigger();
        editFirstCell("uusi");
        dialogs.expectMessage("Tiedosto on jo olemassa, korvataanko " + xls, MsgType::Confirmation,
                              kYesNoCancel, c.answer);
        window->ui().saveAction->trigger();
        // Checked inside the loop, so that a question that never came up is reported in its own
        // round and does not stay queued for the next one.
        EXPECT_TRUE(dialogs.allConsumed());
        EXPECT_EQ(fileBytes(xls) != "toinen kokoelma", c.written);
        EXPECT_EQ(window->FileName(), c.written ? xls : num);
        EXPECT_EQ(window->Modified(), !c.written);
        if (c.written) {
            editFirstCell("taas");
            window->ui().saveAction->trigger(); // its own worksheet now: no question
            EXPECT_TRUE(fileBytes(xls).contains("taas"));
        }
        // After No and Cancel the changes are still unsaved, and opening the file in the next
        // round would bring up the save-changes prompt, which is not queued.
        window->document().markUnmodified();
    }
}

// Save as with a ".num" name writes the ".xls" beside it: a worksheet there is asked
// about too, and when the user keeps it the catalogue keeps its name and its changes.
TEST_F(FileCommands, SaveAsANumNameAsksBeforeReplacingTheWorksheetBesideIt) {
    QString xls = path("lista.xls");
    writeBytes(xls, "toinen kokoelma");
    editFirstCell("uusi");
    window->document().setTitle("nyt");
    window->document().setFileName(path("nyt.xls"));
    dialogs.expectSave(path("lista.num"));
    // The question names lista.xls although lista.num was chosen, since the worksheet is the file
    // that would be overwritten.
    dialogs.expectMessage("Tiedosto on jo olemassa, korvataanko " + xls, MsgType::Confirmation,
                          kYesNoCancel, MsgButton::No);
    window->ui().saveAsAction->trigger();
    EXPECT_EQ(fileBytes(xls), "toinen kokoelma");
    EXPECT_FALSE(QFile::exists(path("lista.num")));
    EXPECT_EQ(window->FileName(), path("nyt.xls"));
    EXPECT_EQ(window->document().title(), "nyt");
    EXPECT_TRUE(window->Modified());
}

// "Kyllä" at the save-changes prompt saves first; declining to replace another worksheet
// then stops the command, so the unsaved catalogue is not thrown away.
TEST_F(FileCommands, DecliningTheReplacementAtTheSaveChangesPromptStopsNew) {
    QString num = path("kirjat.num");
    QString xls = path("kirjat.xls");
    writeBytes(num, "100\t80\r\nNimi\tVuosi\r\nMarkka\t1952\r\n");
    writeBytes(xls, "toinen kokoelma");
    dialogs.expectOpen(num);
    window->ui().openAction->trigger();
    editFirstCell("uusi");
    dialogs.expectMessage("Tiedostoa kirjat" + kPrompt, MsgType::Confirmation, kYesNoCancel,
                          MsgButton::Yes);
    // This No answers the second question and refuses the overwrite. It must not be taken for a No
    // to saving, which would let New empty the grid.
    dialogs.expectMessage("Tiedosto on jo olemassa, korvataanko " + xls, MsgType::Confirmation,
                          kYesNoCancel, MsgButton::No);
    window->ui().newAction->trigger();
    EXPECT_TRUE(dialogs.allConsumed());
    EXPECT_EQ(fileBytes(xls), "toinen kokoelma");
    EXPECT_EQ(cells().text(1, 1), "uusi");
    EXPECT_TRUE(window->Modified());
    EXPECT_FALSE(window->ui().uusi->isVisible());
}

// Widths beyond what a worksheet stores are held to its range when a ".num" is read, so
// the window's width rule cannot overflow.
TEST_F(FileCommands, HugeAndNegativeWidthsInANumFileAreHeldToTheWorksheetsRange) {
    QString num = path("leveys.num");
    writeBytes(num, "2147483647\t-5\t2147483647\r\nNimi\tVuosi\tHinta\r\n");
    dialogs.expectOpen(num);
    window->ui().openAction->trigger();
    // Limits are applied per column: 2147483647 becomes 1771 and -5 becomes 0.
    EXPECT_EQ(grid().colWidth(1), 1771);
    EXPECT_EQ(grid().colWidth(2), 0);
    EXPECT_EQ(grid().colWidth(3), 1771);
    // The sum is 3606, well above the 700 floor, so it is used as it stands.
    EXPECT_EQ(window->frameGeometry().width(), 1771 + 0 + 1771 + 4 + 60) << "the fit-width rule";
}

TEST_F(FileCommands, SaveAsOverAnExistingFileAsksAndNoWritesNothing) {
    QString file = path("olemassa.xls");
    writeBytes(file, "old bytes");
    edit("new");
    window->document().setTitle("nyt");
    window->document().setFileName(path("nyt.xls"));
    FileDialogSetup setup = window->saveDialogSetup();
    // The dialog is expected to offer the current file's name without its folder.
    setup.fileName = "nyt.xls";
    dialogs.expectSave(file, setup);
    dialogs.expectMessage("Tiedosto on jo olemassa, korvataanko " + file, MsgType::Confirmation,
                          kYesNoCancel, MsgButton::No);
    window->ui().saveAsAction->trigger();
    EXPECT_EQ(fileBytes(file), "old bytes");
    EXPECT_EQ(window->FileName(), path("nyt.xls"));
    EXPECT_EQ(window->document().title(), "nyt");
    EXPECT_TRUE(window->Modified());

    // The second round starts from what No left behind: the name is still nyt.xls and the changes
    // are unsaved. With Yes the file, the name and the title change together.
    dialogs.expectSave(file);
    dialogs.expectMessage("Tiedosto on jo olemassa, korvataanko " + file, MsgType::Confirmation,
                          kYesNoCancel, MsgButton::Yes);
    window->ui().saveAsAction->trigger();
    EXPECT_TRUE(fileBytes(file).contains("new"));
    EXPECT_EQ(window->FileName(), file);
    EXPECT_EQ(window->document().title(), "olemassa");
    EXPECT_FALSE(window->Modified());
}

TEST_F(FileCommands, SaveWithoutAFileAsksForAName) {
    edit("x");
    // With no file name set, Save has nowhere to write and asks for a name as Save as does. The
    // title then becomes the base name, "uusi".
    dialogs.expectSave(path("uusi.xls"));
    window->ui().saveAction->trigger();
    EXPECT_TRUE(QFile::exists(path("uusi.xls")));
    EXPECT_EQ(window->document().title(), "uusi");
}

TEST_F(FileCommands, AFailedSaveShowsTheErrorAndKeepsTheChanges) {
    // A folder stands where the worksheet should go: the write cannot replace it, even
    // for root.
    QString target = path("tallessa.xls");
    ASSERT_TRUE(QDir().mkdir(target));
    window->document().setFileName(target);
    edit("muutos");
    // Any non-empty text is accepted, as the wording of the error is not what is tested.
    dialogs.expectError(ExpectedText::matching(QRegularExpression(".+")));
    // The command ends with the error shown.
    window->ui().saveAction->trigger();
    EXPECT_TRUE(window->Modified());
    EXPECT_TRUE(QFileInfo(target).isDir());
    // Exit then asks, and a Yes whose save fails keeps the window open.
    dialogs.expectMessage("Tiedostoa " + kPrompt, MsgType::Confirmation, kYesNoCancel,
                          MsgButton::Yes);
    dialogs.expectError(ExpectedText::matching(QRegularExpression(".+")));
    // QWidget::close() returns false when the close event is refused. Yes alone must not close the
    // window; the save has to succeed too, or the changes would be gone.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(FileCommands, ExitAsksAndCancelKeepsTheWindowOpen) {
    edit("x");
    dialogs.expectMessage("Tiedostoa " + kPrompt, MsgType::Confirmation, kYesNoCancel,
                          MsgButton::Cancel);
    window->ui().exitAction->trigger();
    EXPECT_TRUE(window->isVisible());
    dialogs.expectMessage("Tiedostoa " + kPrompt, MsgType::Confirmation, kYesNoCancel,
                          MsgButton::No);
    window->ui().exitAction->trigger();
    EXPECT_FALSE(window->isVisible());
    // No discards the changes, so the flag is cleared along with the closing.
    EXPECT_FALSE(window->Modified());
}

TEST_F(FileCommands, CloseBoxWithChangesAsksLikeExit) {
    edit("x");
    dialogs.expectMessage("Tiedostoa " + kPrompt, MsgType::Confirmation, kYesNoCancel,
                          MsgButton::Cancel);
    // The close box must pass through the same question as the Exit action; Cancel makes close()
    // return false.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->Modified());
    dialogs.expectMessage("Tiedostoa " + kPrompt, MsgType::Confirmation, kYesNoCancel,
                          MsgButton::No);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(FileCommands, CloseBoxWithoutChangesAsksNothing) {
    // A new window counts as unmodified, so closing goes straight through.
    EXPECT_TRUE(window->close());
}
