/*
 * Measures and paints the building blocks that printed reports share: page geometry, wrapped text,
 * batches of plain glyphs, the title and footer of a page, and pictures. Lengths are in device
 * pixels, measured from the top left corner of the printable area, and fonts are measured against
 * the device they are drawn on. Text takes the cheapest route that holds: a single line is drawn
 * directly, other text goes through QTextLayout with overlong words cut first. QuickWidths and
 * GlyphLines keep tables per character so that repeated text need not be shaped again, and decline
 * whatever the tables cannot answer for. Glyphs that GlyphLines accepts stay queued until its draw
 * is called.
 */
#include "reports/reportparts.h"

#include "pictures/jpegimage.h"
#include "pictures/picturenames.h"
#include "pictures/thumbnails.h"
#include "platform/convert.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

// The horizontal resolution serves for both axes, so the pixel rectangle and dpi belong to the
// same scale. The device's page layout must be set before this runs, since the area is read once
// and kept.
PageGeometry::PageGeometry(QPagedPaintDevice& device)
    : device(&device)
    , dpi(device.logicalDpiX()) {
    // The painter's origin is the top left corner of the printable area, inside the
    // margins.
    QRect paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
    // Only the size of the paint rectangle is taken. Keeping its offset too would count the left
    // and top margins twice.
    area = QRectF(0, 0, paint.width(), paint.height());
}

