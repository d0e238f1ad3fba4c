/*
 * Editing commands are run as a user gives them, through menu actions, keys typed in the grid and
 * the font box, and mouse events on the headers; the tests then compare texts, cursor, widths,
 * window size and the modified mark. Answers to dialogs are queued on `dialogs` before the action
 * that asks, and std::nullopt or Cancel stands for Peruuta. A fresh window has 11 columns and 30
 * rows, counting the fixed column 0 and the title row 0, and the expected numbers build on that.
 * Where a test needs to see the effect of a later step alone, it clears the modified mark first.
 */
#include "app/editing.h"
#include "common/mainwindow.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

class Editing : public MainWindowTest {
protected:
    // Column 1 of every data row holds "r<row>"; titles "T<col>".
    void numberRows() {
        // Row 0 is left for the titles. With the 30 rows of a fresh window the last text is "r29",
        // so a text found in another row tells which row has moved there.
        for (int r = 1; r < grid().rowCount(); ++r)
            cells().setCell(1, r, "r" + std::to_string(r));
        for (int c = 1; c < grid().colCount(); ++c)
            cells().setCell(c, 0, "T" + std::to_string(c));
    }
    // Moves the cursor and checks that the select handler has recorded the new cell, since the
    // tests also read the position from `look`. A failed ASSERT leaves only this helper; the test
    // itself goes on.
    void moveTo(int c, int r) {
        grid().setCol(c);
        grid().setRow(r);
        ASSERT_EQ(window->ui().look.SelectedCol, c);
        ASSERT_EQ(window->ui().look.SelectedRow, r);
    }
    QPoint headerPoint(int c) {
        QRect rc = cellRect(c, 0);
        return rc.center();
    }
    // A press of the right button alone at a point of the grid (grid coordinates).
    void rightPress(QPoint gridPos) {
        // The header and the cells are separate child widgets, and a mouse event must go to the
        // one that lies under the point, so it is looked up for every press.
        QWidget* target =
            grid().childAt(gridPos + QPoint(grid().frameWidth(), grid().frameWidth()));
        ASSERT_NE(target, nullptr);
        QPoint local = target->mapFrom(&grid(), gridPos);
        QTest::mousePress(target, Qt::RightButton, {}, local);
        QTest::mouseRelease(target, Qt::RightButton, {}, local);
    }
};

} // namespace

TEST_F(Editing, InsertRowOpensAnEmptyRowBelowTheCursor) {
    numberRows();
    moveTo(3, 5);
    window->ui().insertRowAction->trigger();
    ASSERT_EQ(grid().rowCount(), 31);
    for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(cells().cell(1, r), "r" + std::to_string(r));
    EXPECT_EQ(cells().cell(1, 6), "");
    // From the new row on, each text is one row lower than its number: row 7 holds "r6" and row 30
    // holds "r29".
    for (int r = 7; r <= 30; ++r)
        EXPECT_EQ(cells().cell(1, r), "r" + std::to_string(r - 1));
    EXPECT_EQ(grid().row(), 5) << "the cursor does not move";
    EXPECT_TRUE(window->Modified());

    // With the cursor on the last row the new row goes to the very end: "r29" stays in row 30 and
    // row 31 is empty.
    moveTo(3, 30);
    window->ui().insertRowAction->trigger();
    ASSERT_EQ(grid().rowCount(), 32);
    EXPECT_EQ(cells().cell(1, 30), "r29");
    EXPECT_EQ(cells().cell(1, 31), "");
}

TEST_F(Editing, InsertRowStopsAt16381Rows) {
    // One below the limit, so the first insert still succeeds: 16380 + 1 = 16381. The limit
    // includes the title row.
    grid().setRowCount(16380);
    window->ui().insertRowAction->trigger();
    EXPECT_EQ(grid().rowCount(), 16381);
    dialogs.expectInformation("Rivejä ei voi lisätä enempää");
    // The successful insert set the mark. It is cleared so that the last check shows that a
    // refused insert does not set it.
    window->document().markUnmodified();
    window->ui().insertRowAction->trigger();
    EXPECT_EQ(grid().rowCount(), 16381);
    EXPECT_FALSE(window->Modified());
}

