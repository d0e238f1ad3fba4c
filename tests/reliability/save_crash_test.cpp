// A save that is cut off (the process killed at any moment, the disk full, the folder
// read-only) never leaves a file that mixes the old catalogue with the new one: the
// file on disk is the old one or the complete new one.

#include "common/filebytes.h"
#include "common/mainwindow.h"
#include "files/worksheet.h"
#include "reliability/helper/catalogue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRows = 4000; // about 9 MB: a save takes long enough to be cut anywhere
constexpr int kCols = 101;
constexpr uint32_t kOld = 1;
constexpr uint32_t kNew = 2;

QByteArray worksheetBytes(uint32_t version, int rows = kRows, int cols = kCols) {
    GridModel grid;
    reliability::fillCatalogue(grid, version, rows, cols);
    return writeWorksheet(grid, 10);
}

// Starts the helper that saves version `version` to path; returns once it has made
// its catalogue and begins to save.
void startSave(QProcess& helper, const QString& path, uint32_t version) {
    helper.start(QStringLiteral(KOKOELMO_SAVE_HELPER),
                 {path, QString::number(version), QString::number(kRows), QString::number(kCols)});
    ASSERT_TRUE(helper.waitForStarted(10000));
    while (!helper.canReadLine())
        ASSERT_TRUE(helper.waitForReadyRead(30000)) << "the save helper never got ready";
    ASSERT_EQ(helper.readLine(), "ready\n");
}

// Whether the helper has a file in `folder` open that is not yet as long as the new
// catalogue: the save's temporary file, part written. (QSaveFile writes it unnamed where
// the system allows, so it shows only among the process's open files.)
bool writingPartFile(qint64 pid, const QString& folder, qint64 fullSize) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd :
         fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = fd.symLinkTarget();
        if (target.startsWith(folder + "/") && fd.size() > 0 && fd.size() < fullSize)
            return true;
    }
    return false;
}

// The files of a folder other than the one named.
QStringList othersIn(const QString& folder, const QString& name) {
    QStringList others = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    others.removeAll(name);
    return others;
}

} // namespace

TEST(SaveCrash, KilledAtAnyMomentLeavesTheOldFileOrTheWholeNewOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("kokoelma.xls");
    const QByteArray oldBytes = worksheetBytes(kOld);
    const QByteArray newBytes = worksheetBytes(kNew);
    ASSERT_EQ(oldBytes.size(), newBytes.size()) << "only the contents tell the versions apart";

    // A save left to finish, to learn how long one takes on this machine.
    qint64 saveNs = 0;
    {
        QProcess helper;
        startSave(helper, path, kOld);
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(helper.waitForFinished(60000));
        saveNs = timer.nsecsElapsed();
        ASSERT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
        ASSERT_EQ(fileBytes(path), oldBytes);
    }

    // Kills spread from the start of the save to a little past its usual end.
    constexpr int kKills = 40;
    int keptOld = 0;
    int becameNew = 0;
    int cutMidWrite = 0; // killed while the new file was part written, and the old one kept
    int leftBehind = 0;  // kills after which a temporary file stayed in the folder
    for (int i = 0; i < kKills; ++i) {
        ASSERT_NO_FATAL_FAILURE(writeBytes(path, oldBytes));
        for (const QString& stale : othersIn(dir.path(), "kokoelma.xls"))
            QFile::remove(dir.filePath(stale));

        QProcess helper;
        startSave(helper, path, kNew);
        // The last kill comes long after a save's usual end: it finds the new file.
        const qint64 delayNs = i == kKills - 1 ? saveNs * 4 : saveNs * 11 / 10 * i / (kKills - 2);
        QThread::usleep(static_cast<unsigned long>(delayNs / 1000));
        const bool partWritten = writingPartFile(helper.processId(), dir.path(), newBytes.size());
        helper.kill(); // SIGKILL
        ASSERT_TRUE(helper.waitForFinished(30000));

        const QByteArray now = fileBytes(path);
        if (now == oldBytes) {
            ++keptOld;
            cutMidWrite += partWritten ? 1 : 0;
        } else if (now == newBytes) {
            ++becameNew;
        } else {
            const std::string left = QFileInfo::exists(path)
                                         ? "a file of " + std::to_string(now.size()) + " bytes"
                                         : std::string("no file");
            ADD_FAILURE() << "kill " << i << " after " << delayNs / 1000000.0 << " ms left " << left
                          << ", neither the old nor the new catalogue";
        }
        if (!othersIn(dir.path(), "kokoelma.xls").isEmpty())
            ++leftBehind;
    }
    std::printf("save of %lld bytes takes %.1f ms; %d kills: old file %d (%d of them while the "
                "new one was part written), new file %d, temporary file left behind %d\n",
                static_cast<long long>(newBytes.size()), saveNs / 1e6, kKills, keptOld, cutMidWrite,
                becameNew, leftBehind);
    // The kills did land before, during and after the writing.
    EXPECT_GT(keptOld, 0);
    EXPECT_GT(becameNew, 0);
    EXPECT_GT(cutMidWrite, 0);
}

