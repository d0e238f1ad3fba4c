// Undo and redo through the main window: the menu items, the keys, the in-place editor,
// the drags, the cursor, Modified, and the catalogue replaced.

#include "catalogue/history.h"
#include "common/filebytes.h"
#include "common/mainwindow.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs undo and redo through the real window on a grid filled with known texts, so what a cell
// reads tells where its row or column began. Steps are made by the menu actions, typing and mouse
// drags. The texts set directly through cells() record no step: after SetUp fills the grid, Undo
// is still disabled. Every test relies on that, since it lets a single undo land on the test's own
// action.
class Undo : public MainWindowTest {
protected:
    // Row 0 holds the titles, so both loops start at 1: column 1 reads "r1", "r2" and so on
    // downwards, and the titles read "T1" to "T10". With row 5 deleted, cell (1, 5) therefore
    // reads "r6".
    void SetUp() override {
        MainWindowTest::SetUp();
        for (int r = 1; r < grid().rowCount(); ++r)
            cells().setCell(1, r, "r" + std::to_string(r));
        for (int c = 1; c < grid().colCount(); ++c)
            cells().setCell(c, 0, "T" + std::to_string(c));
        // A later Modified must come from the test's own steps, not from this filling.
        window->document().markUnmodified();
    }
    // Takes the column first and then the row, the order cells().setCell uses.
    void moveTo(int c, int r) {
        grid().setCol(c);
        grid().setRow(r);
    }
    // The key goes to the grid, so this tests the shortcut and not just the action. While a cell
    // is being edited, the key has to be sent to the editor instead.
    void undoKey() { QTest::keyClick(&grid(), Qt::Key_Z, Qt::ControlModifier); }
    void redoKey() { QTest::keyClick(&grid(), Qt::Key_Y, Qt::ControlModifier); }
    // Finds the menu by its exact text, mnemonic ampersand included. The result is null when no
    // menu matches, so callers check it before use.
    QMenu* muokkaa() {
        for (QAction* a : window->menuBar()->actions())
            if (a->text() == "&Muokkaa")
                return a->menu();
        return nullptr;
    }
    // Starts at row 0, so a comparison also notices a title that has moved.
    QStringList columnOne() {
        QStringList texts;
        for (int r = 0; r < grid().rowCount(); ++r)
            texts << cells().text(1, r);
        return texts;
    }
};

