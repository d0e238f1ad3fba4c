#include "app/panels/filterbar.h"
#include "common/mainwindow.h"
#include "pictures/pictureview.h"
#include "pictures/testjpeg.h"
#include "pictures/tnayta.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

class PicturePanelTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        folder = dir.path() + "/";
        applySettings(folder);
    }
    void picture(const QString& name, int w = 64, int h = 32) {
        testjpeg::writeRgb(folder + name + ".jpg", testjpeg::quadrants(w, h));
    }
    PicturePanel& panel() { return *window->ui().picturePanel; }
    // Waits until the pictures asked for have been decoded (beside the window) and shown.
    void settle() {
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return !panel().loading() && !window->ui().nayta->loading(); }, 60000));
    }
    // Names the pictures of row r and selects a cell of that row.
    void selectRow(int r, const char* names) {
        cells().setCell(grid().colCount() - 1, r, names);
        grid().setCol(3);
        grid().setRow(r == 1 ? 2 : 1);
        grid().setRow(r);
        settle();
    }
    void click(QAbstractButton* button) {
        button->click();
        settle();
    }
    void doubleClickPicture() {
        QTest::mouseDClick(panel().JPGImage1, Qt::LeftButton);
        settle();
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
    click(window->ui().picturePanel->Button1);
    EXPECT_EQ(window->ui().picturePanel->Label3->text(), "3/3");
    EXPECT_EQ(window->ui().picturePanel->CurrentPicture(), folder + "c.jpg");
    for (int i = 0; i < 3; ++i)
        click(window->ui().picturePanel->Button2);
    EXPECT_EQ(window->ui().picturePanel->Label3->text(), "3/3");
    click(window->ui().picturePanel->Button2);
    EXPECT_EQ(window->ui().picturePanel->Label3->text(), "1/3");
    EXPECT_EQ(window->ui().picturePanel->CurrentPicture(), folder + "a.jpg");
}

TEST_F(PicturePanelTest, EmptyNamesStayInTheList) {
    // Split at every "?": two marks name three pictures, the middle one empty.
    picture("a");
    selectRow(2, "a??b");
    ASSERT_EQ(window->ui().picturePanel->PictureFiles().size(), 3);
    EXPECT_EQ(window->ui().picturePanel->PictureFiles().at(1), folder + ".jpg");
    EXPECT_EQ(window->ui().picturePanel->Label3->text(), "1/3");
    selectRow(3, "?a?");
    ASSERT_EQ(window->ui().picturePanel->PictureFiles().size(), 3);
    EXPECT_EQ(panel().notice(), ".jpg\npuuttuu") << "the first, empty name names no file";
}

// A missing picture is told in the panel by its name, never by the previous row's
// picture or an empty panel; the steps reach the row's other pictures.
TEST_F(PicturePanelTest, AMissingFirstPictureShowsItsNameAndPuuttuu) {
    picture("b", 800, 400);
    picture("edellinen", 640, 480);
    selectRow(3, "edellinen");
    ASSERT_TRUE(panel().JPGImage1->isVisible());
    selectRow(2, "a?b");
    EXPECT_TRUE(panel().panel1->isVisible());
    EXPECT_EQ(panel().notice(), "a.jpg\npuuttuu");
    EXPECT_FALSE(panel().JPGImage1->isVisible()) << "not the previous row's picture";
    EXPECT_EQ(panel().CurrentPicture(), folder + "a.jpg");
    EXPECT_TRUE(panel().Button2->isVisible());
    EXPECT_EQ(panel().Label3->text(), "1/2");
    const QImage shown = panel().panel1->grab().toImage();
    EXPECT_NE(shown.pixelColor(200, 100), QColor(Qt::red)) << "no picture painted";
    doubleClickPicture();
    EXPECT_FALSE(window->ui().nayta->isVisible()) << "nothing to show in the viewer";

    click(panel().Button2);
    EXPECT_EQ(panel().notice(), "");
    EXPECT_TRUE(panel().JPGImage1->isVisible());
    EXPECT_EQ(panel().JPGImage1->pictureSize(), QSize(800, 400));
    EXPECT_EQ(panel().Label3->text(), "2/2");

    selectRow(4, "");
    EXPECT_FALSE(panel().panel1->isVisible()) << "a row without pictures hides the panel";
}

