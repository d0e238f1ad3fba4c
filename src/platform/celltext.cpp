#include "platform/celltext.h"

#include <QCoreApplication>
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

// Made on first use and let go when the application ends, while its fonts still exist.
// Painting happens on the GUI thread only.
LaidOut*& laidOut() {
    static LaidOut* cache = nullptr;
    return cache;
}

void forgetLaidOut() {
    delete laidOut();
    laidOut() = nullptr;
}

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
    LaidOut*& cache = laidOut();
    if (cache == nullptr) {
        cache = new LaidOut;
        qAddPostRoutine(&forgetLaidOut);
    }
    if (cache->font != painter.font()) {
        cache->texts.clear();
        cache->font = painter.font();
    }
    auto it = cache->texts.find(text);
    if (it == cache->texts.end()) {
        if (cache->texts.size() >= kKeptTexts)
            cache->texts.clear();
        QStaticText line(oneLine(text));
        line.setTextFormat(Qt::PlainText);
        line.prepare(QTransform(), painter.font());
        it = cache->texts.insert(text, line);
    }
    const QRect box = rect.adjusted(2, 0, 0, 0);
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.drawStaticText(box.topLeft(), *it);
    painter.restore();
}