// The size is in points, so the font has no fixed pixel height of its own: metrics and layouts
// must be given the device, or they measure at another resolution than the page's.
QFont reportFont(double points, bool bold) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Turns cell bytes into text whose line breaks are all QChar::LineSeparator, the one break the
// measuring and wrapping below look for.
QString printedText(std::string_view bytes) {
    QString text = fromCp1252(bytes);
    // The pair goes first: replaced after the single characters, "a\r\nb" would give two
    // separators and an empty line between a and b.
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

namespace {

// The separator has to be checked apart from the width, as a short text with a line break still
// needs two lines.
bool fitsOnOneLine(const QFontMetricsF& metrics, double width, const QString& text) {
    return !text.contains(QChar::LineSeparator) && metrics.horizontalAdvance(text) <= width;
}

// The text with every word wider than the width cut with "…", so that wrapping at
// blanks and hyphens never has to break a word.
QString cutLongWords(const QFontMetricsF& metrics, double width, const QString& text) {
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    // Appends the word from start up to end, elided if it is wider than the line. "AB-CDE F" is
    // measured as "AB-", "CDE" and "F", the same places where the wrapping may break.
    auto piece = [&](qsizetype end) {
        const QString word = text.mid(start, end - start);
        out += metrics.horizontalAdvance(word) > width
                   ? metrics.elidedText(word, Qt::ElideRight, width)
                   : word;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.isSpace() || ch == QChar::LineSeparator) {
            piece(i);
            // The blank or separator itself is copied unmeasured, so forced line breaks survive
            // the cutting.
            out += ch;
            start = i + 1;
        } else if (ch == QLatin1Char('-')) {
            // The hyphen is measured with the word before it, because a line broken there ends
            // with the hyphen.
            piece(i + 1);
            start = i + 1;
        }
    }
    // The last word has no delimiter after it to trigger the cut.
    piece(text.size());
    return out;
}

// Stacks the lines from y = 0 and returns their summed height. The layout keeps the lines, so the
// same object can be drawn afterwards at any offset.
double layOutLines(QTextLayout& layout, double width, Qt::Alignment alignment = Qt::AlignLeft) {
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    option.setAlignment(alignment);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

} // namespace

double wrappedHeight(const QFont& font, QPaintDevice* device, double width, const QString& text) {
    return wrappedHeight(QFontMetricsF(font, device), font, device, width, text);
}

// The height drawWrapped needs for the same text, font and width: both make the same one-line test
// and cut the same words. The result is never below one line, also for empty text, so a row of
// empty cells keeps its height.
double wrappedHeight(const QFontMetricsF& metrics, const QFont& font, QPaintDevice* device,
                     double width, const QString& text) {
    if (fitsOnOneLine(metrics, width, text))
        return metrics.height();
    QTextLayout layout(cutLongWords(metrics, width, text), font, device);
    return std::max(metrics.height(), layOutLines(layout, width));
}

void drawWrapped(QPainter& painter, const QRectF& rect, const QFont& font, const QString& text) {
    painter.setFont(font);
    drawWrapped(painter, rect, font, QFontMetricsF(font, painter.device()), text);
}

// With knownToFit the caller vouches that the text is one line within the width, which saves
// measuring it. The height is checked all the same, with half a pixel allowed for rounding, and a
// rectangle too low for a line goes to the clipped path.
void drawWrapped(QPainter& painter, const QRectF& rect, const QFont& font,
                 const QFontMetricsF& metrics, const QString& text, bool knownToFit,
                 Qt::Alignment alignment) {
    if (text.isEmpty())
        return;
    // Most cells are one line that fits: drawn without a clip, whose save and restore
    // would cost the PDF more than the text itself.
    if ((knownToFit || fitsOnOneLine(metrics, rect.width(), text)) &&
        metrics.height() <= rect.height() + 0.5) {
        // drawText takes the baseline, not the top, hence the ascent added to y. A right-aligned
        // line is measured here even when it is known to fit, to find where it starts.
        const double x = alignment & Qt::AlignRight ? rect.right() - metrics.horizontalAdvance(text)
                                                    : rect.left();
        painter.drawText(QPointF(x, rect.top() + metrics.ascent()), text);
        return;
    }
    painter.save();
    // Text with more lines than the rectangle holds is cut at its edge instead of running into
    // what lies below. IntersectClip keeps a clip the caller has already set.
    painter.setClipRect(rect, Qt::IntersectClip);
    QTextLayout layout(cutLongWords(metrics, rect.width(), text), font, painter.device());
    layOutLines(layout, rect.width(), alignment);
    layout.draw(&painter, rect.topLeft());
    painter.restore();
}

// Measures each of the first 256 characters once, so that room can add up widths without shaping.
// An advance of -1 marks a character the table cannot answer for.
QuickWidths::QuickWidths(const QFont& font, QPaintDevice* device) {
    QFontMetricsF metrics(font, device);
    for (int c = 0; c < 256; ++c) {
        const QChar ch(c);
        // Control characters and the like are left to the real measuring.
        advances_[c] = ch.isPrint() ? metrics.horizontalAdvance(ch) : -1;
        if (c < 128)
            widest_ = std::max(widest_, advances_[c]);
    }
    slack_ = metrics.averageCharWidth();
}

// False means only that the fit is not certain: the text may be too wide, hold an unmeasured
// character, or lie within the margin room adds. The caller then has to measure it properly.
bool QuickWidths::surelyFits(const QString& text, double width) const {
    const double need = room(text);
    return need >= 0 && need <= width;
}

// An upper estimate of the text's width, or -1 if a character is not in the table. The margin is
// there because shaped text can differ from the sum of its single advances: a sum of 200 with an
// average character of 10 gives 200 * 1.05 + 10 = 220.
double QuickWidths::room(QStringView text) const {
    double sum = 0;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u >= 256 || advances_[u] < 0)
            return -1;
        sum += advances_[u];
    }
    return sum * 1.05 + slack_;
}

// Fills glyphOf_ in two passes, where 0 means the character is not handled here. The second pass
// needs the first one's result, as shapedAlike compares the shaper's glyphs with those in
// glyphOf_.
GlyphLines::GlyphLines(const QFont& font, QPaintDevice* device)
    : font_(font)
    , device_(device)
    , raw_(QRawFont::fromFont(QFont(font, device))) {
    for (int c = 0; c < 256; ++c) {
        const QChar ch(c);
        if (!ch.isPrint())
            continue;
        // Only characters the font itself has: fallback fonts are the shaper's work.
        const QList<quint32> glyph = raw_.glyphIndexesForString(QString(ch));
        if (glyph.size() == 1 && raw_.supportsCharacter(ch))
            glyphOf_[c] = glyph[0];
    }
    // A character the shaper draws with another glyph than its own, even alone, is
    // left to the shaper.
    for (int c = 0; c < 256; ++c)
        if (glyphOf_[c] != 0 && !shapedAlike(QString(QChar(c))))
            glyphOf_[c] = 0;
}

