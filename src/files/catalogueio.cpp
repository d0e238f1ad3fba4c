/*
 * Hands each format to its own reader or writer and keeps no state; what those throw passes
 * straight to the caller.
 */
#include "files/catalogueio.h"

#include "files/filebytes.h"
#include "files/odsfile.h"
#include "files/tsvfile.h"
#include "files/worksheet.h"
#include "files/xlsxfile.h"

#include <QDir>

SheetReadResult readSpreadsheetFile(CatalogueFormat format, const QString& path, GridModel& grid,
                                    CsvDialect& csv) {
    switch (format) {
    case CatalogueFormat::Xlsx:
        // The temporary FileBytes lives until the call returns, so the view holds for the whole
        // reading but not after it.
        return readXlsx(FileBytes(path).view(), grid);
    case CatalogueFormat::Ods:
        return readOds(FileBytes(path).view(), grid);
    case CatalogueFormat::Csv:
        return readCsvFile(path, grid, csv);
    case CatalogueFormat::Worksheet:
    case CatalogueFormat::Num:
        break;
    }
    // Worksheet and Num end here, with grid and csv still untouched.
    throw PlatformError(QStringLiteral("Tiedosto \"%1\" ei ole taulukkotiedosto.")
                            .arg(QDir::toNativeSeparators(path)));
}

QStringList saveCatalogueFile(CatalogueFormat format, const GridModel& grid, int fontSize,
                              const CsvDialect& csv, const QString& path) {
    switch (format) {
    case CatalogueFormat::Worksheet:
        saveWorksheetFile(grid, fontSize, path);
        break;
    case CatalogueFormat::Num:
        saveNumFile(grid, path);
        break;
    case CatalogueFormat::Xlsx:
        saveXlsxFile(grid, fontSize, path);
        break;
    case CatalogueFormat::Ods:
        // The one writer whose sentences are passed on; the other formats break out to the empty
        // list below, and .num and .csv take no fontSize.
        return saveOdsFile(grid, fontSize, path);
    case CatalogueFormat::Csv:
        saveCsvFile(grid, csv, path);
        break;
    }
    return {};
}
