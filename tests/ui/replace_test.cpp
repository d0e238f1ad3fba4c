// Many cells at once through the main window: "Etsi ja korvaa…" (Ctrl+H) with its live
// count, a replace-all undone and redone, and filling a selection (Ctrl+Enter) and
// down (Ctrl+D).
#include "app/panels/filterbar.h"
#include "app/panels/replacebar.h"
#include "catalogue/history.h"
#include "common/mainwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Row 0 holds the headings and rows 1 to 5 the data, so a row number in a test is the grid's own.
// "#line#" stands alone in row 4, whose other cells are left empty, and the country comes in three
// letter cases to show that searching ignores case.
class ReplaceJourney : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        const std::vector<std::vector<std::string>> rows = {
            {"Maa", "Hylly", "Vuosi"},
            {"Suomi", "H3", "1952"},
            {"Ruotsi", "H3", "1955"},
            {"suomi", "H4", "1964"},
            {"#line#"},
            {"SUOMI", "H3", "1950"},
        };
        cells().setRows(static_cast<int>(rows.size()));
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                cells().setCell(static_cast<int>(c) + 1, static_cast<int>(r), rows[r][c]);
    }
    ReplaceBar& bar() { return *window->ui().replaceBar; }
    // Joins the data rows of a column, without its heading. An empty cell leaves two commas side
    // by side: column 2 starts as "H3,H3,H4,,H3", where the gap is row 4.
    QString column(int c) {
        QStringList texts;
        for (int r = 1; r < cells().rows(); ++r)
            texts << cells().text(c, r);
        return texts.join(',');
    }
    // The current cell is set first and the range last, so the range is what remains selected
    // whatever moving the cell did. The model's index() takes the row before the column, the
    // reverse of text() and setCell().
    void select(int left, int top, int right, int bottom) {
        grid().setCol(left);
        grid().setRow(top);
        grid().selectionModel()->select(
            QItemSelection(cells().index(top, left), cells().index(bottom, right)),
            QItemSelectionModel::ClearAndSelect);
    }
};

} // namespace

TEST_F(ReplaceJourney, ReplaceAllCountsAsTypedIsOneStepAndUndoAndRedoGiveItBack) {
    QTest::keyClick(window.get(), Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(bar().isVisible());
    EXPECT_TRUE(bar().find->hasFocus());
    EXPECT_EQ(bar().chosenScope(), ReplaceBar::Scope::Catalogue);
    QTest::keyClicks(bar().find, "h3");
    // The count comes only after a pause in typing, so the test waits a little longer than that
    // pause. "h3" then matches "H3" in rows 1, 2 and 5.
    QTest::qWait(ReplaceBar::kPauseMs + 100);
    EXPECT_EQ(bar().status->text(), "3 osumaa 3 rivillä");
    QTest::keyClick(bar().find, Qt::Key_Tab);
    EXPECT_TRUE(bar().replacement->hasFocus());
    QTest::keyClicks(bar().replacement, "Hylly 7");
    // Taken just before replacing, so that one more step afterwards proves the three changed cells
    // are undone together.
    const int steps = window->document().history().count();
    QTest::keyClick(bar().replacement, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(column(2), "Hylly 7,Hylly 7,H4,,Hylly 7");
    EXPECT_EQ(bar().status->text(), QStringLiteral("Korvattiin 3 kohtaa 3 rivillä."));
    EXPECT_EQ(window->document().history().count(), steps + 1);
    EXPECT_TRUE(window->Modified());

    QTest::keyClick(bar().replacement, Qt::Key_Escape);
    EXPECT_FALSE(bar().isVisible());
    EXPECT_TRUE(grid().hasFocus());
    // The undo and redo keys go to the grid, which has the focus again once the bar is closed.
    QTest::keyClick(&grid(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(column(2), "H3,H3,H4,,H3");
    QTest::keyClick(&grid(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(column(2), "Hylly 7,Hylly 7,H4,,Hylly 7");
}

TEST_F(ReplaceJourney, FindNextAndReplaceStepThroughTheSelectionUnderAFilter) {
    window->ui().filterAction->trigger();
    window->ui().filterBar->edit->setText("Vuosi<1960");
    // Applies the typed condition at once, so the filter is on by the next line without a wait.
    window->ui().filterBar->flush();
    ASSERT_TRUE(window->filterOn());
    select(1, 1, 1, 5);
    window->ui().replaceAction->trigger();
    EXPECT_EQ(bar().chosenScope(), ReplaceBar::Scope::Selection) << "more than one cell selected";
    EXPECT_TRUE(bar().shownRowsOnly->isVisible());
    bar().find->setText("suomi");
    bar().replacement->setText("Finland");
    // The search starts from the current cell in row 1, itself a match, and goes on to the next
    // shown one: row 3 is passed over and row 5 is found.
    bar().findNextButton->click();
    EXPECT_EQ(grid().row(), 5) << "row 3's suomi is hidden: 1964";
    bar().replaceButton->click();
    EXPECT_EQ(cells().text(1, 5), "Finland");
    EXPECT_EQ(grid().row(), 1) << "on to the next, round the end";
    // Only row 1 is left to replace: row 5 is done already and row 3 is hidden.
    bar().replaceAllButton->click();
    EXPECT_EQ(column(1), "Finland,Ruotsi,suomi,#line#,Finland") << "the hidden row is left";
}

TEST_F(ReplaceJourney, CtrlEnterFillsTheSelectionAndCtrlDFillsDownEachOneStep) {
    select(2, 1, 2, 3);
    grid().setFocus();
    QTest::keyClicks(&grid(), "H");
    ASSERT_NE(QApplication::focusWidget(), &grid()) << "the editor is open";
    // Typing "H" opened an editor that took the focus, so the remaining keys must go to the
    // focused widget and no longer to the grid.
    QTest::keyClicks(QApplication::focusWidget(), "9");
    const int steps = window->document().history().count();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(column(2), "H9,H9,H9,,H3");
    EXPECT_EQ(window->document().history().count(), steps + 1);
    window->ui().undoAction->trigger();
    EXPECT_EQ(column(2), "H3,H3,H4,,H3");

    select(3, 1, 3, 5);
    // The top cell's 1952 is copied over rows 2, 3 and 5. Row 4, the "#line#" row, lies inside the
    // selection but stays empty.
    QTest::keyClick(&grid(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(column(3), "1952,1952,1952,,1952");
    window->ui().undoAction->trigger();
    EXPECT_EQ(column(3), "1952,1955,1964,,1950");
}
