// What the window says it holds and the conveniences every desktop program has: the
// title after the desktop's convention, the status bar, the recent files, the menus'
// Alt keys, the tooltips and the window's place kept between starts.
#include "app/panels/diskchangebar.h"
#include "app/panels/filterbar.h"
#include "app/panels/picturepanel.h"
#include "common/filebytes.h"
#include "common/mainwindow.h"
#include "files/textfile.h"
#include "platform/xiwidgets.h"
#include "settings/recentfiles.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

namespace {

// Adds to the main window fixture a temporary directory of its own for each test, and short
// readers for the texts the window shows.
class WindowStatus : public MainWindowTest {
protected:
    // A small comma-separated catalogue at dir/name.
    QString catalogue(const QString& name) {
        const QString path = dir.filePath(name);
        // Semicolons part the fields. The first line becomes the header and three rows follow, two
        // of them with Suomi, which is what the filter test counts.
        writeWholeFile(path, "Nimi;Maa\r\nMarkka;Suomi\r\nKruunu;Ruotsi\r\nPenni;Suomi\r\n");
        return path;
    }
    // Reads the title of the native window, where Qt has already put in or left out the mark for
    // unsaved changes; windowTitle() would return the text with its placeholder.
    QString shownTitle() { return window->windowHandle()->title(); }
    QString notice() { return window->statusBar()->currentMessage(); }
    QStringList recentItems() {
        QMenu* menu = window->ui().recentMenu;
        // Emitted by hand as opening the menu would do, so that entries made at that moment are in
        // place before they are read, without a popup on the screen.
        emit menu->aboutToShow();
        QStringList items;
        for (QAction* a : menu->actions())
            items << a->text();
        return items;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(WindowStatus, TheTitleNamesTheFileAndMarksUnsavedChanges) {
    EXPECT_EQ(shownTitle(), "Kokoelmo");
    const QString path = catalogue("kolikot.csv");
    window->openPath(path);
    EXPECT_EQ(shownTitle(), QStringLiteral(u"kolikot.csv – Kokoelmo"));
    EXPECT_EQ(window->windowFilePath(), path);

    window->document().editCell(1, 2, "Dollari", QStringLiteral("Muokkaa solua"));
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_EQ(shownTitle(), QStringLiteral(u"kolikot.csv* – Kokoelmo"));

    // The catalogue has a file, so saving asks for no name and no dialog is scripted.
    window->ui().saveAction->trigger();
    EXPECT_EQ(shownTitle(), QStringLiteral(u"kolikot.csv – Kokoelmo"));
    EXPECT_EQ(notice(), "Tallennettu: kolikot.csv");

    // No lets the new catalogue replace the edited one without saving it.
    dialogs.expectMessage(ExpectedText::containing("muokattu, tallennetaanko"),
                          MsgType::Confirmation, MsgButton::Yes | MsgButton::No | MsgButton::Cancel,
                          MsgButton::No);
    // The save above cleared the modified state, so another edit is needed for New to ask its
    // question.
    window->document().editCell(1, 2, "Punta", QStringLiteral("Muokkaa solua"));
    window->ui().newAction->trigger();
    EXPECT_EQ(shownTitle(), "Kokoelmo") << "a new catalogue has no file";
}

TEST_F(WindowStatus, TheStatusBarCountsTheRowsShownAndNamesTheColumn) {
    window->openPath(catalogue("kolikot.csv"));
    QApplication::processEvents();
    // The header line is not counted as a row.
    EXPECT_EQ(window->ui().rowCountLabel->text(), QStringLiteral("3 riviä"));
    grid().setCol(2);
    grid().setRow(1);
    EXPECT_EQ(window->ui().columnLabel->text(), "Maa");

    window->ui().filterAction->trigger();
    window->ui().filterBar->edit->setText("Maa=Suomi");
    // The bar's own signal is emitted as well, with the same text, so the filter does not depend
    // on how the bar passes on what is typed in its field.
    emit window->ui().filterBar->textChanged("Maa=Suomi");
    QApplication::processEvents();
    ASSERT_TRUE(window->filterOn());
    EXPECT_EQ(window->ui().rowCountLabel->text(), QStringLiteral("2 / 3 riviä"));

    // The new row has no Suomi in it and still counts as shown while the filter is on, so both
    // numbers rise by one, from 2 / 3 to 3 / 4.
    window->ui().insertRowAction->trigger();
    QApplication::processEvents();
    EXPECT_EQ(window->ui().rowCountLabel->text(), QStringLiteral("3 / 4 riviä"))
        << "the count follows the rows as they change";
}

TEST_F(WindowStatus, AFailedCommandLeavesANotice) {
    // filePath() only builds a name and creates nothing, so opening this file must fail. The
    // choice of file and the error message are both scripted before the action runs.
    dialogs.expectOpen(dir.filePath("puuttuu.csv"));
    dialogs.expectError(ExpectedText::containing("puuttuu.csv"));
    window->ui().openAction->trigger();
    EXPECT_EQ(notice(), "Komento keskeytyi virheeseen.");
}

TEST_F(WindowStatus, RecentFilesListTheLastCataloguesNewestFirstAndOpenThem) {
    EXPECT_FALSE(window->ui().recentMenu->isEnabled()) << "nothing opened yet";
    const QString first = catalogue("eka.csv");
    const QString second = catalogue("toka.csv");
    window->openPath(first);
    window->openPath(second);
    EXPECT_EQ(recentItems(), QStringList({"&1 toka.csv", "&2 eka.csv"}));

    // Entry 1 is the older file, eka.csv. Opening it moves it to the head of the list instead of
    // adding it a second time.
    window->ui().recentMenu->actions().at(1)->trigger();
    EXPECT_EQ(window->FileName(), first);
    EXPECT_EQ(recentItems(), QStringList({"&1 eka.csv", "&2 toka.csv"}));

    // Saved under another name: that name heads the list, and a new start sees it.
    const QString third = dir.filePath("kolmas.csv");
    dialogs.expectSave(third);
    window->ui().saveAsAction->trigger();
    // The old window is destroyed before the next one is built. Assigning the new window directly
    // would construct it while the old one was still alive, and the list has to come from what was
    // stored.
    window.reset();
    window = std::make_unique<TRahat>(dialogs);
    window->show();
    EXPECT_EQ(recentItems(), QStringList({"&1 kolmas.csv", "&2 eka.csv", "&3 toka.csv"}));
}

TEST(RecentFiles, TheListKeepsTenPathsOnceEachNewestFirst) {
    QStringList paths;
    // Twelve paths go in and ten stay: the newest, 11, comes first, while 0 and 1 have dropped off
    // the end, leaving 2 as the last.
    for (int i = 0; i < 12; ++i)
        paths = withRecentFile(paths, QStringLiteral("/k/%1.xls").arg(i));
    ASSERT_EQ(paths.size(), kMostRecentFiles);
    EXPECT_EQ(paths.first(), "/k/11.xls");
    EXPECT_EQ(paths.last(), "/k/2.xls");
    // A path already in the list moves to the front, so its old place must disappear.
    paths = withRecentFile(paths, "/k/5.xls");
    EXPECT_EQ(paths.first(), "/k/5.xls");
    EXPECT_EQ(paths.count("/k/5.xls"), 1);
    // Writing the list and reading it back must keep both the paths and their order.
    EXPECT_EQ(parseRecentFiles(recentFilesBytes(paths)), paths);

    // What the file may hold besides: empty lines, relative names, repeats, lines no path
    // can be, and more lines than the list keeps.
    QByteArray bytes = "\n/a.xls\r\nsuhteellinen.xls\n/a.xls\n/kansio/ä.ods\n" +
                       QByteArray(5000, 'x').prepend('/') + "\n";
    for (int i = 0; i < 20; ++i)
        bytes += "/monta/" + QByteArray::number(i) + ".csv\n";
    // Reading keeps the order of the lines. /a.xls is taken once and without its carriage return,
    // the relative name and the 5001-byte line are dropped, and after /kansio/ä.ods eight of the
    // /monta/ names fill the list up to ten.
    const QStringList read = parseRecentFiles(bytes);
    ASSERT_EQ(read.size(), kMostRecentFiles);
    EXPECT_EQ(read.mid(0, 3),
              QStringList({"/a.xls", QStringLiteral(u"/kansio/ä.ods"), "/monta/0.csv"}));
}

TEST_F(WindowStatus, TheMenusAnswerAltAndTheirLetter) {
    QStringList titles;
    for (QAction* a : window->menuBar()->actions())
        titles << a->text();
    // The five letters T, M, U, N and O all differ; Muuta uses its second letter because Muokkaa
    // already has M.
    EXPECT_EQ(titles, QStringList({"&Tiedosto", "&Muokkaa", "M&uuta", "&Näytä", "&Ohje"}));

    // Qt matches menu letters against the active window, so the window is made active before the
    // key is sent.
    QApplication::setActiveWindow(window.get());
    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_M, Qt::AltModifier);
    QApplication::processEvents();
    QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(open, nullptr) << "Alt+M opens a menu";
    EXPECT_EQ(open->title(), "&Muokkaa");
    open->close();
}

TEST_F(WindowStatus, EveryControlOfTheBarsSaysWhatItIsFor) {
    const TRahatUi& ui = window->ui();
    // The names serve only the failure messages, which tell which control lacks its tooltip; the
    // loop goes on after a failure and reports every such control.
    const std::pair<const char*, QWidget*> controls[] = {
        {"hae", ui.hae},
        {"Etsi", ui.XiButton1},
        {"Kaikki kerralla", ui.yk},
        {"fontti", ui.fontti},
        {"Seuraava kuva", ui.picturePanel->Button2},
        {"Edellinen kuva", ui.picturePanel->Button1},
        {"rivimäärä", ui.rowCountLabel},
    };
    for (const auto& [name, widget] : controls)
        EXPECT_FALSE(widget->toolTip().isEmpty()) << name;
}

TEST_F(WindowStatus, TheWindowStartsWhereTheLastRunLeftIt) {
    // Both sides are above the minimum size of 700 by 600, so neither is raised.
    window->setGeometry(40, 50, 900, 640);
    QApplication::processEvents();
    // The geometry is read back after the events have run, so the comparison is with the place the
    // window really got and not with the one requested.
    const QRect left = window->geometry();
    // Closing has to come first: the assignment below builds the new window before it destroys the
    // old one, so a place stored only on destruction would come too late to be read.
    window->close();
    window = std::make_unique<TRahat>(dialogs);
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->geometry(), left);
}

// Another program changes the open catalogue's file: a bar above the grid says so; "Pidä
// tämä versio" keeps the catalogue, and Save then asks for a name rather than writing
// over the other program's version; "Lataa uudelleen" reads the file again.
TEST_F(WindowStatus, AFileChangedByAnotherProgramIsToldAndNotWrittenOverUnasked) {
    const QString path = catalogue("kolikot.csv");
    window->openPath(path);
    DiskChangeBar& bar = *window->ui().diskChangeBar;
    EXPECT_FALSE(bar.isVisible());
    // Connected before the file is touched, and used again for the second change further down.
    QSignalSpy told(&window->document(), &CatalogueDocument::fileChangedOutside);
    // A separate shell process does the writing, so the change really comes from outside the
    // program. The doubled backslashes leave \r\n for printf to turn into line ends.
    ASSERT_EQ(
        QProcess::execute("/bin/sh", {"-c", QStringLiteral("printf 'Nimi;Maa\\r\\nTaaleri;Ruotsi"
                                                           "\\r\\n' > '%1'")
                                                .arg(path)}),
        0);
    // execute() blocks without running the event loop; wait() runs it and returns at the first
    // signal, or fails after ten seconds.
    ASSERT_TRUE(told.wait(10000));
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.message->text(), "Toinen ohjelma on muuttanut tiedostoa kolikot.csv.");

