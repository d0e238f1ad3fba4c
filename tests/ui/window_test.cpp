/*
 * Drives a live main window and checks its start geometry, cursor events, width rules, panels,
 * hints and the painted pixels of its grid. The fixture supplies the window, its grid, its cells
 * and the scripted dialogs, and the numbers assume a 1024 by 768 screen. Cells are addressed
 * column first, then row. The pixel tests write texts through cells(), render the grid with
 * renderGrid() and sample that image at places taken from cellRect(), so the order is always
 * write, render, compare.
 */
#include "catalogue/cellpaint.h"
#include "common/mainwindow.h"
#include "platform/convert.h"
#include "platform/xiwidgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QWindow>

using Window = MainWindowTest;

TEST_F(Window, StartsAtTheScreenLess200AndCentred) {
    // 1024 - 200 wide; 768 - 200 = 568 is raised to the minimum height 600.
    EXPECT_EQ(window->frameGeometry().width(), 824);
    EXPECT_EQ(window->frameGeometry().height(), 600);
    // Half of what the window leaves free on each side: (1024 - 824) / 2 = 100 and (768 - 600) / 2
    // = 84.
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(100, 84));
    EXPECT_EQ(window->windowHandle()->title(), "Kokoelmo");
    EXPECT_EQ(grid().colCount(), 11);
    EXPECT_EQ(grid().rowCount(), 30);
    EXPECT_EQ(grid().colWidth(0), 8);
    EXPECT_EQ(grid().colWidth(1), 100);
    EXPECT_EQ(grid().defaultRowHeight(), 17);
}

TEST_F(Window, ShowSequenceMovesTheCursorToColumn2Row2ThroughTheSelectEvent) {
    // A fresh window, so that the selection events of its first showing are seen.
    ScriptedDialogs d;
    TRahat w(d);
    // The spy has to exist before show(), because it records only signals emitted after it is
    // built.
    QSignalSpy spy(w.ui().st, &StringGrid::cellSelected);
    w.show();
    QApplication::processEvents();
    // An assertion that stops the test, since at(0) and at(1) below need both entries.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0), (QList<QVariant>{2, 1}));
    EXPECT_EQ(spy.at(1), (QList<QVariant>{2, 2}));
    EXPECT_EQ(w.ui().look.SelectedCol, 2);
    EXPECT_EQ(w.ui().look.SelectedRow, 2);
    EXPECT_FALSE(w.ui().PictureFolder.isEmpty());
    EXPECT_TRUE(w.ui().PictureFolder.endsWith("/kuvat/"));
}

TEST_F(Window, FitWidthRuleSumsTheDataColumns) {
    window->vaihdakoko();
    EXPECT_EQ(window->frameGeometry().width(), 1071); // ten columns of 100: 1000 + 11 + 60
    grid().setColCount(4);
    // Three data columns remain beside the fixed column 0: 300 + 4 + 60 = 364. The middle term is
    // the column count, just as it is 11 above, and the width of column 0 is not added.
    window->vaihdakoko();
    EXPECT_EQ(window->frameGeometry().width(), 700); // 364 is raised to the minimum
}

TEST_F(Window, DoubleClickOnTheGridFitsTheWidth) {
    QRect rc = cellRect(3, 3);
    // Mouse events go to the viewport, while cellRect() is in the grid's own coordinates, so the
    // point is mapped before the click.
    QPoint at = grid().viewport()->mapFrom(&grid(), rc.center());
    QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(window->frameGeometry().width(), 1071);
}

// The window is tried on both sides of the fitting width 1071: 1200 stays as it is, 800 grows.
// resize() leaves the frame out and frameGeometry() includes it, so the equal numbers need a
// platform that adds no frame.
TEST_F(Window, WidenToFitNeverNarrows) {
    window->resize(1200, 600);
    window->widenToFit();
    EXPECT_EQ(window->frameGeometry().width(), 1200);
    window->resize(800, 600);
    window->widenToFit();
    EXPECT_EQ(window->frameGeometry().width(), 1071);
}