TEST_F(Editing, DeleteRowMovesTheRowsBelowUp) {
    numberRows();
    moveTo(2, 4);
    // Created after moveTo, so that it counts only the selections made by the deletion. None is
    // expected, because the cursor keeps its row number although the text under it changes from
    // "r4" to "r5".
    QSignalSpy selected(&grid(), &StringGrid::cellSelected);
    window->ui().deleteRowAction->trigger();
    EXPECT_EQ(grid().rowCount(), 29);
    EXPECT_EQ(cells().cell(1, 4), "r5");
    EXPECT_EQ(cells().cell(1, 3), "r3");
    EXPECT_EQ(grid().row(), 4) << "the cursor keeps its row number";
    EXPECT_EQ(selected.count(), 0);
    EXPECT_TRUE(window->Modified());
}

TEST_F(Editing, DeleteLastRowMovesTheCursorUpThroughTheSelectEvent) {
    numberRows();
    // Row 29 is the last of 30. After the deletion the last one is 28, so here the cursor has to
    // move, unlike in the test above.
    moveTo(2, 29);
    window->ui().deleteRowAction->trigger();
    EXPECT_EQ(grid().rowCount(), 29);
    EXPECT_EQ(grid().row(), 28);
    EXPECT_EQ(window->ui().look.SelectedRow, 28) << "the select handler ran with the new counts";
}

TEST_F(Editing, DeleteRowKeepsTheLastDataRow) {
    // The title row and one data row. The command then leaves the row and its text alone and sets
    // no mark.
    grid().setRowCount(2);
    cells().setCell(1, 1, "only");
    window->ui().deleteRowAction->trigger();
    EXPECT_EQ(grid().rowCount(), 2);
    EXPECT_EQ(cells().cell(1, 1), "only");
    EXPECT_FALSE(window->Modified());
}

TEST_F(Editing, InsertColumnPutsANewColumnAtTheCursorAndAsksItsTitle) {
    grid().setColCount(4);
    cells().setCell(1, 0, "A");
    cells().setCell(2, 0, "B");
    cells().setCell(3, 0, "C");
    cells().setCell(3, 1, "pics");
    // Three different widths, so that the checks can tell whether each column took its width along
    // when it moved. The new column gets a width of its own, 50.
    grid().setColWidth(1, 70);
    grid().setColWidth(2, 80);
    grid().setColWidth(3, 90);
    moveTo(2, 1);
    dialogs.expectInput("Lisää sarake", "Anna sarakkeen otsikko?", "", QString("Uusi"));
    window->ui().insertColumnAction->trigger();
    ASSERT_EQ(grid().colCount(), 5);
    EXPECT_EQ(cells().cell(1, 0), "A");
    EXPECT_EQ(cells().cell(2, 0), "Uusi");
    EXPECT_EQ(cells().cell(3, 0), "B");
    EXPECT_EQ(cells().cell(4, 0), "C");
    EXPECT_EQ(cells().cell(4, 1), "pics") << "the picture column stays last";
    EXPECT_EQ(grid().colWidth(1), 70);
    EXPECT_EQ(grid().colWidth(2), 50);
    EXPECT_EQ(grid().colWidth(3), 80);
    EXPECT_EQ(grid().colWidth(4), 90);
    EXPECT_EQ(grid().col(), 2) << "the cursor stays, in the new column";
    EXPECT_TRUE(window->Modified());

    // The column is inserted whatever the answer is: Peruuta only leaves its title empty, and the
    // earlier new column moves on to 3.
    dialogs.expectInput("Lisää sarake", "Anna sarakkeen otsikko?", "", std::nullopt);
    window->ui().insertColumnAction->trigger();
    EXPECT_EQ(cells().cell(2, 0), "") << "Peruuta leaves the title empty";
    EXPECT_EQ(cells().cell(3, 0), "Uusi");
}

TEST_F(Editing, InsertColumnWidensTheWindowToFit) {
    grid().setColCount(8);
    window->vaihdakoko(); // 700 + ... = 7 * 100 + 8 + 60 = 768
    ASSERT_EQ(window->frameGeometry().width(), 768);
    moveTo(2, 1);
    dialogs.expectInput("Lisää sarake", "Anna sarakkeen otsikko?", "", std::nullopt);
    window->ui().insertColumnAction->trigger();
    // The window grows by the new column's 50 and one pixel more, in the same way as deleting a
    // column of 120 takes off 121.
    EXPECT_EQ(window->frameGeometry().width(), 768 + 50 + 1);
}

