// Files dropped on the main window from a file manager, as real drag-and-drop events
// delivered to the window over the grid.

#include "common/filebytes.h"
#include "common/mainwindow.h"
#include "files/tsvfile.h"
#include "files/worksheet.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>

namespace {

// Small files are made in a temporary folder and sent to the window as a drag-enter and, if that
// is accepted, a drop; the tests then look at the cells, title, file name and dialogs. Two kinds
// of refusal are kept apart: a drag that the window does not take, where drop returns false and no
// message is shown, and a drop that it takes but answers with a message while the grid stays as it
// was. Expected dialogs are queued on `dialogs` before the drop that raises them, since the drop
// also runs the opening before it returns.
const MsgButtons kYesNoCancel = MsgButton::Yes | MsgButton::No | MsgButton::Cancel;

class Dropping : public MainWindowTest {
protected:
    QString path(const QString& name) { return dir.filePath(name); }

    // A catalogue of 2 data columns and 3 rows, as a worksheet or a tab-separated file.
    QString makeCatalogue(const QString& name) {
        GridModel m;
        // The counts include the fixed column 0 and the title row 0, so data columns 1 and 2 are
        // filled, row 1 holds the data and row 2 stays empty.
        m.setCols(3);
        m.setRows(3);
        m.setCell(1, 0, "Maa");
        m.setCell(2, 0, "Vuosi");
        m.setCell(1, 1, "Suomi");
        m.setCell(2, 1, "1952");
        // The comparison is case-sensitive and everything but a lower-case .num becomes a
        // worksheet, which is what "ISOT.XLS" needs.
        if (name.endsWith(".num"))
            saveNumFile(m, path(name));
        else
            writeBytes(path(name), writeWorksheet(m, 10));
        return path(name);
    }
    // A single byte will do as content, because the tests expect that these files are never
    // opened.
    QString makeFile(const QString& name) {
        writeBytes(path(name), "x");
        return path(name);
    }

    // Drags `urls` over the middle of the grid and drops them there, as the window system
    // delivers it to the window; then lets the queued opening run. Returns whether the
    // window took the drag.
    bool drop(const QList<QUrl>& urls) {
        // The events keep only a pointer to this object, so it has to live until both have been
        // sent.
        QMimeData mime;
        mime.setUrls(urls);
        // The events go to the native window and not to the grid, so the middle of the grid is
        // given in the window's coordinates.
        const QPoint at =
            grid().viewport()->mapTo(window.get(), grid().viewport()->rect().center());
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->windowHandle(), &enter);
        // A window system sends no drop after a refused enter, so the helper stops here too.
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->windowHandle(), &dropped);
        QApplication::processEvents();
        return dropped.isAccepted();
    }
    // Turns local paths into file URLs for the overload above. Calls with a braced list name its
    // type in full, which settles the overload.
    bool drop(const QStringList& files) {
        QList<QUrl> urls;
        for (const QString& f : files)
            urls << QUrl::fromLocalFile(f);
        return drop(urls);
    }

    // Removed with its files when the fixture goes; each test has a fixture of its own and so
    // starts with an empty folder.
    QTemporaryDir dir;
};

TEST_F(Dropping, ADroppedCatalogueOpensAsOpenOpensIt) {
    // The rounds share one window, so the second and third file are opened over the one before. No
    // question comes up, because a freshly opened catalogue is unmodified. The last name shows
    // that .XLS in capitals is accepted.
    for (const char* name : {"kolikot.xls", "kolikot.num", "ISOT.XLS"}) {
        SCOPED_TRACE(name);
        const QString file = makeCatalogue(name);
        ASSERT_TRUE(drop(QStringList{file}));
        EXPECT_EQ(cells().cell(1, 1), "Suomi");
        EXPECT_EQ(cells().cell(2, 0), "Vuosi");
        EXPECT_EQ(window->FileName(), file);
        EXPECT_EQ(window->document().title(), QFileInfo(file).completeBaseName());
        EXPECT_FALSE(window->Modified());
        EXPECT_TRUE(dialogs.shown().empty());
    }
}