// Whether two neighbouring characters of the text are shaped into something other than their own
// glyphs, such as a ligature. Answers are remembered per pair, in known_ and joined_, so text made
// of pairs already met costs only lookups. Both tables are indexed by character code; add lets
// through only codes below 256.
bool GlyphLines::joins(const QString& text) {
    bool unknown = false;
    for (qsizetype i = 1; i < text.size() && !unknown; ++i)
        unknown = !known_[text[i - 1].unicode()].test(text[i].unicode());
    if (!unknown)
        return anyJoined(text);
    // A text the shaper leaves glyph by glyph clears all its pairs at once; otherwise
    // its new pairs are shaped one by one.
    const bool alike = shapedAlike(text);
    // If "office" is shaped differently, its pairs "of", "ff", "fi", "ic" and "ce" are tried one
    // at a time and only those that differ alone are marked as joined. A pair already known keeps
    // its answer.
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char16_t first = text[i - 1].unicode();
        const char16_t second = text[i].unicode();
        if (known_[first].test(second))
            continue;
        known_[first].set(second);
        const QChar pair[] = {QChar(first), QChar(second)};
        if (!alike && !shapedAlike(QString(pair, 2)))
            joined_[first].set(second);
    }
    return anyJoined(text);
}

bool GlyphLines::anyJoined(const QString& text) const {
    for (qsizetype i = 1; i < text.size(); ++i)
        if (joined_[text[i - 1].unicode()].test(text[i].unicode()))
            return true;
    return false;
}

// Compares glyph indexes only, not positions: kerning does not count as a difference, as add
// applies it itself.
bool GlyphLines::shapedAlike(const QString& text) const {
    QTextLayout layout(text, font_, device_);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The line is filled by character count instead of width, so the whole text is shaped on one
    // line and nothing wraps.
    line.setNumColumns(int(text.size()));
    layout.endLayout();
    QList<quint32> own;
    for (QChar ch : text)
        own.append(glyphOf_[ch.unicode()]);
    QList<quint32> shaped;
    for (const QGlyphRun& run : layout.glyphRuns())
        shaped += run.glyphIndexes();
    return shaped == own;
}

// Queues a line of text for draw, or returns false with the queue unchanged, in which case the
// caller must draw the text another way. Every check comes before the first append, so a refused
// text leaves no partial line behind. The baseline point is the line's left end, or its right end
// with AlignRight.
bool GlyphLines::add(const QString& text, QPointF baseline, Qt::Alignment alignment) {
    textGlyphs_.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 256 || glyphOf_[u] == 0)
            return false;
        textGlyphs_[i] = glyphOf_[u];
    }
    if (joins(text))
        return false;
    const QList<QPointF> advances =
        raw_.advancesForGlyphIndexes(textGlyphs_, QRawFont::KernedAdvances);
    if (alignment & Qt::AlignRight)
        for (const QPointF& advance : advances)
            baseline.rx() -= advance.x();
    // Each position is rounded, but the running x is not, so rounding errors do not add up. With
    // advances of 10.4 from x = 0, the glyphs land at 0, 10, 21 and 31; summing rounded advances
    // would put the last at 30.
    for (qsizetype i = 0; i < textGlyphs_.size(); ++i) {
        glyphs_.append(textGlyphs_[i]);
        positions_.append(QPointF(std::round(baseline.x()), baseline.y()));
        baseline.rx() += advances[i].x();
    }
    return true;
}

QGlyphRun GlyphLines::pending() const {
    QGlyphRun run;
    run.setRawFont(raw_);
    run.setGlyphIndexes(glyphs_);
    run.setPositions(positions_);
    return run;
}

// The queued positions are already page coordinates, hence the origin of (0, 0). The queue is
// emptied here and nowhere else in this class's code above, so it must be drawn before the painter
// moves on to another page.
void GlyphLines::draw(QPainter& painter) {
    if (glyphs_.isEmpty())
        return;
    painter.drawGlyphRun(QPointF(0, 0), pending());
    glyphs_.clear();
    positions_.clear();
}

