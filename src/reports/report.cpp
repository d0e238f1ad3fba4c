/*
 * Lays out the rows of a catalogue in one of four page designs and paints them on a printer or
 * into a PDF. Report creates one Kind by options.kind; the Kind's constructor settles how rows
 * fall on pages, so the page count is known before painting starts and paintPage works from stored
 * figures. The device must therefore have its resolution and page layout before a Report is built,
 * as saveReportPdf arranges. The Kinds keep a reference to the ReportInput, which has to outlive
 * the Report. paintReport then paints the pages in order and stops when the progress callback says
 * so.
 */
#include "reports/report.h"

#include "catalogue/sums.h"
#include "files/filebytes.h"
#include "pictures/picturenames.h"
#include "platform/handler.h"
#include "reports/reportparts.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <numeric>

// These words are also the values of "raportti" in the print choices file, which applyLine
// compares literally. Changing one makes a file already written fall back to the default kind.
QString reportKindName(ReportKind kind) {
    switch (kind) {
    case ReportKind::List:
        return QStringLiteral("Luettelo");
    case ReportKind::PictureList:
        return QStringLiteral("Kuvaluettelo");
    case ReportKind::Labels:
        return QStringLiteral("Tarrat");
    case ReportKind::ItemPages:
        return QStringLiteral("Tuotesivut");
    }
    return {};
}

// Looks from the bottom for the last row with a cell in column 1 or beyond and returns rows 1 to
// that row, blank rows between included: cells in rows 2 and 5 give 1, 2, 3, 4, 5. Row 0 holds the
// titles and is not looked at. With no such cell the result is empty.
std::vector<int> rowsWithText(const GridModel& grid) {
    int last = 0;
    for (int r = grid.rows() - 1; r >= 1 && last == 0; --r) {
        grid.forEachCell(r, [&](int c, std::string_view) {
            if (c >= 1)
                last = r;
        });
    }
    std::vector<int> rows;
    for (int r = 1; r <= last; ++r)
        rows.push_back(r);
    return rows;
}

// Leaves out column 0 and the last column, which holds the picture names that ItemPagesReport
// reads. A grid of 6 columns gives 1 to 4.
std::vector<int> defaultColumns(const GridModel& grid) {
    std::vector<int> columns;
    for (int c = 1; c < grid.cols() - 1; ++c)
        columns.push_back(c);
    return columns;
}

// A set size counts only when both its sides are above zero; otherwise the area inside the margins
// is divided. A4 upright with 15 mm margins and 3 x 8 labels gives 180 / 3 = 60 mm by 267 / 8 =
// 33.375 mm. LabelReport follows the same rule in device units, so the two must stay in step.
QSizeF labelSizeMm(const ReportOptions& options) {
    if (options.labelWidthMm > 0 && options.labelHeightMm > 0)
        return QSizeF(options.labelWidthMm, options.labelHeightMm);
    const QRectF area = QPageLayout(QPageSize(options.paper), options.orientation,
                                    options.marginsMm, QPageLayout::Millimeter)
                            .paintRect(QPageLayout::Millimeter);
    // A count of zero or less is taken as 1, which keeps the division defined.
    return QSizeF(area.width() / std::max(1, options.labelColumns),
                  area.height() / std::max(1, options.labelRows));
}

bool applyPageLayout(QPagedPaintDevice& device, const ReportOptions& options) {
    // The last argument is the layout's minimum margins; zeros there let the chosen margins go
    // down to the paper's edge as far as the layout is concerned.
    QPageLayout layout(QPageSize(options.paper), options.orientation, options.marginsMm,
                       QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0));
    return device.setPageLayout(layout);
}

// The interface that Report drives. The defaults describe a report one page wide; ListReport
// overrides them because its columns may need several pages side by side, and Report::fit reads
// both figures.
class Report::Kind {
public:
    virtual ~Kind() = default;
    virtual int pageCount() const = 0;
    virtual void paintPage(QPainter& painter, int index) = 0;
    virtual int pagesAcross() const { return 1; }
    virtual int pagesDown() const { return pageCount(); }
};

