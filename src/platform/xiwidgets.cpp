/*
 * Paints panels, push buttons and a progress bar with vertical gradients and bevelled edges
 * instead of the platform style. Panel and button keep just a scheme value; each paint turns it
 * into a full colour set through xiColours, so changing the scheme needs no more than a repaint.
 * The button picks among resting, hover and pressed colours from that set. Panels also swap their
 * own palette when the application turns dark or light, while the progress bar uses fixed colours
 * and no scheme.
 */
#include "platform/xiwidgets.h"

#include "platform/contrast.h"
#include "platform/convert.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int White = 16777215;

// `a` moved by `t` (0..1) towards `b`.
QColor mix(const QColor& a, const QColor& b, double t) {
    // The cast cuts towards zero, so a channel going from 10 to 3 with t = 0.2 moves by -1.4, cut
    // to -1, and gives 9. Alpha is not carried over: the result is opaque.
    auto channel = [t](int x, int y) { return x + static_cast<int>((y - x) * t); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                  channel(a.blue(), b.blue()));
}

// A panel scheme has no border or hot colours of its own. Used on a button it gets a
// dark border, a deeper gradient under the mouse and a reversed gradient when pressed.
XiColours panelScheme(int face, int gradient, int light, int dark) {
    XiColours c;
    c.face = colourFromRef(face);
    c.gradient = colourFromRef(gradient);
    c.light = colourFromRef(light);
    c.dark = colourFromRef(dark);
    c.border = c.dark;
    c.overFace = c.face;
    // One fifth of the way to the dark edge: a channel of 255 against a dark 0 becomes 204.
    c.overGradient = mix(c.gradient, c.dark, 0.2);
    c.overBorder = c.dark;
    c.downFace = c.gradient;
    c.downGradient = c.face;
    c.downBorder = c.dark;
    return c;
}

// The arguments are all plain ints, so two swapped colours still compile: keep the order rest,
// border, hover, pressed. With `flat` set a button fills with the face colours alone, but a panel
// ignores the flag and still draws face to gradient.
XiColours buttonScheme(int face, int gradient, int light, int dark, int border, int overFace,
                       int overGradient, int overBorder, int downFace, int downGradient,
                       int downBorder, bool flat = false) {
    XiColours c;
    c.face = colourFromRef(face);
    c.gradient = colourFromRef(gradient);
    c.light = colourFromRef(light);
    c.dark = colourFromRef(dark);
    c.border = colourFromRef(border);
    c.overFace = colourFromRef(overFace);
    c.overGradient = colourFromRef(overGradient);
    c.overBorder = colourFromRef(overBorder);
    c.downFace = colourFromRef(downFace);
    c.downGradient = colourFromRef(downGradient);
    c.downBorder = colourFromRef(downBorder);
    c.flat = flat;
    return c;
}

