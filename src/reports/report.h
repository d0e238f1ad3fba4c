#pragma once
// Printed reports of a catalogue: pages painted with QPainter on any paged device, a
// PDF writer or a printer, so that the preview, the printout and the PDF come from the
// same painting.
//
// Four kinds:
//   List         the table as shown: the chosen columns filling the width in
//                proportion to the grid's widths, none narrower than its longest word,
//                text wrapped inside its cell at blanks and hyphens, numbers at the
//                right, "#line#" rows as rules and "#sum#" cells with their sums, the
//                header row on every page. Columns that do not fit the width continue
//                on following pages, led again by the first column (the item's name),
//                the rows as high and broken into pages as on the first: all the rows
//                of the first columns, then all the rows of the next (down, then
//                across).
//   PictureList  one block per row: its first picture beside the fields, "title: value".
//   Labels       exactly columns x rows labels a page, each with the row's first picture
//                and the chosen fields: the first in bold as the item's name, the
//                others after their column titles (unless asked without).
//   ItemPages    one row a page, its fields as on a label, its pictures one, two or four
//                to the page at their own proportions (more continue on pages of
//                their own under the item's name).
// A picture that cannot be shown is a frame of a thumbnail's size saying so.
// List, PictureList and ItemPages carry the date and "sivu N / M" on every page and
// the title on the first; labels fill their sheet and carry nothing else.
//
// The pages are laid out first (their count is known before the first one is painted)
// and then painted one at a time; pictures are decoded for the page that shows them,
// at no more than 300 dpi at the size they are printed.

#include "platform/gridmodel.h"

#include <QDate>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QPagedPaintDevice;
class QPainter;

enum class ReportKind { List, PictureList, Labels, ItemPages };

// The kinds by their Finnish names, in the order the dialog offers them.
QString reportKindName(ReportKind kind);
inline constexpr ReportKind kReportKinds[] = {ReportKind::List, ReportKind::PictureList,
                                              ReportKind::Labels, ReportKind::ItemPages};

// What a report looks like: the user's choices.
struct ReportOptions {
    ReportKind kind = ReportKind::List;
    QPageSize::PageSizeId paper = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm{15, 15, 15, 15}; // left, top, right, bottom
    QString title;
    // The list's text size in points (7 to 12).
    double fontPoints = 8;
    // Labels and item pages write each value after its column's title ("Hinta: 31.63").
    bool fieldTitles = true;
    // Labels: columns x rows a page. A label size in mm (both above 0) places labels of
    // that size from the top left corner of the printable area; otherwise the area is
    // divided into columns x rows.
    int labelColumns = 3;
    int labelRows = 8;
    double labelWidthMm = 0;
    double labelHeightMm = 0;
};

// What a report prints. The grid is read, never changed.
struct ReportInput {
    const GridModel* grid = nullptr;
    std::vector<int> columns; // the grid columns printed, in this order
    std::vector<int> rows;    // the grid rows printed, in this order
    bool filtered = false;    // the rows are those a filter shows: said on the first page
    // Under a filter, the rows it shows (nonzero: shown), which the sums add up as the
    // grid's do; nullptr: the sums add up every row above them.
    const std::vector<unsigned char>* shownRows = nullptr;
    QString pictureFolder; // where the pictures the last column names are found
    QDate date;            // printed on every page; empty: today
};

// The rows a report prints by default: every data row down to the last one holding any
// text (the empty rows a catalogue ends with are left out).
std::vector<int> rowsWithText(const GridModel& grid);
// The columns printed by default: every data column but the last, which names the
// pictures.
std::vector<int> defaultColumns(const GridModel& grid);

// The resolution every report is laid out at, on the PDF writer, the preview and the
// printer alike: fonts measured at one resolution give the same lines and the same
// page breaks everywhere.
inline constexpr int kReportDpi = 600;

// The picture resolution is bounded by this at the size a picture is printed.
inline constexpr double kMaxPictureDpi = 300;

// The size of one label in mm as the options place them: the size asked, or the
// printable area divided into columns x rows.
QSizeF labelSizeMm(const ReportOptions& options);

// Puts the chosen paper, orientation and margins on a device. False when the device
// refuses them (a printer whose margins cannot be that small keeps its own).
bool applyPageLayout(QPagedPaintDevice& device, const ReportOptions& options);

// How a report meets its pages: how many pages wide and long it is, and, for a list
// whose columns do not fit the width even at their narrowest, what to try first:
// landscape, then a smaller font (down to kLeastFontPoints).
enum class FitAdvice { None, Landscape, SmallerFont };
inline constexpr double kLeastFontPoints = 7;
inline constexpr double kMostFontPoints = 12;
struct ReportFit {
    int across = 1;
    int down = 1;
    FitAdvice advice = FitAdvice::None;
};

// A report laid out for one device: its pages, each painted on request.
class Report {
public:
    // Lays the pages out for `device`, whose page layout is already set.
    Report(const ReportInput& input, const ReportOptions& options, QPagedPaintDevice& device);
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    int pageCount() const;
    ReportFit fit() const;
    // Paints page `index` (from 0) with a painter active on the device.
    void paintPage(QPainter& painter, int index);

    class Kind; // one per kind of report

private:
    std::unique_ptr<Kind> kind_;
    ReportOptions options_;
};

// Told after each page: false stops the report.
using ReportProgress = std::function<bool(int pagesDone, int pageCount)>;
// Gives up the job of a device whose report was stopped, while its painter is still
// active, so that ending the painter does not hand the pages painted so far on (a
// printer's job is sent when its painter ends). A printer's abort.
using ReportAbort = std::function<void()>;

// Paints the report on `device` page by page, at most maxPages of them (below 0: all).
// False when progress stopped it; then `abort` is called before the painter ends.
bool paintReport(QPagedPaintDevice& device, const ReportInput& input, const ReportOptions& options,
                 const ReportProgress& progress = {}, int maxPages = -1,
                 const ReportAbort& abort = {});

// Stopping the writing of a PDF: nothing is left of it.
class ReportCancelled : public std::runtime_error {
public:
    ReportCancelled()
        : std::runtime_error("report cancelled") {}
};

// Writes the report as a PDF file at path, through a temporary file that replaces the
// target only when the whole file is written. Throws ReportCancelled when progress
// stops it and PlatformError when the file cannot be written; either way no file is
// left at path (an earlier file there stays as it was).
void saveReportPdf(const QString& path, const ReportInput& input, const ReportOptions& options,
                   const ReportProgress& progress = {});