namespace {

// Row 0 of a column is its title.
QString fieldTitle(const GridModel& grid, int c) {
    return printedText(grid.cell(c, 0));
}

// Rows or blocks of given heights put on pages top to bottom: the index each page
// starts at. A height above a page's room is cut to it.
std::vector<int> paginate(const std::vector<double>& heights,
                          const std::function<double(int page)>& room) {
    // The first page starts at 0 even when there are no heights, so a caller gets at least one
    // page. With heights 40, 40, 40 and a room of 100 the third would reach 120, so the result is
    // 0, 2.
    std::vector<int> starts{0};
    double used = 0;
    for (size_t i = 0; i < heights.size(); ++i) {
        // A row higher than the page counts as exactly one page of height. The painting code cuts
        // such a row to the space left in the body in the same spirit.
        const double h = std::min(heights[i], room(int(starts.size()) - 1));
        if (used > 0 && used + h > room(int(starts.size()) - 1)) {
            starts.push_back(int(i));
            used = 0;
        }
        used += h;
    }
    return starts;
}

// ---- Luettelo -----------------------------------------------------------------------

// Widths for columns that fill `room`: in proportion to `base`, none below its `least`
// (those at their least are set aside and the rest shared again). Columns whose least
// widths exceed the room keep them.
std::vector<double> fillWidths(double room, const std::vector<double>& base,
                               const std::vector<double>& least) {
    // With room 100, base 10, 30, 60 and least 20, 10, 10, the first pass gives 10, 30, 60 and
    // sets the first column to 20. The second shares the remaining 80 between 30 and 60, giving
    // about 26.7 and 53.3, and the three fill the room.
    const size_t n = base.size();
    std::vector<double> widths(least);
    std::vector<bool> atLeast(n, false);
    // Each repeat follows from at least one more column being set aside, so the loop ends after at
    // most one pass more than there are columns.
    for (bool changed = true; changed;) {
        changed = false;
        double free = room;
        double shares = 0;
        for (size_t i = 0; i < n; ++i)
            atLeast[i] ? free -= least[i] : shares += base[i];
        // No shares remain once all columns are set aside, or when there are none, and the
        // division below must not be reached then.
        if (shares <= 0 || free <= 0)
            return widths;
        for (size_t i = 0; i < n; ++i) {
            if (atLeast[i])
                continue;
            widths[i] = base[i] * free / shares;
            if (widths[i] < least[i]) {
                widths[i] = least[i];
                atLeast[i] = true;
                changed = true;
            }
        }
    }
    return widths;
}

// The pieces of a text that a line may not be broken inside: runs between blanks, and
// a hyphen's piece up to and with the hyphen.
template <typename Each> void forEachUnbreakable(const QString& text, Each each) {
    // "kahvi-kuppi 12" gives "kahvi-", "kuppi" and "12". The loop runs one step past the last
    // character so that the final piece is handed over too.
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const QChar ch = end ? QChar() : text[i];
        if (end || ch.isSpace() || ch == QChar::LineSeparator) {
            if (i > start)
                each(QStringView(text).mid(start, i - start));
            start = i + 1;
        } else if (ch == QLatin1Char('-') && i > start) {
            // A hyphen that begins a piece does not end it, so "-5" stays in one piece.
            each(QStringView(text).mid(start, i + 1 - start));
            start = i + 1;
        }
    }
}

// A table with a header row on each page. When the columns do not fit one page they are cut into
// bands, and the bands share the same row breaks, so the page count is a product: 2 bands and 3
// page starts make 6 pages, 0 to 2 for the first band and 3 to 5 for the second.
class ListReport : public Report::Kind {
public:
    ListReport(const ReportInput& input, const ReportOptions& options, QPagedPaintDevice& device)
        : input_(input)
        , grid_(*input.grid)
        , page_(device)
        , frame_(page_, input, options)
        , plain_(reportFont(options.fontPoints))
        , bold_(reportFont(options.fontPoints, true)) {
        pad_ = page_.mm(1);
        // Under a filter a sum adds up the rows shown, as the grid shows it.
        sums_.countOnly(input.shownRows);
        // These helpers must exist before makeBands and layOut, which measure with them.
        quick_ = std::make_unique<QuickWidths>(plain_, page_.device);
        lines_ = std::make_unique<GlyphLines>(plain_, page_.device);
        boldQuick_ = std::make_unique<QuickWidths>(bold_, page_.device);
        boldLines_ = std::make_unique<GlyphLines>(bold_, page_.device);
        makeBands();
        // Needs the column widths from makeBands, since the height of a row depends on where its
        // texts wrap.
        layOut();
        pageCount_ = int(bands_.size() * pageStarts_.size());
    }

    int pageCount() const override { return pageCount_; }
    int pagesAcross() const override { return int(bands_.size()); }
    int pagesDown() const override { return int(pageStarts_.size()); }

    void paintPage(QPainter& painter, int index) override {
        // Down, then across: every row of the first band of columns, then of the next.
        const size_t pagesDown = pageStarts_.size();
        // With 3 pages down, index 4 is page 1 of band 1, both counted from 0.
        const Band& band = bands_[size_t(index) / pagesDown];
        const size_t pageInBand = size_t(index) % pagesDown;
        frame_.paint(painter, index, pageCount_);
        const QRectF body = frame_.body(index);
        double y = body.top();
        paintHeader(painter, band, y);
        y += headerHeight_;
        const int from = pageStarts_[pageInBand];
        // The last page of a band runs to the end of the rows.
        const int to =
            pageInBand + 1 < pagesDown ? pageStarts_[pageInBand + 1] : int(input_.rows.size());
        const QFontMetricsF metrics(plain_, painter.device());
        painter.setFont(plain_);
        painter.setPen(Qt::black);
        // Collects the y of each horizontal rule, the one under the header first, so n rows give n
        // + 1 values for paintRules.
        std::vector<double> lines{y};
        for (int i = from; i < to; ++i) {
            // A row that paginate counted as shorter than its stored height is cut here at the
            // bottom of the body.
            const double h = std::min(rowHeights_[size_t(i)], body.bottom() - y);
            paintRow(painter, band, input_.rows[size_t(i)], y, h, metrics);
            y += h;
            lines.push_back(y);
        }
        paintRules(painter, band, lines);
    }

private:
    // columns and widths run in parallel, and width is the sum of widths. For a report without
    // columns one Band stays empty, with width 0.
    struct Band {
        std::vector<int> columns;
        std::vector<double> widths;
        double width = 0;
    };

