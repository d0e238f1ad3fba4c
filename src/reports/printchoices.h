#pragma once
// The print dialog's last choices, kept in a file of their own beside the settings file
// ("tulostus.txt"), so that the settings file keeps its five lines. One choice a line,
// "name=value", UTF-8:
//
//   raportti=Luettelo            the kind: Luettelo, Kuvaluettelo, Tarrat, Tuotesivut
//   paperi=A4                    A4, A3, A5 or Letter
//   suunta=pysty                 pysty (portrait) or vaaka (landscape)
//   reunat=15 15 15 15           the margins in mm: left, top, right, bottom
//   tarrat=3x8                   labels a page: columns x rows
//   tarrakoko=0x0                the label's size in mm (0x0: the page divided)
//   kirjasin=8                   the list's text size in points, 7 to 12
//   kenttanimet=kylla            kylla: labels and item pages name each value's column
//
// A line that is missing, unknown or damaged leaves its choice at the default; the
// order of the lines does not matter. The title and the columns belong to a catalogue
// and are not kept.

#include "reports/report.h"

#include <QByteArray>
#include <QString>

// The papers offered, in the dialog's order, with their names in the file.
struct PaperChoice {
    QPageSize::PageSizeId id;
    const char* name;
};
inline constexpr PaperChoice kPapers[] = {{QPageSize::A4, "A4"},
                                          {QPageSize::A3, "A3"},
                                          {QPageSize::A5, "A5"},
                                          {QPageSize::Letter, "Letter"}};

// The most labels a page may be divided into either way, and the largest margin.
inline constexpr int kMaxLabelsAcross = 20;
inline constexpr double kMaxMarginMm = 100;

// The choices in the file's text, and back; the title is not read or written.
ReportOptions parsePrintChoices(const QByteArray& text);
QByteArray formatPrintChoices(const ReportOptions& options);

// The file's place: settingsFolder() + "tulostus.txt".
QString printChoicesPath();
// Reads the file; the defaults when it is missing or unreadable.
ReportOptions loadPrintChoices();
// Writes the file whole (through a temporary file). Throws PlatformError.
void savePrintChoices(const ReportOptions& options);