    bar.keepButton->click();
    EXPECT_FALSE(bar.isVisible());
    const QString elsewhere = dir.filePath("oma.csv");
    dialogs.expectSave(elsewhere);
    // Save normally writes straight to the open file. After the other version was turned down it
    // must go through the scripted save dialog instead.
    window->ui().saveAction->trigger();
    ASSERT_TRUE(dialogs.allConsumed()) << "Save asked for a name";
    EXPECT_EQ(fileBytes(path).left(8), QByteArray("Nimi;Maa")) << "the other version stays";

    // Changed again and read again: the other program's version comes in.
    ASSERT_EQ(
        QProcess::execute(
            "/bin/sh", {"-c", QStringLiteral("printf 'A;B\\r\\nC;D\\r\\n' > '%1'").arg(elsewhere)}),
        0);
    // Saving under oma.csv made that the catalogue's file, so a write to it is what the document
    // must now notice.
    ASSERT_TRUE(told.wait(10000));
    bar.reloadButton->click();
    EXPECT_FALSE(bar.isVisible());
    // A;B is the header line, so C stands in column 1 of row 1.
    EXPECT_EQ(cells().text(1, 1), "C");
    // Reading the file again also ends the state of being changed on disk, so a later Save has no
    // reason to ask for a name.
    EXPECT_FALSE(window->document().fileChangedOnDisk());
}
