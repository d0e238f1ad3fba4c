// Photos dropped from a file manager onto a row of the grid: copied into the picture
// folder, named in the row's last cell as one step of the history, the first shown.

#include "catalogue/history.h"
#include "common/mainwindow.h"
#include "pictures/pictureview.h"
#include "pictures/testjpeg.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <unistd.h>

namespace {

class PictureDropTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(pictures.isValid());
        ASSERT_TRUE(camera.isValid());
        folder = pictures.path() + "/";
        applySettings(folder);
        last = grid().colCount() - 1;
    }
    QString photo(const QString& name, int w = 64, int h = 32) {
        const QString file = camera.filePath(name);
        testjpeg::writeRgb(file, testjpeg::quadrants(w, h));
        return file;
    }
    QString textFile(const QString& name) {
        QFile file(camera.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("ei kuva");
        return file.fileName();
    }
    static QByteArray bytes(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Drags the files from a file manager over `target` at pos and drops them there, as
    // Qt delivers a drag: enter, move, drop. Returns whether the drop was taken.
    bool drop(const QStringList& files, QWidget* target, QPoint pos) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& file : files)
            urls.append(QUrl::fromLocalFile(file));
        mime.setUrls(urls);
        QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent dropped(QPointF(pos), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                           Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        QApplication::processEvents();
        return enter.isAccepted() && dropped.isAccepted();
    }
    // Onto data row r of the grid.
    bool dropOnRow(const QStringList& files, int r) {
        const QPoint at = grid().viewport()->mapFrom(&grid(), cellRect(2, r).center());
        return drop(files, grid().viewport(), at);
    }
    QString cell(int r) { return QString::fromLatin1(cells().cell(last, r)); }
    QStringList folderFiles() const {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir pictures; // the picture folder
    QTemporaryDir camera;   // where the file manager drags from
    QString folder;
    int last = 0;
};

} // namespace

// Copies get free names, never overwriting; the names join the row's last cell after
// those it had, the first new one shows, and the change is one step to undo.
TEST_F(PictureDropTest, DroppedPhotosAreCopiedNamedAndShownAsOneStep) {
    testjpeg::writeRgb(folder + "kuva.JPG", testjpeg::quadrants(16, 16));
    const QByteArray kept = bytes(folder + "kuva.JPG");
    cells().setCell(last, 3, "vanha");
    grid().setRow(5);
    const int stepsBefore = window->document().history().count();

    const QStringList files = {photo("IMG_0001.JPG", 640, 480), photo("kuva.jpeg"),
                               photo("loma?kesä.jpg")};
    ASSERT_TRUE(dropOnRow(files, 3));

    EXPECT_EQ(cell(3), QStringLiteral(u"vanha?IMG_0001?kuva (2)?loma_kesä"));
    EXPECT_EQ(folderFiles(),
              QStringList({"IMG_0001.jpg", "kuva (2).jpg", "kuva.JPG", "loma_kesä.jpg"}));
    EXPECT_EQ(bytes(folder + "kuva.JPG"), kept) << "the picture there before is untouched";
    EXPECT_EQ(bytes(folder + "IMG_0001.jpg"), bytes(files[0]));
    EXPECT_TRUE(QFile::exists(files[0])) << "a copy, not a move";

    EXPECT_EQ(grid().row(), 3);
    EXPECT_EQ(window->ui().picturePanel->CurrentPicture(), folder + "IMG_0001.jpg");
    // Decoded beside the window.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->ui().picturePanel->loading(); }, 60000));
    EXPECT_EQ(window->ui().picturePanel->JPGImage1->pictureSize(), QSize(640, 480));
    EXPECT_EQ(window->ui().picturePanel->Label3->text(), "2/4");
    EXPECT_TRUE(window->Modified());

    EXPECT_EQ(window->document().history().count(), stepsBefore + 1);
    window->ui().undoAction->trigger();
    EXPECT_EQ(cell(3), "vanha");
    EXPECT_EQ(folderFiles().size(), 4) << "the copies stay";
    window->ui().redoAction->trigger();
    EXPECT_EQ(cell(3), QStringLiteral(u"vanha?IMG_0001?kuva (2)?loma_kesä"));
}