TEST_F(Editing, InsertColumnStopsAt254Columns) {
    // One more column reaches the limit of 254, which includes the fixed column 0. At the limit
    // the message comes instead of the question for a title, so the queue holds no input for the
    // second try.
    grid().setColCount(253);
    moveTo(1, 1);
    dialogs.expectInput("Lisää sarake", "Anna sarakkeen otsikko?", "", std::nullopt);
    window->ui().insertColumnAction->trigger();
    EXPECT_EQ(grid().colCount(), 254);
    dialogs.expectInformation("Sarakkeita ei voi lisätä enempää!");
    window->ui().insertColumnAction->trigger();
    EXPECT_EQ(grid().colCount(), 254);
}

TEST_F(Editing, DeleteColumnAsksThenNarrowsTheWindow) {
    grid().setColWidth(3, 120);
    cells().setCell(3, 0, "Hinta");
    cells().setCell(4, 0, "Maa");
    // Wide enough for the window to lose 121 pixels and still stay above its minimum width of 700.
    window->resize(1200, window->height());
    moveTo(3, 1);
    dialogs.expectMessage("Poista sarake? \n\n\"Hinta\"", MsgType::Confirmation,
                          MsgButton::OK | MsgButton::Cancel, MsgButton::Cancel);
    window->ui().deleteColumnAction->trigger();
    EXPECT_EQ(grid().colCount(), 11) << "Peruuta keeps the column";
    EXPECT_FALSE(window->Modified());

    dialogs.expectMessage("Poista sarake? \n\n\"Hinta\"", MsgType::Confirmation,
                          MsgButton::OK | MsgButton::Cancel, MsgButton::OK);
    window->ui().deleteColumnAction->trigger();
    EXPECT_EQ(grid().colCount(), 10);
    EXPECT_EQ(cells().cell(3, 0), "Maa");
    // The deleted column's width of 120 and one pixel more: 1200 - 121 = 1079.
    EXPECT_EQ(window->frameGeometry().width(), 1200 - 121);
    EXPECT_TRUE(window->Modified());

    // The minimum width still holds.
    window->resize(710, window->height());
    // The cursor is still on column 3, where "Maa" has moved, so the question now names that
    // title. Taking a default column of 100 and one pixel off 710 would give 609, and the window
    // stops at 700.
    dialogs.expectMessage(QString("Poista sarake? \n\n\"Maa\""), MsgType::Confirmation,
                          MsgButton::OK | MsgButton::Cancel, MsgButton::OK);
    window->ui().deleteColumnAction->trigger();
    EXPECT_EQ(window->frameGeometry().width(), 700);
}

TEST_F(Editing, DeleteColumnKeepsTheLastDataColumn) {
    grid().setColCount(2);
    grid().setCol(1);
    window->resize(900, window->height());
    // The question is asked and answered with OK even here; it is the deletion itself that leaves
    // the last data column, and with it the window width, unchanged.
    dialogs.expectMessage("Poista sarake? \n\n\"\"", MsgType::Confirmation,
                          MsgButton::OK | MsgButton::Cancel, MsgButton::OK);
    window->ui().deleteColumnAction->trigger();
    EXPECT_EQ(grid().colCount(), 2);
    EXPECT_EQ(window->frameGeometry().width(), 900);
}

TEST_F(Editing, DeleteLastColumnMovesTheCursorToTheNewLastColumn) {
    // Column 10 is the last of the 11. After the deletion the cursor has to go to 9, and the
    // select handler must have run for it, as `look` and the hint show.
    moveTo(10, 3);
    dialogs.expectMessage("Poista sarake? \n\n\"\"", MsgType::Confirmation,
                          MsgButton::OK | MsgButton::Cancel, MsgButton::OK);
    window->ui().deleteColumnAction->trigger();
    EXPECT_EQ(grid().col(), 9);
    EXPECT_EQ(window->ui().look.SelectedCol, 9);
    EXPECT_TRUE(grid().showHint()) << "the new last column is the picture column";
}