// The light edge along the top and left, the dark edge along the bottom and right of
// `r` (both one pixel wide).
void drawEdge(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    // Drawn second, so the top-right and bottom-left corner pixels, which both pairs of lines
    // share, end up in this colour.
    p.setPen(bottomRight);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

void fillVertical(QPainter& p, const QRect& r, const QColor& top, const QColor& bottom) {
    // QRect::bottom() is the last row inside the rectangle, so the gradient ends one further: 20
    // rows from 0 have bottom() 19 and the gradient runs from 0 to 20.
    QLinearGradient g(r.left(), r.top(), r.left(), r.bottom() + 1);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

} // namespace

XiColours xiColours(XiScheme scheme) {
    switch (scheme) {
    case XiScheme::Desert:
        return panelScheme(White, 10805759, 36821, 27035);
    case XiScheme::Rose:
        return panelScheme(White, 13421823, 414156, 157);
    case XiScheme::Sky:
        return panelScheme(White, 16769217, 15767117, 11753728);
    case XiScheme::Silver:
        return panelScheme(White, 14344414, 8224125, 6447714);
    case XiScheme::NeoRose:
        return buttonScheme(15263999, 9803263, 14540287, 8553215, 157, 14671871, 7829503, 157,
                            10921727, 12171775, 157);
    case XiScheme::NeoSky:
        return buttonScheme(16772829, 16758380, 16772313, 16754769, 11753728, 16772055, 16753478,
                            11753728, 16757606, 16764573, 11753728);
    case XiScheme::NeoSilver:
        return buttonScheme(15987699, 12369084, 16250871, 10987431, 6447714, 15790320, 10921638,
                            7697781, 13290186, 14342874, 5131854);
    case XiScheme::Grass:
        return buttonScheme(10021815, 9803263, 13366747, 2406748, 1404727, 6873494, 7829503,
                            1538365, 5168259, 12171775, 1471545, true);
    }
    // Reached when the value matches no case, such as a number cast to XiScheme.
    return panelScheme(White, White, White, 0);
}

QPalette lightPanelPalette() {
    // Black text on white fields, the light grey of buttons and windows: what the panels
    // were drawn with. The selection's blue is deep enough for its white text to read.
    const QColor grey(0xEF, 0xEF, 0xEF);
    QPalette palette(grey, grey);
    palette.setColor(QPalette::Highlight, QColor(0x1F, 0x6F, 0xB2));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// ---- TXiPanel ----

TXiPanel::TXiPanel(XiScheme scheme, QWidget* parent)
    : QWidget(parent)
    , m_scheme(scheme) {
    // Qt no longer clears the background before painting, so paintEvent must cover the whole
    // rectangle; its gradient fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    followApplicationPalette();
}

bool TXiPanel::event(QEvent* event) {
    // The base class handles the event first, and its result is returned whether or not the
    // palette is switched here.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ApplicationPaletteChange)
        followApplicationPalette();
    return handled;
}

void TXiPanel::followApplicationPalette() {
    // Asks the application's palette, not the panel's own: once lightened, the panel's own palette
    // would no longer tell that the application is dark.
    const bool dark = isDarkPalette(QGuiApplication::palette());
    // m_lightened records which palette is in place, so setPalette runs only when the application
    // crosses between dark and light.
    if (dark == m_lightened)
        return;
    m_lightened = dark;
    // An empty palette sets nothing of its own: the panel follows its parent again.
    setPalette(dark ? lightPanelPalette() : QPalette());
}

void TXiPanel::setScheme(XiScheme scheme) {
    m_scheme = scheme;
    update();
}

void TXiPanel::setCaption(const QString& caption) {
    m_caption = caption;
    update();
}

void TXiPanel::paintEvent(QPaintEvent*) {
    const XiColours c = xiColours(m_scheme);
    QPainter p(this);
    fillVertical(p, rect(), c.face, c.gradient);
    drawEdge(p, rect(), c.light, c.dark);
    if (!m_caption.isEmpty()) {
        // Comes from the panel's own palette, so the caption uses the light palette's text colour
        // while the application is dark.
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignCenter, m_caption);
    }
}

// ---- TXiButton ----

TXiButton::TXiButton(const QString& text, XiScheme scheme, QWidget* parent)
    : QAbstractButton(parent)
    , m_scheme(scheme) {
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void TXiButton::setScheme(XiScheme scheme) {
    m_scheme = scheme;
    update();
}

QSize TXiButton::sizeHint() const {
    const QFontMetrics fm(font());
    // The margins apply once the text outgrows the floor: a 40 pixel text gives 75, a 100 pixel
    // text 120.
    return {std::max(75, fm.horizontalAdvance(text()) + 20), std::max(25, fm.height() + 10)};
}

QSize TXiButton::minimumSizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 8, fm.height() + 6};
}

