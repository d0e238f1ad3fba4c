#pragma once
// The office import ("Muuta" > "Tuo Excel dokumentti..", TRahat::avaaexcel): replaces the
// catalogue with one worksheet of any workbook, read by a spreadsheet application
// driven through automation. Excel is asked first; where it cannot be used, the same
// is done through the office suite's service manager.

#include <QString>

// The open dialog of the import.
inline const QString kExcelImportFilter = QStringLiteral("Excel [*.xls]|*.xls");

// Shown when neither application could do the import.
QString officeMissingMessage();

// The address the office suite loads a file from: the file URL of the path, with every
// character the URL syntax reserves ("#", "%", "?", blanks, letters beyond ASCII)
// percent-encoded, so that any file name loads ("file:///" followed by the raw path is
// cut short at a "#" and misread at a "%").
QString officeFileUrl(const QString& path);
