// The catalogue document without a window: unsaved changes following the history and
// the saved state, reading and writing through the format, and the recovery copy.

#include "catalogue/history.h"
#include "catalogue/steps/cellstep.h"
#include "document/cataloguedocument.h"
#include "files/filebytes.h"
#include "files/readcontrol.h"
#include "files/worksheet.h"
#include "files/worksheetreader.h"
#include "platform/gridmodel.h"
#include "settings/recovery.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test gets its own temporary folder and a document on a grid of four columns and four rows,
// with the recovery state in a subfolder that no other test shares. Tests change the catalogue
// through the history, through the model directly or through the document, and the difference
// matters: only changes on the history can be undone back to an unmodified state.
class Document : public testing::Test {
protected:
    void SetUp() override {
        doc = std::make_unique<CatalogueDocument>(nullptr, state());
        doc->model().setCols(4);
        doc->model().setRows(4);
    }
    QString state() { return disk.path() + "/tila/"; }
    // Pushes the step straight onto the history, so unlike editCell it makes no comparison with
    // the old text. The push also carries the step out: the save test relies on the text being in
    // the model.
    void edit(int c, int r, const char* text) {
        doc->history().push(new CellStep(doc->model(), c, r, text, QStringLiteral("Muokkaa")));
    }

    // Declared before doc so that it is destroyed after it: the document goes while its state
    // folder still exists.
    QTemporaryDir disk;
    std::unique_ptr<CatalogueDocument> doc;
};

TEST_F(Document, ModifiedFollowsTheHistoryToAndFromTheSavedState) {
    QSignalSpy changes(doc.get(), &CatalogueDocument::modifiedChanged);
    EXPECT_FALSE(doc->isModified());
    edit(1, 1, "a");
    EXPECT_TRUE(doc->isModified());
    // Saving ties the unmodified state to this place in the history, one step up from the start.
    doc->save(disk.path() + "/k.xls");
    EXPECT_FALSE(doc->isModified());
    edit(1, 1, "b");
    EXPECT_TRUE(doc->isModified());
    doc->history().undo();
    EXPECT_FALSE(doc->isModified()) << "undone back to what was saved";
    // Goes below the saved place. The grid is then as the test began, yet it differs from the
    // file, so it counts as modified.
    doc->history().undo();
    EXPECT_TRUE(doc->isModified());
    doc->history().redo();
    EXPECT_FALSE(doc->isModified()) << "redone back to what was saved";
    // true, false, true, false, true, false: one signal a change of state.
    EXPECT_EQ(changes.count(), 6);
}

TEST_F(Document, ACellEditIsOneNamedStepOnlyWhenTheTextDiffers) {
    // Set past the history, so the cell has a text to compare with while there is still nothing to
    // undo.
    doc->model().setCell(2, 1, "sama");
    doc->editCell(2, 1, "sama", QStringLiteral("Muokkaa solua"));
    EXPECT_FALSE(doc->history().canUndo()) << "the same text is no change";
    EXPECT_FALSE(doc->isModified());

    // The cell text is bytes, with ä as the single byte E4, while the step's name is a QString and
    // keeps its letters as Unicode.
    doc->editCell(2, 1, "uusi \xE4", QStringLiteral("Lisää kuvat"));
    EXPECT_EQ(doc->model().cell(2, 1), "uusi \xE4");
    EXPECT_TRUE(doc->isModified());
    EXPECT_EQ(doc->history().undoText(), "Lisää kuvat");
    doc->history().undo();
    EXPECT_EQ(doc->model().cell(2, 1), "sama");
    EXPECT_FALSE(doc->history().canUndo()) << "one step";
}