TEST_F(Window, CentredPanelSitsAboveTheMiddle) {
    ASSERT_EQ(window->frameGeometry().height(), 600);
    window->showCentred(window->ui().uusi);
    EXPECT_TRUE(window->ui().uusi->isVisible());
    // Integer division matters here: 300 - 56 - 100 = 144 down, and 412 - 112 = 300 across.
    EXPECT_EQ(window->ui().uusi->y(), 600 / 2 - 113 / 2 - 100); // 144
    EXPECT_EQ(window->ui().uusi->x(), 824 / 2 - 225 / 2);
    // A position other than 0 is set first, so that the 0 below proves that showing the progress
    // panel starts the bar afresh.
    window->ui().prog->setPosition(40);
    window->showCentred(window->ui().progress);
    EXPECT_EQ(window->ui().prog->position(), 0);
}

TEST_F(Window, HintIsOnOnlyInTheLastColumn) {
    grid().setCol(10);
    EXPECT_TRUE(grid().showHint());
    EXPECT_EQ(grid().hintText(), "Jpg tiedoston nimi ilman päätettä.");
    grid().setCol(9);
    EXPECT_FALSE(grid().showHint());
    grid().setColCount(10); // column 9 is now the last, and the cursor is in it
    // The cursor leaves column 9 and returns, so the hint is decided by a move made under the new
    // column count.
    grid().setCol(5);
    grid().setCol(9);
    EXPECT_TRUE(grid().showHint());
}

TEST_F(Window, LayoutHasTheNamedComponents) {
    EXPECT_EQ(window->ui().XiPanel3->height(), 41);
    EXPECT_EQ(window->ui().XiPanel1->height(), 204);
    EXPECT_EQ(window->ui().fontti->text(), "10");
    EXPECT_EQ(window->ui().XiButton1->text(), "Etsi");
    QWidget* panel1 = window->ui().picturePanel->panel1;
    // The panel's position is taken relative to XiPanel1, whichever widget is its direct parent;
    // mapTo() requires XiPanel1 to be one of its ancestors.
    EXPECT_EQ(QRect(panel1->mapTo(window->ui().XiPanel1, QPoint(0, 0)), panel1->size()),
              QRect(239, 2, 402, 202));
    EXPECT_FALSE(window->ui().picturePanel->panel1->isVisible())
        << "the first selection found no pictures";
    EXPECT_FALSE(window->ui().picturePanel->Button1->isVisible());
    EXPECT_FALSE(window->ui().picturePanel->Button2->isVisible());
    EXPECT_FALSE(window->ui().picturePanel->Label3->isVisible());
    EXPECT_FALSE(window->ui().progress->isVisible());
    EXPECT_FALSE(window->ui().uusi->isVisible());
    EXPECT_FALSE(window->ui().asetukset->isVisible());
    EXPECT_TRUE(window->ui().fileList->lista->isColumnHidden(1));
    // The grid fills the space between the bars and follows the window's size.
    int before = grid().height();
    // All 50 added pixels must go to the grid, which means the bars above and below keep their
    // heights.
    window->resize(window->width(), window->height() + 50);
    QApplication::processEvents();
    EXPECT_EQ(grid().height(), before + 50);
}

// ---- the look of the cells, on pixels of the real grid ----------------------------------

namespace {
QColor ref(int value) {
    return colourFromRef(value);
}
} // namespace

// Column 3 is sampled for the bands because the cursor stands in column 2. In the fixed column,
// row 5 gives the ordinary colour and row 2 the one for the selected row.
TEST_F(Window, CellsShowBandsHeaderFixedColumnAndCursor) {
    // The cursor is at (2, 2) after the show sequence.
    QImage img = renderGrid();
    EXPECT_EQ(cellColour(img, 3, 1), ref(16774380)) << "odd rows: BackColor2";
    EXPECT_EQ(cellColour(img, 3, 4), ref(16711422)) << "even rows: BackColor1";
    EXPECT_EQ(cellColour(img, 3, 0), ref(kHeaderColour)) << "header row";
    EXPECT_EQ(cellColour(img, 0, 0), ref(kHeaderColour)) << "corner";
    EXPECT_EQ(img.pixelColor(cellRect(0, 5).center()), ref(kGrey)) << "fixed column";
    EXPECT_EQ(img.pixelColor(cellRect(0, 2).center()), ref(kHeaderColour))
        << "fixed column of the selected row";
    EXPECT_EQ(cellColour(img, 2, 2), ref(window->ui().look.CursorColor2)) << "cursor cell";
    // The same colour as row 4: selecting a row leaves the band of its other cells alone.
    EXPECT_EQ(cellColour(img, 3, 2), ref(16711422)) << "rest of the selected row";
}

