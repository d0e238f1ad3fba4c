#pragma once
// Printed reports of a catalogue: pages painted with QPainter on any paged device, a
// PDF writer or a printer, so that the preview, the printout and the PDF come from the
// same painting.
//
// Four kinds:
//   List         the table as shown: the chosen columns at widths in proportion to
//                the grid's, text wrapped inside its cell, "#line#" rows as rules and
//                "#sum#" cells with their sums, the header row on every page. Columns
//                that do not fit the width continue on following pages: all the rows
//                of the first columns, then all the rows of the next (down, then
//                across).
//   PictureList  one block per row: its first picture beside the fields, "title: value".
//   Labels       exactly columns x rows labels a page, each with the row's first picture
//                and the chosen fields.
//   ItemPages    one row a page with every picture it names and every chosen field.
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

// The picture resolution is bounded by this at the size a picture is printed.
inline constexpr double kMaxPictureDpi = 300;

// Puts the chosen paper, orientation and margins on a device. False when the device
// refuses them (a printer whose margins cannot be that small keeps its own).
bool applyPageLayout(QPagedPaintDevice& device, const ReportOptions& options);

// A report laid out for one device: its pages, each painted on request.
class Report {
public:
    // Lays the pages out for `device`, whose page layout is already set.
    Report(const ReportInput& input, const ReportOptions& options, QPagedPaintDevice& device);
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    int pageCount() const;
    // Paints page `index` (from 0) with a painter active on the device.
    void paintPage(QPainter& painter, int index);

    class Kind; // one per kind of report

private:
    std::unique_ptr<Kind> kind_;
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