// A save puts the file in place, makes that rename durable with a sync of its folder, and
// only then removes the recovery copy that held the same work: a power cut at any moment
// leaves the work in one of them.
TEST_F(Document, SaveSyncsTheFolderAfterTheRenameAndBeforeTheCopyGoes) {
    const QString path = disk.path() + "/k.xls";
    edit(1, 1, "tallentamaton");
    ASSERT_TRUE(doc->writeRecoveryCopy());
    const QString copy = doc->recoveryCopyPath();
    ASSERT_TRUE(QFile::exists(copy));
    // What the disk holds during one folder sync. It has to be noted inside the callback, because
    // once save returns the copy is gone and the order can't be told any more.
    struct AtSync {
        QString folder;
        bool fileInPlace;
        bool copyThere;
    };
    std::vector<AtSync> syncs;
    // What the saved file holds at that moment: nothing while it is not yet in place.
    auto savedCell = [&]() -> std::string {
        if (!QFile::exists(path))
            return std::string();
        // Reads the cell back instead of only asking whether the file exists, so the new content
        // itself must be under the final name.
        GridModel read;
        readWorksheetFile(path, read);
        return std::string(read.cell(1, 1));
    };
    setFolderSyncWatch([&](const QString& folder) {
        syncs.push_back({folder, savedCell() == "tallentamaton", QFile::exists(copy)});
    });
    doc->save(path);
    // The watch holds references to this test's locals, so it is taken off before they go out of
    // scope.
    setFolderSyncWatch({});
    // Asserted, not expected, because the lines below read the first entry.
    ASSERT_EQ(syncs.size(), 1u);
    EXPECT_EQ(syncs[0].folder, disk.path());
    EXPECT_TRUE(syncs[0].fileInPlace) << "the folder is synced after the rename";
    EXPECT_TRUE(syncs[0].copyThere) << "the copy still holds the work at the sync";
    EXPECT_FALSE(QFile::exists(copy)) << "and goes after it";
}

TEST_F(Document, AChangeOutsideTheHistoryOrATypedKeyStaysUntilSaved) {
    struct Case {
        const char* name;
        void (CatalogueDocument::*mark)();
    };
    for (const Case& c : {Case{"typed key", &CatalogueDocument::noteTypedKey},
                          Case{"import", &CatalogueDocument::markModified}}) {
        // Both cases share one document, so each starts from an unmodified state.
        doc->markUnmodified();
        // Gives the undo below something to take back. With this step alone, undoing would make
        // the document unmodified again; the mark is what must prevent that.
        edit(2, 2, c.name);
        (doc.get()->*c.mark)();
        doc->history().undo();
        EXPECT_TRUE(doc->isModified()) << c.name << ": undo does not take it back";
        doc->markUnmodified();
        EXPECT_FALSE(doc->isModified()) << c.name;
    }
}

TEST_F(Document, SaveWritesTheWorksheetThatReadsBackAndNamesTheFile) {
    QSignalSpy names(doc.get(), &CatalogueDocument::fileNameChanged);
    doc->model().setCell(1, 0, "Nimi");
    doc->model().setCell(1, 2, "Markka");
    doc->setFontSize(12);
    const QString path = disk.path() + "/kirjat.xls";
    doc->save(path);
    EXPECT_EQ(doc->fileName(), path);
    EXPECT_EQ(doc->format(), CatalogueFormat::Worksheet);
    ASSERT_EQ(names.count(), 1);

    // A second document does the reading, so the cells and the font size compared can only come
    // from the file.
    CatalogueDocument other(nullptr, state());
    const CatalogueRead found = other.read(path, formatForOpening(path));
    EXPECT_TRUE(found.cellsLoaded);
    EXPECT_FALSE(found.cutShort);
    EXPECT_EQ(found.fontSize, 12);
    EXPECT_EQ(other.model().cell(1, 2), "Markka");
    EXPECT_EQ(other.model().cell(1, 0), "Nimi");
}

TEST_F(Document, ReadingANumFileAndFailingReads) {
    const QString num = disk.path() + "/k.num";
    QFile file(num);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first line does not become a row of cells: the titles on the second line are row 0, so
    // 1952 is found in column 2 of row 1.
    file.write("100\t80\r\nNimi\tVuosi\r\nMarkka\t1952\r\n");
    file.close();
    const CatalogueRead found = doc->read(num, formatForOpening(num));
    EXPECT_TRUE(found.cellsLoaded);
    EXPECT_EQ(doc->model().cell(2, 1), "1952");

    EXPECT_THROW(doc->read(disk.path() + "/puuttuu.xls", CatalogueFormat::Worksheet),
                 std::exception);
    EXPECT_THROW(doc->write(disk.path() + "/k2.num", CatalogueFormat::Num), std::exception)
        << ".num is never written";
    // The folder is not there, so the save throws, and the document must not have taken the new
    // name by then.
    EXPECT_THROW(doc->save(disk.path() + "/puuttuva/k.xls"), std::exception);
    EXPECT_TRUE(doc->fileName().isEmpty()) << "a failed save names no file";
}

