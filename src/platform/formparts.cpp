/*
 * Builds labels, edit fields and buttons at fixed pixel positions and centres windows. The parent
 * given to each new widget owns it; the returned pointer is for further setup.
 */
#include "platform/formparts.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

QFont pixelFont(int pixels) {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(pixels);
    return f;
}

void centreOnScreen(QWidget& window, QSize outer) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The screen's own origin is added because it need not be at 0,0.
    window.move(screen.x() + (screen.width() - outer.width()) / 2,
                screen.y() + (screen.height() - outer.height()) / 2);
}

QLabel* addLabel(const QString& text, QWidget* parent, int x, int y, int pixels, int room) {
    auto* l = new QLabel(text, parent);
    // A label shows what it is given as typed: a title "<b>x</b>" is no markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(pixelFont(pixels));
    // The font shrinks a pixel at a time but not below 8, so a very long text can still exceed
    // room.
    while (room > 0 && pixels > 8 && l->fontMetrics().horizontalAdvance(text) > room)
        l->setFont(pixelFont(--pixels));
    l->move(x, y);
    // The size depends on the font, so it is set after the last change.
    l->adjustSize();
    return l;
}

QLineEdit* addEdit(QWidget* parent, const QRect& geometry, const QString& text) {
    auto* e = new QLineEdit(text, parent);
    e->setGeometry(geometry);
    return e;
}

TXiButton* addButton(const QString& caption, XiScheme scheme, QWidget* parent,
                     const QRect& geometry) {
    auto* b = new TXiButton(caption, scheme, parent);
    b->setGeometry(geometry);
    return b;
}
