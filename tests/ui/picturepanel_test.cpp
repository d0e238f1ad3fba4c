/*
 * Drives the picture panel of the main window and the viewer opened from it with real JPEG files
 * in a temporary folder. The fixture points the settings at that folder. Each test writes its
 * pictures, then puts their names into the last column of a row and moves the cursor there, which
 * makes the panel load them. After that the tests click the step buttons or double-click the
 * picture and read the labels, geometry and pixels back from the widgets. Files and expected error
 * boxes have to be in place before the row is selected or the button clicked.
 */
#include "common/mainwindow.h"
#include "pictures/pictureview.h"
#include "pictures/testjpeg.h"
#include "pictures/tnayta.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

class PicturePanelTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The final "/" is part of the value, since the tests build both file names and expected
        // paths as folder + name.
        folder = dir.path() + "/";
        applySettings(folder);
    }
    void picture(const QString& name, int w = 64, int h = 32) {
        testjpeg::writeRgb(folder + name + ".jpg", testjpeg::quadrants(w, h));
    }
    // Names the pictures of row r and selects a cell of that row.
    void selectRow(int r, const char* names) {
        // The names go in before the cursor moves, so they are already there when the panel reads
        // the row.
        cells().setCell(grid().colCount() - 1, r, names);
        grid().setCol(3);
        // Steps to another row first, so that the next call is a real change even when the cursor
        // already stands on r. Row 1 borrows row 2; any other row borrows row 1.
        grid().setRow(r == 1 ? 2 : 1);
        grid().setRow(r);
    }
    QTemporaryDir dir;
    QString folder;
};

} // namespace

TEST_F(PicturePanelTest, ASingleNameShowsItsPictureWithoutCounter) {
    picture("auto", 640, 480);
    selectRow(3, "auto");
    EXPECT_EQ(window->ui().picturePanel->CurrentPicture(), folder + "auto.jpg");
    EXPECT_TRUE(window->ui().picturePanel->panel1->isVisible());
    EXPECT_FALSE(window->ui().picturePanel->Label3->isVisible());
    EXPECT_FALSE(window->ui().picturePanel->Button1->isVisible());
    EXPECT_TRUE(window->ui().picturePanel->JPGImage1->hasPicture());
    // Fitted to a height of 200: 640 * 200 / 480 gives 267 after rounding. The left edge of 66
    // centres it in a width of 400.
    EXPECT_EQ(window->ui().picturePanel->JPGImage1->geometry(), QRect(66, 0, 267, 200));
    EXPECT_EQ(window->ui().picturePanel->panel1->toolTip(), "Isompi kuva klikkaamalla!");
}

TEST_F(PicturePanelTest, StepButtonsWrapAroundBothWays) {
    picture("a");
    picture("b");
    picture("c");
    selectRow(2, "a?b?c");
    EXPECT_TRUE(window->ui().picturePanel->Label3->isVisible());
    EXPECT_TRUE(window->ui().picturePanel->Button2->isVisible());
    EXPECT_EQ(window->ui().picturePanel->Label3->text(), "1/3");
    // Back from the first picture wraps to the last.
    window->ui().picturePanel->Button1->click();
    EXPECT_EQ(window->ui().picturePanel->Label3->text(), "3/3");
    EXPECT_EQ(window->ui().picturePanel->CurrentPicture(), folder + "c.jpg");
    // Three steps forward from 3/3 pass 1/3 and 2/3 and end where they began; the fourth, below,
    // shows the wrap itself.
    for (int i = 0; i < 3; ++i)
        window->ui().picturePanel->Button2->click();
    EXPECT_EQ(window->ui().picturePanel->Label3->text(), "3/3");
    window->ui().picturePanel->Button2->click();
    EXPECT_EQ(window->ui().picturePanel->Label3->text(), "1/3");
    EXPECT_EQ(window->ui().picturePanel->CurrentPicture(), folder + "a.jpg");
}

TEST_F(PicturePanelTest, EmptyNamesStayInTheList) {
    // Split at every "?": two marks name three pictures, the middle one empty.
    picture("a");
    selectRow(2, "a??b");
    ASSERT_EQ(window->ui().picturePanel->PictureFiles().size(), 3);
    // An empty name still gets the folder and the extension, so it keeps its place in the list.
    EXPECT_EQ(window->ui().picturePanel->PictureFiles().at(1), folder + ".jpg");
    EXPECT_EQ(window->ui().picturePanel->Label3->text(), "1/3");
    // A mark at each end gives an empty name, "a" and another empty name.
    selectRow(3, "?a?");
    ASSERT_EQ(window->ui().picturePanel->PictureFiles().size(), 3);
    EXPECT_FALSE(window->ui().picturePanel->panel1->isVisible())
        << "the first, empty name names no file";
}