TEST_F(Document, OnlyARestoredCopysFileThatChangedSinceIsKeptFromSave) {
    const QString path = disk.path() + "/k.xls";
    doc->save(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("x");
    file.close();
    EXPECT_FALSE(doc->fileChangedOnDisk()) << "Save writes an opened catalogue's file as ever";

    // A copy left behind by a program that has ended (its lock went with it), made
    // before the file changed.
    QString copyPath;
    {
        // Lives only to the end of this block, which releases its lock; a copy still locked would
        // not be offered below. The separate folder keeps it apart from the document's own copy.
        RecoveryCopy left(disk.path() + "/vanha/");
        RecoveryInfo info{path, "k", 10, QDateTime::currentDateTime()};
        // One byte less than the file has now, with the time left equal, so the size alone must
        // reveal the change.
        info.fileSize = QFileInfo(path).size() - 1;
        info.fileModified = QFileInfo(path).lastModified();
        left.write(doc->model(), info);
        copyPath = left.worksheetPath();
    }
    std::vector<LeftCopy> copies;
    copies = findLeftCopies(disk.path() + "/vanha/");
    ASSERT_EQ(copies.size(), 1u);
    doc->restore(copies.front());
    EXPECT_TRUE(doc->fileChangedOnDisk());
    EXPECT_TRUE(doc->isModified());
    EXPECT_EQ(doc->fileName(), path);
    EXPECT_FALSE(QFile::exists(copyPath)) << "taken once this program's own copy is written";
    EXPECT_TRUE(doc->hasRecoveryCopy());
}

TEST_F(Document, ACopyThatCannotBeWrittenIsSaidOnceUntilOneIsWrittenAgain) {
    // A file where the state folder should be: no copy can be written.
    QFile blocker(disk.path() + "/tila");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSignalSpy failed(doc.get(), &CatalogueDocument::recoveryCopyFailed);
    QSignalSpy written(doc.get(), &CatalogueDocument::recoveryCopyWritten);
    edit(1, 1, "a");
    EXPECT_FALSE(doc->writeRecoveryCopy());
    EXPECT_FALSE(doc->writeRecoveryCopy());
    ASSERT_EQ(failed.count(), 1) << "said once";
    EXPECT_FALSE(failed.first().first().toString().isEmpty()) << "with the system's reason";

    // With the blocking file gone, the state folder can be made and the next copy succeeds.
    ASSERT_TRUE(QFile::remove(disk.path() + "/tila"));
    EXPECT_TRUE(doc->writeRecoveryCopy());
    EXPECT_EQ(written.count(), 1);
    EXPECT_TRUE(doc->hasRecoveryCopy());
    EXPECT_EQ(failed.count(), 1);
}

TEST_F(Document, TheSideFileRecordsTheFileAsItWasSaved) {
    const QString path = disk.path() + "/k.xls";
    doc->save(path);
    edit(1, 1, "muutos");
    ASSERT_TRUE(doc->writeRecoveryCopy());
    std::vector<LeftCopy> none = findLeftCopies(state());
    EXPECT_TRUE(none.empty()) << "this program's own copy is not offered";
    // With no side file, value(0) gives an empty entry and the ASSERT on open fails, where
    // indexing would run past the end.
    QFile side(QDir(state()).entryInfoList({"*.tiedot"}).value(0).absoluteFilePath());
    ASSERT_TRUE(side.open(QIODevice::ReadOnly));
    const RecoveryInfo info = parseRecoveryInfo(side.readAll());
    EXPECT_EQ(info.fileName, path);
    EXPECT_EQ(info.fileSize, QFileInfo(path).size());
    EXPECT_EQ(info.fileModified, QFileInfo(path).lastModified());
}

TEST(RecoveryInfoFormat, TheFilesSizeAndTimeGoThereAndBack) {
    // The line break in the name matters because the side file is made of lines: it has to be
    // escaped or the name would be cut there.
    RecoveryInfo info{"/k/ä\nx.xls", "ä", 12, QDateTime::currentDateTime()};
    // Past the 32-bit range, which ends at 4294967295, and the time below has 123 odd
    // milliseconds, so neither may be narrowed or rounded.
    info.fileSize = 123456789012;
    info.fileModified = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    const RecoveryInfo back = parseRecoveryInfo(recoveryInfoBytes(info));
    EXPECT_EQ(back.fileName, info.fileName);
    EXPECT_EQ(back.fileSize, info.fileSize);
    EXPECT_EQ(back.fileModified, info.fileModified);
    // Without the field the size is -1, which can't be confused with an empty file's 0.
    EXPECT_EQ(parseRecoveryInfo("tiedosto=x\n").fileSize, -1) << "an older side file";
}

} // namespace

