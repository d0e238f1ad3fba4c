/*
 * Exercises the list of catalogue files in the bottom panel: adding through the open dialog,
 * removing, selecting, opening by double click, and the text file behind it. The list model holds
 * the shown name in column 0 and the path in the hidden column 1, and an empty list still has one
 * empty row. Adding and removing rewrite the file at once, a UTF-8 path to a line ended by CR LF,
 * and lataa() reads it back and puts the cursor on the first row. ListRow() is the row that
 * removal acts on, so a test that removes another row must click it first.
 */
#include "common/filebytes.h"
#include "common/mainwindow.h"
#include "files/worksheet.h"
#include "settings/filelist.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The open dialog as "Lisää listaan" shows it: the window's open dialog, its file name
// cleared, so the spreadsheet formats can be put on the list too.
const FileDialogSetup kAvaa{"Excel 4.0 Worksheet [*.xls]|*.xls|Tiedosto [*.num]|*.num"
                            "|Kaikki luettelot|*.xls;*.num;*.xlsx;*.ods;*.csv"
                            "|Excel-työkirja [*.xlsx]|*.xlsx"
                            "|OpenDocument-laskentataulukko [*.ods]|*.ods"
                            "|CSV-tiedosto [*.csv]|*.csv",
                            ".", "", ""};

// Fixture for the file list. The list file lies in the settings folder of MainWindowTest, while
// catalogues go to a folder of their own, so neither gets in the way of the other.
class FileList : public MainWindowTest {
protected:
    QString listFile() { return settingsDir.filePath("asetukset2.txt"); }
    QString path(const QString& name) { return dir.filePath(name); }
    QTableView& view() { return *window->ui().fileList->lista; }
    const GridModel& list() { return window->ui().fileList->listModel(); }

    // Reads the paths from the model. An empty list gives one empty string, not an empty vector,
    // because of the row that is always kept.
    std::vector<QString> entries() {
        std::vector<QString> out;
        for (int r = 0; r < list().rows(); ++r)
            out.push_back(listPath(list(), r));
        return out;
    }
    // Reads through the view's own model what the user sees, so that names and hidden paths can be
    // checked apart.
    std::vector<QString> shownNames() {
        std::vector<QString> out;
        for (int r = 0; r < list().rows(); ++r)
            out.push_back(view().model()->index(r, 0).data().toString());
        return out;
    }

    // Queues the dialog first, as it opens while the click is being handled. The path is only the
    // dialog's answer and need not exist on disk.
    void add(const QString& file) {
        dialogs.expectOpen(file, kAvaa);
        QTest::mouseClick(window->ui().fileList->XiButton2, Qt::LeftButton);
    }
    // The refusal comes after the file has been chosen, so both dialogs are queued: the choice,
    // then the message.
    void addRefused(const QString& file, const char* message) {
        dialogs.expectOpen(file, kAvaa);
        dialogs.expectInformation(message);
        QTest::mouseClick(window->ui().fileList->XiButton2, Qt::LeftButton);
    }
    void remove() { QTest::mouseClick(window->ui().fileList->XiButton3, Qt::LeftButton); }
    // Uses column 0, since a hidden column has no area to click. visualRect() gives viewport
    // coordinates, which is why the clicks are sent to the viewport and not to the view.
    QPoint rowPoint(int r) { return view().visualRect(list().index(r, 0)).center(); }
    void clickRow(int r) { QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, rowPoint(r)); }
    void doubleClickRow(int r) {
        QTest::mouseDClick(view().viewport(), Qt::LeftButton, {}, rowPoint(r));
    }
    // Puts bytes in the list file and has the window read them, which is the way to rows the add
    // button would refuse or never produce.
    void loadList(const QByteArray& bytes) {
        writeBytes(listFile(), bytes);
        window->lataa();
    }

    // A worksheet of our own: 3 data columns, 4 rows.
    QString makeWorksheet(const QString& name) {
        GridModel m;
        m.setCols(4);
        m.setRows(4);
        m.setCell(1, 0, "Nimi");
        m.setCell(1, 1, "Markka");
        m.setCell(2, 1, "1952");
        writeBytes(path(name), writeWorksheet(m, 10));
        return path(name);
    }

    QTemporaryDir dir;
};

