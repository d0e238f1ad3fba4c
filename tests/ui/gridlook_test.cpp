// The catalogue grid as the user sees it and points at it: a selected range that keeps
// its text readable, the right button that acts on the cell it points at, and columns
// beyond the window's edge within reach of a scroll bar.

#include "catalogue/cellpaint.h"
#include "common/legibility.h"
#include "common/mainwindow.h"
#include "platform/contrast.h"
#include "platform/convert.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <string>

namespace {

class GridLook : public MainWindowTest {
protected:
    // Column 1 of every data row holds "r<row>", the other cells "<col>/<row>".
    void numberRows() {
        for (int r = 1; r < grid().rowCount(); ++r) {
            cells().setCell(1, r, "r" + std::to_string(r));
            for (int c = 2; c < grid().colCount(); ++c)
                cells().setCell(c, r, std::to_string(c) + "/" + std::to_string(r));
        }
    }
    void moveTo(int c, int r) {
        grid().setCol(c);
        grid().setRow(r);
        ASSERT_EQ(grid().col(), c);
        ASSERT_EQ(grid().row(), r);
    }
    // A press of a mouse button at the middle of cell (c, r), on whatever shows it.
    void press(int c, int r, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {}) {
        const QPoint at = cellRect(c, r).center();
        QWidget* target = grid().childAt(at + QPoint(grid().frameWidth(), grid().frameWidth()));
        ASSERT_NE(target, nullptr);
        const QPoint local = target->mapFrom(&grid(), at);
        QTest::mousePress(target, button, modifiers, local);
        QTest::mouseRelease(target, button, modifiers, local);
    }
    // The context menu as the desktop opens it after a right press on cell (c, r): the
    // offscreen platform makes no context menu event of its own.
    QMenu* openContextMenu(int c, int r) {
        const QPoint at = grid().viewport()->mapFrom(&grid(), cellRect(c, r).center());
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid().viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid().viewport(), &event);
        QApplication::processEvents();
        QMenu* pop = window->ui().pop;
        return pop->isVisible() ? pop : nullptr;
    }
    QAction* item(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    int selectedCells() {
        int n = 0;
        for (const QItemSelectionRange& range : grid().selectionModel()->selection())
            n += range.width() * range.height();
        return n;
    }
    // The scroll bars show and hide a step after the grid's layout, which is itself
    // done a step after a change of the widths.
    QImage settledGrid() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        return renderGrid();
    }
    static double distance(const QColor& a, const QColor& b) {
        return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
    }
};

} // namespace

// A range selected with Shift+click, under the light palette and a dark one: each of its
// cells shows its band tinted with the highlight colour (the bands still told apart), its
// text in the cell's own colour at a contrast of at least 4.5:1; the current cell keeps
// the cursor colours of the settings, and the cells beyond the range their bands.
TEST_F(GridLook, ASelectedRangeIsTintedAndItsTextReads) {
    const QPalette light = QApplication::palette();
    for (const auto& [name, palette] :
         {std::pair<const char*, QPalette>{"light", light}, {"dark", darkPalette()}}) {
        SCOPED_TRACE(name);
        QApplication::setPalette(palette);
        numberRows();
        grid().setFocus();
        press(2, 2, Qt::LeftButton);
        press(4, 5, Qt::LeftButton, Qt::ShiftModifier);
        ASSERT_EQ(selectedCells(), 12);
        const QImage image = renderGrid();
        const QColor highlight = grid().palette().color(QPalette::Highlight);
        const CellLook& look = window->ui().look;
        for (int r = 2; r <= 5; ++r) {
            const QColor band = colourFromRef(r % 2 == 1 ? look.BackColor2 : look.BackColor1);
            for (int c = 2; c <= 4; ++c) {
                SCOPED_TRACE(testing::Message() << "cell " << c << ", " << r);
                const QColor fill = cellColour(image, c, r);
                if (c == 4 && r == 5) {
                    EXPECT_EQ(fill, colourFromRef(look.CursorColor2)) << "the current cell";
                    continue;
                }
                EXPECT_NE(fill, band) << "the range shows";
                EXPECT_LT(distance(fill, highlight), distance(band, highlight))
                    << "a tint of the highlight";
                const Legibility text = legibility(image, cellRect(c, r));
                EXPECT_GT(text.textPixels, 0);
                EXPECT_GE(text.contrast, kLegibleContrast);
            }
        }
        EXPECT_NE(cellColour(image, 2, 2), cellColour(image, 2, 3)) << "bands told apart";
        EXPECT_EQ(cellColour(image, 5, 3), colourFromRef(look.BackColor2)) << "beyond the range";
        EXPECT_EQ(cellColour(image, 3, 6), colourFromRef(look.BackColor1)) << "below the range";
    }
    QApplication::setPalette(light);
}

