// Nothing is lost in a crash: a program killed with unsaved changes leaves a recovery
// copy, and the next start offers it back; each answer does what it says.

#include "common/filebytes.h"
#include "common/mainwindow.h"
#include "files/csvfile.h"
#include "files/readcontrol.h"
#include "files/worksheet.h"
#include "settings/recovery.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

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
    EXPECT_EQ(window->document().title(), "kolikot");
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

// "Peruuta" while the copy is read back leaves the catalogue as it was and keeps the
// copy for the next start, without a word.
TEST_F(Recovery, AStoppedRestoreKeepsTheCopyForTheNextStart) {
    crashWithUnsavedChanges("kolikot");
    window->document().setReadRunner([](ReadControl& control, const std::function<void()>& work) {
        control.requestStop(); // as "Peruuta" does
        work();
    });
    dialogs.expectMessage(ExpectedText::containing(question("kolikot")), MsgType::Confirmation,
                          MsgButton::Yes | MsgButton::No | MsgButton::Cancel, MsgButton::Yes);
    window->offerRecoveryCopies();
    EXPECT_TRUE(dialogs.allConsumed()) << "nothing more is said";
    EXPECT_EQ(cells().cell(2, 3), "");
    EXPECT_FALSE(window->Modified());
    EXPECT_EQ(window->FileName(), "");
    EXPECT_EQ(findLeftCopies(state()).size(), 1u) << "kept for the next start";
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
    window->ui().insertRowAction->trigger();
    ASSERT_TRUE(waitForCopy(true));
    const QFileInfo copy(QDir(state()).entryInfoList({"*.xls"}, QDir::Files).value(0));
    EXPECT_EQ(copy.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions())
        << "for the user alone";

    QTemporaryDir dir;
    dialogs.expectSave(dir.filePath("tallessa.xls"));
    window->ui().saveAction->trigger();
    EXPECT_FALSE(window->document().hasRecoveryCopy()) << "saved: the copy goes";

    window->ui().insertRowAction->trigger();
    ASSERT_TRUE(waitForCopy(true));
    dialogs.expectMessage(ExpectedText::containing("tallennetaanko"), MsgType::Confirmation,
                          MsgButton::Yes | MsgButton::No | MsgButton::Cancel, MsgButton::No);
    window->ui().newAction->trigger();
    EXPECT_FALSE(window->document().hasRecoveryCopy()) << "given up: the copy goes";
}