TEST_F(Editing, RightClickOnTheHeaderRenamesTheTitle) {
    cells().setCell(2, 0, "Vanha");
    // The prompt gives the column's number and the field starts with the present title, so the
    // second round below expects "Uusi" there.
    dialogs.expectInput("Sarakkeen otsikko", "Sarake 2:", "Vanha", QString("Uusi"));
    rightPress(headerPoint(2));
    EXPECT_EQ(cells().cell(2, 0), "Uusi");
    EXPECT_TRUE(window->Modified()) << "a new title is a change that Save writes";

    dialogs.expectInput("Sarakkeen otsikko", "Sarake 2:", "Uusi", std::nullopt);
    rightPress(headerPoint(2));
    EXPECT_EQ(cells().cell(2, 0), "Uusi") << "Peruuta keeps the title";

    // The corner above the fixed column can be given a title in the same way, and it is stored in
    // cell (0, 0).
    dialogs.expectInput("Sarakkeen otsikko", "Sarake 0:", "", QString("Kulma"));
    rightPress(cellRect(0, 0).center());
    EXPECT_EQ(cells().cell(0, 0), "Kulma");

    // Below the header row the right button does not rename.
    rightPress(cellRect(2, 3).center());
    EXPECT_TRUE(dialogs.allConsumed());
}

TEST_F(Editing, OptimalWidthsMeasureTheStoredTexts) {
    grid().setColCount(4);
    cells().setCell(1, 0, "Nimi");
    cells().setText(1, 5, "Pitkä teksti tässä");
    cells().setCell(2, 7, "#sum#");
    cells().setCell(2, 1, "123456789");
    window->resize(1000, window->height());
    window->ui().optimalWidthAction->trigger();
    QFontMetrics m(grid().font());
    EXPECT_EQ(grid().colWidth(1), m.horizontalAdvance("Pitkä teksti tässä") + 5);
    EXPECT_EQ(grid().colWidth(2),
              std::max(m.horizontalAdvance("#sum#"), m.horizontalAdvance("123456789")) + 5);
    EXPECT_EQ(grid().colWidth(3), 5) << "an empty column";
    // The fixed column is left out of the measuring, and the window keeps its width although the
    // columns changed.
    EXPECT_EQ(grid().colWidth(0), 8);
    EXPECT_EQ(window->frameGeometry().width(), 1000);
    EXPECT_TRUE(window->Modified()) << "the widths are saved with the catalogue";
}

// One round of the font box: the text typed before Enter, the size that the box, the window and
// the grid must then have, and the row height that goes with it.
struct FontCase {
    const char* typed;
    const char* shown;
    int rowHeight;
};

TEST_F(Editing, FontSizeRuleClampsConvertsAndSetsTheRowHeight) {
    // Sizes are held between 8 and 16, so 20 gives 16, and 7 and -5 give 8. Hexadecimal is
    // understood in both spellings: $C is 12 and 0x0E is 14. The cases run on one window, each
    // starting from the size that the one before left: the empty text brings 10 when the size was
    // 8, and " 12" does not become 12.
    const FontCase cases[] = {
        {"20", "16", 27}, {"7", "8", 14},     {"", "10", 17},   {" 12", "10", 17},
        {"$C", "12", 21}, {"0x0E", "14", 24}, {"11", "11", 19}, {"-5", "8", 14},
    };
    for (const FontCase& c : cases) {
        window->ui().fontti->setText(c.typed);
        QTest::keyClick(window->ui().fontti, Qt::Key_Return);
        EXPECT_EQ(window->ui().fontti->text(), c.shown) << "typed '" << c.typed << "'";
        EXPECT_EQ(window->FontSize(), c.shown);
        EXPECT_EQ(grid().defaultRowHeight(), c.rowHeight) << "typed '" << c.typed << "'";
        EXPECT_EQ(grid().fontSize(), QString(c.shown).toInt());
    }
    EXPECT_TRUE(window->Modified()) << "the size is saved with the catalogue";
    // A text that is no number shows the current size again and changes nothing.
    window->document().markUnmodified();
    // The last case of the table left size 8 and row height 14, so those are the values that must
    // come back.
    window->ui().fontti->setText("abc");
    QTest::keyClick(window->ui().fontti, Qt::Key_Return);
    EXPECT_EQ(window->ui().fontti->text(), "8");
    EXPECT_EQ(grid().defaultRowHeight(), 14);
    EXPECT_FALSE(window->Modified());
}

TEST_F(Editing, EnterInTheFontBoxAppliesTheSize) {
    window->ui().fontti->setText("14");
    QTest::keyClick(window->ui().fontti, Qt::Key_Return);
    EXPECT_EQ(grid().defaultRowHeight(), 24);
    // The section is one pixel higher than the row height of 24. Checking an ordinary row shows
    // that the size reached the existing rows and not just the default.
    EXPECT_EQ(grid().verticalHeader()->sectionSize(5), 25) << "every row takes the height";
}

