#pragma once
// Gradient panels, buttons and a progress bar with named colour schemes: the look of
// the main window's bars and panels and of the message dialogs. Every colour below is
// a colour value as the program stores it (red + 256 green + 65536 blue).

#include <QAbstractButton>
#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>

enum class XiScheme { Desert, Rose, Sky, Silver, NeoRose, NeoSky, NeoSilver, Grass };

// The colours of one scheme. A gradient runs from top (face) to bottom (gradient).
// `light` and `dark` draw the 3-D edge. The border and the two hot states belong to
// the button schemes; the panel schemes get them derived from their own colours, so
// that a button may use any scheme (the message dialogs use Sky buttons).
struct XiColours {
    QColor face, gradient, light, dark, border;
    QColor overFace, overGradient, overBorder; // under the mouse
    QColor downFace, downGradient, downBorder; // pressed
    bool flat = false;                         // face only, no gradient (Grass)
};
XiColours xiColours(XiScheme scheme);

// The palette the light panels and what they hold are drawn for: dark text on light
// fields, buttons and lists.
QPalette lightPanelPalette();

// A panel painted as a vertical gradient from the scheme's face (white) to its gradient
// colour, with a light top/left and dark bottom/right edge, and an optional caption
// centred in the panel's own font (the picture panel shows "Kuva" under its picture).
//
// The panel is light whatever the desktop's palette. Under a dark palette it gives
// itself and what it holds (labels, fields, lists, check boxes) the light palette, so
// that their texts read on it and its fields do not turn dark inside it; under a light
// palette it follows the application's as any widget does.
class TXiPanel : public QWidget {
    Q_OBJECT
public:
    explicit TXiPanel(XiScheme scheme = XiScheme::Desert, QWidget* parent = nullptr);

    XiScheme scheme() const { return m_scheme; }
    void setScheme(XiScheme scheme);
    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void followApplicationPalette();

    XiScheme m_scheme;
    QString m_caption;
    bool m_lightened = false; // the light palette is set because the application's is dark
};

// A push button with a gradient face, a border, a 3-D edge and hot tracking: other
// colours under the mouse and while pressed. The caption is black, grey when the
// button is disabled. It takes the keyboard focus; Space and Enter press it.
class TXiButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TXiButton(const QString& text = {}, XiScheme scheme = XiScheme::NeoSilver,
                       QWidget* parent = nullptr);

    XiScheme scheme() const { return m_scheme; }
    void setScheme(XiScheme scheme);
    // Whether the mouse is over the button, as its last enter and leave events said.
    bool isHot() const { return m_hot; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    XiScheme m_scheme;
    bool m_hot = false;
};

// A horizontal progress bar: a bordered trough with a gradient background and a
// gradient bar whose length shows the position within the range (0..100 at first).
class TXiProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit TXiProgressBar(QWidget* parent = nullptr);

    static constexpr int BorderColour = 22144;
    static constexpr int BackTopColour = 13036799;
    static constexpr int BackBottomColour = 16777215;
    static constexpr int BarTopColour = 10215167;
    static constexpr int BarBottomColour = 31671;

    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    // A range whose maximum is below its minimum is taken as empty (max = min).
    void setRange(int minimum, int maximum);
    int position() const { return m_pos; }
    // Moves the bar (clamped to the range) and paints it at once: the import moves it
    // between steps that process no window messages, so a queued update would never
    // reach the screen while the import runs.
    void setPosition(int position);

    QSize sizeHint() const override { return {193, 25}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
};