    QString cellText(int c, int r) {
        // The marker is compared as raw bytes, before printedText, because what is printed in its
        // place is a sum worked out from the cells above the row.
        const std::string_view bytes = grid_.cell(c, r);
        if (bytes == kSumMarker)
            return formatSum(sums_.sumAbove(grid_, c, r));
        return printedText(bytes);
    }

    // The width a text's longest unbreakable piece needs, with the cell's padding.
    double longestPiece(const QString& text, const QuickWidths& quick, const QFontMetricsF& metrics,
                        double known) const {
        // A text that as a whole needs no more than the widest piece so far has no
        // wider piece: most cells end here.
        const double whole = quick.room(text);
        if (whole >= 0 && whole + 2 * pad_ <= known)
            return known;
        double most = known;
        forEachUnbreakable(text, [&](QStringView piece) {
            // A negative answer means that the quick table has no figure for the piece. The font
            // metrics then measure it, with one device unit added as slack.
            double w = quick.room(piece);
            if (w < 0)
                w = metrics.horizontalAdvance(piece.toString()) + 1;
            most = std::max(most, w + 2 * pad_);
        });
        // The result is not below `known`, so makeBands can pass it back in for the next cell and
        // end up with the column's maximum.
        return most;
    }

    // Columns cut into bands that each fit the page's width, every band after the
    // first led by the first column (the item's name), so that each row can be told.
    void makeBands() {
        const double room = page_.area.width();
        const size_t n = input_.columns.size();
        // One empty band keeps the page count above zero and the band lookup in paintPage within
        // bounds.
        if (n == 0) {
            bands_.emplace_back();
            return;
        }
        const QFontMetricsF plainMetrics(plain_, page_.device);
        const QFontMetricsF boldMetrics(bold_, page_.device);
        // The grid's widths are screen pixels, taken at 96 dpi as the proportions; no
        // column is narrower than its longest word, nor made to need more than a
        // third of the page by one word (such a word is cut with "…").
        std::vector<double> base, least;
        for (int c : input_.columns) {
            // At 600 dpi a grid column of 96 pixels becomes 600 units, one inch. The floor of 5 mm
            // gives a very narrow or zero-width grid column a share of the page as well.
            base.push_back(std::max(grid_.colWidth(c) * page_.dpi / 96.0, page_.mm(5)));
            // The title is measured in bold, as it is painted, and its longest word starts the
            // column's least width.
            double most = longestPiece(fieldTitle(grid_, c), *boldQuick_, boldMetrics, page_.mm(5));
            for (int r : input_.rows) {
                // A separator row is painted as a rule across the band, so its cells claim no
                // width.
                if (isSeparatorRow(grid_, r))
                    continue;
                // A short ASCII cell that even at its widest needs no more than the
                // widest word so far is passed over unread: most cells are.
                const std::string_view bytes = grid_.cell(c, r);
                // The sum marker must not take this shortcut, because its own length says nothing
                // about the length of the printed sum. For the other ASCII cells the byte count
                // bounds the width.
                if (bytes != kSumMarker && quick_->mostFor(bytes.size()) + 2 * pad_ <= most &&
                    std::all_of(bytes.begin(), bytes.end(),
                                [](char b) { return static_cast<unsigned char>(b) < 0x80; }))
                    continue;
                most = longestPiece(cellText(c, r), *quick_, plainMetrics, most);
            }
            // With the cap at a third, the first three columns fit the first band whatever they
            // hold.
            least.push_back(std::min(most, room / 3));
        }
        // The first band takes the columns in order while their least widths fit.
        Band first;
        double used = 0;
        size_t next = 0;
        // The first column is taken unconditionally, and the half unit absorbs rounding. With room
        // 300 and least widths 100, 100, 90, 50 three columns go in (290), and the fourth,
        // reaching 340, opens the next band.
        while (next < n && (next == 0 || used + least[next] <= room + 0.5))
            used += least[next++];
        // Adds the columns numbered in `which` to the band and shares among them the room that
        // `fixed` leaves. The widths are appended, so a leading column put in beforehand keeps its
        // place and is counted in the band's total.
        auto fillBand = [&](Band& band, const std::vector<size_t>& which, double fixed) {
            std::vector<double> b, l;
            for (size_t i : which) {
                band.columns.push_back(input_.columns[i]);
                b.push_back(base[i]);
                l.push_back(least[i]);
            }
            const std::vector<double> w = fillWidths(room - fixed, b, l);
            band.widths.insert(band.widths.end(), w.begin(), w.end());
            band.width = std::accumulate(band.widths.begin(), band.widths.end(), 0.0);
        };
        std::vector<size_t> which;
        for (size_t i = 0; i < next; ++i)
            which.push_back(i);
        fillBand(first, which, 0);
        bands_.push_back(first);
        // The bands that follow repeat the first column at no more than a third of the
        // page (or its longest word), and share the rest of the width.
        const double lead = std::min(first.widths[0], std::max(least[0], room / 3));
        while (next < n) {
            Band band;
            band.columns.push_back(input_.columns[0]);
            band.widths.push_back(lead);
            which.clear();
            double taken = lead;
            // An empty band accepts its next column without a check. Each round of the outer loop
            // thus uses up at least one column, which is what ends it.
            while (next < n && (which.empty() || taken + least[next] <= room + 0.5)) {
                taken += least[next];
                which.push_back(next++);
            }
            fillBand(band, which, lead);
            bands_.push_back(band);
        }
    }

