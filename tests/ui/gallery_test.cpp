// The gallery in the real main window: "Näytä" switches between the table and the tiles,
// which show the rows the filter shows and share the current row with the table.

#include "app/panels/filterbar.h"
#include "app/panels/picturepanel.h"
#include "common/mainwindow.h"
#include "pictures/gallery.h"
#include "pictures/galleryview.h"
#include "pictures/testjpeg.h"
#include "pictures/tnayta.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

namespace {

// Puts four small JPEGs and six catalogue rows into a real window, then works the gallery through
// keys, actions and drop events. The tests read results from both sides: grid() gives the table's
// cursor and cells() its texts, while tiles() is the model behind the gallery, whose tiles carry
// the grid's row numbers. Pictures and thumbnails are made in the background, so tests wait for a
// condition before they look at them. SetUp must have written the pictures and pointed the cache
// into the temporary folder before a tile asks for its picture.
class GalleryJourney : public MainWindowTest {
protected:
    // The six rows cover the cases a tile can have: one picture (1 and 5), two pictures (2), no
    // name (3), a separator (4) and a name whose file does not exist (6), since only a, b, c and d
    // are written.
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        savedCache = qgetenv("XDG_CACHE_HOME");
        // Thumbnails then land under the temporary folder, where a test counts them, and not in
        // the cache of the user who runs the tests.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.path() + "/cache"));
        // The slash at the end matters: file names are appended to folder directly, here and in
        // the tests.
        folder = dir.path() + "/";
        for (const char* name : {"a", "b", "c", "d"})
            testjpeg::writeRgb(folder + name + ".jpg", testjpeg::photoLike(160, 120));
        applySettings(folder);
        const std::vector<std::vector<std::string>> rows = {
            {"Markka", "1964", "a"},    // 1
            {"Penni", "1972", "b?c"},   // 2
            {"Kruunu", "1942", ""},     // 3
            {"#line#", "Setelit"},      // 4
            {"Sata", "1986", "d"},      // 5
            {"Viisi", "1990", "eiole"}, // 6
        };
        // One more than the data, since row 0 holds the titles; the data starts at row 1.
        cells().setRows(int(rows.size()) + 1);
        const int last = grid().colCount() - 1;
        // The third text of a row is its picture name and goes to the last column, whatever its
        // number: c = 0 and 1 fill columns 1 and 2, while c = 2 goes to last.
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                cells().setCell(c + 1 == 3 ? last : int(c) + 1, int(r) + 1, rows[r][c]);
        QApplication::processEvents();
    }
    // The base class takes its part down first, with the test's cache path still set; the earlier
    // path comes back after that.
    void TearDown() override {
        MainWindowTest::TearDown();
        qputenv("XDG_CACHE_HOME", savedCache);
    }
    GalleryView& gallery() { return *window->ui().gallery; }
    GalleryModel& tiles() { return *gallery().galleryModel(); }
    // Grid rows of the tiles in the order shown, headings left out. A row hidden by the filter has
    // no tile, so tests compare this list to see what the gallery shows.
    std::vector<int> tileRows() {
        std::vector<int> rows;
        for (const GalleryTile& t : tiles().tiles())
            if (!t.heading)
                rows.push_back(t.row);
        return rows;
    }
    // The key goes to whichever widget has the focus, as from a real keyboard, so the same call
    // reaches the table or the gallery. With no focus widget it goes to the window. Events are
    // processed before returning, so a test can check the outcome at once.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, key, modifiers);
        QApplication::processEvents();
    }

    // Holds both the pictures and the thumbnail cache, and is deleted with the fixture.
    QTemporaryDir dir;
    QString folder;
    QByteArray savedCache;
};