// "Muokkaa" > "Lisää kuvia riville…" adds photos chosen in a dialog to the current row,
// as a drop onto that row adds them.
TEST_F(PictureDropTest, PhotosChosenInTheDialogGoToTheCurrentRowAsADropDoes) {
    cells().setCell(last, 4, "vanha");
    grid().setCol(1);
    grid().setRow(4);
    const int stepsBefore = window->document().history().count();
    dialogs.expectOpenFiles({photo("IMG_0002.JPG", 320, 240), photo("b.jpg")});
    window->ui().addPicturesAction->trigger();

    EXPECT_EQ(cell(4), "vanha?IMG_0002?b");
    EXPECT_EQ(folderFiles(), QStringList({"IMG_0002.jpg", "b.jpg"}));
    EXPECT_EQ(window->ui().picturePanel->CurrentPicture(), folder + "IMG_0002.jpg");
    EXPECT_EQ(window->ui().picturePanel->Label3->text(), "2/3");
    EXPECT_EQ(window->document().history().count(), stepsBefore + 1);

    // A cancelled dialog changes nothing.
    dialogs.expectOpenFiles({});
    window->ui().addPicturesAction->trigger();
    EXPECT_EQ(cell(4), "vanha?IMG_0002?b");
    EXPECT_EQ(window->document().history().count(), stepsBefore + 1);
}

TEST_F(PictureDropTest, AnEmptyCellTakesTheNamesAlone) {
    ASSERT_TRUE(dropOnRow({photo("a.jpg"), photo("b.JPG")}, 2));
    EXPECT_EQ(cell(2), "a?b");
    EXPECT_EQ(window->ui().picturePanel->CurrentPicture(), folder + "a.jpg");
    EXPECT_EQ(window->ui().picturePanel->Label3->text(), "1/2");
}

// Only JPEG pictures, by their bytes: the rest is named in a message and not copied.
TEST_F(PictureDropTest, FilesThatAreNoJpegAreRefused) {
    const QString png = camera.filePath("kuva.png");
    ASSERT_TRUE(testjpeg::quadrants(8, 8).save(png, "png"));
    const QString fake = textFile("valekuva.jpg");
    dialogs.expectInformation("Vain JPEG-kuvia voi lisätä riville. Nämä jäivät pois:\n" +
                              QDir::toNativeSeparators(png) + "\n" +
                              QDir::toNativeSeparators(fake));
    const int stepsBefore = window->document().history().count();
    ASSERT_TRUE(dropOnRow({png, fake}, 2));
    EXPECT_EQ(cell(2), "");
    EXPECT_TRUE(folderFiles().isEmpty());
    EXPECT_EQ(window->document().history().count(), stepsBefore);

    // With a JPEG among them, the JPEG goes in.
    dialogs.expectInformation(ExpectedText::containing(QDir::toNativeSeparators(png)));
    ASSERT_TRUE(dropOnRow({png, photo("oikea.jpg")}, 2));
    EXPECT_EQ(cell(2), "oikea");
    EXPECT_EQ(folderFiles(), QStringList({"oikea.jpg"}));
}

TEST_F(PictureDropTest, NothingIsCopiedIntoAMissingPictureFolder) {
    // The folder was there at the start and went away since.
    ASSERT_TRUE(QDir().mkpath(folder + "puuttuu/"));
    applySettings(folder + "puuttuu/");
    ASSERT_TRUE(QDir(folder + "puuttuu/").removeRecursively());
    dialogs.expectError(
        ExpectedText::matching(QRegularExpression("^Kuvia ei kopioitu\\. Kuvakansiota .*puuttuu/\" "
                                                  "ei ole\\.$")));
    ASSERT_TRUE(dropOnRow({photo("a.jpg")}, 2));
    EXPECT_EQ(cell(2), "");
    EXPECT_TRUE(folderFiles().isEmpty());
}

