/*
 * Runs the file readers and the saving code against real files, folders, links and FIFOs, and
 * checks both the bytes they deliver and the sentences they fail with. Most tests build what they
 * need in a temporary folder of their own, so the expected messages are put together from its
 * paths. Failures arrive as a PlatformError whose whole text is compared, including the system's
 * English reason where there is one. One test reads /proc and so needs a system that has it; the
 * last one checks the wording alone and touches no file.
 */
#include "common/filebytes.h"
#include "common/nonregular.h"
#include "common/qstringprint.h"
#include "files/catalogueformat.h"
#include "files/catalogueio.h"
#include "files/csvfile.h"
#include "files/filebytes.h"
#include "files/textfile.h"
#include "files/tsvfile.h"
#include "files/worksheetreader.h"
#include "platform/gridmodel.h"
#include "platform/handler.h"

#include <QDir>
#include <QIODevice>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

TEST(FileBytes, ReadsFilesOfEverySizeWhole) {
    QTemporaryDir dir;
    // Nothing, one byte, exactly 2 MiB, one byte less, and a size that is no whole number of MiB:
    // a reader working in blocks has to get both full and partly filled last blocks right.
    for (size_t size :
         {size_t{0}, size_t{1}, size_t{2} << 20, (size_t{2} << 20) - 1, (size_t{5} << 20) + 123}) {
        std::string bytes(size, '\0');
        // Neighbouring bytes differ (0, 16, 32, 49 and so on, cut to eight bits), so a byte lost
        // or doubled shifts the rest and shows up in the comparison.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131) >> 3);
        const QString path = dir.filePath(QString::number(size));
        writeBytes(path, bytes);
        FileBytes file(path);
        EXPECT_EQ(file.view().size(), size);
        // Compared inside EXPECT_TRUE, so that a failure prints the size and not megabytes of
        // contents.
        EXPECT_TRUE(file.view() == bytes) << size << " bytes";
    }
}

TEST(FileBytes, ReadsOnPastASizeOfZero) {
    // Files in /proc tell no size but have contents.
    FileBytes status(QStringLiteral("/proc/self/status"));
    // Only the start is fixed, as the rest depends on the running process. Had nothing been read,
    // the view would be empty and this would fail.
    EXPECT_EQ(status.view().substr(0, 5), "Name:");
}

TEST(FileBytes, FileThatCannotBeOpenedRaisesThePlatformMessage) {
    QTemporaryDir dir;
    // Caught by hand because EXPECT_THROW would check the type of the error but not its text.
    try {
        FileBytes missing(dir.filePath("puuttuu.xls"));
        ADD_FAILURE() << "opened";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.text(),
                  QStringLiteral("Tiedostoa \"%1\" ei voinut avata. No such file or directory")
                      .arg(dir.filePath("puuttuu.xls")));
    }
    // On Linux a folder can be opened for reading like a file, so a successful open alone does not
    // settle that there is something to read.
    EXPECT_THROW(FileBytes{dir.path()}, PlatformError) << "a folder is not a file";
}

// A catalogue of any format that is a FIFO or a device is refused before a byte is read:
// the read returns at once with the program's sentence, whether or not anyone writes to
// the FIFO, and /dev/zero is not read to the end it never has.
TEST(FileBytes, EveryReaderRefusesWhatIsNoRegularFileAtOnce) {
    QTemporaryDir dir;
    GridModel grid;
    CsvDialect dialect;
    struct Reader {
        const char* fileName;
        // Gives readers with different parameters one shape, a path in and an error out, so a new
        // reader is covered by adding one line to the table.
        std::function<void(const QString&)> read;
    };
    const Reader readers[] = {
        {"kirjat.xls", [&](const QString& p) { readWorksheetFile(p, grid, {}); }},
        {"kirjat.num", [&](const QString& p) { readNumFile(p, grid); }},
        {"kirjat.csv", [&](const QString& p) { readCsvFile(p, grid, dialect); }},
        {"kirjat.xlsx",
         [&](const QString& p) { readSpreadsheetFile(CatalogueFormat::Xlsx, p, grid, dialect); }},
        {"kirjat.ods",
         [&](const QString& p) { readSpreadsheetFile(CatalogueFormat::Ods, p, grid, dialect); }},
        {"kirjat.bin", [&](const QString& p) { FileBytes bytes(p); }},
        {"asetukset.txt", [&](const QString& p) { readFileIfExists(p, 1 << 10); }},
    };
    for (const Reader& r : readers) {
        for (const NonRegularName& name : nonRegularNames(dir.path(), r.fileName)) {
            SCOPED_TRACE(std::string(r.fileName) + ", " + name.kind);
            // Opening a FIFO for reading normally waits until someone writes to it, so a reader
            // without the check would hang the test here and not merely fail it.
            EXPECT_EQ(refusalOf([&] { r.read(name.path); }, name.path), notOpened(name));
        }
    }
}

