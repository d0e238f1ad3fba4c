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

std::vector<int> defaultColumns(const GridModel& grid) {
    std::vector<int> columns;
    for (int c = 1; c < grid.cols() - 1; ++c)
        columns.push_back(c);
    return columns;
}

bool applyPageLayout(QPagedPaintDevice& device, const ReportOptions& options) {
    QPageLayout layout(QPageSize(options.paper), options.orientation, options.marginsMm,
                       QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0));
    return device.setPageLayout(layout);
}

class Report::Kind {
public:
    virtual ~Kind() = default;
    virtual int pageCount() const = 0;
    virtual void paintPage(QPainter& painter, int index) = 0;
};

namespace {

QString fieldTitle(const GridModel& grid, int c) {
    return printedText(grid.cell(c, 0));
}

// Rows or blocks of given heights put on pages top to bottom: the index each page
// starts at. A height above a page's room is cut to it.
std::vector<int> paginate(const std::vector<double>& heights,
                          const std::function<double(int page)>& room) {
    std::vector<int> starts{0};
    double used = 0;
    for (size_t i = 0; i < heights.size(); ++i) {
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

class ListReport : public Report::Kind {
public:
    ListReport(const ReportInput& input, const ReportOptions& options, QPagedPaintDevice& device)
        : input_(input)
        , grid_(*input.grid)
        , page_(device)
        , frame_(page_, input, options) {
        pad_ = page_.mm(1);
        // Under a filter a sum adds up the rows shown, as the grid shows it.
        sums_.countOnly(input.shownRows);
        // The grid's widths are screen pixels; the printout keeps them at 96 dpi.
        std::vector<double> widths;
        for (int c : input.columns)
            widths.push_back(
                std::clamp(grid_.colWidth(c) * page_.dpi / 96.0, page_.mm(5), page_.area.width()));
        // The columns are cut into bands that fit the width, each printed down the rows.
        for (size_t i = 0; i < input.columns.size(); ++i) {
            if (bands_.empty() || bands_.back().width + widths[i] > page_.area.width() + 0.5)
                bands_.emplace_back();
            bands_.back().columns.push_back(input.columns[i]);
            bands_.back().widths.push_back(widths[i]);
            bands_.back().width += widths[i];
        }
        if (bands_.empty())
            bands_.emplace_back();
        int first = 0;
        for (size_t b = 0; b < bands_.size(); ++b) {
            layOut(bands_[b], b == 0);
            bands_[b].firstPage = first;
            first += int(bands_[b].pageStarts.size());
        }
        pageCount_ = first;
    }

    int pageCount() const override { return pageCount_; }

    void paintPage(QPainter& painter, int index) override {
        size_t b = 0;
        while (b + 1 < bands_.size() && bands_[b + 1].firstPage <= index)
            ++b;
        const Band& band = bands_[b];
        const int pageInBand = index - band.firstPage;
        frame_.paint(painter, index, pageCount_);
        const QRectF body = frame_.body(index);
        double y = body.top();
        paintHeader(painter, band, y);
        y += band.headerHeight;
        const int from = band.pageStarts[size_t(pageInBand)];
        const int to = size_t(pageInBand) + 1 < band.pageStarts.size()
                           ? band.pageStarts[size_t(pageInBand) + 1]
                           : int(input_.rows.size());
        const QFont plain = reportFont(8);
        const QFontMetricsF metrics(plain, painter.device());
        painter.setFont(plain);
        painter.setPen(Qt::black);
        std::vector<double> lines{y};
        for (int i = from; i < to; ++i) {
            const double h = std::min(band.rowHeights[size_t(i)], body.bottom() - y);
            paintRow(painter, band, input_.rows[size_t(i)], y, h, plain, metrics);
            y += h;
            lines.push_back(y);
        }
        paintRules(painter, band, lines);
    }

private:
    struct Band {
        std::vector<int> columns;
        std::vector<double> widths;
        double width = 0;
        double headerHeight = 0;
        std::vector<double> rowHeights;
        std::vector<int> pageStarts;
        int firstPage = 0;
    };

    QString cellText(int c, int r) {
        const std::string_view bytes = grid_.cell(c, r);
        if (bytes == kSumMarker)
            return formatSum(sums_.sumAbove(grid_, c, r));
        return printedText(bytes);
    }

    // quick: the font's QuickWidths, when it has them.
    double textHeight(const QFont& font, const QFontMetricsF& metrics, const QuickWidths* quick,
                      double width, const QString& text) {
        if (quick && quick->surelyFits(text, width - 2 * pad_))
            return metrics.height() + 2 * pad_;
        return wrappedHeight(metrics, font, page_.device, width - 2 * pad_, text) + 2 * pad_;
    }

    void layOut(Band& band, bool firstBand) {
        const QFont bold = reportFont(8, true);
        const QFont plain = reportFont(8);
        const QFontMetricsF boldMetrics(bold, page_.device);
        const QFontMetricsF plainMetrics(plain, page_.device);

        band.headerHeight = plainMetrics.height() + 2 * pad_;
        for (size_t i = 0; i < band.columns.size(); ++i)
            band.headerHeight =
                std::max(band.headerHeight, textHeight(bold, boldMetrics, nullptr, band.widths[i],
                                                       fieldTitle(grid_, band.columns[i])));
        const double oneLine = plainMetrics.height() + 2 * pad_;
        quick_ = std::make_unique<QuickWidths>(plain, page_.device);
        lines_ = std::make_unique<GlyphLines>(plain, page_.device);
        boldQuick_ = std::make_unique<QuickWidths>(bold, page_.device);
        boldLines_ = std::make_unique<GlyphLines>(bold, page_.device);
        const double ruleHeight = oneLine * 0.6;
        band.rowHeights.reserve(input_.rows.size());
        for (int r : input_.rows) {
            if (isSeparatorRow(grid_, r)) {
                band.rowHeights.push_back(ruleHeight);
                continue;
            }
            double h = oneLine;
            for (size_t i = 0; i < band.columns.size(); ++i)
                h = std::max(h, textHeight(plain, plainMetrics, quick_.get(), band.widths[i],
                                           cellText(band.columns[i], r)));
            band.rowHeights.push_back(h);
        }
        const double header = band.headerHeight;
        band.pageStarts = paginate(band.rowHeights, [&](int page) {
            return std::max(oneLine, frame_.body(firstBand ? page : 1).height() - header);
        });
    }

    void paintHeader(QPainter& painter, const Band& band, double y) {
        const QFont bold = reportFont(8, true);
        const QFontMetricsF metrics(bold, painter.device());
        double x = page_.area.left();
        painter.setPen(QPen(QColor(128, 128, 128), page_.mm(0.15)));
        for (size_t i = 0; i < band.columns.size(); ++i) {
            const QRectF cell(x, y, band.widths[i], band.headerHeight);
            painter.fillRect(cell, QColor(0xe8, 0xec, 0xf2));
            painter.setPen(QPen(QColor(128, 128, 128), page_.mm(0.15)));
            painter.drawRect(cell);
            painter.setPen(Qt::black);
            const QRectF inside = cell.adjusted(pad_, pad_, -pad_, -pad_);
            const QString title = fieldTitle(grid_, band.columns[i]);
            x += band.widths[i];
            // A title inside its cell is drawn with the others once the cells are filled.
            if (!title.isEmpty() && boldQuick_->surelyFits(title, inside.width()) &&
                metrics.height() <= inside.height() + 0.5 &&
                boldLines_->add(title, QPointF(inside.left(), inside.top() + metrics.ascent())))
                continue;
            drawWrapped(painter, inside, bold, title);
        }
        painter.setPen(Qt::black);
        boldLines_->draw(painter);
    }

    void paintRow(QPainter& painter, const Band& band, int r, double y, double h, const QFont& font,
                  const QFontMetricsF& metrics) {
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
            const QString text = cellText(band.columns[i], r);
            x += band.widths[i];
            if (text.isEmpty())
                continue;
            // A cell of one line that fits joins the row's run of glyphs.
            const bool fits = quick_->surelyFits(text, inside.width());
            if (fits && metrics.height() <= inside.height() + 0.5 &&
                lines_->add(text, QPointF(inside.left(), inside.top() + metrics.ascent())))
                continue;
            drawWrapped(painter, inside, font, metrics, text, fits);
        }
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
    ColumnSums sums_;
    std::unique_ptr<QuickWidths> quick_;     // for the cells' font
    std::unique_ptr<GlyphLines> lines_;      // the same
    std::unique_ptr<QuickWidths> boldQuick_; // for the header row's
    std::unique_ptr<GlyphLines> boldLines_;  // the same
    double pad_ = 0;
    std::vector<Band> bands_;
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
        const QString value = bytes == kSumMarker ? QString() : printedText(bytes);
        fields << (title.isEmpty() ? value : title + QStringLiteral(": ") + value);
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
        thumb_ = std::min(page_.mm(35), page_.area.width() / 3);
        gap_ = page_.mm(3);
        std::vector<double> heights;
        heights.reserve(input.rows.size());
        const double textWidth = std::max(1.0, page_.area.width() - thumb_ - gap_);
        for (int r : input.rows) {
            double h = 0;
            for (const QString& field : rowFields(input, r))
                h += wrappedHeight(reportFont(8), page_.device, textWidth, field);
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
        const int to = size_t(index) + 1 < starts_.size() ? starts_[size_t(index) + 1]
                                                          : int(input_.rows.size());
        double y = body.top();
        const double textLeft = body.left() + thumb_ + gap_;
        for (int i = from; i < to; ++i) {
            const int r = input_.rows[size_t(i)];
            const double h = std::min(heights_[size_t(i)], body.bottom() - y);
            std::vector<NamedPicture> pictures = rowPictures(finder_, input_, r);
            if (!pictures.empty())
                drawPicture(painter, page_, QRectF(body.left(), y, thumb_, thumb_), pictures[0],
                            Qt::AlignLeft | Qt::AlignTop);
            double ty = y;
            painter.setPen(Qt::black);
            for (const QString& field : rowFields(input_, r)) {
                const double fh =
                    wrappedHeight(reportFont(8), page_.device, body.right() - textLeft, field);
                drawWrapped(painter,
                            QRectF(textLeft, ty, body.right() - textLeft,
                                   std::max(0.0, std::min(fh, y + h - gap_ - ty))),
                            reportFont(8), field);
                ty += fh;
            }
            painter.setPen(QPen(QColor(180, 180, 180), page_.mm(0.1)));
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
    LabelReport(const ReportInput& input, const ReportOptions& options, QPagedPaintDevice& device)
        : input_(input)
        , page_(device)
        , columns_(std::max(1, options.labelColumns))
        , rows_(std::max(1, options.labelRows)) {
        if (options.labelWidthMm > 0 && options.labelHeightMm > 0)
            size_ = QSizeF(page_.mm(options.labelWidthMm), page_.mm(options.labelHeightMm));
        else
            size_ = QSizeF(page_.area.width() / columns_, page_.area.height() / rows_);
    }

    int pageCount() const override {
        const int perPage = columns_ * rows_;
        return std::max(1, int((input_.rows.size() + size_t(perPage) - 1) / size_t(perPage)));
    }

    void paintPage(QPainter& painter, int index) override {
        const size_t perPage = size_t(columns_ * rows_);
        for (size_t k = 0; k < perPage; ++k) {
            const size_t i = size_t(index) * perPage + k;
            if (i >= input_.rows.size())
                break;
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
        const double pad = std::min(page_.mm(1.5), label.height() / 8);
        QRectF inside = label.adjusted(pad, pad, -pad, -pad);
        std::vector<NamedPicture> pictures = rowPictures(finder_, input_, r);
        if (!pictures.empty()) {
            const double side = std::min(inside.height(), inside.width() * 0.4);
            drawPicture(painter, page_, QRectF(inside.topLeft(), QSizeF(side, side)), pictures[0]);
            inside.setLeft(inside.left() + side + pad);
        }
        const QFont font = reportFont(8);
        QFontMetricsF metrics(font, page_.device);
        painter.setPen(Qt::black);
        painter.setFont(font);
        double y = inside.top();
        for (int c : input_.columns) {
            const std::string_view bytes = input_.grid->cell(c, r);
            if (bytes.empty() || bytes == kSumMarker)
                continue;
            if (y + metrics.height() > inside.bottom() + 0.5)
                break;
            const QString line = printedText(bytes).replace(QChar::LineSeparator, QLatin1Char(' '));
            painter.drawText(QPointF(inside.left(), y + metrics.ascent()),
                             metrics.elidedText(line, Qt::ElideRight, inside.width()));
            y += metrics.height();
        }
    }

    const ReportInput& input_;
    PageGeometry page_;
    PictureFinder finder_;
    int columns_;
    int rows_;
    QSizeF size_;
};

// ---- Tuotesivut ---------------------------------------------------------------------

class ItemPagesReport : public Report::Kind {
public:
    ItemPagesReport(const ReportInput& input, const ReportOptions& options,
                    QPagedPaintDevice& device)
        : input_(input)
        , page_(device)
        , frame_(page_, input, options) {}

    int pageCount() const override { return std::max(1, int(input_.rows.size())); }

    void paintPage(QPainter& painter, int index) override {
        frame_.paint(painter, index, pageCount());
        if (size_t(index) >= input_.rows.size())
            return;
        const int r = input_.rows[size_t(index)];
        const QRectF body = frame_.body(index);
        double y = body.top();
        painter.setPen(Qt::black);
        for (const QString& field : rowFields(input_, r)) {
            const double h = wrappedHeight(reportFont(10), page_.device, body.width(), field);
            if (y + h > body.bottom())
                break;
            drawWrapped(painter, QRectF(body.left(), y, body.width(), h), reportFont(10), field);
            y += h + page_.mm(1);
        }
        std::vector<NamedPicture> pictures = rowPictures(finder_, input_, r);
        if (pictures.empty())
            return;
        y += page_.mm(4);
        const QRectF room(body.left(), y, body.width(), std::max(0.0, body.bottom() - y));
        const int n = int(pictures.size());
        const int across = int(std::ceil(std::sqrt(double(n))));
        const int down = (n + across - 1) / across;
        const double gap = page_.mm(3);
        const QSizeF cell((room.width() - gap * (across - 1)) / across,
                          (room.height() - gap * (down - 1)) / down);
        for (int i = 0; i < n; ++i) {
            const QRectF box(room.left() + (i % across) * (cell.width() + gap),
                             room.top() + (i / across) * (cell.height() + gap), cell.width(),
                             cell.height());
            drawPicture(painter, page_, box, pictures[size_t(i)]);
        }
    }

private:
    const ReportInput& input_;
    PageGeometry page_;
    PageFrame frame_;
    PictureFinder finder_;
};

} // namespace

Report::Report(const ReportInput& input, const ReportOptions& options, QPagedPaintDevice& device) {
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

Report::~Report() = default;

int Report::pageCount() const {
    return kind_->pageCount();
}

void Report::paintPage(QPainter& painter, int index) {
    kind_->paintPage(painter, index);
}

bool paintReport(QPagedPaintDevice& device, const ReportInput& input, const ReportOptions& options,
                 const ReportProgress& progress, int maxPages, const ReportAbort& abort) {
    Report report(input, options, device);
    const int total = report.pageCount();
    const int pages = maxPages < 0 ? total : std::min(total, maxPages);
    QPainter painter;
    if (!painter.begin(&device))
        throw PlatformError(QStringLiteral("Tulostusta ei voitu aloittaa."));
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            device.newPage();
        report.paintPage(painter, i);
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
        writer.setResolution(600);
        applyPageLayout(writer, options);
        if (!paintReport(writer, input, options, progress))
            throw ReportCancelled();
    });
}