    // quick: the font's QuickWidths, when it has them.
    double textHeight(const QFont& font, const QFontMetricsF& metrics, const QuickWidths* quick,
                      double width, const QString& text) {
        // Wrapping a text to find its height is the costly path. A text that surely fits on one
        // line skips it and has the font's line height plus the padding above and below.
        if (quick && quick->surelyFits(text, width - 2 * pad_))
            return metrics.height() + 2 * pad_;
        return wrappedHeight(metrics, font, page_.device, width - 2 * pad_, text) + 2 * pad_;
    }

    // A row is as high as its highest cell in any band, so that every band breaks
    // its pages after the same rows.
    void layOut() {
        const QFontMetricsF boldMetrics(bold_, page_.device);
        const QFontMetricsF plainMetrics(plain_, page_.device);
        const double oneLine = plainMetrics.height() + 2 * pad_;
        // The header is at least one line high and grows with the title that wraps highest in any
        // band, so the rows begin at the same height in all bands.
        headerHeight_ = oneLine;
        for (const Band& band : bands_)
            for (size_t i = 0; i < band.columns.size(); ++i)
                headerHeight_ =
                    std::max(headerHeight_, textHeight(bold_, boldMetrics, nullptr, band.widths[i],
                                                       fieldTitle(grid_, band.columns[i])));
        // A separator row takes six tenths of a line: 12 units where a line takes 20.
        const double ruleHeight = oneLine * 0.6;
        rowHeights_.reserve(input_.rows.size());
        for (int r : input_.rows) {
            if (isSeparatorRow(grid_, r)) {
                rowHeights_.push_back(ruleHeight);
                continue;
            }
            double h = oneLine;
            for (const Band& band : bands_)
                for (size_t i = 0; i < band.columns.size(); ++i)
                    h = std::max(h, textHeight(plain_, plainMetrics, quick_.get(), band.widths[i],
                                               cellText(band.columns[i], r)));
            rowHeights_.push_back(h);
        }
        // The title's room on the first page is kept on the first page of every band.
        pageStarts_ = paginate(rowHeights_, [&](int page) {
            // The header is painted on each page, so its height comes off the room for rows. At
            // least one line is assumed, so that a high header or title cannot leave paginate with
            // no room or a negative one.
            return std::max(oneLine, frame_.body(page).height() - headerHeight_);
        });
    }

    void paintHeader(QPainter& painter, const Band& band, double y) {
        const QFontMetricsF metrics(bold_, painter.device());
        double x = page_.area.left();
        painter.setPen(QPen(QColor(128, 128, 128), page_.mm(0.15)));
        for (size_t i = 0; i < band.columns.size(); ++i) {
            const QRectF cell(x, y, band.widths[i], headerHeight_);
            painter.fillRect(cell, QColor(0xe8, 0xec, 0xf2));
            // Set again for each cell, because the title of the cell before left a black pen
            // behind.
            painter.setPen(QPen(QColor(128, 128, 128), page_.mm(0.15)));
            painter.drawRect(cell);
            painter.setPen(Qt::black);
            const QRectF inside = cell.adjusted(pad_, pad_, -pad_, -pad_);
            const QString title = fieldTitle(grid_, band.columns[i]);
            // Moved on before the continue below, or the cells after a title drawn on one line
            // would land on top of it.
            x += band.widths[i];
            // A title inside its cell is drawn with the others once the cells are filled.
            if (!title.isEmpty() && boldQuick_->surelyFits(title, inside.width()) &&
                metrics.height() <= inside.height() + 0.5 &&
                boldLines_->add(title, QPointF(inside.left(), inside.top() + metrics.ascent())))
                continue;
            drawWrapped(painter, inside, bold_, title);
        }
        painter.setPen(Qt::black);
        // Puts the titles gathered by add on the page; titles added after this call would miss
        // this header.
        boldLines_->draw(painter);
    }