// A link to a regular file is the user's own way to a catalogue: it is read.
TEST(FileBytes, ALinkToARegularFileIsRead) {
    QTemporaryDir dir;
    writeBytes(dir.filePath("kirjat.csv"), "a,b\r\n1,2\r\n");
    ASSERT_TRUE(QFile::link(dir.filePath("kirjat.csv"), dir.filePath("linkki.csv")));
    GridModel grid;
    CsvDialect dialect;
    readCsvFile(dir.filePath("linkki.csv"), grid, dialect);
    // Columns are counted from 1 and rows from 0, so this is the second field of the second line.
    EXPECT_EQ(grid.cell(2, 1), "2");
    EXPECT_EQ(FileBytes(dir.filePath("linkki.csv")).view(), "a,b\r\n1,2\r\n");
}

// Every reader and writer that cannot use a file says which file and what it could not
// do in the program's words, with the system's reason after them.
TEST(FileErrors, EachFailedStepIsToldInFinnishWithTheSystemsReason) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("puuttuu.xls");
    const QString missingCsv = dir.filePath("puuttuu.csv");
    const QString folder = dir.filePath("kansio.xls");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The folder "ei" is not created, so the save fails when it tries to make its file and not
    // while writing.
    const QString inMissingFolder = dir.filePath("ei/kirjat.xls");
    const QString plain = dir.filePath("kirjat.xls");
    // These contents are what the check at the end looks for, after the save that fails.
    writeBytes(plain, "vanha");
    GridModel grid;
    CsvDialect dialect;
    struct Case {
        const char* what;
        std::function<void()> run;
        QString expected;
    };
    const Case cases[] = {
        {"a whole file that is missing", [&] { FileBytes bytes(missing); },
         QStringLiteral("Tiedostoa \"%1\" ei voinut avata. No such file or directory")
             .arg(missing)},
        {"a whole file that is a folder", [&] { FileBytes bytes(folder); },
         QStringLiteral(
             "Tiedostoa \"%1\" ei voinut avata. Se ei ole tavallinen tiedosto vaan kansio.")
             .arg(folder)},
        {"a worksheet that is missing", [&] { readWorksheetFile(missing, grid, {}); },
         QStringLiteral("Tiedostoa \"%1\" ei voinut avata. No such file or directory")
             .arg(missing)},
        {"a CSV file that is missing", [&] { readCsvFile(missingCsv, grid, dialect); },
         QStringLiteral("Tiedostoa \"%1\" ei voinut avata. No such file or directory")
             .arg(missingCsv)},
        {"a save into a missing folder",
         [&] { saveFile(inMissingFolder, [](QIODevice& out) { writeAllOrThrow(out, "x", 1); }); },
         QStringLiteral("Tiedostoa \"%1\" ei voinut luoda. No such file or directory")
             .arg(inMissingFolder)},
        {"a save whose bytes are refused",
         [&] {
             // The callback throws the bare reason; saveFile has to put the file's name and the
             // failed step in front of it.
             saveFile(plain,
                      [](QIODevice&) { throw PlatformError(QStringLiteral("Levy täynnä")); });
         },
         QStringLiteral("Tiedostoon \"%1\" ei voinut kirjoittaa. Levy täynnä").arg(plain)},
        {"a worksheet read as a spreadsheet",
         [&] { readSpreadsheetFile(CatalogueFormat::Worksheet, plain, grid, dialect); },
         QStringLiteral("Tiedosto \"%1\" ei ole taulukkotiedosto.").arg(plain)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        try {
            k.run();
            ADD_FAILURE() << "no error";
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.text(), k.expected);
        }
    }
    // Checked after the loop, once the refused save has been through this file.
    EXPECT_EQ(fileBytes(plain), "vanha") << "a failed save leaves the file as it was";
}

TEST(FileErrors, EveryStepHasItsOwnSentenceAndTheReasonFollowsWhenThereIsOne) {
    // The sentences differ in more than the verb: writing takes "Tiedostoon" and the folder step
    // "Kansiota", so each one is spelled out in full.
    const std::pair<FileStep, QString> cases[] = {
        {FileStep::Open, QStringLiteral("Tiedostoa \"/a/b.xls\" ei voinut avata.")},
        {FileStep::Create, QStringLiteral("Tiedostoa \"/a/b.xls\" ei voinut luoda.")},
        {FileStep::Read, QStringLiteral("Tiedostoa \"/a/b.xls\" ei voinut lukea.")},
        {FileStep::Write, QStringLiteral("Tiedostoon \"/a/b.xls\" ei voinut kirjoittaa.")},
        {FileStep::Lock, QStringLiteral("Tiedostoa \"/a/b.xls\" ei voinut lukita.")},
        {FileStep::CreateFolder, QStringLiteral("Kansiota \"/a/b.xls\" ei voinut luoda.")},
    };
    for (const auto& [step, sentence] : cases) {
        SCOPED_TRACE(sentence.toStdString());
        EXPECT_EQ(fileError(step, QStringLiteral("/a/b.xls")).text(), sentence);
        // The blank before the reason and the line break after it are trimmed, and one space joins
        // it to the sentence. Without a reason, as above, the sentence ends at its full stop.
        EXPECT_EQ(
            fileError(step, QStringLiteral("/a/b.xls"), QStringLiteral(" Levy täynnä\n")).text(),
            sentence + QStringLiteral(" Levy täynnä"));
    }
}