// The user has the cursor on row 1, right-clicks row 8 and chooses "Poista rivi": row 8
// goes, row 1 stays.
TEST_F(GridLook, PoistaRiviAfterARightClickDeletesTheRowPointedAt) {
    numberRows();
    moveTo(3, 1);
    const int rows = grid().rowCount();
    press(3, 8, Qt::RightButton);
    EXPECT_EQ(grid().row(), 8);
    EXPECT_EQ(grid().col(), 3);
    EXPECT_EQ(window->ui().look.SelectedRow, 8) << "the program follows the cursor";
    QMenu* pop = openContextMenu(3, 8);
    ASSERT_NE(pop, nullptr);
    QAction* remove = item(pop, "Poista rivi");
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    pop->hide();
    EXPECT_TRUE(dialogs.allConsumed()) << "nothing is asked";
    EXPECT_EQ(grid().rowCount(), rows - 1);
    EXPECT_EQ(cells().cell(1, 1), "r1");
    EXPECT_EQ(cells().cell(1, 7), "r7");
    EXPECT_EQ(cells().cell(1, 8), "r9");
}

// Where the right button points: a cell of a selected range leaves the range and the
// cursor as they are; a cell beyond it becomes the one current cell; the fixed column
// points at its row; a title opens the rename prompt and moves nothing.
TEST_F(GridLook, TheRightButtonPointsAtACellButKeepsARangeAndTheTitleRow) {
    numberRows();
    grid().setFocus();
    press(2, 2, Qt::LeftButton);
    press(4, 5, Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(selectedCells(), 12);

    press(3, 3, Qt::RightButton);
    EXPECT_EQ(selectedCells(), 12) << "inside the range";
    EXPECT_EQ(grid().row(), 5);
    EXPECT_EQ(grid().col(), 4);

    press(0, 4, Qt::RightButton);
    EXPECT_EQ(selectedCells(), 12) << "the fixed column beside the range";
    EXPECT_EQ(grid().row(), 5);

    press(6, 9, Qt::RightButton);
    EXPECT_EQ(selectedCells(), 1) << "beyond the range";
    EXPECT_EQ(grid().row(), 9);
    EXPECT_EQ(grid().col(), 6);

    press(0, 12, Qt::RightButton);
    EXPECT_EQ(grid().row(), 12) << "the fixed column points at its row";
    EXPECT_EQ(grid().col(), 6);

    dialogs.expectInput("Sarakkeen otsikko", "Sarake 2:", "", QString("Maa"));
    press(2, 0, Qt::RightButton);
    EXPECT_TRUE(dialogs.allConsumed());
    EXPECT_EQ(cells().cell(2, 0), "Maa");
    EXPECT_EQ(grid().row(), 12);
    EXPECT_EQ(grid().col(), 6);
}

// Columns wider than the window ("Optimi leveys" over long texts) bring a horizontal
// scroll bar, which takes the grid to its last column while the fixed column stays; the
// fit-window-width rule then fits the window to the columns, and the bar goes.
TEST_F(GridLook, ColumnsBeyondTheWindowAreReachedWithAScrollBar) {
    numberRows();
    const int last = grid().colCount() - 1;
    for (int c = 1; c <= last; ++c)
        cells().setCell(c, 1, "Suomen tasavallan juhlaraha " + std::to_string(c));
    cells().setCell(last, 0, "Viimeinen");
    window->vaihdakoko();
    QScrollBar* bar = grid().horizontalScrollBar();
    settledGrid();
    EXPECT_FALSE(bar->isVisible()) << "the columns fit the window";

    window->ui().optimalWidthAction->trigger();
    QImage image = settledGrid();
    ASSERT_TRUE(bar->isVisible());
    const QRect barArea(bar->mapTo(&grid(), QPoint()), bar->size());
    EXPECT_LT(barArea.bottom(), grid().height()) << "on the grid, under the cells";
    const QRect viewport(grid().viewport()->mapTo(&grid(), QPoint()), grid().viewport()->size());
    EXPECT_FALSE(viewport.intersects(cellRect(last, 1))) << "beyond the edge at first";

    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    image = settledGrid();
    const QRect lastCell = cellRect(last, 1);
    EXPECT_TRUE(viewport.contains(lastCell.center())) << "the last column is reached";
    EXPECT_EQ(cellColour(image, last, 0), colourFromRef(kHeaderColour));
    // Inside the raised edge of the title cell, where only its text differs.
    const QRect titleArea = cellRect(last, 0).adjusted(1, 1, -1, -1);
    EXPECT_GE(titleArea.left(), viewport.left());
    EXPECT_LE(titleArea.right(), viewport.right());
    const Legibility title = legibility(image, titleArea);
    EXPECT_GT(title.textPixels, 0) << "its title shows";
    EXPECT_GE(title.contrast, kLegibleContrast);
    EXPECT_EQ(cellColour(image, 0, 3), colourFromRef(kGrey)) << "the fixed column stays";

    window->vaihdakoko();
    settledGrid();
    int sum = 0;
    for (int c = 1; c <= last; ++c)
        sum += grid().colWidth(c);
    EXPECT_EQ(window->frameGeometry().width(), sum + grid().colCount() + 60);
    EXPECT_FALSE(bar->isVisible()) << "the window fits the columns again";
}