    void paintRow(QPainter& painter, const Band& band, int r, double y, double h,
                  const QFontMetricsF& metrics) {
        // The rule lies at half the row's height and is as long as the band is wide. Saving and
        // restoring the painter keeps its thick pen from reaching the texts of the rows that
        // follow.
        if (isSeparatorRow(grid_, r)) {
            painter.save();
            painter.setPen(QPen(Qt::black, page_.mm(0.4)));
            const double middle = y + h / 2;
            painter.drawLine(QPointF(page_.area.left(), middle),
                             QPointF(page_.area.left() + band.width, middle));
            painter.restore();
            return;
        }
        double x = page_.area.left();
        for (size_t i = 0; i < band.columns.size(); ++i) {
            const QRectF cell(x, y, band.widths[i], h);
            const QRectF inside = cell.adjusted(pad_, pad_, -pad_, -pad_);
            const int c = band.columns[i];
            const QString text = cellText(c, r);
            // Advanced here because both an empty cell and a one-line cell leave the loop body
            // early.
            x += band.widths[i];
            if (text.isEmpty())
                continue;
            // Numbers and sums stand at the right of their cells.
            const std::string_view bytes = grid_.cell(c, r);
            // Decided on the cell's stored bytes, not on the printed text, so the marker has to be
            // named separately to align the sum with the numbers.
            const bool number = bytes == kSumMarker || isNumberText(bytes);
            // A cell of one line that fits joins the row's run of glyphs.
            const bool fits = quick_->surelyFits(text, inside.width());
            // For a number the point is the right end of the text, which has to match the
            // alignment given to add below.
            const QPointF baseline(number ? inside.right() : inside.left(),
                                   inside.top() + metrics.ascent());
            // The height is checked as well because a row cut at the bottom of the page may be
            // lower than one line; such a cell goes to drawWrapped, which gets the rectangle.
            if (fits && metrics.height() <= inside.height() + 0.5 &&
                lines_->add(text, baseline, number ? Qt::AlignRight : Qt::AlignLeft))
                continue;
            drawWrapped(painter, inside, plain_, metrics, text, fits,
                        number ? Qt::AlignRight : Qt::AlignLeft);
        }
        // The run is drawn row by row, after the last cell of the row has been looked at.
        lines_->draw(painter);
    }

    // The cells' lines, drawn once for the page rather than a frame for each cell.
    void paintRules(QPainter& painter, const Band& band, const std::vector<double>& lines) {
        painter.save();
        painter.setPen(QPen(QColor(160, 160, 160), page_.mm(0.1)));
        const double left = page_.area.left();
        for (double y : lines)
            painter.drawLine(QPointF(left, y), QPointF(left + band.width, y));
        double x = left;
        // Vertical rules run from the first horizontal rule to the last: one at the left edge,
        // then one at the right edge of each column. The list holds at least the line under the
        // header, so front and back are valid on a page without rows.
        painter.drawLine(QPointF(x, lines.front()), QPointF(x, lines.back()));
        for (double w : band.widths) {
            x += w;
            painter.drawLine(QPointF(x, lines.front()), QPointF(x, lines.back()));
        }
        painter.restore();
    }

    const ReportInput& input_;
    const GridModel& grid_;
    PageGeometry page_;
    PageFrame frame_;
    QFont plain_;
    QFont bold_;
    ColumnSums sums_;
    std::unique_ptr<QuickWidths> quick_;     // for the cells' font
    std::unique_ptr<GlyphLines> lines_;      // the same
    std::unique_ptr<QuickWidths> boldQuick_; // for the header row's
    std::unique_ptr<GlyphLines> boldLines_;  // the same
    double pad_ = 0;
    std::vector<Band> bands_;
    double headerHeight_ = 0;
    // Indexed like input_.rows, not by grid row number; the page starts below are positions in the
    // same list.
    std::vector<double> rowHeights_;
    std::vector<int> pageStarts_;
    int pageCount_ = 0;
};

// The fields of a row as "title: value", the empty ones left out.
QStringList rowFields(const ReportInput& input, int r) {
    QStringList fields;
    for (int c : input.columns) {
        const std::string_view bytes = input.grid->cell(c, r);
        if (bytes.empty())
            continue;
        const QString title = fieldTitle(*input.grid, c);
        // A sum marker is not printed as it stands: the field then consists of the title with no
        // value after it.
        const QString value = bytes == kSumMarker ? QString() : printedText(bytes);
        fields << (title.isEmpty() ? value : title + QStringLiteral(": ") + value);
    }
    return fields;
}

// The fields of a label or an item page: the first column's value as the item's name,
// then the others' values, each after its column's title when `titles`; the empty
// ones left out.
struct Field {
    QString text;
    // Set for the value of the first column, which labels and item pages draw in bold.
    bool name = false;
};
// With titles, a row "Kuppi", "1950" under "Nimi", "Vuosi" gives "Kuppi" and "Vuosi: 1950";
// without them the second is just "1950". Sum cells are left out as well. If the first column is
// empty no field is marked as the name.
std::vector<Field> itemFields(const ReportInput& input, int r, bool titles) {
    std::vector<Field> fields;
    for (size_t i = 0; i < input.columns.size(); ++i) {
        const int c = input.columns[i];
        const std::string_view bytes = input.grid->cell(c, r);
        if (bytes.empty() || bytes == kSumMarker)
            continue;
        const QString value = printedText(bytes);
        const QString title = fieldTitle(*input.grid, c);
        if (i == 0)
            fields.push_back({value, true});
        else if (titles && !title.isEmpty())
            fields.push_back({title + QStringLiteral(": ") + value, false});
        else
            fields.push_back({value, false});
    }
    return fields;
}

// ---- Kuvaluettelo -------------------------------------------------------------------