TEST_F(Editing, TypingSetsModifiedEvenWhenTheEditIsCancelled) {
    grid().setFocus();
    QTest::keyClick(&grid(), Qt::Key_X);
    // Lets the editor open and take the focus before it is looked up.
    QApplication::processEvents();
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, &grid()) << "typing opened the in-place editor";
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(cells().cell(2, 2), "") << "Esc cancels the edit";
    // The typed character sets the mark, and Esc takes back the text but not the mark.
    EXPECT_TRUE(window->Modified());
}

TEST_F(Editing, TypedTextIsStoredAndModifiedOnlyByCharacterKeys) {
    grid().setFocus();
    QTest::keyClick(&grid(), Qt::Key_Delete);
    QTest::keyClick(&grid(), Qt::Key_Right);
    QTest::keyClick(&grid(), Qt::Key_F8);
    EXPECT_FALSE(window->Modified()) << "Delete, arrows and function keys type nothing";
    QTest::keyClick(&grid(), Qt::Key_A);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, &grid());
    // The A that opened the editor is already its first character; this key goes to the editor
    // itself and makes the text "ab".
    QTest::keyClick(editor, Qt::Key_B);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the editor commits after the key
    EXPECT_TRUE(window->Modified());
    // The Right key above may have moved the cursor, so the cell is taken from the recorded
    // selection and not from fixed numbers.
    EXPECT_EQ(cells().cell(window->ui().look.SelectedCol, window->ui().look.SelectedRow), "ab");
}

TEST_F(Editing, AWidthDragAndARowDragAreEachAnUnsavedChange) {
    QHeaderView* h = grid().horizontalHeader();
    // The last pixel of section 2, where a press takes hold of the border and resizes instead of
    // dragging the column. Moving it by 30 turns the default width of 100 into 130.
    int border = h->sectionViewportPosition(2) + h->sectionSize(2) - 1;
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, QPoint(border, 5));
    QTest::mouseMove(h->viewport(), QPoint(border + 30, 5));
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, QPoint(border + 30, 5));
    EXPECT_EQ(grid().colWidth(2), 130);
    EXPECT_TRUE(window->Modified()) << "the width is saved with the catalogue";
    // Cleared so that the last check proves the row drag's own mark and not the one left by the
    // width.
    window->document().markUnmodified();

    numberRows();
    QHeaderView* v = grid().verticalHeader();
    QPoint from(4, v->sectionViewportPosition(2) + 5);
    QPoint to(4, v->sectionViewportPosition(6) + 10);
    QTest::mousePress(v->viewport(), Qt::LeftButton, {}, from);
    // The pointer travels in ten steps, as a real drag does; the header starts moving a section
    // only once the pointer has gone far enough from the press.
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(v->viewport(), from + (to - from) * i / 10);
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, to);
    // Row 2 lands at 6 and the rows from 3 to 6 each move up by one, so "r3" is now in row 2.
    EXPECT_EQ(cells().cell(1, 6), "r2");
    EXPECT_EQ(cells().cell(1, 2), "r3");
    EXPECT_TRUE(window->Modified());
}

TEST_F(Editing, ColumnDragMovesTitleTextsAndWidth) {
    numberRows();
    // Unlike the default width, so that the column can be recognised by it at its new place.
    grid().setColWidth(2, 77);
    QHeaderView* h = grid().horizontalHeader();
    // Well inside the section, so that the press takes the column and not the border used for
    // resizing.
    QPoint from(h->sectionViewportPosition(2) + 20, 5);
    // Dropped past the middle of section 5, so that it lands there.
    QPoint to(h->sectionViewportPosition(5) + 70, 5);
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, from);
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(h->viewport(), from + (to - from) * i / 10);
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, to);
    EXPECT_EQ(cells().cell(5, 0), "T2");
    EXPECT_EQ(grid().colWidth(5), 77);
    EXPECT_EQ(cells().cell(2, 0), "T3");
    // The drag must end as a move of the grid's own columns. If the header kept a visual order of
    // its own, column numbers in the code would no longer match what is seen on the screen.
    for (int c = 0; c < h->count(); ++c)
        ASSERT_EQ(h->visualIndex(c), c) << "visual order stays the grid's";
    EXPECT_TRUE(window->Modified());
}