// ---- reading beside the catalogue -----------------------------------------------------

namespace {

// A worksheet of our own: 2 data columns, 3 rows, column 2 narrow; column 0 is none of
// the file's.
QString writeCatalogue(const QString& path) {
    GridModel m;
    m.setCols(3);
    m.setRows(3);
    m.setCell(1, 0, "Nimi");
    m.setCell(1, 2, "Markka");
    m.setColWidth(2, 40);
    saveWorksheetFile(m, 12, path);
    return path;
}

// Runs the read's work on a thread of its own while this one handles its events, as
// the window's runner does.
void runOnAThread(ReadControl&, const std::function<void()>& work) {
    std::unique_ptr<QThread> thread(QThread::create(work));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    thread->wait();
}

} // namespace

// The catalogue stays as it is while a file is read beside it, and takes the cells in
// one step: the file's texts, counts and widths, and the widths of the columns the file
// does not name (column 0) kept.
TEST_F(Document, AFileReadAsideIsTheCataloguesOnlyOnceTaken) {
    doc->model().setCell(3, 3, "vanha");
    doc->model().setColWidth(0, 8);
    edit(1, 1, "muutos");
    const QString path = writeCatalogue(disk.path() + "/k.xls");

    ReadAside aside = doc->readAside(path, CatalogueFormat::Worksheet);
    ASSERT_NE(aside.cells, nullptr);
    ASSERT_EQ(aside.failure, nullptr);
    EXPECT_EQ(aside.cells->cell(1, 2), "Markka");
    EXPECT_EQ(doc->model().cell(3, 3), "vanha");
    EXPECT_EQ(doc->model().rows(), 4);
    EXPECT_TRUE(doc->isModified());

    QSignalSpy resets(&doc->model(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(&doc->model(), &QAbstractItemModel::dataChanged);
    const CatalogueRead found = doc->take(std::move(aside));
    EXPECT_EQ(found.fontSize, 12);
    EXPECT_EQ(resets.count(), 0) << "a reset would lose the current cell";
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(doc->model().rows(), 3);
    EXPECT_EQ(doc->model().cols(), 3);
    EXPECT_EQ(doc->model().cell(1, 2), "Markka");
    EXPECT_EQ(doc->model().cell(1, 1), "");
    EXPECT_EQ(doc->model().colWidth(2), 40);
    EXPECT_EQ(doc->model().colWidth(0), 8);
}

// A file that cannot be opened leaves the cells as they were, and its error comes when
// it is taken.
TEST_F(Document, AFileThatCannotBeOpenedLeavesTheCells) {
    doc->model().setCell(3, 3, "vanha");
    ReadAside aside = doc->readAside(disk.path() + "/puuttuu.xls", CatalogueFormat::Worksheet);
    EXPECT_EQ(aside.cells, nullptr);
    ASSERT_NE(aside.failure, nullptr);
    EXPECT_THROW(doc->take(std::move(aside)), PlatformError);
    EXPECT_EQ(doc->model().cell(3, 3), "vanha");
    EXPECT_EQ(doc->model().rows(), 4);
}

// Read on another thread, the cells come back to the document's thread, the control
// knows the file's size and the reading's progress within it, and the warning before a search is
// called on the document's thread while the reading waits.
TEST_F(Document, AReadOnAnotherThreadComesBackToTheDocumentsThread) {
    const QString own = writeCatalogue(disk.path() + "/k.xls");
    const QString foreign = disk.path() + "/vieras.xls";
    {
        QFile file(foreign);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromHex("0402090004000300150001005a"));
    }
    int64_t total = -1;
    ReadControl* seen = nullptr;
    doc->setReadRunner([&](ReadControl& control, const std::function<void()>& work) {
        seen = &control;
        runOnAThread(control, work);
        total = control.total();
        EXPECT_GT(control.done(), 0);
        EXPECT_LE(control.done(), control.total());
    });
    ReadAside aside = doc->readAside(own, CatalogueFormat::Worksheet);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(total, QFileInfo(own).size());
    ASSERT_NE(aside.cells, nullptr);
    EXPECT_EQ(aside.cells->thread(), QThread::currentThread());
    doc->take(std::move(aside));
    EXPECT_EQ(doc->model().cell(1, 2), "Markka");

    QThread* warnedOn = nullptr;
    const CatalogueRead found = doc->read(foreign, CatalogueFormat::Worksheet,
                                          [&] { warnedOn = QThread::currentThread(); });
    EXPECT_EQ(warnedOn, QThread::currentThread());
    EXPECT_TRUE(found.cellsLoaded);
    EXPECT_EQ(doc->model().cell(4, 4), "Z");
}

// A stop asked for, whether the reading had begun or just ended, leaves the catalogue
// as it was: cells, changes and all.
TEST_F(Document, AStoppedReadLeavesTheCatalogueAsItWas) {
    GridModel large;
    large.setCols(11);
    large.setRows(3001);
    for (int r = 0; r < 3001; ++r)
        for (int c = 1; c < 11; ++c)
            large.setCell(c, r, "teksti");
    const QString path = disk.path() + "/suuri.xls";
    saveWorksheetFile(large, 10, path);
    edit(1, 1, "muutos");
    for (const bool stopFirst : {true, false}) {
        SCOPED_TRACE(stopFirst ? "stopped before the reading" : "stopped as it ended");
        doc->setReadRunner([&](ReadControl& control, const std::function<void()>& work) {
            if (stopFirst)
                control.requestStop();
            work();
            control.requestStop();
        });
        EXPECT_THROW(doc->read(path, CatalogueFormat::Worksheet), ReadCancelled);
        EXPECT_EQ(doc->model().cell(1, 1), "muutos");
        EXPECT_EQ(doc->model().rows(), 4);
        EXPECT_TRUE(doc->isModified());
        EXPECT_TRUE(doc->history().canUndo());
    }
}

namespace {

// Another program at work on a file: a shell of its own, as a text editor or a sync tool
// would change it.
void otherProgram(const QString& script) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}), 0);
}

} // namespace