TEST_F(Undo, TheItemsFollowTheMenusOwnItemsAndNameTheirStep) {
    QMenu* menu = muokkaa();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // The whole menu is compared in order, with "-" for a separator: an item added, renamed or
    // moved in this menu has to be changed here too. Undo and redo carry no step name because
    // nothing has been done yet.
    EXPECT_EQ(texts, QStringList({"Asetukset",
                                  "-",
                                  "Lisää rivi",
                                  "Poista rivi",
                                  "Lisää sarake",
                                  "Poista sarake",
                                  "-",
                                  "Kumoa",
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
                                  "Etsi kaksoiskappaleet…"}));
    EXPECT_FALSE(window->ui().undoAction->isEnabled());
    EXPECT_FALSE(window->ui().redoAction->isEnabled());
    EXPECT_EQ(window->ui().undoAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    // The order counts: the first key sequence is the action's primary shortcut.
    EXPECT_EQ(window->ui().redoAction->shortcuts(),
              QList<QKeySequence>({QKeySequence(Qt::CTRL | Qt::Key_Y),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));

    // The step's name follows a colon on the undo item, moves to the redo item once undone, and
    // leaves the undo item with its bare text.
    moveTo(2, 5);
    window->ui().deleteRowAction->trigger();
    EXPECT_TRUE(window->ui().undoAction->isEnabled());
    EXPECT_EQ(window->ui().undoAction->text(), "Kumoa: Poista rivi");
    window->ui().undoAction->trigger();
    EXPECT_EQ(window->ui().redoAction->text(), "Tee uudelleen: Poista rivi");
    EXPECT_EQ(window->ui().undoAction->text(), "Kumoa");
    EXPECT_FALSE(window->ui().undoAction->isEnabled());
}

TEST_F(Undo, ARowDeletedWithF5ComesBackWithItsTextsAndTheCursorOnIt) {
    // A text outside column 1 shows that the whole row returns, not only the column that
    // columnOne() compares.
    cells().setCell(3, 5, "vuosi");
    const QStringList before = columnOne();
    moveTo(3, 5);
    window->ui().deleteRowAction->trigger();
    // The cursor is moved off row 5 and Modified is cleared, so that both checks after the undo
    // can only be met by the undo itself.
    moveTo(2, 9);
    window->document().markUnmodified();
    undoKey();
    EXPECT_EQ(columnOne(), before);
    EXPECT_EQ(cells().cell(3, 5), "vuosi");
    EXPECT_EQ(grid().row(), 5) << "the cursor goes to the row the step changed";
    EXPECT_EQ(window->ui().look.SelectedRow, 5) << "through the select event";
    EXPECT_TRUE(window->Modified()) << "undo changes the catalogue";
    redoKey();
    EXPECT_EQ(cells().cell(1, 5), "r6");
}

// Counting steps, the save is made at 1, after the row deletion. Insert goes to 2, undo to 1
// (clean), undo to 0 (modified), redo to 1 (clean), redo to 2 (modified) and undo to 1 (clean).
// Modified thus depends on the distance from the saved step, in either direction.
TEST_F(Undo, UndoOrRedoBackToTheSavedStateClearsModifiedUnlessAKeyWasTypedSince) {
    QTemporaryDir disk;
    moveTo(2, 5);
    window->ui().deleteRowAction->trigger();
    const QString saved = disk.path() + "/tallennettu.xls";
    dialogs.expectSave(saved);
    window->ui().saveAsAction->trigger();
    ASSERT_TRUE(QFileInfo::exists(saved));
    EXPECT_FALSE(window->Modified());

    window->ui().insertRowAction->trigger();
    EXPECT_TRUE(window->Modified());
    undoKey();
    EXPECT_FALSE(window->Modified()) << "back at what the file holds";
    undoKey();
    EXPECT_TRUE(window->Modified()) << "before the saved state is a change too";
    redoKey();
    EXPECT_FALSE(window->Modified());
    redoKey();
    EXPECT_TRUE(window->Modified());
    undoKey();
    EXPECT_FALSE(window->Modified());

    // A key typed and cancelled is a change that no undo takes back.
    grid().setFocus();
    QTest::keyClick(&grid(), Qt::Key_X);
    QWidget* editor = QApplication::focusWidget();
    // Without an open editor, the Escape below would go to the grid and test nothing.
    ASSERT_NE(editor, &grid());
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(window->Modified());
    window->ui().insertRowAction->trigger();
    undoKey();
    EXPECT_TRUE(window->Modified()) << "a key was typed since the save";

    // A save makes the present state the clean one again.
    window->ui().saveAction->trigger();
    EXPECT_FALSE(window->Modified());
    // This takes back the row deletion made before Save As, and so leaves the state just saved.
    undoKey();
    EXPECT_TRUE(window->Modified()) << "the old saved state is no longer on disk";
}

TEST_F(Undo, AnInsertedColumnAndItsTitleGoInOneStep) {
    moveTo(3, 4);
    // The answer is queued before the trigger, because the prompt is shown while the action runs.
    dialogs.expectInput("Lisää sarake", "Anna sarakkeen otsikko?", "", QStringLiteral("Uusi"));
    window->ui().insertColumnAction->trigger();
    EXPECT_EQ(cells().text(3, 0), "Uusi");
    EXPECT_EQ(window->ui().undoAction->text(), "Kumoa: Lisää sarake");
    window->ui().undoAction->trigger();
    // Columns 0 to 10, as before the insertion. With the title back to "T3" and Undo disabled
    // after one undo, the title cannot have been a step of its own.
    EXPECT_EQ(grid().colCount(), 11);
    EXPECT_EQ(cells().text(3, 0), "T3");
    EXPECT_FALSE(window->ui().undoAction->isEnabled());
}

TEST_F(Undo, ADeletedColumnComesBackWithItsTitleTextsAndWidth) {
    // A width other than the usual 100 tells a restored column from a newly made one.
    grid().setColWidth(4, 66);
    cells().setCell(4, 7, "x");
    moveTo(4, 7);
    dialogs.expectMessage(ExpectedText::containing("Poista sarake?"), MsgType::Confirmation,
                          MsgButton::OK | MsgButton::Cancel, MsgButton::OK);
    window->ui().deleteColumnAction->trigger();
    EXPECT_EQ(cells().text(4, 0), "T5");
    moveTo(1, 2);
    window->ui().undoAction->trigger();
    EXPECT_EQ(cells().text(4, 0), "T4");
    EXPECT_EQ(cells().text(4, 7), "x");
    EXPECT_EQ(grid().colWidth(4), 66);
    EXPECT_EQ(grid().col(), 4);
}

// Ctrl+Z belongs to the in-place editor while a cell is being edited; once the text is
// committed, it undoes the edit.
TEST_F(Undo, CtrlZActsInTheEditorFirstThenUndoesTheCommittedEdit) {
    moveTo(2, 3);
    cells().setCell(2, 3, "vanha");
    grid().setFocus();
    QTest::keyClick(&grid(), Qt::Key_A);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "typing opened the in-place editor";
    QTest::keyClick(editor, Qt::Key_B);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(editor->text(), "ab") << "the editor undid its own typing";
    EXPECT_EQ(cells().cell(2, 3), "vanha") << "the catalogue is not touched while editing";
    editor->setText("uusi");
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets events still queued after Return run before the cell is read.
    QApplication::processEvents();
    EXPECT_EQ(cells().cell(2, 3), "uusi");
    EXPECT_EQ(window->ui().undoAction->text(), "Kumoa: Muokkaa solua");
    undoKey();
    EXPECT_EQ(cells().cell(2, 3), "vanha");
    // The second redo shortcut, Ctrl+Shift+Z, is tried here; redoKey() covers Ctrl+Y.
    QTest::keyClick(&grid(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(cells().cell(2, 3), "uusi");
}

TEST_F(Undo, DragsOfRowsColumnsAndBordersAreStepsToo) {
    QHeaderView* v = grid().verticalHeader();
    // The press lands inside row 2. The release is 10 pixels into row 6, past the middle of a
    // 17-pixel row, and the moves between them go in ten equal parts.
    QPoint from(4, v->sectionViewportPosition(2) + 5);
    QPoint to(4, v->sectionViewportPosition(6) + 10);
    QTest::mousePress(v->viewport(), Qt::LeftButton, {}, from);
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(v->viewport(), from + (to - from) * i / 10);
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, to);
    ASSERT_EQ(cells().cell(1, 6), "r2");
    EXPECT_EQ(window->ui().undoAction->text(), "Kumoa: Siirrä rivi");
    window->ui().undoAction->trigger();
    EXPECT_EQ(cells().cell(1, 2), "r2");
    EXPECT_EQ(cells().cell(1, 6), "r6");

    QHeaderView* h = grid().horizontalHeader();
    // The last pixel of column 2, where the header takes a press as resizing. The six moves end 30
    // pixels to the right, so the width goes from 100 to 130.
    int border = h->sectionViewportPosition(2) + h->sectionSize(2) - 1;
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, QPoint(border, 5));
    for (int dx = 5; dx <= 30; dx += 5)
        QTest::mouseMove(h->viewport(), QPoint(border + dx, 5));
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, QPoint(border + 30, 5));
    ASSERT_EQ(grid().colWidth(2), 130);
    EXPECT_EQ(window->ui().undoAction->text(), "Kumoa: Sarakkeen leveys");
    window->ui().undoAction->trigger();
    EXPECT_EQ(grid().colWidth(2), 100) << "one drag is one step, back to where it began";
    // A step recorded for each mouse move would leave Undo enabled here.
    EXPECT_FALSE(window->ui().undoAction->isEnabled());
}

TEST_F(Undo, OptimalWidthsAndTheFontSizeAreOneStepEach) {
    const int before = grid().colWidth(3);
    window->ui().optimalWidthAction->trigger();
    // If the widths had not changed, the undo below would prove nothing.
    ASSERT_NE(grid().colWidth(3), before);
    EXPECT_EQ(window->ui().undoAction->text(), "Kumoa: Optimi leveys");
    window->ui().undoAction->trigger();
    for (int c = 1; c < grid().colCount(); ++c)
        EXPECT_EQ(grid().colWidth(c), 100) << "every column in one step";

    // Setting the text alone does not apply the size; Return does. The one step covers the grid's
    // font, the text of the field and the row height, and undo has to bring back all three.
    window->ui().fontti->setText("14");
    QTest::keyClick(window->ui().fontti, Qt::Key_Return);
    EXPECT_EQ(grid().fontSize(), 14);
    window->ui().undoAction->trigger();
    EXPECT_EQ(grid().fontSize(), 10);
    EXPECT_EQ(window->ui().fontti->text(), "10");
    EXPECT_EQ(grid().defaultRowHeight(), 17);
    window->ui().redoAction->trigger();
    EXPECT_EQ(window->FontSize(), "14");
    EXPECT_EQ(grid().defaultRowHeight(), rowHeightForFontSize(14));
}

// New, Open and the import replace the catalogue: its steps cannot be undone there.
TEST_F(Undo, ReplacingTheCatalogueForgetsTheHistory) {
    QTemporaryDir dir;
    const QString num = dir.filePath("kirjat.num");
    writeBytes(num, "100\t80\r\nNimi\tVuosi\r\n");
    window->ui().insertRowAction->trigger();
    window->document().markUnmodified();
    dialogs.expectOpen(num);
    window->ui().openAction->trigger();
    EXPECT_FALSE(window->ui().undoAction->isEnabled());
    // Opening has already emptied the history, so a new step is needed for the New command to have
    // something to forget.
    window->ui().insertRowAction->trigger();
    window->document().markUnmodified();
    window->ui().newAction->trigger();
    EXPECT_FALSE(window->ui().undoAction->isEnabled());
}

// Save, undo, save again: the file is the one saved before the undone step.
TEST_F(Undo, UndoAfterASaveThenSaveGivesTheEarlierFile) {
    QTemporaryDir dir;
    const QString xls = dir.filePath("a.xls");
    // Only the first save asks for a name; the later ones write to the same file without a dialog.
    dialogs.expectSave(xls);
    window->ui().saveAction->trigger();
    const QByteArray first = fileBytes(xls);
    moveTo(1, 3);
    window->ui().deleteRowAction->trigger();
    window->ui().saveAction->trigger();
    // Shows that the deletion reached the disk, without which the last comparison would pass even
    // if undo did nothing.
    ASSERT_NE(fileBytes(xls), first);
    window->ui().undoAction->trigger();
    window->ui().saveAction->trigger();
    // The comparison is byte for byte, so saving the same catalogue twice must give identical
    // files.
    EXPECT_EQ(fileBytes(xls), first);
}

} // namespace
