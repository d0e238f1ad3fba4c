// Journeys with the spreadsheet formats: a .xlsx, .ods or .csv catalogue opened through
// the open dialog, edited and saved back in its own format, saved as another, and a
// damaged one refused.
#include "common/filebytes.h"
#include "common/grids.h"
#include "common/mainwindow.h"
#include "common/nonregular.h"
#include "common/zips.h"
#include "files/catalogueio.h"
#include "platform/convert.h"
#include "platform/handler.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The macro has to expand to a string literal, as it is joined with the subfolder at compile time.
const QString kSheets = QStringLiteral(KOKOELMO_TEST_DATA "/sheets/");
const QString kReplaced = QStringLiteral(
    "1 solussa oli merkkejä, joita luettelo ei voi tallentaa: ne korvattiin merkillä \"?\".");

class SpreadsheetFiles : public MainWindowTest {
protected:
    // Tests save over the file they open, so they work on a copy and leave the fixture alone.
    // QFile::copy does not overwrite, so each name can be used once per test.
    QString copy(const QString& fixture, const QString& name) {
        const QString target = dir.filePath(name);
        QFile::copy(kSheets + fixture, target);
        // The copy takes over the fixture's permissions; without this a read-only source tree
        // would make saving fail.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }
    // The cells of the file at path as our reader reads it.
    Cells readBack(const QString& path, CsvDialect* dialect = nullptr) {
        // A fresh model, separate from the window's, so the result comes from the file alone. The
        // CSV dialect is filled in on the way and handed out only when asked for.
        GridModel grid;
        CsvDialect csv;
        readSpreadsheetFile(formatForOpening(path), path, grid, csv);
        if (dialect != nullptr)
            *dialect = csv;
        return cellsOf(grid);
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(SpreadsheetFiles, TheOpenDialogOffersEveryCatalogueAfterTheSpecifiedFilters) {
    // Labels and patterns alternate, separated by bars.
    EXPECT_EQ(window->openDialogSetup().filter,
              "Excel 4.0 Worksheet [*.xls]|*.xls|Tiedosto [*.num]|*.num"
              "|Kaikki luettelot|*.xls;*.num;*.xlsx;*.ods;*.csv"
              "|Excel-työkirja [*.xlsx]|*.xlsx|OpenDocument-laskentataulukko [*.ods]|*.ods"
              "|CSV-tiedosto [*.csv]|*.csv");
    const FileDialogSetup save = window->saveDialogSetup();
    // In the save filter the .xlsx entry follows .xls directly, without the *.num entry that comes
    // second when opening.
    EXPECT_TRUE(save.filter.startsWith("Excel 4.0 Worksheet [*.xls]|*.xls|Excel-työkirja"));
    EXPECT_EQ(save.defaultSuffix, "*.xls");
}

TEST_F(SpreadsheetFiles, EachFormatOpensTellsWhatChangedAndSavesBackInItsOwnFormat) {
    struct Journey {
        const char* fixture;
        const char* name;
        bool replaced; // the fixture has characters Windows-1252 lacks
    };
    for (const Journey& j : {Journey{"lo_sheet.xlsx", "kirjat.xlsx", true},
                             Journey{"lo_sheet.ods", "kirjat.ods", true},
                             Journey{"lo_sheet_1252.csv", "kirjat.csv", false}}) {
        SCOPED_TRACE(j.name);
        const QString file = copy(QString::fromLatin1(j.fixture), QString::fromLatin1(j.name));
        dialogs.expectOpen(file, window->openDialogSetup());
        // The notice must be queued before the open action runs. The CSV fixture is itself in
        // Windows-1252, so it cannot hold a character that encoding lacks.
        if (j.replaced)
            dialogs.expectInformation(kReplaced);
        window->ui().openAction->trigger();
        ASSERT_TRUE(dialogs.allConsumed());
        EXPECT_EQ(window->document().title(), "kirjat");
        EXPECT_EQ(window->FileName(), file);
        EXPECT_FALSE(window->Modified());
        EXPECT_EQ(cells().text(2, 0), "Tekijä");
        EXPECT_EQ(cells().text(4, 0), "Hinta €");
        // The flag also tells the two workbooks from the CSV file here, and the value in fontti is
        // checked for the workbooks only.
        if (j.replaced) {
            EXPECT_EQ(window->ui().fontti->text(), "12");
        }

        // The comma is there for the CSV case and the letters Ä and ä for the encoding.
        cells().setText(1, 1, QStringLiteral("Äänilevy, 2. painos"));
        // The cell was changed directly in the model, so the test sets the modified flag itself.
        window->document().markModified();
        window->ui().saveAction->trigger();
        EXPECT_FALSE(window->Modified());
        EXPECT_EQ(window->FileName(), file) << "Save keeps the format and the name";
        EXPECT_FALSE(QFile::exists(dir.filePath("kirjat.xls")));
        CsvDialect dialect;
        EXPECT_EQ(readBack(file, &dialect), cellsOf(cells()));
        if (QString::fromLatin1(j.name).endsWith(".csv")) {
            // The dialect found on opening must survive the save: still semicolons and
            // Windows-1252, not the UTF-8 of a new CSV file.
            EXPECT_EQ(dialect, (CsvDialect{';', CsvDialect::Encoding::Windows1252}));
            // C4 and E4 are Ä and ä as single Windows-1252 bytes. The quote comes right after the
            // line break, so column 1 is the first one written.
            EXPECT_TRUE(fileBytes(file).contains("\n\"\xC4\xE4nilevy, 2. painos\";"))
                << "a comma is quoted, as every separator is";
        }
    }
}

TEST_F(SpreadsheetFiles, SaveAsFollowsTheExtensionTyped) {
    const QString xlsx = copy("px_sheet.xlsx", "kolikot.xlsx");
    dialogs.expectOpen(xlsx);
    dialogs.expectInformation(kReplaced);
    window->ui().openAction->trigger();
    EXPECT_EQ(window->ui().fontti->text(), "14");
    // The catalogue is opened once and saved three times in a row, so each round starts from the
    // name and format the previous one left.
    for (const char* name : {"kolikot.ods", "kolikot.csv", "kolikot.xls"}) {
        SCOPED_TRACE(name);
        const QString target = dir.filePath(QString::fromLatin1(name));
        dialogs.expectSave(target);
        window->ui().saveAsAction->trigger();
        EXPECT_EQ(window->FileName(), target);
        EXPECT_EQ(window->document().title(), "kolikot");
        const QByteArray bytes = fileBytes(target);
        if (target.endsWith(".ods")) {
            // A ZIP entry starts with a header of 30 bytes followed by its name, so this checks
            // that mimetype is the first entry, as OpenDocument asks.
            EXPECT_EQ(bytes.mid(30, 8), "mimetype");
        } else if (target.endsWith(".csv")) {
            EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBFNimi;M\xC3\xA4\xC3\xA4r\xC3\xA4;"))
                << "a new CSV file: UTF-8 with its mark and semicolons";
        } else {
            // The length is given because the last byte is zero; without it the literal would end
            // after three bytes. Read low byte first, this is record 0x0409 with length 6.
            EXPECT_EQ(bytes.mid(0, 4), QByteArray("\x09\x04\x06\x00", 4)) << "a BIFF4 worksheet";
        }
        if (!target.endsWith(".xls")) {
            EXPECT_EQ(readBack(target), cellsOf(cells()));
        }
    }
}

TEST_F(SpreadsheetFiles, ADamagedWorkbookIsRefusedAndItsNameForgotten) {
    const QString file = dir.filePath("rikki.xlsx");
    QByteArray bytes = fileBytes(kSheets + "lo_sheet.xlsx");
    // A ZIP archive keeps its directory at the end, so half the file still begins like a workbook
    // but has lost the list of its contents.
    writeBytes(file, bytes.left(bytes.size() / 2));
    // An earlier name and title are set so that the empty ones below prove they were cleared, and
    // not just never filled.
    window->document().setFileName(dir.filePath("vanha.xls"));
    window->document().setTitle("vanha");
    dialogs.expectOpen(file);
    dialogs.expectError("Tiedosto on vaurioitunut tai se ei ole taulukkotiedosto.");
    // The command ends with the error shown.
    window->ui().openAction->trigger();
    EXPECT_EQ(window->FileName(), "");
    EXPECT_EQ(window->document().title(), "");
}

// A .num file wider than the catalogue opens with the catalogue's columns and says what
// was left out; saved as .ods, the control characters .ods cannot hold are left out and
// the user is told how many cells lost some.
TEST_F(SpreadsheetFiles, WhatAFileCouldNotHoldIsToldOnOpeningAndOnSaving) {
    std::string num;
    for (int c = 1; c <= 300; ++c)
        num += c > 1 ? "\t80" : "80";
    num += "\r\nNimi\tHuom\r\nKolikko\tnul\x01\r\n";
    const QString file = dir.filePath("haku.num");
    writeBytes(file, num);
    dialogs.expectOpen(file);
    dialogs.expectInformation(QStringLiteral("Tiedostossa on 300 saraketta, luetteloon mahtuu 253: "
                                             "sarakkeet 254–300 jätettiin pois."));
    window->ui().openAction->trigger();
    ASSERT_TRUE(dialogs.allConsumed());
    EXPECT_EQ(cells().cols(), 254);
    EXPECT_EQ(cells().cell(2, 1), "nul\x01");

    const QString ods = dir.filePath("haku.ods");
    dialogs.expectSave(ods);
    dialogs.expectInformation(QStringLiteral("1 solussa oli ohjausmerkkejä, joita "
                                             ".ods-tiedostoon ei voi tallentaa: ne jätettiin "
                                             "pois."));
    window->ui().saveAsAction->trigger();
    ASSERT_TRUE(dialogs.allConsumed());
    EXPECT_EQ(window->FileName(), ods);
    EXPECT_FALSE(window->Modified());
    EXPECT_EQ(readBack(ods).at({2, 1}), "nul");
}

// An .ods whose runs of rows add up past any integer opens as the largest catalogue the
// window holds, and says that the file has more rows than that: no row number wraps round to put
// the last texts in the title row.
TEST_F(SpreadsheetFiles, AnOdsWhoseRowRunsPassAnyIntegerOpensWithinTheCatalogue) {
    const QByteArray empty = "<table:table-row table:number-rows-repeated=\"9223372036854775807\">"
                             "<table:table-cell/></table:table-row>";
    const QByteArray content =
        "<?xml version=\"1.0\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
        "<office:spreadsheet><table:table table:name=\"t\">"
        "<table:table-row table:number-rows-repeated=\"2147483632\"><table:table-cell "
        "office:value-type=\"string\"><text:p>a</text:p></table:table-cell></table:table-row>" +
        empty + empty +
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>b</text:p>"
        "</table:table-cell></table:table-row></table:table></office:spreadsheet></office:body>"
        "</office:document-content>";
    const QString file = dir.filePath("valtava.ods");
    writeBytes(file, zipOf({{"content.xml", content}}));
    dialogs.expectOpen(file);
    dialogs.expectInformation(QStringLiteral("Tiedostossa on yli 16381 riviä, luetteloon mahtuu "
                                             "16381: rivit 16382:sta alkaen jätettiin pois."));
    window->ui().openAction->trigger();
    ASSERT_TRUE(dialogs.allConsumed());
    EXPECT_EQ(cells().rows(), 16381);
    EXPECT_EQ(cells().cell(1, 0), "a");
    EXPECT_EQ(cells().cell(1, 16380), "a");
    EXPECT_EQ(window->FileName(), file);
}

// A catalogue of any format that is a FIFO or a device (a link to /dev/zero in an unpacked
// archive) is refused at once, before a byte is read: the window answers, the open road
// ends as for any file that cannot be opened (the worksheet's own message, or the
// program's sentence for the others) and the cells that were open stay.
TEST_F(SpreadsheetFiles, ACatalogueThatIsNoRegularFileIsRefusedAtOnce) {
    for (const char* fileName :
         {"kirjat.xls", "kirjat.num", "kirjat.csv", "kirjat.xlsx", "kirjat.ods"}) {
        for (const NonRegularName& name : nonRegularNames(dir.path(), fileName)) {
            SCOPED_TRACE(std::string(fileName) + ", " + name.kind);
            cells().setCell(1, 1, "auki");
            window->document().setFileName(dir.filePath("vanha.xls"));
            const FifoGuard guard({name.path});
            dialogs.expectOpen(name.path);
            if (name.path.endsWith(".xls"))
                dialogs.expectMessage("Tiedostoa ei voinut avata!", MsgType::Information,
                                      MsgButton::OK, MsgButton::OK);
            else
                dialogs.expectError(notOpened(name));
            window->ui().openAction->trigger();
            EXPECT_TRUE(dialogs.allConsumed());
            EXPECT_EQ(cells().cell(1, 1), "auki");
            EXPECT_EQ(window->FileName(), "") << "a later Save cannot go over the old file";
        }
    }
}