class PictureListReport : public Report::Kind {
public:
    PictureListReport(const ReportInput& input, const ReportOptions& options,
                      QPagedPaintDevice& device)
        : input_(input)
        , page_(device)
        , frame_(page_, input, options) {
        // The thumbnail's side is 35 mm, but at most a third of the width, so that narrow paper
        // keeps room for the text: 90 mm of width gives 30 mm.
        thumb_ = std::min(page_.mm(35), page_.area.width() / 3);
        gap_ = page_.mm(3);
        std::vector<double> heights;
        heights.reserve(input.rows.size());
        // Keeps the wrapping width positive on a page too narrow for picture and text.
        const double textWidth = std::max(1.0, page_.area.width() - thumb_ - gap_);
        for (int r : input.rows) {
            double h = 0;
            for (const QString& field : rowFields(input, r))
                h += wrappedHeight(reportFont(8), page_.device, textWidth, field);
            // The higher of picture and text decides: a 35 mm thumbnail beside 20 mm of text takes
            // 38 mm with the 3 mm gap.
            heights.push_back(std::max(thumb_, h) + gap_);
        }
        heights_ = heights;
        starts_ = paginate(heights, [&](int page) { return frame_.body(page).height(); });
    }

    int pageCount() const override { return int(starts_.size()); }

    void paintPage(QPainter& painter, int index) override {
        frame_.paint(painter, index, pageCount());
        const QRectF body = frame_.body(index);
        const int from = starts_[size_t(index)];
        // The last page has no following start and takes the remaining rows.
        const int to = size_t(index) + 1 < starts_.size() ? starts_[size_t(index) + 1]
                                                          : int(input_.rows.size());
        double y = body.top();
        const double textLeft = body.left() + thumb_ + gap_;
        for (int i = from; i < to; ++i) {
            const int r = input_.rows[size_t(i)];
            const double h = std::min(heights_[size_t(i)], body.bottom() - y);
            // Only the first picture is shown. A row without one keeps the space empty, since the
            // text's left edge is fixed for the page.
            std::vector<NamedPicture> pictures = rowPictures(finder_, input_, r);
            if (!pictures.empty())
                drawPicture(painter, page_, QRectF(body.left(), y, thumb_, thumb_), pictures[0],
                            Qt::AlignLeft | Qt::AlignTop);
            double ty = y;
            painter.setPen(Qt::black);
            for (const QString& field : rowFields(input_, r)) {
                // The constructor reserved the row's height with this same font, so a change of
                // font has to be made there, here and in the drawing call.
                const double fh =
                    wrappedHeight(reportFont(8), page_.device, body.right() - textLeft, field);
                // The field gets no more than what is left of its row above the gap. Once a
                // shortened row is full, the fields that follow get a height of 0.
                drawWrapped(painter,
                            QRectF(textLeft, ty, body.right() - textLeft,
                                   std::max(0.0, std::min(fh, y + h - gap_ - ty))),
                            reportFont(8), field);
                ty += fh;
            }
            painter.setPen(QPen(QColor(180, 180, 180), page_.mm(0.1)));
            // The dividing line runs through the middle of the gap below the row.
            painter.drawLine(QPointF(body.left(), y + h - gap_ / 2),
                             QPointF(body.right(), y + h - gap_ / 2));
            y += h;
        }
    }

private:
    const ReportInput& input_;
    PageGeometry page_;
    PageFrame frame_;
    PictureFinder finder_;
    double thumb_ = 0;
    double gap_ = 0;
    std::vector<double> heights_;
    std::vector<int> starts_;
};

// ---- Tarrat -------------------------------------------------------------------------

class LabelReport : public Report::Kind {
public:
    // Labels fill the area inside the margins without a PageFrame, so no room is set aside for a
    // title. Counts below 1 are raised to 1, which the divisions and remainders in the other
    // methods depend on.
    LabelReport(const ReportInput& input, const ReportOptions& options, QPagedPaintDevice& device)
        : input_(input)
        , page_(device)
        , columns_(std::max(1, options.labelColumns))
        , rows_(std::max(1, options.labelRows))
        , fieldTitles_(options.fieldTitles) {
        if (options.labelWidthMm > 0 && options.labelHeightMm > 0)
            size_ = QSizeF(page_.mm(options.labelWidthMm), page_.mm(options.labelHeightMm));
        else
            size_ = QSizeF(page_.area.width() / columns_, page_.area.height() / rows_);
    }

    int pageCount() const override {
        const int perPage = columns_ * rows_;
        // Rounds up: 25 rows on sheets of 3 x 8 = 24 labels give (25 + 23) / 24 = 2 pages. Without
        // rows there is still one page, an empty one.
        return std::max(1, int((input_.rows.size() + size_t(perPage) - 1) / size_t(perPage)));
    }