namespace {

// A small file system of its own, mounted for one test (needs root).
class SmallDisk {
public:
    explicit SmallDisk(const char* options) {
        if (geteuid() != 0) {
            why_ = "mounting a small tmpfs needs root";
            return;
        }
        if (mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, options) != 0) {
            why_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_)
            umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return why_; }
    QString path() const { return dir_.path(); }
    bool remountReadOnly() {
        return mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs",
                     MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace

class FailedSave : public MainWindowTest {
protected:
    // The window holds a changed catalogue that was opened from `path`.
    void changedCatalogueFrom(const QString& path, int rows) {
        reliability::fillCatalogue(cells(), kNew, rows, 41);
        window->document().setFileName(path);
        window->document().markModified();
    }
    // "Tallenna" from the menu, as the user chooses it.
    void save() {
        window->ui().saveAction->trigger();
        QApplication::processEvents();
    }
};

TEST_F(FailedSave, FullDiskShowsTheErrorAndKeepsTheOldFileAndTheChanges) {
    SmallDisk disk("size=256k,mode=0777");
    if (!disk.mounted())
        GTEST_SKIP() << "full disk not tested: " << disk.whyNot();
    const QString path = disk.path() + "/kokoelma.xls";
    const QByteArray oldBytes = worksheetBytes(kOld, 100, 41);
    writeBytes(path, oldBytes);
    ASSERT_LT(oldBytes.size(), 128 * 1024);

    changedCatalogueFrom(path, 1000); // about 550 KB: more than the disk has left
    dialogs.expectError(ExpectedText::matching(QRegularExpression(QStringLiteral(
        "^Tiedostoon \".*kokoelma\\.xls\" ei voinut kirjoittaa\\. .*No space left on device"))));
    save();

    EXPECT_EQ(fileBytes(path), oldBytes);
    EXPECT_TRUE(window->Modified());
    EXPECT_EQ(window->FileName(), path);
    EXPECT_EQ(othersIn(disk.path(), "kokoelma.xls"), QStringList()) << "no temporary file stays";

    // With room again, the same command saves the catalogue.
    QFile::remove(path);
    window->document().setFileName(disk.path() + "/pieni.xls");
    writeBytes(window->FileName(), oldBytes);
    reliability::fillCatalogue(cells(), kNew, 100, 41);
    save();
    EXPECT_EQ(fileBytes(window->FileName()), worksheetBytes(kNew, 100, 41));
    EXPECT_FALSE(window->Modified());
}

TEST_F(FailedSave, ReadOnlyFolderShowsTheErrorAndKeepsTheOldFileAndTheChanges) {
    const QByteArray oldBytes = worksheetBytes(kOld, 100, 41);
    QString folder;
    QTemporaryDir plainDir;
    std::unique_ptr<SmallDisk> disk;
    if (geteuid() == 0) {
        // Permissions do not stop root: the folder is on a file system mounted read-only.
        disk = std::make_unique<SmallDisk>("size=1m,mode=0777");
        if (!disk->mounted())
            GTEST_SKIP() << "read-only folder not tested as root: " << disk->whyNot();
        folder = disk->path();
        writeBytes(folder + "/kokoelma.xls", oldBytes);
        ASSERT_TRUE(disk->remountReadOnly()) << std::strerror(errno);
    } else {
        folder = plainDir.path();
        writeBytes(folder + "/kokoelma.xls", oldBytes);
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    const QString path = folder + "/kokoelma.xls";

    changedCatalogueFrom(path, 100);
    dialogs.expectError(ExpectedText::matching(
        QRegularExpression(QStringLiteral("^Tiedostoa \".*kokoelma\\.xls\" ei voinut luoda\\. "))));
    save();

    EXPECT_EQ(fileBytes(path), oldBytes);
    EXPECT_TRUE(window->Modified());
    EXPECT_EQ(window->FileName(), path);
    EXPECT_EQ(othersIn(folder, "kokoelma.xls"), QStringList());
    if (!disk)
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
}