// A file name may hold a line break or 0x1A on Linux. The list file has a line a path,
// so such a name would split it or cut it short, and the next rewrite would lose the
// entries after it: the name is refused and the file is not touched.
TEST_F(FileList, ANameWithALineBreakIsRefusedAndTheFileStaysAsItWas) {
    add(path("eka.xls"));
    const QByteArray before = fileBytes(listFile());
    const std::vector<QString> listBefore = entries();
    // Makes sure the list really holds an entry; comparing an empty list with itself afterwards
    // would prove nothing.
    ASSERT_EQ(listBefore.front(), path("eka.xls"));
    // The hex escape ends at the dot, which is no hex digit, so the last name is "loppu", the byte
    // 0x1A and ".xls".
    for (const char* name : {"rivi\nkaksi.xls", "rivi\rkaksi.xls", "loppu\x1A.xls"}) {
        SCOPED_TRACE(name);
        addRefused(path(QString::fromLatin1(name)),
                   "Tiedostoa ei voi lisätä listaan, koska sen nimessä on rivinvaihto tai muu "
                   "ohjausmerkki.");
        EXPECT_EQ(fileBytes(listFile()), before);
        EXPECT_EQ(entries(), listBefore);
    }
}

} // namespace

TEST_F(FileList, ListStartsWithOneEmptyRowItsPathsHidden) {
    EXPECT_EQ(list().rows(), 1);
    EXPECT_EQ(list().cols(), 2);
    EXPECT_EQ(window->ui().fileList->ListRow(), 0);
    EXPECT_TRUE(view().isColumnHidden(1));
    EXPECT_EQ(view().columnWidth(0), 151 + 1) << "151 and the grid line";
    EXPECT_EQ(view().verticalHeader()->defaultSectionSize(), 16 + 1);
    EXPECT_EQ(view().editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(QRect(view().mapTo(window->ui().XiPanel1, QPoint()), view().size()),
              QRect(16, 47, 177, 137))
        << "its place in the bottom panel";
    // Starting with an empty list does not create the file; the first successful addition does.
    EXPECT_FALSE(QFile::exists(listFile()));
}

TEST_F(FileList, AddingTheFirstFileFillsTheFirstRowAndTheFile) {
    const QString kirjat = path("kirjat.xls"); // need not exist
    add(kirjat);
    EXPECT_EQ(entries(), std::vector<QString>{kirjat});
    EXPECT_EQ(shownNames(), std::vector<QString>{"kirjat"});
    // The file keeps the full path with its extension, while the view shows just "kirjat".
    EXPECT_EQ(fileBytes(listFile()), kirjat.toUtf8() + "\r\n");
    EXPECT_TRUE(window->ui().openDialogName.isEmpty());

    // The open dialog's file name is cleared before each showing, even after a refusal.
    addRefused(path("x.num"), "Lisää listaan ainoastaan .xls päätteisiä!");
    add(path("toinen.xls"));
    EXPECT_EQ(shownNames(), (std::vector<QString>{"kirjat", "toinen"}));
}

TEST_F(FileList, SamePathIsRefusedButOtherLetterCaseIsNot) {
    add("/data/kirjat.xls");
    addRefused("/data/kirjat.xls", "Tiedosto on jo listassa");
    EXPECT_EQ(entries(), std::vector<QString>{"/data/kirjat.xls"});
    EXPECT_EQ(fileBytes(listFile()), "/data/kirjat.xls\r\n");
    // Paths are compared with regard to letter case, so this counts as another file, as it is on a
    // case-sensitive file system.
    add("/DATA/Kirjat.xls");
    EXPECT_EQ(entries(), (std::vector<QString>{"/data/kirjat.xls", "/DATA/Kirjat.xls"}));
    EXPECT_EQ(fileBytes(listFile()), "/data/kirjat.xls\r\n/DATA/Kirjat.xls\r\n");
}

TEST_F(FileList, OnlyNumIsRefusedWhateverElseTheExtension) {
    addRefused("/data/tulos.num", "Lisää listaan ainoastaan .xls päätteisiä!");
    EXPECT_EQ(entries(), std::vector<QString>{""});
    EXPECT_FALSE(QFile::exists(listFile()));
    // The refusal goes by a lower-case ".num" exactly: capitals, another extension and no
    // extension at all are let through.
    add("/data/TULOS.NUM");
    add("/data/muistio.txt");
    add("/data/abc");
    EXPECT_EQ(shownNames(), (std::vector<QString>{"TULOS", "muistio", "abc"}));
}

TEST_F(FileList, CancelledDialogAddsNothing) {
    dialogs.expectOpen(std::nullopt, kAvaa);
    QTest::mouseClick(window->ui().fileList->XiButton2, Qt::LeftButton);
    EXPECT_EQ(entries(), std::vector<QString>{""});
    EXPECT_FALSE(QFile::exists(listFile()));
}

TEST_F(FileList, ContextMenuAddsAndRemoves) {
    const QList<QAction*> items = window->ui().fileList->pop2->actions();
    // The separator is an action too, so two commands make three items and removal sits at index
    // 2.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "Lisää listaan");
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), "Poista listasta");
    EXPECT_EQ(view().contextMenuPolicy(), Qt::CustomContextMenu);
    dialogs.expectOpen("/data/a.xls", kAvaa);
    items[0]->trigger();
    EXPECT_EQ(entries(), std::vector<QString>{"/data/a.xls"});
    items[2]->trigger();
    EXPECT_EQ(entries(), std::vector<QString>{""});
}

