// Ranges through the clipboard, sorting, the usual keys and "Optimi leveys" in the real
// main window.

#include "app/editing.h"
#include "catalogue/history.h"
#include "common/mainwindow.h"
#include "common/qstringprint.h"
#include "files/worksheet.h"
#include "platform/convert.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// Fills a small block of the real grid with texts that name their own place, so a moved or
// overwritten cell is easy to recognise. The tests set a current cell or a range, put text on the
// system clipboard and trigger the menu's actions or press keys. They then compare the cells, the
// clipboard, the modified flag and the number of undo steps. Cells hold Windows-1252 bytes while
// the clipboard holds Unicode, so several expected values show the conversion. Filling cells
// directly through cells() adds no undo step; only commands do.
class GridEditing : public MainWindowTest {
protected:
    // Titles are "T1", "T2" and so on, and cells "column/row", so "3/2" is column 3 of row 2.
    // Columns 1 to 4 of rows 1 to 5 are filled; the rest of the grid stays as the base class left
    // it. The clipboard is shared by the whole process and is emptied, so no test sees the text of
    // the one before.
    void SetUp() override {
        MainWindowTest::SetUp();
        QApplication::clipboard()->clear();
        for (int c = 1; c < grid().colCount(); ++c)
            cells().setCell(c, 0, "T" + std::to_string(c));
        for (int r = 1; r < 6; ++r)
            for (int c = 1; c < 5; ++c)
                cells().setCell(c, r, std::to_string(c) + "/" + std::to_string(r));
    }
    void moveTo(int c, int r) {
        grid().setCol(c);
        grid().setRow(r);
    }
    // The current cell becomes the last corner, (c2, r2). It is moved first, because moving it
    // afterwards could change the selection. Mind the order of arguments: index() takes the row
    // first, while cell() and setCell() take the column first.
    void select(int c1, int r1, int c2, int r2) {
        moveTo(c2, r2);
        grid().selectionModel()->select(
            QItemSelection(cells().index(r1, c1), cells().index(r2, c2)),
            QItemSelectionModel::ClearAndSelect);
    }
    QString clipboard() { return QApplication::clipboard()->text(); }
    // Takes UTF-8, unlike the cells, whose bytes are Windows-1252.
    void setClipboard(const char* utf8) {
        QApplication::clipboard()->setText(QString::fromUtf8(utf8));
    }
    // The menu items of "Muokkaa", separators as "-".
    QStringList editMenu() {
        QStringList items;
        for (QAction* menu : window->menuBar()->actions())
            if (menu->text() == "&Muokkaa")
                for (QAction* a : menu->menu()->actions())
                    items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return items;
    }
    // Types into the current cell and leaves the editor open.
    QWidget* typeWithoutCommitting(const char* text) {
        grid().setFocus();
        QTest::keyClicks(&grid(), QString::fromLatin1(text).left(1));
        QWidget* editor = QApplication::focusWidget();
        if (editor != &grid())
            QTest::keyClicks(editor, QString::fromLatin1(text).mid(1));
        return editor;
    }
};

} // namespace

TEST_F(GridEditing, EditMenuEndsWithClipboardSortAndFilterItems) {
    const QStringList items = editMenu();
    const QStringList tail = {"Kumoa",
                              "Tee uudelleen",
                              "Leikkaa",
                              "Kopioi",
                              "Liitä",
                              "-",
                              "Lajittele nousevasti",
                              "Lajittele laskevasti",
                              "-",
                              "Suodata…",
                              "Etsi ja korvaa…",
                              "Täytä valinta",
                              "Täytä alas",
                              "-",
                              "Lisää kuvia riville…",
                              "Etsi kaksoiskappaleet…"};
    // Stops here if the menu is too short, since the start position for mid() would be negative.
    ASSERT_GE(items.size(), tail.size());
    EXPECT_EQ(items.mid(items.size() - tail.size()), tail);
    EXPECT_EQ(items.first(), "Asetukset") << "the existing items keep their places";
}