// Reserves the heights that paint later fills, so the fonts and gaps here must match those used
// there. The title block is counted only for the parts present, and its closing gap only if there
// is one.
PageFrame::PageFrame(const PageGeometry& page, const ReportInput& input,
                     const ReportOptions& options)
    : page_(page)
    , title_(options.title)
    , filtered_(input.filtered)
    , date_((input.date.isValid() ? input.date : QDate::currentDate())
                .toString(QStringLiteral("d.M.yyyy"))) {
    QFontMetricsF small(reportFont(8), page.device);
    footerHeight_ = small.height() + page.mm(3);
    if (!title_.isEmpty())
        titleHeight_ += QFontMetricsF(reportFont(14, true), page.device).height() + page.mm(2);
    if (filtered_)
        titleHeight_ += small.height() + page.mm(1);
    if (titleHeight_ > 0)
        titleHeight_ += page.mm(2);
}

// The room left for a page's content. The first page has less of it than the others when there is
// a title or a filter note, so the layout must ask with the right index.
QRectF PageFrame::body(int index) const {
    QRectF body = page_.area;
    body.setBottom(body.bottom() - footerHeight_);
    if (index == 0)
        body.setTop(body.top() + titleHeight_);
    return body;
}

void PageFrame::paint(QPainter& painter, int index, int pageCount) const {
    painter.save();
    painter.setPen(Qt::black);
    const QRectF area = page_.area;
    if (index == 0) {
        double y = area.top();
        if (!title_.isEmpty()) {
            QFont font = reportFont(14, true);
            painter.setFont(font);
            QFontMetricsF metrics(font, painter.device());
            painter.drawText(QPointF(area.left(), y + metrics.ascent()),
                             metrics.elidedText(title_, Qt::ElideRight, area.width()));
            y += metrics.height() + page_.mm(2);
        }
        if (filtered_) {
            QFont font = reportFont(8);
            painter.setFont(font);
            QFontMetricsF metrics(font, painter.device());
            painter.drawText(QPointF(area.left(), y + metrics.ascent()),
                             QStringLiteral("Vain suodattimen näyttämät rivit."));
        }
    }
    QFont font = reportFont(8);
    painter.setFont(font);
    QFontMetricsF metrics(font, painter.device());
    const double baseline = area.bottom() - metrics.descent();
    painter.drawText(QPointF(area.left(), baseline), date_);
    if (!title_.isEmpty()) {
        // The title between the date and the page number, in the room they leave.
        const double side = std::max(metrics.horizontalAdvance(date_),
                                     metrics.horizontalAdvance(QStringLiteral("sivu 0000 / 0000")));
        // The wider side is subtracted twice because the title is centred on the page: with an
        // area of 4000, a side of 600 and a gap of 90, it gets 2710. Measuring a sample page
        // number keeps the title cut alike on every page.
        const double room = area.width() - 2 * side - page_.mm(4);
        if (room > 0) {
            const QString shown = metrics.elidedText(title_, Qt::ElideRight, room);
            painter.drawText(
                QPointF(area.center().x() - metrics.horizontalAdvance(shown) / 2, baseline), shown);
        }
    }
    const QString number = QStringLiteral("sivu %1 / %2").arg(index + 1).arg(pageCount);
    painter.drawText(QPointF(area.right() - metrics.horizontalAdvance(number), baseline), number);
    painter.restore();
}

// Reads the names from the grid's last column, whether or not that column is among those printed.
// Empty names are dropped, and a row with an empty cell returns before the finder is touched.
std::vector<NamedPicture> rowPictures(PictureFinder& finder, const ReportInput& input, int row) {
    std::vector<NamedPicture> pictures;
    const GridModel& grid = *input.grid;
    const std::string_view cell = grid.cell(grid.cols() - 1, row);
    if (cell.empty())
        return pictures;
    finder.beginRow();
    const QString folder = pictureFolderPrefix(input.pictureFolder);
    for (const QString& name : splitPictureNames(cell)) {
        if (!name.isEmpty())
            pictures.push_back({name, finder.find(folder, name)});
    }
    return pictures;
}