TEST_F(FileList, RemovingWithoutSelectingRemovesTheFirstRow) {
    loadList("/d/a.xls\r\n/d/b.xls\r\n/d/c.xls\r\n");
    // Reading the list puts the cursor on row 0, so a removal without a click takes a.xls.
    ASSERT_EQ(window->ui().fileList->ListRow(), 0);
    remove();
    EXPECT_EQ(entries(), (std::vector<QString>{"/d/b.xls", "/d/c.xls"}));
    EXPECT_EQ(shownNames(), (std::vector<QString>{"b", "c"}));
    EXPECT_EQ(fileBytes(listFile()), "/d/b.xls\r\n/d/c.xls\r\n");
}

TEST_F(FileList, RemovingTheOnlyEntryLeavesAnEmptyRowAndAnEmptyFile) {
    add("/d/a.xls");
    remove();
    EXPECT_EQ(entries(), std::vector<QString>{""});
    EXPECT_EQ(shownNames(), std::vector<QString>{""});
    EXPECT_TRUE(QFile::exists(listFile()));
    // The file is emptied and not deleted, unlike the start, where no file exists.
    EXPECT_EQ(fileBytes(listFile()), "");
    remove(); // nothing left: still one row, still an empty file
    EXPECT_EQ(list().rows(), 1);
    EXPECT_EQ(fileBytes(listFile()), "");
}

TEST_F(FileList, RemovingTheMiddleEntryMovesTheNextUp) {
    add("/d/a.xls");
    add("/d/b.xls");
    add("/d/c.xls");
    clickRow(1);
    // The removal below goes by this row; had the click missed, it would take the first entry
    // instead.
    ASSERT_EQ(window->ui().fileList->ListRow(), 1);
    remove();
    EXPECT_EQ(entries(), (std::vector<QString>{"/d/a.xls", "/d/c.xls"}));
    EXPECT_EQ(shownNames(), (std::vector<QString>{"a", "c"}));
    EXPECT_EQ(fileBytes(listFile()), "/d/a.xls\r\n/d/c.xls\r\n");

    // Removing the last row puts the list's cursor on the new last row.
    clickRow(1);
    remove();
    EXPECT_EQ(entries(), std::vector<QString>{"/d/a.xls"});
    // Row 1 of two was removed, so a cursor left at 1 would point past the end; it has to step
    // back to 0.
    EXPECT_EQ(window->ui().fileList->ListRow(), 0);
}