TEST_F(PicturePanelTest, AMissingPictureIsSkippedButTheIndexMoves) {
    picture("a");
    picture("c");
    selectRow(2, "a?b?c");
    click(window->ui().picturePanel->Button2);
    EXPECT_EQ(window->ui().picturePanel->Label3->text(), "1/3");
    EXPECT_EQ(window->ui().picturePanel->CurrentPicture(), folder + "a.jpg");
    EXPECT_EQ(window->ui().picturePanel->PictureIndex(), 1);
    click(window->ui().picturePanel->Button2);
    EXPECT_EQ(window->ui().picturePanel->Label3->text(), "3/3");
}

TEST_F(PicturePanelTest, ADamagedPictureIsReportedAndNamedInThePanel) {
    picture("hyva", 800, 400);
    QFile bad(folder + "rikki.jpg");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\xFF\xD8\xFF\xE0 not really a picture");
    bad.close();
    selectRow(2, "hyva?rikki");
    QRect box = window->ui().picturePanel->JPGImage1->geometry();
    dialogs.expectError(ExpectedText::matching(
        QRegularExpression("^Kuvaa ei voinut lukea: .*\\(JPEG-virhe \\d+\\)\\.$")));
    click(window->ui().picturePanel->Button2);
    EXPECT_EQ(window->ui().picturePanel->JPGImage1->pictureSize(), QSize(800, 400));
    EXPECT_EQ(window->ui().picturePanel->JPGImage1->geometry(), box);
    EXPECT_EQ(panel().notice(), "rikki.jpg\nei voi näyttää") << "not the previous picture";
    EXPECT_FALSE(panel().JPGImage1->isVisible());
    click(window->ui().picturePanel->Button2);
    EXPECT_EQ(panel().notice(), "");
    EXPECT_TRUE(panel().JPGImage1->isVisible());
    EXPECT_EQ(panel().panel1->caption(), "Kuva");
}

TEST_F(PicturePanelTest, DoubleClickOpensTheViewerAtNaturalSize) {
    picture("iso", 640, 480);
    selectRow(2, "iso");
    doubleClickPicture();
    ASSERT_TRUE(window->ui().nayta->isVisible());
    EXPECT_EQ(window->ui().nayta->frameGeometry(), QRect(182, 124, 660, 520));
    EXPECT_EQ(window->ui().nayta->windowTitle(), "iso.jpg – 640 × 480");
    window->ui().nayta->piilota();
    // A picture deleted meanwhile opens nothing.
    QFile::remove(folder + "iso.jpg");
    doubleClickPicture();
    EXPECT_FALSE(window->ui().nayta->isVisible());
}

// Photos named as cameras name them (IMG_1234.JPG) show by the name without extension,
// also when the picture folder was given without its final "/".
TEST_F(PicturePanelTest, CameraNamedFilesShowFromAFolderWithoutItsSlash) {
    testjpeg::writeRgb(folder + "IMG_1234.JPG", testjpeg::quadrants(64, 32));
    testjpeg::writeRgb(folder + "kuva.Jpeg", testjpeg::quadrants(64, 32));
    applySettings(dir.path());
    selectRow(2, "IMG_1234?kuva?poissa");
    EXPECT_EQ(window->ui().picturePanel->PictureFiles(),
              QStringList({folder + "IMG_1234.JPG", folder + "kuva.Jpeg", folder + "poissa.jpg"}));
    EXPECT_EQ(window->ui().picturePanel->CurrentPicture(), folder + "IMG_1234.JPG");
    EXPECT_TRUE(window->ui().picturePanel->panel1->isVisible());
    click(window->ui().picturePanel->Button2);
    EXPECT_EQ(window->ui().picturePanel->CurrentPicture(), folder + "kuva.Jpeg");
}

