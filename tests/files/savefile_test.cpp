// Every file the program writes (a catalogue as a worksheet, .xlsx or .ods, search
// results as .num, the settings and the file list as whole text files) is saved the same
// way: the old file stays whenever the new one cannot be put in its place, and the
// failure reads the same whichever writer met it.

#include "common/filebytes.h"
#include "common/grids.h"
#include "common/qstringprint.h"
#include "files/filebytes.h"
#include "files/odsfile.h"
#include "files/textfile.h"
#include "files/tsvfile.h"
#include "files/worksheet.h"
#include "files/xlsxfile.h"
#include "platform/gridmodel.h"
#include "platform/handler.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Writer {
    const char* name;
    std::function<void(const QString& path)> save;
};

// The program's writers, each saving something small.
std::vector<Writer> writers(const GridModel& grid) {
    return {
        {"worksheet", [&grid](const QString& path) { saveWorksheetFile(grid, 10, path); }},
        {".num", [&grid](const QString& path) { saveNumFile(grid, path); }},
        {"whole text file",
         [](const QString& path) { writeWholeFile(path, "Kuvienpolku:/kuvat/\r\n"); }},
        {"saveFile",
         [](const QString& path) {
             saveFile(path, [](QIODevice& out) { writeAllOrThrow(out, "uusi", 4); });
         }},
        {".xlsx", [&grid](const QString& path) { saveXlsxFile(grid, 10, path); }},
        {".ods", [&grid](const QString& path) { saveOdsFile(grid, 10, path); }},
    };
}

void smallCatalogue(GridModel& grid) {
    shape(grid, 2, 3);
    grid.setCell(1, 0, "Nimi");
    grid.setCell(2, 2, "Markka");
}

// What saving to path raised; empty when it succeeded.
QString failureOf(const Writer& writer, const QString& path) {
    try {
        writer.save(path);
    } catch (const WorksheetLimitError& e) {
        return QStringLiteral("a limit: ") + e.text();
    } catch (const PlatformError& e) {
        return e.text();
    }
    return {};
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

TEST(SaveFile, AMissingFolderIsReportedAsCannotCreateByEveryWriter) {
    GridModel grid;
    smallCatalogue(grid);
    QTemporaryDir dir;
    const QString path = dir.filePath("puuttuu/kirjat.xls");
    for (const Writer& w : writers(grid)) {
        EXPECT_EQ(failureOf(w, path),
                  QStringLiteral("Tiedostoa \"%1\" ei voinut luoda. No such file or directory")
                      .arg(QDir::toNativeSeparators(path)))
            << w.name;
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("puuttuu"))) << w.name;
        EXPECT_EQ(filesIn(dir.path()), QStringList()) << w.name;
    }
}

TEST(SaveFile, AFolderInTheWayIsReportedAsCannotCreateByEveryWriterAndStays) {
    GridModel grid;
    smallCatalogue(grid);
    QTemporaryDir dir;
    const QString folder = dir.filePath("kirjat.xls");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeBytes(folder + "/sisalla.txt", "keep");
    for (const Writer& w : writers(grid)) {
        EXPECT_EQ(failureOf(w, folder),
                  QStringLiteral("Tiedostoa \"%1\" ei voinut luoda. Filename refers to a directory")
                      .arg(QDir::toNativeSeparators(folder)))
            << w.name;
        EXPECT_TRUE(QFileInfo(folder).isDir()) << w.name;
        EXPECT_EQ(fileBytes(folder + "/sisalla.txt"), "keep") << w.name;
        EXPECT_EQ(filesIn(dir.path()), QStringList()) << w.name << ": no temporary file left";
    }
}

TEST(SaveFile, ANewFileThatCannotReplaceTheOldOneIsReportedAlikeAndTheOldFileStays) {
    // The name is as long as a name can be: the new file, made beside it under a longer
    // temporary name, cannot be put in its place.
    GridModel grid;
    smallCatalogue(grid);
    QTemporaryDir dir;
    const QString path = dir.filePath(QString(251, 'k') + ".xls");
    // Qt itself says only "Unknown error" here: the message names the step and the
    // system's reason.
    const QString expected =
        QStringLiteral("Tiedostoa \"%1\" ei voitu tallentaa: uutta tiedostoa ei voitu siirtää "
                       "vanhan paikalle. %2")
            .arg(QDir::toNativeSeparators(path),
                 QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)));
    QString first;
    for (const Writer& w : writers(grid)) {
        writeBytes(path, "old bytes");
        const QString failure = failureOf(w, path);
        EXPECT_EQ(failure, expected) << w.name;
        if (first.isEmpty())
            first = failure;
        EXPECT_EQ(failure, first) << w.name;
        EXPECT_EQ(fileBytes(path), "old bytes") << w.name;
        EXPECT_EQ(filesIn(dir.path()), QStringList{QFileInfo(path).fileName()}) << w.name;
    }
}