// A cell longer than a workbook's holds stops Tallenna to .xlsx with a message that says
// where the cell is: the old file stays, and the work stays unsaved with its copy.
TEST_F(Recovery, ASaveThatACellTooLongForXlsxStopsKeepsTheOldFileTheChangesAndTheirCopy) {
    window->document().setRecoveryDelays(20, 200);
    QTemporaryDir dir;
    const QString path = dir.filePath("kirjat.xlsx");
    writeBytes(path, "old bytes");
    window->document().setFileName(path);
    cells().setCell(2, 0, "Kuvaus");
    cells().setCell(2, 3, std::string(40000, 'x'));
    window->ui().insertRowAction->trigger(); // the long cell moves to row 4
    QElapsedTimer waited;
    waited.start();
    while (!window->document().hasRecoveryCopy() && waited.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(window->document().hasRecoveryCopy());

    dialogs.expectError(ExpectedText::containing(
        "Rivin 4 sarakkeen \"Kuvaus\" teksti on 40000 merkkiä pitkä, mutta .xlsx-tiedoston "
        "soluun mahtuu enintään 32767 merkkiä. Tallenna luettelo .xls- tai .ods-tiedostoksi"));
    window->ui().saveAction->trigger();
    EXPECT_TRUE(dialogs.allConsumed());
    EXPECT_EQ(fileBytes(path), "old bytes");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kirjat.xlsx"});
    EXPECT_TRUE(window->Modified());
    EXPECT_TRUE(window->document().hasRecoveryCopy()) << "nothing saved: the copy stays";
    EXPECT_EQ(cells().cell(2, 4).size(), size_t(40000));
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

// A catalogue named on the command line opens only once the question about the work left
// unsaved is answered. Work taken back is then unsaved work like any other: opening the
// file asks about it first, and Peruuta keeps it. Work given up lets the file open.
TEST_F(Recovery, AFileNamedAtStartOpensOnlyAfterTheQuestionIsAnswered) {
    struct Case {
        const char* name;
        MsgButton restore;
        bool fileOpens;
    } cases[] = {{"taken back and kept", MsgButton::Yes, false}, {"given up", MsgButton::No, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir disk;
        const QString named = savedCatalogue(disk.filePath("mitalit.xls"));
        crashWithUnsavedChanges("kolikot");
        dialogs.expectMessage(ExpectedText::containing(question("kolikot")), MsgType::Confirmation,
                              MsgButton::Yes | MsgButton::No | MsgButton::Cancel, c.restore);
        if (!c.fileOpens)
            dialogs.expectMessage(
                "Tiedostoa kolikot muokattu, tallennetaanko? ", MsgType::Confirmation,
                MsgButton::Yes | MsgButton::No | MsgButton::Cancel, MsgButton::Cancel);
        window->start(named);
        EXPECT_TRUE(dialogs.allConsumed());
        if (c.fileOpens) {
            EXPECT_EQ(window->FileName(), named);
            EXPECT_EQ(cells().cell(1, 1), "tallennettu");
            EXPECT_FALSE(window->Modified());
        } else {
            EXPECT_EQ(window->FileName(), "/kokoelmat/kolikot.xls");
            EXPECT_EQ(cells().cell(2, 3), "tallentamaton");
            EXPECT_TRUE(window->Modified());
            dialogs.expectMessage(ExpectedText::containing("tallennetaanko"), MsgType::Confirmation,
                                  MsgButton::Yes | MsgButton::No | MsgButton::Cancel,
                                  MsgButton::No);
        }
        window->ui().newAction->trigger();
        EXPECT_TRUE(dialogs.allConsumed());
    }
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
        window->ui().saveAction->trigger();
        EXPECT_TRUE(dialogs.allConsumed());
        EXPECT_FALSE(window->Modified());
        if (changedSince) {
            EXPECT_EQ(fileBytes(file), onDisk) << "the changed file is kept";
            EXPECT_EQ(window->FileName(), disk.filePath("kolikot2.xls"));
        } else {
            EXPECT_NE(fileBytes(file), onDisk) << "saved where it came from";
            EXPECT_EQ(window->FileName(), file);
        }
        window->ui().newAction->trigger();
    }
}

// A .csv catalogue comes back from a crash as the file it was: restored and saved, a
// comma-separated Windows-1252 file is written again with commas, in Windows-1252,
// without the byte-order mark that a new .csv file gets.
TEST_F(Recovery, ARestoredCsvCatalogueIsSavedInItsOwnSeparatorAndEncoding) {
    QTemporaryDir disk;
    const QString file = disk.filePath("kolikot.csv");
    writeBytes(file, "Nimi,Maa,Vuosi\r\nmarkka,Suomi,1964\r\nkruunu,Ruotsi,1970\r\n"
                     "penni,Suomi,1969\r\nkrone,Tanska,1960\r\n\xE4yri,Ruotsi,1952\r\n");
    crashWithUnsavedChanges("kolikot", file);
    dialogs.expectMessage(ExpectedText::containing(question("kolikot")), MsgType::Confirmation,
                          MsgButton::Yes | MsgButton::No | MsgButton::Cancel, MsgButton::Yes);
    window->offerRecoveryCopies();
    ASSERT_TRUE(dialogs.allConsumed());
    ASSERT_EQ(cells().cell(2, 3), "tallentamaton");
    EXPECT_EQ(window->document().csvDialect(),
              (CsvDialect{',', CsvDialect::Encoding::Windows1252}));
    window->ui().saveAction->trigger();
    EXPECT_TRUE(dialogs.allConsumed());
    EXPECT_FALSE(window->Modified());
    const QByteArray saved = fileBytes(file);
    EXPECT_TRUE(saved.startsWith("Nimi,Maa,Vuosi\r\n")) << saved.toStdString();
    EXPECT_TRUE(saved.contains(",tallentamaton,")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\r\n\xE4yri,Ruotsi,1952")) << "still Windows-1252";
    EXPECT_FALSE(saved.contains(';'));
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
    EXPECT_EQ(window->windowHandle()->title(), QStringLiteral(u"levyt.xls* – Kokoelmo"))
        << "the restored catalogue's name, unsaved, and no word of a missing copy";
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
    window->ui().insertRowAction->trigger();
    EXPECT_FALSE(window->document().writeRecoveryCopy());
    EXPECT_TRUE(window->windowHandle()->title().startsWith(
        QStringLiteral(u"Kokoelmo* – varmuuskopiota ei voitu tallentaa")));
    dialogs.expectMessage(ExpectedText::containing("tallennetaanko"), MsgType::Confirmation,
                          MsgButton::Yes | MsgButton::No | MsgButton::Cancel, MsgButton::No);
    window->ui().newAction->trigger();
    EXPECT_EQ(window->windowHandle()->title(), "Kokoelmo") << "nothing unsaved: no copy is missing";
}

// The environment of a test, put back after it.
class Environment {
public:
    void set(const char* name, const QString& value) {
        if (!saved_.contains(name))
            saved_[name] = qEnvironmentVariableIsSet(name)
                               ? std::optional<QByteArray>(qgetenv(name))
                               : std::nullopt;
        qputenv(name, QFile::encodeName(value));
    }
    ~Environment() {
        for (auto it = saved_.begin(); it != saved_.end(); ++it) {
            if (it.value())
                qputenv(it.key(), *it.value());
            else
                qunsetenv(it.key());
        }
    }

private:
    QMap<const char*, std::optional<QByteArray>> saved_;
};

// The copies hold the user's work: they go only to a folder of the user's own, the
// first of the state folder, the default one and one in the data folder.
TEST(RecoveryFolder, AFolderThatIsNotTheUsersOwnIsPassedOverForTheNextOne) {
    QTemporaryDir dir;
    Environment env;
    env.set("HOME", dir.filePath("koti"));
    env.set("XDG_STATE_HOME", dir.filePath("tila"));
    env.set("XDG_DATA_HOME", dir.filePath("data"));
    setRecoveryFolderOverride({});
    const QString state = dir.filePath("tila/kokoelmo");
    const QString home = dir.filePath("koti/.local/state/kokoelmo");
    const QString data = dir.filePath("data/kokoelmo/palautus");
    const QString elsewhere = dir.filePath("muualla");
    QDir().mkpath(elsewhere);
    auto link = [&](const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        return QFile::link(elsewhere, path);
    };
    auto open = [&](const QString& path) {
        return QDir().mkpath(path) && QFile::setPermissions(path, QFile::Permissions(0x7777));
    };
    struct Case {
        const char* name;
        std::function<bool()> plant;
        QString chosen;
    };
    const Case cases[] = {
        {"missing: made at the first copy", [] { return true; }, state},
        {"the user's own", [&] { return QDir().mkpath(state); }, state},
        {"a link", [&] { return link(state); }, home},
        {"writable by others", [&] { return open(state); }, home},
        {"both links", [&] { return link(state) && link(home); }, data},
        {"a link and a file",
         [&] {
             return link(state) && open(QFileInfo(home).path()) &&
                    QFile(home).open(QIODevice::WriteOnly);
         },
         data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* top : {"tila", "koti", "data"})
            QDir(dir.filePath(top)).removeRecursively();
        ASSERT_TRUE(c.plant());
        EXPECT_EQ(recoveryFolder(), c.chosen + "/");
    }

    // A copy written there makes its folder the user's own, and nothing goes elsewhere.
    for (const char* top : {"tila", "koti", "data"})
        QDir(dir.filePath(top)).removeRecursively();
    ASSERT_TRUE(link(state));
    GridModel grid;
    grid.setCols(2);
    grid.setRows(2);
    RecoveryCopy copy;
    copy.write(grid, {"/a/b.xls", "b", 10, QDateTime::currentDateTime()});
    EXPECT_TRUE(copy.worksheetPath().startsWith(home + "/"));
    EXPECT_TRUE(QFileInfo::exists(copy.worksheetPath()));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

// A link planted at a copy's name would have the program write the catalogue over the
// link's target: the link is replaced, and the copy is the user's alone from the start.
TEST(RecoveryCopyFiles, ALinkAtACopysNameIsReplacedNeverFollowed) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("tila/");
    RecoveryCopy copy(folder);
    QDir().mkpath(folder);
    const QString victim = dir.filePath("bashrc");
    QFile own(victim);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("oma");
    own.close();
    const QString side = copy.worksheetPath().chopped(4) + ".tiedot";
    ASSERT_TRUE(QFile::link(victim, copy.worksheetPath()));
    ASSERT_TRUE(QFile::link(victim, side));
    GridModel grid;
    grid.setCols(2);
    grid.setRows(2);
    grid.setCell(1, 1, "tieto");
    copy.write(grid, {"/a/b.xls", "b", 10, QDateTime::currentDateTime()});
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), "oma");
    for (const QString& file : {copy.worksheetPath(), side}) {
        EXPECT_FALSE(QFileInfo(file).isSymLink());
        EXPECT_EQ(QFile::permissions(file) & QFile::Permissions(0x7077),
                  QFile::ReadOwner | QFile::WriteOwner);
    }
    EXPECT_TRUE(isWholeCopy(copy.worksheetPath()));
}

// What stands in the folder is looked at without waiting and without following links:
// a FIFO as a side file does not hang the start, a side file far larger than any the
// program writes is not read, and a link is no copy.
TEST(RecoveryCopyFiles, LeftCopiesAreFoundWithoutFollowingLinksOrWaitingOnAFifo) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("tila/");
    GridModel grid;
    grid.setCols(2);
    grid.setRows(2);
    {
        RecoveryCopy left(folder);
        left.write(grid, {"/a/b.xls", "b", 10, QDateTime::currentDateTime()});
        ASSERT_TRUE(QFile::copy(left.worksheetPath(), folder + "1-1.xls"));
        ASSERT_TRUE(QFile::copy(left.worksheetPath(), folder + "2-2.xls"));
        left.remove();
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "1-1.tiedot").constData(), 0600), 0);
    QFile large(folder + "2-2.tiedot");
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    large.write(recoveryInfoBytes({"/a/iso.xls", "iso", 10, QDateTime::currentDateTime()}));
    large.write(QByteArray(20 << 10, '#'));
    large.close();
    ASSERT_TRUE(QFile::link(dir.filePath("muualla.xls"), folder + "3-3.xls"));

    QElapsedTimer took;
    took.start();
    const std::vector<LeftCopy> copies = findLeftCopies(folder);
    EXPECT_LT(took.elapsed(), 5000);
    ASSERT_EQ(copies.size(), 2u) << "the link is no copy";
    for (const LeftCopy& c : copies) {
        SCOPED_TRACE(c.worksheetPath().toStdString());
        EXPECT_EQ(c.info().fileName, "") << "no side file read";
        EXPECT_TRUE(c.info().time.isValid()) << "the time from the copy";
    }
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

// Every dialect a .csv file is read in comes back from the side file; a side file of an
// older program, or a damaged value, gives the dialect of a new file.
TEST(RecoveryInfo, TheSideFileKeepsACsvFilesDialect) {
    for (const char separator : {';', ',', '\t'}) {
        using E = CsvDialect::Encoding;
        for (const auto encoding : {E::Utf8WithMark, E::Utf8, E::Windows1252, E::Utf16LE,
                                    E::Utf16BE, E::Utf32LE, E::Utf32BE}) {
            RecoveryInfo info;
            info.csvDialect = {separator, encoding};
            EXPECT_EQ(parseRecoveryInfo(recoveryInfoBytes(info)).csvDialect, info.csvDialect)
                << int(separator) << " " << int(encoding);
        }
    }
    for (const QByteArray& side :
         {QByteArray("tiedosto=%2Fa.csv\n"), QByteArray("erotin=65\nmerkisto=utf-16\n"),
          QByteArray("erotin=x\nmerkisto=\n")})
        EXPECT_EQ(parseRecoveryInfo(side).csvDialect, CsvDialect()) << side.toStdString();
}

} // namespace
