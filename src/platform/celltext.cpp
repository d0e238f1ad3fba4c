#include "platform/celltext.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QStaticText>

namespace {

// The texts laid out in one font, as many as several screenfuls hold; past that the
// cache starts again.
struct LaidOut {
    QFont font;
    QHash<QString, QStaticText> texts;
};
constexpr qsizetype kKeptTexts = 8192;

// What a single line shows of a text: the breaks that drawText takes as blanks.
QString oneLine(QString text) {
    for (QChar& ch : text) {
        if (ch == u'\n' || ch == u'\r' || ch == u'\t' || ch == QChar::LineSeparator)
            ch = u' ';
    }
    return text;
}

} // namespace

void drawCellText(QPainter& painter, const QRect& rect, const QString& text) {
    if (text.isEmpty())
        return;
    // Painting happens on the GUI thread; a thread of its own would keep its own texts.
    static thread_local LaidOut laidOut;
    if (laidOut.font != painter.font()) {
        laidOut.texts.clear();
        laidOut.font = painter.font();
    }
    auto it = laidOut.texts.find(text);
    if (it == laidOut.texts.end()) {
        if (laidOut.texts.size() >= kKeptTexts)
            laidOut.texts.clear();
        QStaticText line(oneLine(text));
        line.setTextFormat(Qt::PlainText);
        line.prepare(QTransform(), painter.font());
        it = laidOut.texts.insert(text, line);
    }
    const QRect box = rect.adjusted(2, 0, 0, 0);
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.drawStaticText(box.topLeft(), *it);
    painter.restore();
}