TEST(SaveFile, AWriteRefusedHalfWayIsCannotWriteWithTheReasonAndTheOldFileStays) {
    QTemporaryDir dir;
    const QString path = dir.filePath("haku.num");
    writeBytes(path, "old bytes");
    try {
        saveFile(path, [](QIODevice& out) {
            writeAllOrThrow(out, "part of the new file", 20);
            throw PlatformError(QStringLiteral("No space left on device"));
        });
        ADD_FAILURE() << "no error";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.text(),
                  QStringLiteral("Tiedostoon \"%1\" ei voinut kirjoittaa. No space left on device")
                      .arg(QDir::toNativeSeparators(path)));
    }
    EXPECT_EQ(fileBytes(path), "old bytes");
    EXPECT_EQ(filesIn(dir.path()), QStringList{"haku.num"});
}

TEST(SaveFile, AnyOtherFailureOfTheWriterPassesThroughAndTheOldFileStays) {
    QTemporaryDir dir;
    const QString path = dir.filePath("haku.num");
    writeBytes(path, "old bytes");
    EXPECT_THROW(saveFile(path,
                          [](QIODevice& out) {
                              writeAllOrThrow(out, "new", 3);
                              throw std::length_error("too long");
                          }),
                 std::length_error);
    EXPECT_EQ(fileBytes(path), "old bytes");
    EXPECT_EQ(filesIn(dir.path()), QStringList{"haku.num"});
}

TEST(SaveFile, TheWritesOfTheWriterReplaceALongerFileInOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath("asetukset.txt");
    writeBytes(path, std::string(100000, 'x'));
    saveFile(path, [](QIODevice& out) {
        writeAllOrThrow(out, "yksi ", 5);
        writeAllOrThrow(out, "", 0);
        writeAllOrThrow(out, "kaksi", 5);
    });
    EXPECT_EQ(fileBytes(path), "yksi kaksi");
    EXPECT_EQ(filesIn(dir.path()), QStringList{"asetukset.txt"});

    // A writer that writes nothing leaves an empty file.
    saveFile(path, [](QIODevice&) {});
    EXPECT_EQ(fileBytes(path), "");
}

// A save to a name where another user has planted a symbolic link, in a folder anyone
// may write to (as /tmp), is refused as the kernel refuses to follow such a link: the
// save would overwrite whatever file the link points at. The user's own link, a link
// of the folder's owner, or one in a folder that is not sticky is the way to the file
// it names, and the save goes there. (Making another user's link takes root.)
TEST(SaveFile, AnotherUsersLinkInAFolderOpenToAllIsNotWrittenThrough) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "links owned by another user are made as root";
    constexpr uid_t kOther = 4242;
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t linkOwner, folderOwner;
        bool refused;
    } cases[] = {
        {"another user's link in a sticky folder open to all", 01777, kOther, 0, true},
        {"the user's own link there", 01777, 0, 0, false},
        {"the folder owner's link there", 01777, kOther, kOther, false},
        {"another user's link in a folder that is not sticky", 0777, kOther, 0, false},
        {"another user's link in a sticky folder only its owner writes", 01755, kOther, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString target = dir.filePath("kohde.xls");
        writeBytes(target, "vanha");
        const QString shared = dir.filePath("yhteinen");
        ASSERT_TRUE(QDir().mkdir(shared));
        const QByteArray sharedName = QFile::encodeName(shared);
        ASSERT_EQ(::chmod(sharedName.constData(), c.folderMode), 0);
        ASSERT_EQ(::chown(sharedName.constData(), c.folderOwner, c.folderOwner), 0);
        const QString link = shared + "/luettelo.num";
        const QByteArray linkName = QFile::encodeName(link);
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), linkName.constData()), 0);
        ASSERT_EQ(::lchown(linkName.constData(), c.linkOwner, c.linkOwner), 0);

        QString failure;
        try {
            writeWholeFile(link, "uusi");
        } catch (const PlatformError& e) {
            failure = e.text();
        }
        if (c.refused) {
            EXPECT_EQ(failure, QStringLiteral("Tiedostoa \"%1\" ei voinut luoda. Sen paikalla on "
                                              "toisen käyttäjän symbolinen linkki kansiossa, "
                                              "johon kaikki voivat kirjoittaa: tallennus menisi "
                                              "linkin osoittamaan tiedostoon.")
                                   .arg(link));
            EXPECT_EQ(fileBytes(target), "vanha");
            EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays";
        } else {
            EXPECT_EQ(failure, QString());
            EXPECT_EQ(fileBytes(target), "uusi");
        }
    }
}