namespace {

// A picture that cannot be shown: a small frame, no larger than a thumbnail, saying so
// with its name, placed in the box as the picture would have been.
void drawMissingPicture(QPainter& painter, const PageGeometry& page, const QRectF& box,
                        const QString& name, Qt::Alignment alignment) {
    QRectF frame(QPointF(), QSizeF(std::min(box.width(), page.mm(kMissingPictureMm.width())),
                                   std::min(box.height(), page.mm(kMissingPictureMm.height()))));
    // Centred first, then moved to an edge on whichever axis the alignment asks for; drawPicture
    // places its target the same way.
    frame.moveCenter(box.center());
    if (alignment & Qt::AlignLeft)
        frame.moveLeft(box.left());
    if (alignment & Qt::AlignTop)
        frame.moveTop(box.top());
    painter.save();
    painter.setPen(QPen(QColor(128, 128, 128), page.mm(0.2)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
    const QFont font = reportFont(7);
    const QString text = QStringLiteral("kuva puuttuu") + QChar(QChar::LineSeparator) + name;
    QRectF inside = frame.adjusted(page.mm(1), page.mm(1), -page.mm(1), -page.mm(1));
    const double height = wrappedHeight(font, painter.device(), inside.width(), text);
    // Centres the text vertically. The height is capped at the frame's, so a long name starts at
    // the top inside the frame and is clipped at the bottom.
    inside.setTop(inside.center().y() - std::min(height, inside.height()) / 2);
    painter.setPen(QColor(80, 80, 80));
    drawWrapped(painter, inside, font, text);
    painter.restore();
}

} // namespace

// Every failure up to the drawing, whether a missing file, an unreadable header or a decoding
// error, ends as an exception caught below. A box under one pixel in either direction draws
// nothing, not even the frame.
void drawPicture(QPainter& painter, const PageGeometry& page, const QRectF& box,
                 const NamedPicture& picture, Qt::Alignment alignment) {
    if (box.width() < 1 || box.height() < 1)
        return;
    try {
        if (!pictureFileExists(picture.path))
            throw std::runtime_error("missing");
        const QSize natural = readJpegHeader(picture.path).shown();
        if (natural.isEmpty())
            throw std::runtime_error("empty");
        // A picture is never enlarged past its size on the screen.
        QSizeF drawn = QSizeF(natural) * (page.dpi / 96.0);
        if (drawn.width() > box.width() || drawn.height() > box.height())
            drawn.scale(box.size(), Qt::KeepAspectRatio);
        // The pixels worth decoding at the printed size. At 600 dpi a 960 pixel wide picture is
        // 960 * 6.25 = 6000 wide; shrunk to a box of 3000 it prints 5 inches wide and needs 1500.
        // The lower bound of 1 keeps a very thin picture from asking for zero pixels.
        const QSize most(std::max(1, int(std::floor(drawn.width() / page.dpi * kMaxPictureDpi))),
                         std::max(1, int(std::floor(drawn.height() / page.dpi * kMaxPictureDpi))));
        // A thumbnail the desktop keeps is taken when it is at least as large as the
        // picture is printed (a photo seen in the picture panel has one); otherwise the
        // photo is decoded, DCT-scaled, and its thumbnail kept for the next time.
        QImage image = loadPictureForBox(picture.path, most).image;
        // The DCT scales in eighths, so the decoded picture can be up to twice the size
        // asked for.
        if (image.width() > most.width() || image.height() > most.height())
            image = image.scaled(most, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The target takes the printed size, not the decoded image's, so a thumbnail or a reduced
        // decoding changes the sharpness but not the size on paper.
        QRectF target(QPointF(), drawn);
        target.moveCenter(box.center());
        if (alignment & Qt::AlignLeft)
            target.moveLeft(box.left());
        if (alignment & Qt::AlignTop)
            target.moveTop(box.top());
        painter.drawImage(target, image);
    } catch (const std::exception&) {
        // Any picture that cannot be shown is a frame with its name; the report goes on.
        drawMissingPicture(painter, page, box, picture.name, alignment);
    }
}