TEST_F(GalleryJourney, SwitchMoveOpenTheViewerAndSwitchBackOnTheSameRow) {
    window->activateWindow();
    grid().setFocus();
    grid().setRow(2);
    EXPECT_TRUE(window->ui().tableViewAction->isChecked());
    // Pressed while the table has the focus; the shortcut must work from there.
    press(Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(gallery().isVisible());
    EXPECT_FALSE(grid().isVisible());
    EXPECT_TRUE(window->ui().galleryViewAction->isChecked());
    EXPECT_FALSE(window->ui().tableViewAction->isChecked());
    // The arrow keys below rely on this, as press() follows the focus.
    EXPECT_TRUE(gallery().hasFocus());
    // One tile a data row; the separator is a heading, not a tile.
    EXPECT_EQ(tileRows(), (std::vector<int>{1, 2, 3, 5, 6}));
    EXPECT_EQ(gallery().currentGridRow(), 2);
    // A command that moves the table's cursor moves the gallery's too.
    grid().setRow(5);
    EXPECT_EQ(gallery().currentGridRow(), 5);
    grid().setRow(2);

    // From here the keys move the gallery, and the table's row is checked to follow: 2 to 3, End
    // to 6, Home to 1, then back to 2.
    press(Qt::Key_Right);
    EXPECT_EQ(grid().row(), 3);
    press(Qt::Key_End);
    EXPECT_EQ(grid().row(), 6);
    press(Qt::Key_Home);
    EXPECT_EQ(grid().row(), 1);
    press(Qt::Key_Right);
    EXPECT_EQ(grid().row(), 2);
    // The picture panel shows the current tile's pictures.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->ui().picturePanel->loading(); }, 60000));
    // Row 2 names two pictures, "b?c"; the first of them is shown.
    EXPECT_EQ(window->ui().picturePanel->CurrentPicture(), folder + "b.jpg");

    press(Qt::Key_Return);
    Tnayta& viewer = *window->ui().nayta;
    // The viewer shows once its picture is decoded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.isVisible(); }, 60000));
    EXPECT_TRUE(viewer.windowTitle().startsWith("b.jpg"));
    viewer.close();
    // The viewer was a window of its own, so the main window is made active again before it gets
    // more keys.
    window->activateWindow();
    QApplication::processEvents();

    gallery().setFocus();
    press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(grid().isVisible());
    EXPECT_FALSE(gallery().isVisible());
    EXPECT_EQ(grid().row(), 2);
}

TEST_F(GalleryJourney, TilesShowTheirPicturesAndMarkWhatIsMissing) {
    window->ui().galleryViewAction->trigger();
    QApplication::processEvents();
    GalleryPictures& pictures = *tiles().pictures();
    // Looks the tile up anew at each call, because a model index is not meant to be kept while the
    // model may change.
    auto tileOf = [&](int r) { return tiles().indexOfRow(r); };
    // The tiles in sight ask for their pictures; the view draws them once ready.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !tileOf(1).data(GalleryModel::PictureRole).value<QImage>().isNull(); },
        60000));
    // The wait above ends with the first tile's picture. This one lets the remaining work finish,
    // and the events after it deliver the results.
    pictures.waitForDone();
    QApplication::processEvents();
    // "b?c" counts as two pictures.
    EXPECT_EQ(tileOf(2).data(GalleryModel::CountRole).toInt(), 2);
    // Row 3 names no picture and row 6 names "eiole", which has no file; both must read as having
    // none.
    EXPECT_FALSE(tileOf(3).data(GalleryModel::HasPictureRole).toBool());
    EXPECT_FALSE(tileOf(6).data(GalleryModel::HasPictureRole).toBool());
    EXPECT_EQ(tileOf(5).data(Qt::AccessibleTextRole).toString(), "Sata");
    // Drawn from the normal thumbnail, written for the desktop too.
    const QImage shown = tileOf(1).data(GalleryModel::PictureRole).value<QImage>();
    // The 160 x 120 photo is scaled to fit a square of 128, so its longer side becomes 128.
    EXPECT_EQ(shown.width(), 128);
    // QDir::count() includes "." and "..", so 3 means at least one thumbnail was written.
    EXPECT_TRUE(QDir(dir.path() + "/cache/thumbnails/normal").count() >= 3);
}

TEST_F(GalleryJourney, TheGalleryFollowsTheFilter) {
    window->activateWindow();
    window->ui().galleryViewAction->trigger();
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(window->ui().filterBar->isVisible());
    // "19" alone would match all five data rows by their years; with the "6" only 1964 in row 1
    // contains "196".
    QTest::keyClicks(window->ui().filterBar->edit, "19");
    QTest::keyClicks(window->ui().filterBar->edit, "6");
    // The filter is applied after a pause in typing, so the test waits a little longer than that
    // pause.
    QTest::qWait(FilterBar::kPauseMs + 100);
    QApplication::processEvents();
    EXPECT_EQ(tileRows(), (std::vector<int>{1}));
    // The row is current in both views.
    EXPECT_EQ(grid().row(), 1);
    EXPECT_EQ(gallery().currentGridRow(), 1);
    // Three Backspaces take away "196" and leave the filter empty.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(window->ui().filterBar->edit, Qt::Key_Backspace);
    QTest::qWait(FilterBar::kPauseMs + 100);
    QApplication::processEvents();
    EXPECT_EQ(tileRows(), (std::vector<int>{1, 2, 3, 5, 6}));
}