// A portrait photo stored landscape with its EXIF orientation is fitted, drawn and shown
// in the viewer as the portrait it is; so is every other orientation.
TEST_F(PicturePanelTest, ExifOrientationIsShownInThePanelAndTheViewer) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString name = QStringLiteral("o%1").arg(orientation);
        testjpeg::writeOriented(folder + name + ".jpg", 320, 640, orientation);
        selectRow(2 + orientation, name.toLatin1().constData());
        PictureView* view = window->ui().picturePanel->JPGImage1;
        EXPECT_EQ(view->pictureSize(), QSize(320, 640));
        ASSERT_EQ(view->geometry(), QRect(150, 0, 100, 200));
        const QImage shown = view->grab().toImage();
        const struct {
            QPoint at;
            QColor colour;
        } spots[] = {{{25, 50}, Qt::red},
                     {{75, 50}, Qt::green},
                     {{25, 150}, Qt::blue},
                     {{75, 150}, Qt::white}};
        for (const auto& s : spots) {
            const QColor got = shown.pixelColor(s.at);
            EXPECT_NEAR(got.red(), s.colour.red(), 24) << s.at.x() << "," << s.at.y();
            EXPECT_NEAR(got.green(), s.colour.green(), 24) << s.at.x() << "," << s.at.y();
            EXPECT_NEAR(got.blue(), s.colour.blue(), 24) << s.at.x() << "," << s.at.y();
        }
        doubleClickPicture();
        ASSERT_TRUE(window->ui().nayta->isVisible());
        EXPECT_EQ(window->ui().nayta->windowTitle(), name + ".jpg – 320 × 640");
        EXPECT_EQ(window->ui().nayta->frameGeometry().size(), QSize(340, 680));
        EXPECT_EQ(window->ui().nayta->pictureSize(), QSize(320, 640));
        window->ui().nayta->piilota();
    }
}

// A few hundred bytes stating 65,000 x 65,000 pixels are refused with the panel's error
// box before any decoding; the viewer stays silent.
TEST_F(PicturePanelTest, AHugeStatedPictureIsRefusedAndTheViewerStaysSilent) {
    picture("hyva", 800, 400);
    {
        QFile huge(folder + "valtava.jpg");
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        huge.write(testjpeg::hugeProgressive(dir.filePath("s.jpg"), 65000, 65000));
    }
    selectRow(2, "hyva?valtava");
    dialogs.expectError(tooLargeText({65000, 65000}));
    click(window->ui().picturePanel->Button2);
    EXPECT_EQ(window->ui().picturePanel->JPGImage1->pictureSize(), QSize(800, 400));
    window->ui().nayta->naytakuva(folder + "valtava.jpg");
    settle();
    EXPECT_FALSE(window->ui().nayta->isVisible());
}

// A progressive picture of thousands of scans: selecting its row returns at once, the
// window goes on answering, and the next row's picture shows while that one is still
// being decoded; staying on it, it is refused with the scan limit's message.
TEST_F(PicturePanelTest, AHostilePictureNeverKeepsTheWindowWaiting) {
    picture("hyva", 800, 400);
    {
        QFile hostile(folder + "kerrokset.jpg");
        ASSERT_TRUE(hostile.open(QIODevice::WriteOnly));
        hostile.write(testjpeg::manyScans(dir.filePath("s.jpg"), 2048, 2048, 5000));
    }
    const int c = grid().colCount() - 1;
    cells().setCell(c, 2, "kerrokset");
    cells().setCell(c, 3, "hyva");
    grid().setCol(3);
    grid().setRow(2);
    EXPECT_TRUE(panel().loading()) << "the selection returned before the picture was decoded";
    EXPECT_EQ(panel().CurrentPicture(), folder + "kerrokset.jpg");

    // The user moves on at once: the keys are answered, the next picture shows, and the
    // abandoned one reports nothing.
    QTest::keyClick(&grid(), Qt::Key_Down);
    EXPECT_EQ(grid().row(), 3);
    settle();
    EXPECT_EQ(panel().CurrentPicture(), folder + "hyva.jpg");
    EXPECT_EQ(panel().JPGImage1->pictureSize(), QSize(800, 400));
    EXPECT_TRUE(panel().JPGImage1->isVisible());

    // Waited for, it is refused by its scans, and named in the panel.
    dialogs.expectError(tooManyScansText(mostScans({2048, 2048}, {})));
    QTest::keyClick(&grid(), Qt::Key_Up);
    EXPECT_EQ(grid().row(), 2);
    settle();
    EXPECT_EQ(panel().notice(), "kerrokset.jpg\nei voi näyttää");

    // The viewer refuses it silently, also without waiting.
    window->ui().nayta->naytakuva(folder + "kerrokset.jpg");
    EXPECT_TRUE(window->ui().nayta->loading());
    settle();
    EXPECT_FALSE(window->ui().nayta->isVisible());
}