TEST_F(PictureDropTest, NothingIsCopiedIntoAFolderThatCannotBeWritten) {
    // Root writes into any folder whose mode forbids it, but not into /proc.
    const bool root = ::geteuid() == 0;
    if (root) {
        applySettings(QStringLiteral("/proc/self/"));
    } else {
        ASSERT_TRUE(QFile::setPermissions(pictures.path(), QFile::ReadOwner | QFile::ExeOwner));
    }
    dialogs.expectError(ExpectedText::matching(
        QRegularExpression("^Kuvia ei kopioitu\\. Kuvakansioon \".*\" ei voi kirjoittaa: .+$")));
    ASSERT_TRUE(dropOnRow({photo("b.jpg")}, 2));
    QFile::setPermissions(pictures.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(cell(2), "");
    EXPECT_TRUE(folderFiles().isEmpty());
    if (root) {
        EXPECT_FALSE(QFile::exists("/proc/self/b.jpg"));
    }
}

// The title row is no item, and catalogues dropped on the grid are left to the window.
TEST_F(PictureDropTest, TheTitleRowAndCataloguesAreNotTaken) {
    const QString title = QString::fromLatin1(cells().cell(last, 0));
    QWidget* header = grid().horizontalHeader()->viewport();
    EXPECT_FALSE(drop({photo("a.jpg")}, header, QPoint(20, 5)));
    EXPECT_EQ(QString::fromLatin1(cells().cell(last, 0)), title);

    // Catalogues dropped on a row go to the window, which opens one at a time.
    dialogs.expectInformation("Pudottamalla voi avata yhden .xls- tai .num-tiedoston kerrallaan!");
    dropOnRow({camera.filePath("kokoelma.xls"), camera.filePath("lista.NUM")}, 2);
    EXPECT_TRUE(dialogs.allConsumed());
    EXPECT_EQ(cell(2), "");
    EXPECT_TRUE(folderFiles().isEmpty());
}

namespace {

// Photos large enough that copying them takes a while: a JPEG's first bytes, then
// zeros (sparse, so they take no disk until copied).
class LargePictureDropTest : public PictureDropTest {
protected:
    void SetUp() override {
        PictureDropTest::SetUp();
        window->pictureProgressDelayMs = 0;
        for (int i = 1; i <= 3; ++i) {
            const QString file = photo(QStringLiteral("iso%1.jpg").arg(i));
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.resize(qint64{100} << 20));
            large.append(file);
        }
    }
    // The copying's progress dialog while it is open.
    QProgressDialog* progressDialog() {
        for (QProgressDialog* d : window->findChildren<QProgressDialog*>())
            if (d->isVisible())
                return d;
        return nullptr;
    }

    QStringList large;
};

} // namespace

// While large photos are copied the window's events are handled (a timer fires) and a
// progress dialog shows; the grid changes only when the copy has ended, as one step.
TEST_F(LargePictureDropTest, TheWindowKeepsAnsweringWhileLargePhotosAreCopied) {
    const int stepsBefore = window->document().history().count();
    int ticksWithDialog = 0;
    QString cellMeanwhile = "?";
    QString title;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (QProgressDialog* d = progressDialog()) {
            ++ticksWithDialog;
            title = d->windowTitle();
            cellMeanwhile = cell(2);
        }
    });
    tick.start(5);
    ASSERT_TRUE(dropOnRow(large, 2));
    tick.stop();

    EXPECT_GT(ticksWithDialog, 0) << "no timer fired while the progress dialog showed";
    EXPECT_EQ(title, "Lisää kuvat");
    EXPECT_EQ(cellMeanwhile, "") << "the cell changes only after the copy";
    EXPECT_EQ(progressDialog(), nullptr);
    EXPECT_EQ(cell(2), "iso1?iso2?iso3");
    EXPECT_EQ(folderFiles(), QStringList({"iso1.jpg", "iso2.jpg", "iso3.jpg"}));
    for (const QString& name : folderFiles())
        EXPECT_EQ(QFileInfo(folder + name).size(), qint64{100} << 20) << name.toStdString();
    EXPECT_EQ(window->document().history().count(), stepsBefore + 1);
}

// "Peruuta" stops the copy: the photos copied whole are kept and named in the cell, no
// part of the one being copied is left, and a message names what was and was not copied.
TEST_F(LargePictureDropTest, ACancelledCopyKeepsWholePhotosAndSaysWhatWasLeft) {
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (QProgressDialog* d = progressDialog()) {
            if (auto* button = d->findChild<QPushButton*>())
                button->click();
            cancel.stop();
        }
    });
    cancel.start(5);
    dialogs.expectInformation(ExpectedText::matching(
        QRegularExpression("^Kuvien kopiointi keskeytettiin\\. Kopioitiin: .+\\nEi kopioitu:\\n"
                           "(.+\\n)*.*iso3\\.jpg$")));
    ASSERT_TRUE(dropOnRow(large, 2));
    EXPECT_TRUE(dialogs.allConsumed());

    QStringList kept;
    for (const QString& name : folderFiles()) {
        EXPECT_TRUE(name.endsWith(".jpg")) << name.toStdString() << ": a part left behind";
        EXPECT_EQ(QFileInfo(folder + name).size(), qint64{100} << 20) << name.toStdString();
        kept.append(QFileInfo(name).completeBaseName());
    }
    EXPECT_LT(kept.size(), 3);
    EXPECT_EQ(cell(2), kept.join(u'?'));
}
