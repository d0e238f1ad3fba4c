#pragma once
// Which format a catalogue file is read and written in, told by its name. Every name
// check of the program asks here, so that the rules stay in one place.

#include <QString>

enum class CatalogueFormat {
    Worksheet, // the Excel 4.0 worksheet (.xls), BIFF4
    Num,       // the tab-separated catalogue file (.num)
};

// Whether the name ends in exactly ".num" (lower case): the open road reads such a file
// as the tab-separated catalogue, Save writes the worksheet beside it, and "Lisää
// listaan" refuses it; ".NUM" is none of these.
bool isNumName(const QString& path);

// Whether the name ends in exactly ".xls" (lower case), the only workbooks the office
// import takes.
bool isWorksheetName(const QString& path);

// The names a dropped file opens under: ".num" exactly, and ".xls" in any case (the open
// road reads every name but ".num" as a worksheet).
bool isCatalogueName(const QString& path);

// The format the open road reads a file in: ".num" (exactly) as the tab-separated
// file, every other name as a worksheet.
CatalogueFormat formatForOpening(const QString& path);

// The format Save writes a catalogue in, whatever it was read from: the worksheet.
CatalogueFormat formatForSaving(const QString& path);

// A catalogue's title: its file name without the folder and without the last four
// characters (the extension and its dot, whatever they are).
QString titleFromPath(const QString& path);