TEST_F(Dropping, ChangesAreAskedAboutFirstAndCancelKeepsTheCatalogue) {
    const QString file = makeCatalogue("kolikot.xls");
    window->document().setTitle("oma");
    cells().setCell(3, 4, "kesken");
    // The mark is set by hand, and the question about saving is expected because of it.
    window->document().markModified();

    dialogs.expectMessage("Tiedostoa oma muokattu, tallennetaanko? ", MsgType::Confirmation,
                          kYesNoCancel, MsgButton::Cancel);
    // The drop counts as taken even when the user then cancels: the question belongs to the queued
    // opening, which runs after the drop event has been answered.
    ASSERT_TRUE(drop(QStringList{file}));
    EXPECT_EQ(cells().cell(3, 4), "kesken");
    EXPECT_TRUE(window->Modified());
    EXPECT_EQ(window->document().title(), "oma");

    // Cancel left the mark in place, so the second drop asks the same question again. No gives up
    // the changes and opens the file.
    dialogs.expectMessage("Tiedostoa oma muokattu, tallennetaanko? ", MsgType::Confirmation,
                          kYesNoCancel, MsgButton::No);
    ASSERT_TRUE(drop(QStringList{file}));
    EXPECT_EQ(cells().cell(1, 1), "Suomi");
    EXPECT_EQ(window->document().title(), "kolikot");
    EXPECT_TRUE(dialogs.allConsumed());
}

TEST_F(Dropping, OtherFilesAreRefusedWithAMessageAndNothingOpens) {
    const QString refused = "Pudottamalla voi avata yhden .xls- tai .num-tiedoston kerrallaan!";
    struct Case {
        const char* what;
        QStringList files;
        QString message;
    };
    // The files are created while this table is being built, so they all exist before the first
    // drop.
    const Case cases[] = {
        {"a text file", {makeFile("muistio.txt")}, refused},
        {"a .num in capitals, which the open road would read as a worksheet",
         {makeFile("VANHA.NUM")},
         refused},
        {"two catalogues at once", {makeCatalogue("a.xls"), makeCatalogue("b.num")}, refused},
        {"a catalogue with a text file", {makeCatalogue("c.xls"), makeFile("d.txt")}, refused},
    };
    cells().setCell(3, 4, "ennallaan");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.expectInformation(c.message);
        // True means only that the window took the drop; the refusal is the message, and the cells
        // and the empty file name show that nothing was opened.
        EXPECT_TRUE(drop(c.files));
        EXPECT_TRUE(dialogs.allConsumed());
        EXPECT_EQ(cells().cell(3, 4), "ennallaan");
        EXPECT_TRUE(window->FileName().isEmpty());
    }
}

// Pictures belong on a row of the grid; dropped on the rest of the window they are not
// taken, and nothing is said.
TEST_F(Dropping, PicturesOutsideTheGridsRowsAreNotTaken) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(makeFile("auto.jpg")),
                  QUrl::fromLocalFile(makeFile("auto_takaa.JPEG"))});
    // A point on the top panel, unlike drop(), which aims at the middle of the grid. The enter
    // event alone is enough, since a refused enter is not followed by a drop.
    const QPoint onTopBar = window->ui().XiPanel3->mapTo(window.get(), QPoint(20, 20));
    QDragEnterEvent enter(onTopBar, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->windowHandle(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(Dropping, WhatIsNoLocalFileIsNotTaken) {
    cells().setCell(3, 4, "ennallaan");
    EXPECT_FALSE(drop(QList<QUrl>{QUrl("https://example.org/kolikot.xls")}));
    // One web address is enough to refuse the whole drag, even though the first file could be
    // opened by itself.
    EXPECT_FALSE(drop(QList<QUrl>{QUrl::fromLocalFile(makeCatalogue("e.xls")),
                                  QUrl("https://example.org/f.xls")}));
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(cells().cell(3, 4), "ennallaan");
}

} // namespace
