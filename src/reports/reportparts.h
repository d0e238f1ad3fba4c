#pragma once
// The pieces every kind of report is painted with: the page's geometry in the device's
// pixels, fonts, wrapped text, the title and the footer, and pictures.

#include "reports/report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <bitset>
#include <string_view>
#include <vector>

class QPaintDevice;
class PictureFinder;

// The printable area of a page in the painter's coordinates (its top left at 0, 0), and
// the device's resolution for turning millimetres into pixels.
struct PageGeometry {
    explicit PageGeometry(QPagedPaintDevice& device);
    QPaintDevice* device = nullptr;
    double dpi = 72;
    QRectF area;
    double mm(double v) const { return v * dpi / 25.4; }
};

QFont reportFont(double points, bool bold = false);

// Cell and field text as the screen shows it, line breaks kept as lines.
QString printedText(std::string_view bytes);

// Text wrapped into a width at blanks and after hyphens, never inside a word: a word
// wider than the width is cut with "…". One line that fits is drawn as it is, without
// a layout.
double wrappedHeight(const QFont& font, QPaintDevice* device, double width, const QString& text);
double wrappedHeight(const QFontMetricsF& metrics, const QFont& font, QPaintDevice* device,
                     double width, const QString& text);
// Draws text wrapped into rect.width(), clipped to rect.
void drawWrapped(QPainter& painter, const QRectF& rect, const QFont& font, const QString& text);
// The same with the painter's font already set to font, measured by metrics: the way a
// table draws thousands of cells. knownToFit: the text is one line that fits (QuickWidths
// said so), so it is drawn without measuring it again.
void drawWrapped(QPainter& painter, const QRectF& rect, const QFont& font,
                 const QFontMetricsF& metrics, const QString& text, bool knownToFit = false,
                 Qt::Alignment alignment = Qt::AlignLeft);

// Whether a line of text fits a width, told from its characters' own advances without
// shaping the text: shaping is most of the cost of a table of thousands of short cells,
// and most of them fit with room to spare. The sum is given a margin for kerning and
// rounding; a text near the width, or with characters beyond Latin-1, is measured.
class QuickWidths {
public:
    QuickWidths(const QFont& font, QPaintDevice* device);
    bool surelyFits(const QString& text, double width) const;
    // The width that surely holds text on one line; below 0 when that needs measuring.
    double room(QStringView text) const;
    // The most that any text of `length` ASCII characters can need.
    double mostFor(size_t length) const { return double(length) * widest_ * 1.05 + slack_; }

private:
    double advances_[256] = {};
    double slack_ = 0;
    double widest_ = 0; // of the ASCII characters
};

// Lines of text that fit their cells, gathered and then drawn as one run of glyphs:
// each glyph taken from the font's character map and placed by its kerned advance,
// without shaping the text. For a table of thousands of short cells, shaping and the
// PDF engine's work for each separate text are most of the cost. The glyphs are the
// ones shaping gives; each is placed at the device pixel nearest to where shaping puts
// it (1/600 inch in a PDF), as whole numbers are shorter for the PDF engine to write
// and compress. A text with a character beyond Latin-1, one the font has no glyph for,
// or two neighbours the font joins (a ligature such as "fi") is refused: it needs
// shaping and font fallback, and is drawn as text.
class GlyphLines {
public:
    GlyphLines(const QFont& font, QPaintDevice* device);
    // Adds text with its baseline starting at `baseline` (ending there for
    // Qt::AlignRight); false when the text has to be drawn as text, and then nothing is
    // added.
    bool add(const QString& text, QPointF baseline, Qt::Alignment alignment = Qt::AlignLeft);
    // What was added, as one run of glyphs placed in the painter's coordinates.
    QGlyphRun pending() const;
    // Draws what was added, with the painter's pen, and forgets it.
    void draw(QPainter& painter);

private:
    // Whether the shaper turns two neighbours of the text (all in Latin-1) into something
    // else than their glyphs side by side: one of the font's ligatures such as "fi".
    // Each pair is shaped once, the first time a text has it.
    bool joins(const QString& text);
    bool anyJoined(const QString& text) const;
    bool shapedAlike(const QString& text) const;

    QFont font_;
    QPaintDevice* device_;
    QRawFont raw_;
    quint32 glyphOf_[256] = {}; // 0: none
    std::vector<std::bitset<256>> known_ = std::vector<std::bitset<256>>(256);
    std::vector<std::bitset<256>> joined_ = std::vector<std::bitset<256>>(256);
    QList<quint32> glyphs_;
    QList<QPointF> positions_;
    QList<quint32> textGlyphs_; // one text's glyphs, kept to save allocations
};

// The title, the filter note and the footer of the pages that have them.
class PageFrame {
public:
    PageFrame(const PageGeometry& page, const ReportInput& input, const ReportOptions& options);
    // The height the title (and the filter note) take on the first page.
    double titleHeight() const { return titleHeight_; }
    double footerHeight() const { return footerHeight_; }
    // The area left for the report's own contents on page `index`.
    QRectF body(int index) const;
    // Paints the title on the first page and the date and "sivu N / M" on every one.
    void paint(QPainter& painter, int index, int pageCount) const;

private:
    const PageGeometry& page_;
    QString title_;
    bool filtered_ = false;
    QString date_;
    double titleHeight_ = 0;
    double footerHeight_ = 0;
};

// The picture files a row names in its last column, in the order named; an empty cell
// names none.
struct NamedPicture {
    QString name;
    QString path;
};
std::vector<NamedPicture> rowPictures(PictureFinder& finder, const ReportInput& input, int row);

// The most a missing picture's frame takes, in mm: a thumbnail's size.
inline constexpr QSizeF kMissingPictureMm{32, 24};

// Draws a picture fitted into box, keeping its proportions and never larger than its
// natural size (a pixel a screen pixel, 96 dpi), placed in the box by `alignment`. It is decoded
// for the size it is printed at, at no more than kMaxPictureDpi. A missing or unreadable picture is
// a frame of at most kMissingPictureMm saying "kuva puuttuu" with its name.
void drawPicture(QPainter& painter, const PageGeometry& page, const QRectF& box,
                 const NamedPicture& picture, Qt::Alignment alignment = Qt::AlignCenter);
