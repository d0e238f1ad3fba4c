// Nothing is lost in a crash: a program killed with unsaved changes leaves a recovery
// copy, and the next start offers it back; each answer does what it says.

#include "common/filebytes.h"
#include "common/mainwindow.h"
#include "files/worksheet.h"
#include "settings/recovery.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

class Recovery : public MainWindowTest {
protected:
    QString state() { return settingsDir.path() + "/tila/"; }

    // A real program with an unsaved change to the catalogue `name`, killed with SIGKILL
    // once its recovery copy is on disk.
    // With `file`, the program opens that catalogue before it changes it.
    void crashWithUnsavedChanges(const QString& name, const QString& file = {}) {
        QProcess helper;
        QStringList args{state(), settingsDir.path() + "/", name};
        if (!file.isEmpty())
            args << file;
        helper.start(KOKOELMO_RECOVERY_HELPER, args);
        ASSERT_TRUE(helper.waitForStarted(10000));
        QElapsedTimer waited;
        waited.start();
        while (!helper.readAllStandardOutput().contains("ready")) {
            ASSERT_LT(waited.elapsed(), 20000) << helper.readAllStandardError().toStdString();
            helper.waitForReadyRead(200);
        }
        helper.kill(); // SIGKILL: no clean-up of any kind
        ASSERT_TRUE(helper.waitForFinished(10000));
        ASSERT_EQ(helper.exitStatus(), QProcess::CrashExit);
    }

    QString question(const QString& name) {
        return "Kokoelmo päättyi tallentamatta. Palautetaanko luettelon " + name +
               " tallentamattomat muutokset";
    }
};

TEST_F(Recovery, KyllaBringsTheCatalogueBackUnsavedUnderItsOwnName) {
    crashWithUnsavedChanges("kolikot");
    dialogs.expectMessage(ExpectedText::containing(question("kolikot")), MsgType::Confirmation,
                          MsgButton::Yes | MsgButton::No | MsgButton::Cancel, MsgButton::Yes);
    window->offerRecoveryCopies();
    EXPECT_TRUE(dialogs.allConsumed());
    EXPECT_EQ(cells().cell(2, 3), "tallentamaton");
    EXPECT_EQ(window->FileName(), "/kokoelmat/kolikot.xls") << "Tallenna writes where it came from";
    EXPECT_EQ(window->title(), "kolikot");
    EXPECT_TRUE(window->Modified());
    EXPECT_TRUE(findLeftCopies(state()).empty()) << "the copy left behind is taken";
    EXPECT_TRUE(window->document().hasRecoveryCopy()) << "the restored changes are unsaved again";
}

TEST_F(Recovery, EiRemovesTheCopyAndPeruutaKeepsItForTheNextStart) {
    crashWithUnsavedChanges("postimerkit");
    dialogs.expectMessage(ExpectedText::containing(question("postimerkit")), MsgType::Confirmation,
                          MsgButton::Yes | MsgButton::No | MsgButton::Cancel, MsgButton::Cancel);
    window->offerRecoveryCopies();
    EXPECT_EQ(cells().cell(2, 3), "");
    EXPECT_FALSE(window->Modified());
    EXPECT_EQ(findLeftCopies(state()).size(), 1u) << "kept for the next start";

    dialogs.expectMessage(ExpectedText::containing(question("postimerkit")), MsgType::Confirmation,
                          MsgButton::Yes | MsgButton::No | MsgButton::Cancel, MsgButton::No);
    window->offerRecoveryCopies();
    EXPECT_TRUE(dialogs.allConsumed());
    EXPECT_EQ(cells().cell(2, 3), "");
    EXPECT_TRUE(findLeftCopies(state()).empty());
    EXPECT_TRUE(QDir(state()).entryList({"*.xls"}, QDir::Files).isEmpty());
}

// A copy that another running program owns is never offered.
TEST_F(Recovery, ARunningProgramsCopyIsLeftAlone) {
    RecoveryCopy other(state());
    GridModel grid;
    grid.setCols(3);
    grid.setRows(3);
    grid.setCell(1, 1, "toisen");
    other.write(grid, {"/a/toinen.xls", "toinen", 10, QDateTime::currentDateTime()});
    EXPECT_TRUE(findLeftCopies(state()).empty());
    window->offerRecoveryCopies(); // no question: the scripted dialogs fail on any
    EXPECT_TRUE(other.exists());
}