    void paintPage(QPainter& painter, int index) override {
        const size_t perPage = size_t(columns_ * rows_);
        for (size_t k = 0; k < perPage; ++k) {
            // With 24 labels a page, page 1 starts at row position 24. The last page ends early
            // when the rows run out.
            const size_t i = size_t(index) * perPage + k;
            if (i >= input_.rows.size())
                break;
            // Labels run across, then down: with 3 columns, k = 4 is column 1 of row 1.
            const int col = int(k) % columns_;
            const int row = int(k) / columns_;
            paintLabel(painter,
                       QRectF(page_.area.left() + col * size_.width(),
                              page_.area.top() + row * size_.height(), size_.width(),
                              size_.height()),
                       input_.rows[i]);
        }
    }

private:
    void paintLabel(QPainter& painter, const QRectF& label, int r) {
        // The frame is drawn inside the label, so that labels at the paper's edge show
        // theirs whole.
        const double line = page_.mm(0.2);
        painter.setPen(QPen(QColor(160, 160, 160), line));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(label.adjusted(line / 2, line / 2, -line / 2, -line / 2));
        // At most an eighth of the height, so that a low label keeps room for text: 8 mm of height
        // gives 1 mm of padding.
        const double pad = std::min(page_.mm(1.5), label.height() / 8);
        QRectF inside = label.adjusted(pad, pad, -pad, -pad);
        std::vector<NamedPicture> pictures = rowPictures(finder_, input_, r);
        if (!pictures.empty()) {
            // The picture's square takes at most 40 percent of the width, leaving the larger part
            // to the text, which then begins to the right of it.
            const double side = std::min(inside.height(), inside.width() * 0.4);
            drawPicture(painter, page_, QRectF(inside.topLeft(), QSizeF(side, side)), pictures[0],
                        Qt::AlignLeft | Qt::AlignTop);
            inside.setLeft(inside.left() + side + pad);
        }
        const QFont plain = reportFont(8);
        const QFont bold = reportFont(8, true);
        QFontMetricsF metrics(plain, page_.device);
        QFontMetricsF boldMetrics(bold, page_.device);
        painter.setPen(Qt::black);
        double y = inside.top();
        for (const Field& field : itemFields(input_, r, fieldTitles_)) {
            const QFontMetricsF& m = field.name ? boldMetrics : metrics;
            // A field is drawn only if its whole line fits, within half a unit of rounding. The
            // first that does not fit ends the label, so the order of the columns decides which
            // fields are kept.
            if (y + m.height() > inside.bottom() + 0.5)
                break;
            painter.setFont(field.name ? bold : plain);
            // A field gets one line on a label, so line breaks inside it become blanks and
            // whatever is too long ends in an ellipsis.
            const QString line =
                QString(field.text).replace(QChar::LineSeparator, QLatin1Char(' '));
            painter.drawText(QPointF(inside.left(), y + m.ascent()),
                             m.elidedText(line, Qt::ElideRight, inside.width()));
            y += m.height();
        }
    }

    const ReportInput& input_;
    PageGeometry page_;
    PictureFinder finder_;
    int columns_;
    int rows_;
    bool fieldTitles_;
    QSizeF size_;
};

// ---- Tuotesivut ---------------------------------------------------------------------

class ItemPagesReport : public Report::Kind {
public:
    // A row's pictures are shown up to four a page; more continue on pages of their own
    // under the item's name.
    static constexpr int kPicturesAPage = 4;

    ItemPagesReport(const ReportInput& input, const ReportOptions& options,
                    QPagedPaintDevice& device)
        : input_(input)
        , page_(device)
        , frame_(page_, input, options)
        , fieldTitles_(options.fieldTitles) {
        const GridModel& grid = *input.grid;
        for (size_t i = 0; i < input.rows.size(); ++i) {
            // The picture names stand in the grid's last column, whichever columns were chosen for
            // printing. Only names that are not empty are counted.
            const std::string_view cell = grid.cell(grid.cols() - 1, input.rows[i]);
            qsizetype named = 0;
            if (!cell.empty())
                for (const QString& name : splitPictureNames(cell))
                    named += !name.isEmpty();
            // The test for 0 gives an item without pictures its page too. Nine names give pages
            // starting at pictures 0, 4 and 8.
            for (int first = 0; first == 0 || first < named; first += kPicturesAPage)
                pages_.push_back({int(i), first});
        }
    }

    // With no rows there is one page, on which paintPage draws the frame and then returns.
    int pageCount() const override { return std::max(1, int(pages_.size())); }

    void paintPage(QPainter& painter, int index) override {
        frame_.paint(painter, index, pageCount());
        if (size_t(index) >= pages_.size())
            return;
        const ItemPage item = pages_[size_t(index)];
        const int r = input_.rows[size_t(item.row)];
        const QRectF body = frame_.body(index);
        double y = body.top();
        painter.setPen(Qt::black);
        const QFont plain = reportFont(10);
        const QFont bold = reportFont(12, true);
        // itemFields puts the name first if there is one, so the break on a continuation page
        // drops just the fields after it.
        for (const Field& field : itemFields(input_, r, fieldTitles_)) {
            // A page that continues an item's pictures carries only its name.
            if (item.firstPicture > 0 && !field.name)
                break;
            const QFont& font = field.name ? bold : plain;
            const double h = wrappedHeight(font, page_.device, body.width(), field.text);
            // A field that does not fit whole ends the text, and neither it nor those after it
            // move to another page. The pictures get what remains below.
            if (y + h > body.bottom())
                break;
            drawWrapped(painter, QRectF(body.left(), y, body.width(), h), font, field.text);
            y += h + page_.mm(field.name ? 2 : 1);
        }
        std::vector<NamedPicture> pictures = rowPictures(finder_, input_, r);
        const int from = item.firstPicture;
        // Counted from the pictures at hand, not from the names the constructor counted: 6
        // pictures from position 4 leave 2, and nothing left leaves a page with text only.
        const int n = std::min(int(pictures.size()) - from, kPicturesAPage);
        if (n <= 0)
            return;
        y += page_.mm(4);
        const QRectF room(body.left(), y, body.width(), std::max(0.0, body.bottom() - y));
        // One picture takes the whole room; two share it side by side or one above the
        // other, whichever way it is longer; three or four take a quarter each.
        const bool wide = room.width() >= room.height();
        const int across = n == 1 ? 1 : n == 2 ? (wide ? 2 : 1) : 2;
        const int down = n == 1 ? 1 : n == 2 ? (wide ? 1 : 2) : 2;
        const double gap = page_.mm(3);
        // The gaps between the boxes come off first: two across in 180 mm with a 3 mm gap are 88.5
        // mm wide each.
        const QSizeF cell((room.width() - gap * (across - 1)) / across,
                          (room.height() - gap * (down - 1)) / down);
        for (int i = 0; i < n; ++i) {
            // Boxes fill across, then down: in a 2 x 2 arrangement i = 3 is the lower right one,
            // and with three pictures that place stays empty.
            const QRectF box(room.left() + (i % across) * (cell.width() + gap),
                             room.top() + (i / across) * (cell.height() + gap), cell.width(),
                             cell.height());
            drawPicture(painter, page_, box, pictures[size_t(from + i)]);
        }
    }

private:
    struct ItemPage {
        int row = 0;          // in input.rows
        int firstPicture = 0; // the first of the row's pictures on the page
    };