TEST_F(GalleryJourney, RowsAreInsertedDeletedAndUndoneFromTheGallery) {
    window->activateWindow();
    window->ui().galleryViewAction->trigger();
    gallery().setFocus();
    gallery().showGridRow(2);
    grid().setRow(2);
    QApplication::processEvents();
    // F5 deletes the current row, Penni. The rows below move up by one: Kruunu becomes 2, the
    // separator 3, Sata 4 and Viisi 5, hence the tiles 1, 2, 4 and 5.
    press(Qt::Key_F5);
    QApplication::processEvents();
    EXPECT_EQ(cells().text(1, 2), "Kruunu");
    EXPECT_EQ(tileRows(), (std::vector<int>{1, 2, 4, 5}));
    press(Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(cells().text(1, 2), "Penni");
    EXPECT_EQ(tileRows(), (std::vector<int>{1, 2, 3, 5, 6}));
    EXPECT_EQ(gallery().currentGridRow(), grid().row());
    const int before = int(tileRows().size());
    // F4 inserts a row, which must get a tile even though it is still empty.
    press(Qt::Key_F4);
    QApplication::processEvents();
    EXPECT_EQ(int(tileRows().size()), before + 1);
}

TEST_F(GalleryJourney, TheViewTileSizeAndCaptionAreKeptBetweenStarts) {
    window->activateWindow();
    window->ui().galleryViewAction->trigger();
    gallery().setFocus();
    press(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(gallery().tileSize(), 144);
    // Far more steps than needed, to show that the size stops at the largest tile.
    for (int i = 0; i < 20; ++i)
        press(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(gallery().tileSize(), GalleryView::kLargestTile);
    // Larger tiles draw from the large thumbnails.
    EXPECT_EQ(tiles().pictures()->side(), GalleryView::kLargestTile);
    // The prompt opens with the current choice, column 1, and is answered with columns 1 and 2;
    // the caption then has one line for each.
    dialogs.expectInput(
        "Gallerian tekstit",
        "Kuvan alle tulevien sarakkeiden numerot, enintään kolme (esimerkiksi 1, 3):", "1",
        QString("1, 2"));
    window->ui().galleryTextsAction->trigger();
    EXPECT_EQ(tiles().indexOfRow(1).data(Qt::DisplayRole).toString(), "Markka\n1964");

    // The old window is destroyed before the new one is built. Assigning the new one directly
    // would construct it while the old one still lived, which is not how a restart goes.
    window.reset();
    window = std::make_unique<TRahat>(dialogs);
    window->show();
    QApplication::processEvents();
    EXPECT_TRUE(window->ui().galleryViewAction->isChecked());
    EXPECT_TRUE(window->ui().gallery->isVisible());
    EXPECT_EQ(window->ui().gallery->tileSize(), GalleryView::kLargestTile);
    // A second restart shows that the table is remembered as well, not just the gallery.
    window->ui().tableViewAction->trigger();
    window.reset();
    window = std::make_unique<TRahat>(dialogs);
    window->show();
    QApplication::processEvents();
    EXPECT_TRUE(window->ui().tableViewAction->isChecked());
    EXPECT_FALSE(window->ui().gallery->isVisible());
}

} // namespace

namespace {

// The table hidden with the focus on its last column would pass the focus on as Tab does,
// to the next row.
TEST_F(GalleryJourney, SwitchingViewsOnTheLastColumnKeepsTheCurrentCell) {
    // The file holds the column widths, the titles and three rows. It has two columns, so column 2
    // is the last one.
    writeWholeFile(dir.path() + "/kuvat.num",
                   "80\t80\r\nNimi\tKuvat\r\nYksi\ta\r\nKaksi\t\r\nKolme\tb\r\n");
    window->openPath(dir.path() + "/kuvat.num");
    QApplication::processEvents();
    window->activateWindow();
    grid().setFocus();
    grid().setCol(2);
    grid().setRow(2);
    press(Qt::Key_2, Qt::ControlModifier);
    // Leaves time for a late focus change to move the cursor before the row is checked.
    QTest::qWait(200);
    EXPECT_EQ(gallery().currentGridRow(), 2);
    EXPECT_EQ(grid().row(), 2);
    press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(grid().row(), 2);
    EXPECT_EQ(grid().col(), 2);
}

} // namespace

// Photos dropped from a file manager onto a tile go to that tile's row, as onto a row of
// the table: copied into the picture folder and named in the row's last cell.
TEST_F(GalleryJourney, PhotosDroppedOntoATileGoToItsRow) {
    window->ui().galleryViewAction->trigger();
    ASSERT_TRUE(gallery().isVisible());
    QApplication::processEvents();
    // A folder apart from the picture folder, so the file found there at the end must have been
    // copied by the drop.
    QTemporaryDir camera;
    const QString photo = camera.filePath("IMG_0007.jpg");
    testjpeg::writeRgb(photo, testjpeg::photoLike(64, 48));
    const QModelIndex tile = tiles().indexOfRow(3); // Kruunu, no picture yet
    ASSERT_TRUE(tile.isValid());
    // visualRect() is in the viewport's coordinates, which is why the events are sent to the
    // viewport and not to the gallery itself.
    const QPoint at = gallery().visualRect(tile).center();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(photo)});
    // Enter, move and drop come in the order of a real drag, as the view decides during the first
    // two whether it takes the data.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(gallery().viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(gallery().viewport(), &move);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(gallery().viewport(), &dropped);
    EXPECT_TRUE(dropped.isAccepted());
    QApplication::processEvents();
    // The cell gets the name without its extension, as the other picture names in the column.
    EXPECT_EQ(cells().text(grid().colCount() - 1, 3), "IMG_0007");
    EXPECT_TRUE(QFile::exists(folder + "IMG_0007.jpg"));
}