TEST_F(FileList, EmptyLinesInTheFileAreSkippedButATrailingOneLeavesAnEmptyRow) {
    // Here a path follows the empty line and no row is left for it. In the second load nothing
    // follows it, so it stays as a third row.
    loadList("/d/a.xls\r\n\r\n/d/b.xls\r\n");
    EXPECT_EQ(entries(), (std::vector<QString>{"/d/a.xls", "/d/b.xls"}));
    loadList("/d/a.xls\r\n/d/b.xls\r\n\r\n");
    EXPECT_EQ(entries(), (std::vector<QString>{"/d/a.xls", "/d/b.xls", ""}));
    EXPECT_EQ(shownNames(), (std::vector<QString>{"a", "b", ""}));
}

TEST_F(FileList, ReadingTheListPutsItsCursorBackOnTop) {
    loadList("/d/a.xls\r\n/d/b.xls\r\n/d/c.xls\r\n");
    clickRow(2);
    ASSERT_EQ(window->ui().fileList->ListRow(), 2);
    window->lataa();
    // The list's own row and the view's current index are both checked, as a mismatch would make
    // the highlighted entry differ from the one acted on.
    EXPECT_EQ(window->ui().fileList->ListRow(), 0);
    EXPECT_EQ(view().currentIndex().row(), 0);
    EXPECT_EQ(entries(), (std::vector<QString>{"/d/a.xls", "/d/b.xls", "/d/c.xls"}));
}

TEST_F(FileList, DoubleClickOnAnEmptyRowOrAFileThatHasGoneDoesNothing) {
    // Row 0 is a file that does not exist, row 1 a folder, and the trailing empty line gives the
    // empty row 2.
    loadList(path("poistettu.xls").toUtf8() + "\r\n" + dir.path().toUtf8() + "\r\n\r\n");
    cells().setCell(1, 1, "ennallaan");
    window->document().setTitle("oma");
    window->document().setFileName(path("oma.xls"));
    // Reading left the cursor on row 0, so starting from row 2 makes each double click a real
    // move: 0 to 2, 2 to 0, 0 to 1. The row is selected even though nothing opens.
    for (int r : {2, 0, 1}) { // empty, deleted, a folder
        doubleClickRow(r);
        EXPECT_EQ(window->ui().fileList->ListRow(), r);
    }
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(window->document().title(), "oma");
    EXPECT_EQ(window->FileName(), path("oma.xls"));
    EXPECT_EQ(cells().cell(1, 1), "ennallaan");
}

TEST_F(FileList, DoubleClickOpensAWorksheetAndTakesTheTitleFromTheList) {
    const QString file = makeWorksheet("kirjat.xls");
    // An entry stands above the worksheet, so opening row 1 shows that the clicked row is used and
    // not the first one.
    add(path("muu.xls"));
    add(file);
    const QByteArray listBefore = fileBytes(listFile());
    doubleClickRow(1);
    EXPECT_EQ(cells().text(1, 1), "Markka");
    EXPECT_EQ(cells().text(2, 1), "1952");
    EXPECT_EQ(window->document().title(), "kirjat");
    EXPECT_EQ(window->FileName(), file);
    EXPECT_FALSE(window->Modified());
    EXPECT_EQ(fileBytes(listFile()), listBefore) << "opening changes neither list nor file";
    EXPECT_EQ(entries(), (std::vector<QString>{path("muu.xls"), file}));
}