// A copy that cannot be read is reported and moved aside, never deleted.
TEST_F(Recovery, ADamagedCopyIsReportedAndMovedAside) {
    QDir().mkpath(state());
    QFile damaged(state() + "4242-1.xls");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("ei laskentataulukko");
    damaged.close();
    QFile side(state() + "4242-1.tiedot");
    ASSERT_TRUE(side.open(QIODevice::WriteOnly));
    side.write(recoveryInfoBytes({"/a/rikki.xls", "rikki", 10, QDateTime::currentDateTime()}));
    side.close();
    dialogs.expectMessage(ExpectedText::containing(question("rikki")), MsgType::Confirmation,
                          MsgButton::Yes | MsgButton::No | MsgButton::Cancel, MsgButton::Yes);
    dialogs.expectInformation(ExpectedText::containing("Palautettavaa kopiota ei voinut lukea."));
    window->offerRecoveryCopies();
    EXPECT_TRUE(dialogs.allConsumed());
    EXPECT_FALSE(window->Modified());
    EXPECT_TRUE(QFile::exists(state() + "4242-1.vahingoittunut.xls"));
    EXPECT_TRUE(findLeftCopies(state()).empty()) << "not offered again";
}

// While changes are unsaved the copy is kept; saving or giving them up removes it.
TEST_F(Recovery, TheCopyFollowsUnsavedChangesAndGoesWhenTheyAreSavedOrGivenUp) {
    window->document().setRecoveryDelays(20, 200);
    auto waitForCopy = [&](bool wanted) {
        QElapsedTimer waited;
        waited.start();
        while (window->document().hasRecoveryCopy() != wanted && waited.elapsed() < 3000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return window->document().hasRecoveryCopy() == wanted;
    };
    window->lisaarivi();
    ASSERT_TRUE(waitForCopy(true));
    const QFileInfo copy(QDir(state()).entryInfoList({"*.xls"}, QDir::Files).value(0));
    EXPECT_EQ(copy.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions())
        << "for the user alone";

    QTemporaryDir dir;
    dialogs.expectSave(dir.filePath("tallessa.xls"));
    window->suoratallennus();
    EXPECT_FALSE(window->document().hasRecoveryCopy()) << "saved: the copy goes";

    window->lisaarivi();
    ASSERT_TRUE(waitForCopy(true));
    dialogs.expectMessage(ExpectedText::containing("tallennetaanko"), MsgType::Confirmation,
                          MsgButton::Yes | MsgButton::No | MsgButton::Cancel, MsgButton::No);
    window->uusitie();
    EXPECT_FALSE(window->document().hasRecoveryCopy()) << "given up: the copy goes";
}

// A saved catalogue on disk, for the program to open before it crashes.
QString savedCatalogue(const QString& path) {
    GridModel grid;
    grid.setCols(4);
    grid.setRows(5);
    grid.setCell(1, 1, "tallennettu");
    saveWorksheetFile(grid, 10, path);
    return path;
}

// After a restore, Save writes where the catalogue came from only when that file is as
// the copy knew it; a file changed since (by another program, or restored from a backup)
// is kept, and Save goes through Save as.
TEST_F(Recovery, TheQuestionNamesTheFileAndSaveAsksForANameWhenTheFileChangedSince) {
    for (const bool changedSince : {false, true}) {
        SCOPED_TRACE(changedSince ? "changed since" : "unchanged");
        QTemporaryDir disk;
        const QString file = savedCatalogue(disk.filePath("kolikot.xls"));
        crashWithUnsavedChanges("kolikot", file);
        if (changedSince) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("toisen ohjelman muutos");
        }
        const QByteArray onDisk = fileBytes(file);
        dialogs.expectMessage(ExpectedText::containing("\n\nTiedosto: " + file),
                              MsgType::Confirmation,
                              MsgButton::Yes | MsgButton::No | MsgButton::Cancel, MsgButton::Yes);
        window->offerRecoveryCopies();
        ASSERT_TRUE(dialogs.allConsumed());
        EXPECT_TRUE(dialogs.shown().back().text.startsWith(question("kolikot")));
        EXPECT_EQ(cells().cell(2, 3), "tallentamaton");
        if (changedSince)
            dialogs.expectSave(disk.filePath("kolikot2.xls"));
        window->suoratallennus();
        EXPECT_TRUE(dialogs.allConsumed());
        EXPECT_FALSE(window->Modified());
        if (changedSince) {
            EXPECT_EQ(fileBytes(file), onDisk) << "the changed file is kept";
            EXPECT_EQ(window->FileName(), disk.filePath("kolikot2.xls"));
        } else {
            EXPECT_NE(fileBytes(file), onDisk) << "saved where it came from";
            EXPECT_EQ(window->FileName(), file);
        }
        window->uusitie();
    }
}