void TXiButton::paintEvent(QPaintEvent*) {
    const XiColours c = xiColours(m_scheme);
    // Pressed wins over hover, and a disabled button shows neither. m_hot stays set during a
    // press, so releasing over the button goes back to the hover colours.
    const bool down = isEnabled() && isDown();
    const bool hot = isEnabled() && m_hot && !down;
    const QColor face = down ? c.downFace : hot ? c.overFace : c.face;
    const QColor gradient = down ? c.downGradient : hot ? c.overGradient : c.gradient;
    const QColor border = down ? c.downBorder : hot ? c.overBorder : c.border;

    QPainter p(this);
    const QRect outer = rect();
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    if (c.flat)
        p.fillRect(inner, face);
    else
        fillVertical(p, inner, face, gradient);
    p.setPen(border);
    // A one pixel pen paints one pixel beyond the width and height given to drawRect, hence the -1
    // to keep the right and bottom border inside the widget.
    p.drawRect(outer.adjusted(0, 0, -1, -1));
    // Raised at rest, sunken while pressed.
    if (down)
        drawEdge(p, inner, c.dark, c.light);
    else
        drawEdge(p, inner, c.light, c.dark);

    // The text moves one pixel down and right with the sunken edge.
    QRect textRect = inner;
    if (down)
        textRect.translate(1, 1);
    // Fixed colours, because the faces come from the scheme and do not follow the palette.
    p.setPen(isEnabled() ? QColor(Qt::black) : QColor(128, 128, 128));
    p.drawText(textRect, Qt::AlignCenter, text());

    if (hasFocus()) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        // Leaves three pixels free on each side: in a width of 75 the dots run from 3 to 71.
        p.drawRect(outer.adjusted(3, 3, -4, -4));
    }
}

void TXiButton::keyPressEvent(QKeyEvent* event) {
    // A focused button answers Enter as well as Space, as the platform's buttons do.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Enter on the numeric pad carries KeypadModifier, which the test masks out; Enter with
        // Ctrl, Shift or Alt falls through to the base class.
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TXiButton::enterEvent(QEnterEvent* event) {
    m_hot = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TXiButton::leaveEvent(QEvent* event) {
    m_hot = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ---- TXiProgressBar ----

TXiProgressBar::TXiProgressBar(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TXiProgressBar::setRange(int minimum, int maximum) {
    m_min = minimum;
    // A reversed range collapses to its minimum: setRange(10, 5) gives 10..10, which paints an
    // empty bar. It also keeps m_min <= m_max, which std::clamp requires.
    m_max = std::max(minimum, maximum);
    m_pos = std::clamp(m_pos, m_min, m_max);
    // repaint() draws at once, where update() would wait for the event loop, so progress shows
    // even during work that blocks the loop.
    repaint();
}

void TXiProgressBar::setPosition(int position) {
    // Clamped against the range in force, so set the range before the position. Clamping before
    // the comparison also makes repeated overshoots count as no change.
    position = std::clamp(position, m_min, m_max);
    if (position == m_pos)
        return;
    m_pos = position;
    repaint();
}

void TXiProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect outer = rect();
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    fillVertical(p, inner, colourFromRef(BackTopColour), colourFromRef(BackBottomColour));
    const qint64 span = qint64(m_max) - m_min;
    // Computed in 64 bits because both the span and the product can exceed an int. The division
    // rounds down: 98 pixels at position 50 of 0..200 give 24. An empty range gives no bar instead
    // of dividing by zero.
    const int barWidth = span > 0 ? int(qint64(inner.width()) * (qint64(m_pos) - m_min) / span) : 0;
    if (barWidth > 0) {
        QRect bar = inner;
        bar.setWidth(barWidth);
        fillVertical(p, bar, colourFromRef(BarTopColour), colourFromRef(BarBottomColour));
    }
    // The border covers the one pixel frame that the inner fill leaves out; together they paint
    // the whole widget, as WA_OpaquePaintEvent demands.
    p.setPen(colourFromRef(BorderColour));
    p.drawRect(outer.adjusted(0, 0, -1, -1));
}