TEST_F(PicturePanelTest, AMissingFirstPictureHidesThePanel) {
    picture("b");
    // Although b.jpg exists, the first name decides whether the panel shows; it does not move on
    // to the next one.
    selectRow(2, "a?b");
    EXPECT_FALSE(window->ui().picturePanel->panel1->isVisible());
    EXPECT_FALSE(window->ui().picturePanel->Button2->isVisible());
    selectRow(4, "");
    EXPECT_FALSE(window->ui().picturePanel->panel1->isVisible());
}

TEST_F(PicturePanelTest, AMissingPictureIsSkippedButTheIndexMoves) {
    picture("a");
    picture("c");
    selectRow(2, "a?b?c");
    window->ui().picturePanel->Button2->click();
    // With b.jpg missing, the label and the picture stay at "a" while the index, counted from 0,
    // goes to 1. The next click therefore reaches index 2 and shows 3/3.
    EXPECT_EQ(window->ui().picturePanel->Label3->text(), "1/3");
    EXPECT_EQ(window->ui().picturePanel->CurrentPicture(), folder + "a.jpg");
    EXPECT_EQ(window->ui().picturePanel->PictureIndex(), 1);
    window->ui().picturePanel->Button2->click();
    EXPECT_EQ(window->ui().picturePanel->Label3->text(), "3/3");
}

TEST_F(PicturePanelTest, ADamagedPictureIsReportedAndThePreviousStays) {
    picture("hyva", 800, 400);
    QFile bad(folder + "rikki.jpg");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Begins with the markers of a JPEG file, so the file is found and recognised but its content
    // cannot be decoded.
    bad.write("\xFF\xD8\xFF\xE0 not really a picture");
    bad.close();
    selectRow(2, "hyva?rikki");
    // Taken before the failing step, to compare the picture's place afterwards.
    QRect box = window->ui().picturePanel->JPGImage1->geometry();
    dialogs.expectError(ExpectedText::matching(
        QRegularExpression("^Kuvaa ei voinut lukea: .*\\(JPEG-virhe \\d+\\)\\.$")));
    window->ui().picturePanel->Button2->click();
    EXPECT_EQ(window->ui().picturePanel->JPGImage1->pictureSize(), QSize(800, 400));
    EXPECT_EQ(window->ui().picturePanel->JPGImage1->geometry(), box);
}

TEST_F(PicturePanelTest, DoubleClickOpensTheViewerAtNaturalSize) {
    picture("iso", 640, 480);
    selectRow(2, "iso");
    QTest::mouseDClick(window->ui().picturePanel->JPGImage1, Qt::LeftButton);
    ASSERT_TRUE(window->ui().nayta->isVisible());
    // The frame is 20 wider and 40 higher than the 640 x 480 picture. Its corner centres it on a
    // 1024 x 768 screen: (1024 - 660) / 2 = 182 and (768 - 520) / 2 = 124.
    EXPECT_EQ(window->ui().nayta->frameGeometry(), QRect(182, 124, 660, 520));
    EXPECT_EQ(window->ui().nayta->windowTitle(), "Jpg 640 x 480");
    // Hidden again, or the last check could not tell a refused opening from the viewer left open.
    window->ui().nayta->piilota();
    // A picture deleted meanwhile opens nothing.
    QFile::remove(folder + "iso.jpg");
    QTest::mouseDClick(window->ui().picturePanel->JPGImage1, Qt::LeftButton);
    EXPECT_FALSE(window->ui().nayta->isVisible());
}