// The marker counts only in column 1 and only in lower case. Column 2 of row 2 is the cursor cell,
// so grey there shows that the separator is painted in preference to the cursor colour.
TEST_F(Window, SeparatorRowIsGreyEvenUnderTheCursor) {
    cells().setCell(1, 2, "#line#");
    cells().setCell(1, 4, "#LINE#");
    cells().setCell(3, 5, "#line#");
    QImage img = renderGrid();
    for (int c : {1, 2, 6, 7})
        EXPECT_EQ(cellColour(img, c, 2), ref(kGrey)) << "column " << c;
    EXPECT_EQ(cellColour(img, 3, 4), ref(16711422)) << "#LINE# is ordinary text";
    EXPECT_EQ(cellColour(img, 4, 5), ref(16774380)) << "#line# outside column 1 too";
}

TEST_F(Window, SumCellShowsItsSumAndFollowsTyping) {
    cells().setCell(4, 1, "1");
    cells().setCell(4, 3, "2.5");
    // The sum takes in the numbers above it in column 4: 1 + 2.5 = 3.50, with the empty cells in
    // between adding nothing.
    cells().setCell(4, 5, "#sum#");
    cells().setCell(1, 5, "#line#");
    QImage img = renderGrid();
    QRect rc = cellRect(4, 5);
    EXPECT_EQ(cellColour(img, 4, 5), ref(kGrey)) << "a sum in a separator row is on grey";
    // The sum's text is drawn: dark pixels where "3.50" stands.
    auto darkPixels = [&](const QImage& im) {
        int n = 0;
        // Counts dark pixels in the first 40 columns of the cell. bottom() is the last row inside
        // the rectangle, hence the <=, and each true comparison adds one.
        for (int y = rc.top(); y <= rc.bottom(); ++y)
            for (int x = rc.left(); x < rc.left() + 40; ++x)
                n += im.pixelColor(x, y).lightness() < 60;
        return n;
    };
    int before = darkPixels(img);
    EXPECT_GT(before, 10);
    cells().setCell(4, 3, "1002.5"); // as typed: the sum is repainted at once
    QImage after = renderGrid();
    EXPECT_GT(darkPixels(after), before) << "1003.50 is longer than 3.50";
}

// A title or file name that looks like markup is shown as typed, in the title label and
// in every message that names it.
TEST_F(Window, ATitleThatLooksLikeMarkupIsShownAsTyped) {
    for (const QString& title : {QStringLiteral("<b>x</b>"), QStringLiteral("<img src=x.png>")}) {
        window->document().setTitle(title);
        EXPECT_EQ(window->ui().Label10->text(), title);
        // With Qt's default AutoText the label would take such a title for rich text and swallow
        // the tags.
        EXPECT_EQ(window->ui().Label10->textFormat(), Qt::PlainText);
        // Interpreted tags would take no room, so a hint at least as wide as the raw text means
        // that none was interpreted.
        EXPECT_GE(window->ui().Label10->sizeHint().width(),
                  window->ui().Label10->fontMetrics().horizontalAdvance(title))
            << "every character of the markup is drawn";
        // Without unsaved changes there would be nothing to ask about, and the scripted message
        // would stay unused.
        window->document().markModified();
        dialogs.expectMessage(
            "Tiedostoa " + title + " muokattu, tallennetaanko? ", MsgType::Confirmation,
            MsgButton::Yes | MsgButton::No | MsgButton::Cancel, MsgButton::Cancel);
        // The answer must be scripted before this, as the question is put while the action runs.
        // Cancel abandons the new catalogue, so the next title meets the same window.
        window->ui().newAction->trigger();
        EXPECT_TRUE(dialogs.allConsumed());
    }
}