TEST_F(GridEditing, CopyPutsTheSelectedRangeAsTabSeparatedTextWithoutChangingAnything) {
    // A TAB inside a cell would read as a cell border, so the copy has to quote this text.
    cells().setCell(3, 2, "a\tb");
    cells().setCell(2, 3, "\xe4\x80"); // "ä€" in Windows-1252
    select(2, 2, 3, 3);
    window->ui().copyAction->trigger();
    // Row 2 gives 2/2 and the quoted text, row 3 the two signs as UTF-8 and 3/3. Each row ends
    // with a line feed, the last one too.
    EXPECT_EQ(clipboard(), QString::fromUtf8("2/2\t\"a\tb\"\n\xc3\xa4\xe2\x82\xac\t3/3\n"));
    EXPECT_FALSE(window->Modified());
    EXPECT_EQ(window->document().history().count(), 0);

    moveTo(4, 5); // no range: the current cell alone
    // With the selection gone, only the current cell is left to copy.
    grid().selectionModel()->clearSelection();
    window->ui().copyAction->trigger();
    EXPECT_EQ(clipboard(), "4/5\n");
}

TEST_F(GridEditing, CutCopiesThenEmptiesTheRangeAsOneUndoStep) {
    select(1, 1, 2, 2);
    window->ui().cutAction->trigger();
    EXPECT_EQ(clipboard(), "1/1\t2/1\n1/2\t2/2\n");
    EXPECT_EQ(cells().cell(1, 1), "");
    EXPECT_EQ(cells().cell(2, 2), "");
    // Column 3 lies just outside the range and keeps its text.
    EXPECT_EQ(cells().cell(3, 1), "3/1");
    EXPECT_TRUE(window->Modified());
    window->ui().undoAction->trigger();
    EXPECT_EQ(cells().cell(1, 1), "1/1");
    EXPECT_EQ(cells().cell(2, 2), "2/2");
}

TEST_F(GridEditing, PasteWritesFromTheCurrentCellConvertingToWindows1252) {
    // Two rows of two cells. The quotes keep the TAB and the line feed inside their cells; read as
    // borders, they would give more columns and rows.
    setClipboard("\"x\ty\"\t\xc3\xa4\n\"rivi\nkaksi\"\t\xe2\x82\xac \xe2\x98\x83\n");
    moveTo(2, 4);
    window->ui().pasteAction->trigger();
    EXPECT_EQ(cells().cell(2, 4), "x\ty");
    EXPECT_EQ(cells().cell(3, 4), "\xe4");
    EXPECT_EQ(cells().cell(2, 5), "rivi\nkaksi");
    EXPECT_EQ(cells().cell(3, 5), "\x80 ?") << "as typing does: a sign cp1252 lacks is ?";
    // The cell to the right of the pasted block is untouched.
    EXPECT_EQ(cells().cell(4, 4), "4/4");
    EXPECT_TRUE(window->Modified());
    // Four cells are written but a single step is recorded, so one undo restores them all.
    EXPECT_EQ(window->document().history().count(), 1);
    window->ui().undoAction->trigger();
    EXPECT_EQ(cells().cell(2, 4), "2/4");
    EXPECT_EQ(cells().cell(3, 5), "3/5");
}

TEST_F(GridEditing, PasteGrowsTheGridAndUndoShrinksIt) {
    const int cols = grid().colCount();
    const int rows = grid().rowCount();
    setClipboard("a\tb\tc\nd\te\tf\n");
    // Pasted at the last cell, the block's first cell fits and the rest hangs over: three columns
    // from cols - 1 end at cols + 1, and two rows from rows - 1 end at rows.
    moveTo(cols - 1, rows - 1);
    window->ui().pasteAction->trigger();
    EXPECT_EQ(grid().colCount(), cols + 2);
    EXPECT_EQ(grid().rowCount(), rows + 1);
    EXPECT_EQ(cells().cell(cols + 1, rows), "f");
    window->ui().undoAction->trigger();
    EXPECT_EQ(grid().colCount(), cols);
    EXPECT_EQ(grid().rowCount(), rows);
}