// The viewer on a photo larger than the screen: all of it on the screen, shrunk, the
// scale in its caption; the keys step through the row's pictures and Esc closes it.
TEST_F(PicturePanelTest, TheViewerFitsTheScreenStepsWithTheKeysAndClosesOnEsc) {
    picture("kuva12", 3000, 2000);
    picture("pieni", 640, 480);
    selectRow(2, "kuva12?pieni");
    doubleClickPicture();
    Tnayta& nayta = *window->ui().nayta;
    ASSERT_TRUE(nayta.isVisible());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(nayta.frameGeometry()));
    const int percent = viewerScalePercent({3000, 2000}, nayta.pictureRect().size());
    EXPECT_LT(percent, 50);
    EXPECT_EQ(nayta.windowTitle(), QStringLiteral("kuva12.jpg – 3000 × 2000, %1 %").arg(percent));

    QTest::keyClick(&nayta, Qt::Key_Right);
    settle();
    EXPECT_EQ(panel().Label3->text(), "2/2") << "the panel steps with the viewer";
    EXPECT_TRUE(nayta.isVisible());
    EXPECT_EQ(nayta.windowTitle(), "pieni.jpg – 640 × 480");
    EXPECT_EQ(nayta.frameGeometry(), QRect(182, 124, 660, 520)) << "a picture that fits as ever";
    QTest::keyClick(&nayta, Qt::Key_PageUp);
    settle();
    EXPECT_EQ(panel().Label3->text(), "1/2");
    EXPECT_TRUE(nayta.windowTitle().startsWith("kuva12.jpg – 3000 × 2000, "));

    QTest::keyClick(&nayta, Qt::Key_Escape);
    EXPECT_FALSE(nayta.isVisible());
}

// Another catalogue opened under the cursor: the panel shows the new row's pictures, not
// the previous catalogue's, also when the cursor stays on the same cell.
TEST_F(PicturePanelTest, AnotherCatalogueOpenedShowsItsOwnPictures) {
    picture("vanha", 640, 480);
    picture("uusi", 800, 400);
    selectRow(2, "vanha");
    ASSERT_EQ(panel().JPGImage1->pictureSize(), QSize(640, 480));

    const auto open = [&](const QByteArray& bytes) {
        const QString num = dir.filePath("toinen.num");
        QFile file(num);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        dialogs.expectOpen(num);
        window->ui().openAction->trigger();
        settle();
    };
    open("100\t80\t80\r\nNimi\tVuosi\tKuva\r\nA\t1\tuusi\r\nB\t2\tuusi\r\nC\t3\tuusi\r\n");
    EXPECT_EQ(panel().CurrentPicture(), folder + "uusi.jpg");
    EXPECT_EQ(panel().JPGImage1->pictureSize(), QSize(800, 400));

    open("100\t80\t80\r\nNimi\tVuosi\tKuva\r\nA\t1\t\r\nB\t2\t\r\nC\t3\t\r\n");
    EXPECT_FALSE(panel().panel1->isVisible()) << "rows without pictures hide the panel";
}

// The settings saved under a filter that hides row 2: the cursor goes to a row shown, and
// the panel shows that row's pictures, not those of the hidden row 2.
TEST_F(PicturePanelTest, SavingTheSettingsUnderAFilterShowsTheCurrentRowsPicture) {
    picture("yksi", 800, 400);
    picture("kaksi", 640, 480);
    picture("kolme", 320, 640);
    const int c = grid().colCount() - 1;
    const char* rows[][2] = {{"Suomi", "yksi"}, {"Ruotsi", "kaksi"}, {"Suomi", "kolme"}};
    for (int r = 1; r <= 3; ++r) {
        cells().setCell(1, r, rows[r - 1][0]);
        cells().setCell(c, r, rows[r - 1][1]);
    }
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClicks(window->ui().filterBar->edit, "suomi");
    QTest::qWait(FilterBar::kPauseMs + 100);
    ASSERT_TRUE(grid().isRowHidden(2));
    grid().setRow(3);
    settle();
    ASSERT_EQ(panel().CurrentPicture(), folder + "kolme.jpg");

    window->ui().settingsAction->trigger();
    window->ui().asetukset->XiButton5->click();
    settle();
    EXPECT_FALSE(grid().isRowHidden(grid().row())) << "the cursor is on a row shown";
    EXPECT_EQ(grid().row(), 1);
    EXPECT_EQ(panel().CurrentPicture(), folder + "yksi.jpg");
    EXPECT_EQ(panel().JPGImage1->pictureSize(), QSize(800, 400));
}