// A second writer changes, replaces or removes the open catalogue's file: the document
// says so once for each change until the file is read or saved again, and Save must then
// ask. The program's own saves are never told.
TEST_F(Document, AFileChangedByAnotherProgramIsNoticedAndOwnSavesAreNot) {
    const QString path = disk.path() + "/k.xls";
    edit(1, 1, "oma");
    doc->save(path);
    QSignalSpy told(doc.get(), &CatalogueDocument::fileChangedOutside);
    edit(1, 1, "oma 2");
    doc->save(path); // saved again here: no word of it
    EXPECT_FALSE(doc->fileChangedOnDisk());

    otherProgram(QStringLiteral("printf 'muuta' >> '%1'").arg(path));
    ASSERT_TRUE(told.wait(10000)) << "the change by another program was not noticed";
    ASSERT_EQ(told.count(), 1) << "the program's own saves were told too";
    EXPECT_FALSE(told.at(0).at(0).toBool()) << "changed, not removed";
    EXPECT_TRUE(doc->fileChangedOnDisk());

    // Kept as it is here: Save asks, and further changes are not told again.
    doc->keepThisVersion();
    otherProgram(QStringLiteral("printf 'lisaa' >> '%1'").arg(path));
    // A save by renaming over the file, as editors save: the folder tells of it.
    const QString other = disk.path() + "/toinen.xls";
    edit(1, 1, "toinen");
    doc->save(other);
    EXPECT_FALSE(doc->fileChangedOnDisk()) << "a save makes the file the document's own again";
    otherProgram(QStringLiteral("printf 'uusi' > '%1.tmp' && mv '%1.tmp' '%1'").arg(other));
    ASSERT_TRUE(told.wait(10000)) << "a file replaced by renaming was not noticed";
    EXPECT_EQ(told.count(), 2) << "the change after keepThisVersion was told";
    EXPECT_TRUE(doc->fileChangedOnDisk());

    // Removed: read again, then removed by the other program.
    doc->markOpened(other);
    EXPECT_FALSE(doc->fileChangedOnDisk());
    otherProgram(QStringLiteral("rm '%1'").arg(other));
    ASSERT_TRUE(told.wait(10000)) << "the removal was not noticed";
    EXPECT_TRUE(told.last().at(0).toBool()) << "removed";
}