TEST_F(FileList, DoubleClickBelowTheRowsOpensTheCurrentEntry) {
    const QString file = makeWorksheet("kirjat.xls");
    add(file);
    // A row is 17 pixels high, so 60 below the centre of the only row hits no row. The double
    // click then falls back on the list's current entry.
    QPoint below = rowPoint(0) + QPoint(0, 60);
    QTest::mouseDClick(view().viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(window->FileName(), file);
    EXPECT_EQ(window->document().title(), "kirjat");
}

TEST_F(FileList, NumEntryFromTheFileOpensThroughTheSameRoad) {
    const QString num = path("haku.num");
    writeBytes(num, "100\t80\r\nNimi\tVuosi\r\nMarkka\t1952\r\n");
    // The add button refuses ".num", so such an entry gets in through the file.
    loadList(num.toUtf8() + "\r\n");
    doubleClickRow(0);
    EXPECT_EQ(cells().text(2, 1), "1952");
    EXPECT_EQ(window->document().title(), "haku");
    EXPECT_EQ(window->FileName(), num);
}

TEST_F(FileList, DoubleClickWithUnsavedChangesAsksAndCancelKeepsEverything) {
    const QString file = makeWorksheet("kirjat.xls");
    add(file);
    cells().setCell(3, 4, "mine");
    window->document().markModified();
    window->document().setTitle("oma");
    window->document().setFileName(path("oma.xls"));
    dialogs.expectMessage("Tiedostoa oma muokattu, tallennetaanko? ", MsgType::Confirmation,
                          MsgButton::Yes | MsgButton::No | MsgButton::Cancel, MsgButton::Cancel);
    doubleClickRow(0);
    EXPECT_EQ(cells().cell(3, 4), "mine");
    // The worksheet has "Markka" in this cell; finding it empty shows that nothing was loaded
    // before the question.
    EXPECT_EQ(cells().cell(1, 1), "");
    EXPECT_TRUE(window->Modified());
    EXPECT_EQ(window->document().title(), "oma");
    EXPECT_EQ(window->FileName(), path("oma.xls"));
    // Cancel must not save either: the current file name was never written.
    EXPECT_FALSE(QFile::exists(path("oma.xls")));
}

TEST_F(FileList, WorksheetThatCannotBeReadKeepsTheListsTitleAndForgetsTheName) {
    const QString file = makeWorksheet("rikki.xls");
    QByteArray bytes = fileBytes(file);
    writeBytes(file, bytes.left(bytes.size() - 95)); // into the last text record
    add(file);
    window->document().setFileName(path("vanha.xls"));
    dialogs.expectInformation("Tiedostoa ei voinut avata!");
    doubleClickRow(0);
    // The title comes from the list entry and stays after the failure, whereas the Open command
    // empties it. The file name is dropped in both, so a later Save cannot write the half-read
    // cells over vanha.xls.
    EXPECT_EQ(window->document().title(), "rikki");
    EXPECT_EQ(window->FileName(), "");
}

TEST_F(FileList, ListFileThatCannotBeWrittenIsReportedAndTheRowStays) {
    // A folder cannot be opened for writing as a file, so rewriting the list fails.
    QDir(settingsDir.path()).mkdir("asetukset2.txt"); // a folder where the file should go
    dialogs.expectOpen("/d/a.xls", kAvaa);
    dialogs.expectError(ExpectedText::matching(QRegularExpression(".+")));
    QTest::mouseClick(window->ui().fileList->XiButton2, Qt::LeftButton);
    // The row is added although the write failed, so the list on screen is then ahead of what is
    // on disk.
    EXPECT_EQ(entries(), std::vector<QString>{"/d/a.xls"});
}

TEST_F(FileList, SavingTheSettingsReadsTheSameListBack) {
    add("/d/a.xls");
    add("/d/b.xls");
    const QString file = makeWorksheet("kirjat.xls");
    add(file);
    doubleClickRow(2);
    // Opening row 2 and then selecting row 1 leaves the cursor off the first row, so finding it at
    // 0 at the end shows that saving the settings read the list again.
    clickRow(1);
    window->ui().settingsAction->trigger();
    QTest::mouseClick(window->ui().asetukset->XiButton5, Qt::LeftButton);
    EXPECT_EQ(entries(), (std::vector<QString>{"/d/a.xls", "/d/b.xls", file}));
    EXPECT_EQ(shownNames(), (std::vector<QString>{"a", "b", "kirjat"}));
    EXPECT_EQ(window->ui().fileList->ListRow(), 0)
        << "the list's selection is back on its first row";
}