    const ReportInput& input_;
    PageGeometry page_;
    PageFrame frame_;
    PictureFinder finder_;
    bool fieldTitles_;
    std::vector<ItemPage> pages_;
};

} // namespace

// The other methods use kind_ without checking it, so a new ReportKind needs a case here as well
// as a name in reportKindName.
Report::Report(const ReportInput& input, const ReportOptions& options, QPagedPaintDevice& device)
    : options_(options) {
    switch (options.kind) {
    case ReportKind::List:
        kind_ = std::make_unique<ListReport>(input, options, device);
        break;
    case ReportKind::PictureList:
        kind_ = std::make_unique<PictureListReport>(input, options, device);
        break;
    case ReportKind::Labels:
        kind_ = std::make_unique<LabelReport>(input, options, device);
        break;
    case ReportKind::ItemPages:
        kind_ = std::make_unique<ItemPagesReport>(input, options, device);
        break;
    }
}

// Defined here, where Kind is a complete type, because destroying the unique_ptr to it requires
// that.
Report::~Report() = default;

int Report::pageCount() const {
    return kind_->pageCount();
}

// Advice is given only when the columns need more than one page across. An upright page is told to
// turn first; a sideways one is told to take a smaller font while the size is above the least.
// With a least size of 7, a sideways page at 8 points gets SmallerFont and at 7 points None.
ReportFit Report::fit() const {
    ReportFit fit;
    fit.across = kind_->pagesAcross();
    fit.down = kind_->pagesDown();
    if (fit.across > 1)
        fit.advice = options_.orientation == QPageLayout::Portrait ? FitAdvice::Landscape
                     : options_.fontPoints > kLeastFontPoints      ? FitAdvice::SmallerFont
                                                                   : FitAdvice::None;
    return fit;
}

void Report::paintPage(QPainter& painter, int index) {
    kind_->paintPage(painter, index);
}

bool paintReport(QPagedPaintDevice& device, const ReportInput& input, const ReportOptions& options,
                 const ReportProgress& progress, int maxPages, const ReportAbort& abort) {
    // The whole layout is worked out here, before the painter is started on the device.
    Report report(input, options, device);
    const int total = report.pageCount();
    // A negative limit means all pages; a limit above the total has no effect.
    const int pages = maxPages < 0 ? total : std::min(total, maxPages);
    QPainter painter;
    if (!painter.begin(&device))
        throw PlatformError(QStringLiteral("Tulostusta ei voitu aloittaa."));
    for (int i = 0; i < pages; ++i) {
        // The painter begins on the first page by itself, so 3 pages need only 2 calls.
        if (i > 0)
            device.newPage();
        report.paintPage(painter, i);
        // Called after a page is painted, with counts from 1. A false answer counts as a cancel
        // even after the last page.
        if (progress && !progress(i + 1, pages)) {
            // An aborted job is only closed when its painter ends; a device that
            // cannot abort (the PDF writer) is ended and its file discarded by its owner.
            if (abort)
                abort();
            painter.end();
            return false;
        }
    }
    painter.end();
    return true;
}

void saveReportPdf(const QString& path, const ReportInput& input, const ReportOptions& options,
                   const ReportProgress& progress) {
    saveFile(path, [&](QIODevice& out) {
        QPdfWriter writer(&out);
        writer.setCreator(QStringLiteral("Kokoelmo"));
        writer.setTitle(options.title);
        // Resolution and layout must both be set before paintReport, since lengths in millimetres
        // are turned into device units while the Report is being built.
        writer.setResolution(kReportDpi);
        applyPageLayout(writer, options);
        // The callback returns nothing, so a cancel leaves it as an exception instead of looking
        // like a finished file.
        if (!paintReport(writer, input, options, progress))
            throw ReportCancelled();
    });
}
