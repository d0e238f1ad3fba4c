// The catalogue document without a window: unsaved changes following the history and
// the saved state, reading and writing through the format, and the recovery copy.

#include "catalogue/history.h"
#include "catalogue/steps/cellstep.h"
#include "document/cataloguedocument.h"
#include "files/filebytes.h"
#include "files/worksheetreader.h"
#include "platform/gridmodel.h"
#include "settings/recovery.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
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