// The copy left behind goes only once this program holds the work in a copy of its
// own: should that fail, both the work on screen and the old copy stay.
TEST_F(Recovery, TheCopyLeftBehindStaysUntilThisProgramsOwnCopyIsOnDisk) {
    crashWithUnsavedChanges("levyt");
    // A folder where this program's copy would go: it cannot be written.
    ASSERT_TRUE(QDir().mkpath(window->document().recoveryCopyPath()));
    dialogs.expectMessage(ExpectedText::containing(question("levyt")), MsgType::Confirmation,
                          MsgButton::Yes | MsgButton::No | MsgButton::Cancel, MsgButton::Yes);
    window->offerRecoveryCopies();
    EXPECT_EQ(cells().cell(2, 3), "tallentamaton");
    EXPECT_TRUE(window->Modified());
    EXPECT_EQ(findLeftCopies(state()).size(), 1u) << "kept for the next start";
    EXPECT_TRUE(window->windowTitle().contains("varmuuskopiota ei voitu tallentaa"))
        << window->windowTitle().toStdString();

    // Once a copy can be written again, the title says so.
    ASSERT_TRUE(QDir(window->document().recoveryCopyPath()).removeRecursively());
    EXPECT_TRUE(window->document().writeRecoveryCopy());
    EXPECT_EQ(window->windowTitle(), "Kokoelmo");
}

// What a crash cuts off halfway goes at the next start: the temporary file of a copy
// being written, and a lock without its copy. The copy itself is still offered.
TEST_F(Recovery, TemporaryFilesAndStaleLocksOfACrashAreRemovedAtStart) {
    crashWithUnsavedChanges("kirjat");
    const QFileInfoList copies = QDir(state()).entryInfoList({"*.xls"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    const QString base = copies.first().absoluteFilePath().chopped(4);
    const QString temporary = base + ".xls.Xy12Zq";
    const QString staleLock = state() + "999999-1.lukko";
    QFile::copy(base + ".tiedot", temporary);
    ASSERT_TRUE(QFile::copy(base + ".lukko", staleLock)) << "the dead program's lock";
    // A running program's half-written copy is its own business.
    RecoveryCopy running(state());
    GridModel grid;
    grid.setCols(2);
    grid.setRows(2);
    running.write(grid, {"", "", 10, QDateTime::currentDateTime()});
    const QString runningTemporary = running.worksheetPath() + ".Ab34Cd";
    QFile::copy(running.worksheetPath(), runningTemporary);

    dialogs.expectMessage(ExpectedText::containing(question("kirjat")), MsgType::Confirmation,
                          MsgButton::Yes | MsgButton::No | MsgButton::Cancel, MsgButton::Cancel);
    window->offerRecoveryCopies();
    EXPECT_TRUE(dialogs.allConsumed());
    EXPECT_FALSE(QFile::exists(temporary));
    EXPECT_FALSE(QFile::exists(staleLock));
    EXPECT_TRUE(QFile::exists(runningTemporary));
    EXPECT_EQ(findLeftCopies(state()).size(), 1u) << "the copy itself stays";
}

// The copy that cannot be written is said in the title bar once, not swallowed.
TEST_F(Recovery, ACopyThatCannotBeWrittenShowsInTheTitleBar) {
    ASSERT_TRUE(QDir().mkpath(window->document().recoveryCopyPath()));
    window->lisaarivi();
    EXPECT_FALSE(window->document().writeRecoveryCopy());
    EXPECT_TRUE(window->windowTitle().startsWith("Kokoelmo – varmuuskopiota ei voitu tallentaa"));
    dialogs.expectMessage(ExpectedText::containing("tallennetaanko"), MsgType::Confirmation,
                          MsgButton::Yes | MsgButton::No | MsgButton::Cancel, MsgButton::No);
    window->uusitie();
    EXPECT_EQ(window->windowTitle(), "Kokoelmo") << "nothing unsaved: no copy is missing";
}

TEST(RecoveryInfo, TheSideFileKeepsNamesWithLineBreaksAndTheTime) {
    const RecoveryInfo info{"/a/rivi\nkaksi %.xls", "Äänilevyt", 14,
                            QDateTime(QDate(2026, 12, 17), QTime(15, 30, 1, 250))};
    const RecoveryInfo back = parseRecoveryInfo(recoveryInfoBytes(info));
    EXPECT_EQ(back.fileName, info.fileName);
    EXPECT_EQ(back.title, info.title);
    EXPECT_EQ(back.fontSize, 14);
    EXPECT_EQ(back.time, info.time);
}

} // namespace