TEST_F(GridEditing, PasteBeyondTheLimitsIsRefusedAndChangesNothing) {
    // Up to the limits is fine: 254 columns, 16,381 rows.
    QString wide;
    // Builds one line of kMaxColsForInsert numbers, "1" TAB "2" and so on. The grid then has one
    // column more than that, as the fixed column counts too.
    for (int c = 1; c < kMaxColsForInsert + 1; ++c)
        wide += (c > 1 ? "\t" : "") + QString::number(c);
    QApplication::clipboard()->setText(wide + "\n");
    moveTo(1, 1);
    window->ui().pasteAction->trigger();
    EXPECT_EQ(grid().colCount(), kMaxColsForInsert + 1);
    EXPECT_EQ(cells().cell(kMaxColsForInsert, 1), std::to_string(kMaxColsForInsert));
    window->ui().undoAction->trigger();

    struct Case {
        const char* name;
        QString text;
        int c;
    };
    // Each case is over by a different route: 255 columns from column 1, 254 columns that start at
    // column 3 and would end at 256, and one row more than allowed.
    const Case cases[] = {
        {"a column too many", "x\t" + wide + "\n", 1},
        {"from a later column", wide + "\n", 3},
        {"a row too many", QString("x\n").repeated(kMaxRowsForInsert + 1), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::clipboard()->setText(c.text);
        moveTo(c.c, 1);
        const int cols = grid().colCount();
        const int rows = grid().rowCount();
        dialogs.expectInformation(ExpectedText::containing("ei mahdu"));
        window->ui().pasteAction->trigger();
        EXPECT_TRUE(dialogs.allConsumed());
        EXPECT_EQ(grid().colCount(), cols);
        EXPECT_EQ(grid().rowCount(), rows);
        EXPECT_EQ(cells().cell(c.c, 1), std::to_string(c.c) + "/1");
        // The count stays 1 although that paste was undone, since an undone step remains in the
        // history to be redone.
        EXPECT_EQ(window->document().history().count(), 1) << "only the first paste is a step";
    }
}

// A clipboard far past the limits is refused at its first excess, without being read
// whole into cells (20 MB of TABs once became 20 million cells and 500 MB), and a text
// too long to be saved is refused the same way.
TEST_F(GridEditing, PasteStopsAtTheFirstExcessAndRefusesTextsTooLongToSave) {
    const QString longest(worksheet::kMaxTextBytes, 'a');
    struct Case {
        const char* name;
        QString text;
        const char* message; // nothing: pasted
    };
    // The third text is 33,554,433 characters of two bytes, just over 64 MiB, and gets the message
    // about rows and columns although it is one cell. In the quoted case the doubled quote stands
    // for one sign, which makes 65,528. In the last case 65,526 letters are followed by a sign of
    // two UTF-16 units that becomes a single "?", so the cell holds exactly 65,527 bytes.
    const Case cases[] = {
        {"20 MB of TABs", QString(20'000'000, '\t'),
         "rivejä voi olla enintään 16381 ja sarakkeita 254."},
        {"10 MB of short lines", QString("a\n").repeated(5'000'000),
         "rivejä voi olla enintään 16381 ja sarakkeita 254."},
        {"over 64 MiB of text", QString((32 << 20) + 1, 'a'),
         "rivejä voi olla enintään 16381 ja sarakkeita 254."},
        {"a text one byte too long", "x\t" + longest + "a\n",
         "solussa voi olla enintään 65527 merkkiä."},
        {"a quoted text one byte too long", "\"" + longest + "\"\"\"\n",
         "solussa voi olla enintään 65527 merkkiä."},
        {"the longest text", "x\t" + longest + "\n", nullptr},
        {"the longest text, a sign outside cp1252 counted once",
         "x\t" + longest.chopped(1) + QString::fromUtf8("\xf0\x9f\x98\x80"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::clipboard()->setText(c.text);
        moveTo(1, 1);
        const int cols = grid().colCount();
        const int rows = grid().rowCount();
        // Taken anew for each case, as the count must not grow when a paste is refused.
        const int steps = window->document().history().count();
        if (c.message != nullptr)
            dialogs.expectInformation(ExpectedText::containing(
                "Liitettävä alue ei mahdu taulukkoon: " + QString::fromUtf8(c.message)));
        window->ui().pasteAction->trigger();
        EXPECT_TRUE(dialogs.allConsumed());
        if (c.message != nullptr) {
            EXPECT_EQ(grid().colCount(), cols);
            EXPECT_EQ(grid().rowCount(), rows);
            EXPECT_EQ(cells().cell(1, 1), "1/1");
            EXPECT_EQ(window->document().history().count(), steps);
        } else {
            EXPECT_EQ(cells().cell(2, 1).size(), size_t(worksheet::kMaxTextBytes));
            // Puts the cells back so the next case starts from the same grid.
            window->ui().undoAction->trigger();
        }
    }
}

// The in-place editor takes a text up to the format's limit; QLineEdit's own limit
// (32,767) once cut a longer cell when the editor merely opened and closed.
TEST_F(GridEditing, TheEditorKeepsTextsUpToTheFormatsLimit) {
    // Longer than 32,767 and shorter than the format's limit.
    const std::string text(40'000, 'k');
    cells().setCell(2, 2, text);
    grid().setFocus();
    moveTo(2, 2);
    grid().edit(cells().index(2, 2));
    // The editor is a child of the grid's viewport, as item views place their editors there.
    QLineEdit* editor = grid().viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->maxLength(), worksheet::kMaxTextBytes);
    EXPECT_EQ(editor->text().size(), 40'000);
    // Return commits the unchanged text, which must come back whole.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(cells().cell(2, 2), text);
}

TEST_F(GridEditing, NothingIsEverWrittenIntoTheFixedColumnOrRow) {
    setClipboard("a\tb\n");
    select(1, 1, 1, 1);
    window->ui().pasteAction->trigger();
    // The fixed cell beside the target stays empty: the paste starts at column 1.
    EXPECT_EQ(cells().cell(0, 1), "");
    EXPECT_EQ(cells().cell(1, 1), "a");
    EXPECT_EQ(cells().cell(1, 0), "T1");

    // A selection reaching into the fixed column or row (set by the program) is cut
    // without them.
    cells().setCell(0, 1, "kiinteä");
    // The range covers rows 0 to 1 and columns 0 to 2. Without the fixed row and column only
    // columns 1 and 2 of row 1 remain, the "a" and "b" pasted above.
    grid().selectionModel()->select(QItemSelection(cells().index(0, 0), cells().index(1, 2)),
                                    QItemSelectionModel::ClearAndSelect);
    window->ui().cutAction->trigger();
    EXPECT_EQ(cells().cell(0, 1), "kiinteä");
    EXPECT_EQ(cells().cell(1, 0), "T1");
    EXPECT_EQ(cells().cell(1, 1), "");
    EXPECT_EQ(cells().cell(2, 1), "");
    EXPECT_EQ(clipboard(), "a\tb\n");
}

TEST_F(GridEditing, CopyAndSortUseTheTextStillBeingEdited) {
    moveTo(2, 3);
    QWidget* editor = typeWithoutCommitting("uusi");
    ASSERT_NE(editor, &grid());
    // The command commits the open editor before it reads the cell; otherwise "2/3" would be
    // copied and the typed text would be missing.
    window->ui().copyAction->trigger();
    EXPECT_EQ(clipboard(), "uusi\n");
    EXPECT_EQ(cells().cell(2, 3), "uusi");

    moveTo(1, 5);
    // "0" sorts before "1/1" to "1/4", so row 5 comes first, but only if the typed text is in the
    // cell by the time the rows are compared.
    typeWithoutCommitting("0");
    window->ui().sortAscendingAction->trigger();
    EXPECT_EQ(cells().cell(1, 1), "0") << "the edited text took part in the sort";
}

TEST_F(GridEditing, SaveUsesTheTextStillBeingEdited) {
    const QString file = settingsDir.filePath("tallennus.xls");
    moveTo(2, 3);
    typeWithoutCommitting("tallennettu");
    // The answer to the file dialog is set before the action that asks for it.
    dialogs.expectSave(file);
    window->ui().saveAsAction->trigger();
    EXPECT_EQ(cells().cell(2, 3), "tallennettu");
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(GridEditing, SortKeepsTheCursorOnItsItemAndIsOneUndoStep) {
    for (int r = 1; r < 6; ++r)
        cells().setCell(2, r, std::string(1, static_cast<char>('f' - r)));
    moveTo(2, 1); // on "e", the last in order
    window->ui().sortAscendingAction->trigger();
    EXPECT_EQ(cells().cell(2, 1), "a");
    // "a" came from row 5, and the text of column 1 came along with it.
    EXPECT_EQ(cells().cell(1, 1), "1/5") << "whole rows move";
    // "e" went from row 1 to row 5 and took the cursor with it.
    EXPECT_EQ(grid().row(), 5);
    EXPECT_EQ(cells().cell(2, grid().row()), "e");
    EXPECT_EQ(cells().cell(2, 6), "") << "empty rows stay at the end";
    EXPECT_TRUE(window->Modified());
    EXPECT_EQ(window->document().history().count(), 1);

    window->ui().sortDescendingAction->trigger();
    EXPECT_EQ(cells().cell(2, 1), "e");
    EXPECT_EQ(grid().row(), 1);
    // Each sort is a step of its own: the first undo takes back the descending sort, the second
    // the ascending one. Column 1 tells that the rows are truly back in place.
    window->ui().undoAction->trigger();
    window->ui().undoAction->trigger();
    EXPECT_EQ(cells().cell(2, 1), "e");
    EXPECT_EQ(cells().cell(1, 1), "1/1");
    EXPECT_EQ(grid().row(), 1);
}

TEST_F(GridEditing, TheUsualKeysRunTheirCommandsBesideTheFunctionKeys) {
    struct Case {
        QAction* action;
        QKeySequence ctrl;
        int fkey; // 0: none
    };
    const Case cases[] = {
        {window->ui().newAction, QKeySequence(Qt::CTRL | Qt::Key_N), Qt::Key_F1},
        {window->ui().openAction, QKeySequence(Qt::CTRL | Qt::Key_O), Qt::Key_F2},
        {window->ui().saveAction, QKeySequence(Qt::CTRL | Qt::Key_S), 0},
        {window->ui().saveAsAction, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), 0},
        {window->ui().exitAction, QKeySequence(Qt::CTRL | Qt::Key_Q), 0},
        {window->ui().cutAction, QKeySequence(Qt::CTRL | Qt::Key_X), 0},
        {window->ui().copyAction, QKeySequence(Qt::CTRL | Qt::Key_C), 0},
        {window->ui().pasteAction, QKeySequence(Qt::CTRL | Qt::Key_V), 0},
        {window->ui().findAction, QKeySequence(Qt::CTRL | Qt::Key_F), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action->text().toStdString());
        // Only asks that the key is among the action's shortcuts, as some actions have more than
        // one.
        EXPECT_TRUE(c.action->shortcuts().contains(c.ctrl));
        if (c.fkey != 0) {
            EXPECT_EQ(c.action->shortcuts().first(), QKeySequence(c.fkey))
                << "the function key stays the first";
        }
    }

    // Pressed in the grid, the keys reach the commands.
    grid().setFocus();
    // The focus moves to the search field, which is why it is given back to the grid before the
    // next keys.
    QTest::keyClick(&grid(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), window->ui().hae);

    grid().setFocus();
    moveTo(3, 2);
    QTest::keyClick(&grid(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "3/2\n");
    EXPECT_FALSE(window->Modified()) << "copying changes nothing";
    moveTo(3, 4);
    QTest::keyClick(&grid(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cells().cell(3, 4), "3/2");
    EXPECT_TRUE(window->Modified());

    const QString file = settingsDir.filePath("pikanappain.xls");
    window->document().markUnmodified();
    // Ctrl+Shift+S must open the save dialog, which is answered with this file.
    dialogs.expectSave(file);
    QTest::keyClick(&grid(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(window->Modified());
}

TEST_F(GridEditing, TheEditorKeepsItsOwnClipboardKeys) {
    setClipboard("leikepöydältä");
    moveTo(2, 2);
    QWidget* editor = typeWithoutCommitting("ab");
    ASSERT_NE(editor, &grid());
    auto* line = qobject_cast<QLineEdit*>(editor);
    ASSERT_NE(line, nullptr);
    // The key goes to the editor, so the text is inserted after "ab" and the grid's own paste
    // command must stay out of it.
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(line->text(), QString::fromUtf8("ableikepöydältä"));
    line->selectAll();
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), QString::fromUtf8("ableikepöydältä")) << "the editor's own copy";
    EXPECT_EQ(cells().cell(3, 2), "3/2") << "the grid pasted nothing";
    // The text is still only in the editor; an undo step comes with the commit.
    EXPECT_EQ(window->document().history().count(), 0) << "nothing committed yet";
}

TEST_F(GridEditing, OptimalWidthsAreTheWidestTextOfEachColumnPlusFive) {
    // The three texts make different things the widest: a data cell in column 2, the title in
    // column 3, and in column 4 signs outside ASCII.
    cells().setCell(2, 3, "Jpg tiedoston nimi ilman päätettä.");
    cells().setCell(3, 0, "Pitkä otsikko sarakkeelle");
    // The bytes 0x80 and 0x85 are the euro sign and the ellipsis in Windows-1252. They must be
    // measured as those signs, so the expected width uses text(), the decoded form, and not
    // cell().
    cells().setCell(4, 1, "\x80\x85 AV To fi");
    window->ui().optimalWidthAction->trigger();
    QFontMetrics metrics(grid().font());
    // Starts at 1, as the rule concerns the data columns and not the fixed one.
    for (int c = 1; c < grid().colCount(); ++c) {
        int widest = 0;
        // Row 0 is measured too, so a column with no data is still as wide as its title.
        for (int r = 0; r < grid().rowCount(); ++r)
            widest = std::max(widest, metrics.horizontalAdvance(cells().text(c, r)));
        EXPECT_EQ(grid().colWidth(c), widest + 5) << "column " << c;
    }
}