// Photos named as cameras name them (IMG_1234.JPG) show by the name without extension,
// also when the picture folder was given without its final "/".
TEST_F(PicturePanelTest, CameraNamedFilesShowFromAFolderWithoutItsSlash) {
    testjpeg::writeRgb(folder + "IMG_1234.JPG", testjpeg::quadrants(64, 32));
    testjpeg::writeRgb(folder + "kuva.Jpeg", testjpeg::quadrants(64, 32));
    // Replaces the folder set in SetUp by the same one without its slash.
    applySettings(dir.path());
    selectRow(2, "IMG_1234?kuva?poissa");
    // Names that are found keep the file's own spelling of the extension; "poissa" has no file and
    // falls back to ".jpg".
    EXPECT_EQ(window->ui().picturePanel->PictureFiles(),
              QStringList({folder + "IMG_1234.JPG", folder + "kuva.Jpeg", folder + "poissa.jpg"}));
    EXPECT_EQ(window->ui().picturePanel->CurrentPicture(), folder + "IMG_1234.JPG");
    EXPECT_TRUE(window->ui().picturePanel->panel1->isVisible());
    window->ui().picturePanel->Button2->click();
    EXPECT_EQ(window->ui().picturePanel->CurrentPicture(), folder + "kuva.Jpeg");
}

// A portrait photo stored landscape with its EXIF orientation is fitted, drawn and shown
// in the viewer as the portrait it is; so is every other orientation.
TEST_F(PicturePanelTest, ExifOrientationIsShownInThePanelAndTheViewer) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString name = QStringLiteral("o%1").arg(orientation);
        testjpeg::writeOriented(folder + name + ".jpg", 320, 640, orientation);
        // Orientations 1 to 8 use rows 3 to 10, so each gets a row of its own.
        selectRow(2 + orientation, name.toLatin1().constData());
        PictureView* view = window->ui().picturePanel->JPGImage1;
        EXPECT_EQ(view->pictureSize(), QSize(320, 640));
        // 320 x 640 at height 200 is 100 wide, centred at (400 - 100) / 2 = 150. The sample points
        // below hold only for this size, hence the assertion.
        ASSERT_EQ(view->geometry(), QRect(150, 0, 100, 200));
        const QImage shown = view->grab().toImage();
        // The middle of each quadrant of the 100 x 200 view, away from the edges where colours
        // blend. A wrong turn or mirroring would swap at least two of them.
        const struct {
            QPoint at;
            QColor colour;
        } spots[] = {{{25, 50}, Qt::red},
                     {{75, 50}, Qt::green},
                     {{25, 150}, Qt::blue},
                     {{75, 150}, Qt::white}};
        for (const auto& s : spots) {
            const QColor got = shown.pixelColor(s.at);
            // JPEG is lossy, so each channel may differ a little from the pure colour.
            EXPECT_NEAR(got.red(), s.colour.red(), 24) << s.at.x() << "," << s.at.y();
            EXPECT_NEAR(got.green(), s.colour.green(), 24) << s.at.x() << "," << s.at.y();
            EXPECT_NEAR(got.blue(), s.colour.blue(), 24) << s.at.x() << "," << s.at.y();
        }
        QTest::mouseDClick(view, Qt::LeftButton);
        ASSERT_TRUE(window->ui().nayta->isVisible());
        EXPECT_EQ(window->ui().nayta->windowTitle(), "Jpg 320 x 640");
        EXPECT_EQ(window->ui().nayta->frameGeometry().size(), QSize(340, 680));
        EXPECT_EQ(window->ui().nayta->pictureSize(), QSize(320, 640));
        // The next round must find the viewer hidden, so that its visibility proves a new opening.
        window->ui().nayta->piilota();
    }
}

// A few hundred bytes stating 65,000 x 65,000 pixels are refused with the panel's error
// box before any decoding; the viewer stays silent.
TEST_F(PicturePanelTest, AHugeStatedPictureIsRefusedAndTheViewerStaysSilent) {
    picture("hyva", 800, 400);
    {
        // The block closes the file before the panel reads it, so all its bytes are on disk.
        QFile huge(folder + "valtava.jpg");
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        huge.write(testjpeg::hugeProgressive(dir.filePath("s.jpg"), 65000, 65000));
    }
    selectRow(2, "hyva?valtava");
    dialogs.expectError(tooLargeText({65000, 65000}));
    window->ui().picturePanel->Button2->click();
    EXPECT_EQ(window->ui().picturePanel->JPGImage1->pictureSize(), QSize(800, 400));
    // Calls the viewer directly, past the panel: it answers false, and the one error box scripted
    // above belongs to the panel's step.
    EXPECT_FALSE(window->ui().nayta->naytakuva(folder + "valtava.jpg"));
    EXPECT_FALSE(window->ui().nayta->isVisible());
}
