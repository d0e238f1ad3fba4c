#pragma once
// Which format a catalogue file is read and written in, told by its name. Every name
// check of the program asks here, so that the rules stay in one place.

#include <QString>

enum class CatalogueFormat {
    Worksheet, // the Excel 4.0 worksheet (.xls), BIFF4
    Num,       // the tab-separated catalogue file (.num)
    Xlsx,      // the Office Open XML workbook (.xlsx)
    Ods,       // the OpenDocument spreadsheet (.ods)
    Csv,       // comma-separated values (.csv)
};

// Whether the name ends in exactly ".num" (lower case): the open road reads such a file
// as the tab-separated catalogue, Save writes the worksheet beside it, and "Lisää
// listaan" refuses it; ".NUM" is none of these.
bool isNumName(const QString& path);

// The spreadsheet format a name's extension (".xlsx", ".ods", ".csv", in any case)
// names; Worksheet for every other name.
CatalogueFormat spreadsheetFormatOf(const QString& path);

// Whether the name ends in exactly ".xls" (lower case), the only workbooks the office
// import takes.
bool isWorksheetName(const QString& path);

// The names a dropped file opens under: ".num" exactly, ".xls" in any case, and the
// spreadsheet formats' extensions (the open road reads every other name but ".num" as a
// worksheet).
bool isCatalogueName(const QString& path);

// The format the open road reads a file in: ".num" (exactly) as the tab-separated
// file, ".xlsx", ".ods" and ".csv" (in any case) as those, every other name as a
// worksheet.
CatalogueFormat formatForOpening(const QString& path);

// The format Save writes a catalogue of this name in: ".xlsx", ".ods" and ".csv" as
// those, every other name as a worksheet (a ".num" name is saved as a worksheet beside
// it, worksheet.h).
CatalogueFormat formatForSaving(const QString& path);

// The extension a format's files are saved with (".xls" for the worksheet).
QString extensionOf(CatalogueFormat format);

// A catalogue's title: its file name without the folder and without the last four
// characters (the extension and its dot, whatever they are); a ".xlsx" name loses its
// five.
QString titleFromPath(const QString& path);

// The name a path shows in the file list: the part after its last "/", "\" or ":",
// less its last four characters (normally the dot and the extension). A name of three
// characters or fewer stays whole; one of exactly four gives an empty name.
QString displayName(const QString& path);
