/*
 * Draws the rows of a GalleryModel as wrapped tiles and keeps the model's picture work matched to
 * what is in sight. The view owns the tile size and caption lines; the delegate reads both back to
 * measure and paint. During a repaint of the whole viewport, the delegate reports each picture
 * tile to the view, which then has the picture store keep only those. The tile size must reach
 * both the store and the layout, so changes go through setTileSize(). Moves made by showGridRow()
 * are kept from being signalled as the user's own.
 */
#include "pictures/galleryview.h"

#include "pictures/gallery.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <algorithm>

namespace {

// Left free on each side of a tile's picture. prefetchFrom() repeats it as a plain 6, so the two
// must change together.
constexpr int kMargin = 6;

// The font made larger by factor, whether its size is set in points or in pixels.
QFont scaledFont(QFont font, double factor) {
    // A font sized in pixels reports a point size of -1, so the sign tells which unit to scale.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(int(font.pixelSize() * factor));
    return font;
}

// Measures and paints one item. It keeps no state besides the view, so a new tile size or caption
// count holds from the next layout and paint on. sizeHint() and paint() share the same margin and
// line arithmetic and must stay in step.
class TileDelegate : public QStyledItemDelegate {
public:
    explicit TileDelegate(GalleryView* view)
        : QStyledItemDelegate(view)
        , view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // A heading is as wide as the viewport allows, so nothing fits beside it: 800 wide with
        // spacing 4 gives 791. A tile of side 128 with two caption lines of 16 pixels is 140 x
        // 172.
        const int side = view_->tileSize();
        const int line = option.fontMetrics.height();
        if (index.data(GalleryModel::HeadingRole).toBool())
            return {std::max(side, view_->viewport()->width() - 2 * view_->spacing() - 1),
                    line * 2};
        return {side + 2 * kMargin, side + 2 * kMargin + line * view_->captionLines()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const QPalette& palette = option.palette;
        const QString caption = index.data(Qt::DisplayRole).toString();
        QFont font = option.font;
        // Headings are finished here and return early, so they never reach notePainted() or the
        // badge.
        if (index.data(GalleryModel::HeadingRole).toBool()) {
            font = scaledFont(font, 1.2);
            font.setBold(true);
            painter->setFont(font);
            painter->setPen(palette.color(QPalette::Active, QPalette::WindowText));
            const QRect r = option.rect.adjusted(kMargin, 0, -kMargin, 0);
            painter->drawText(r, Qt::AlignLeft | Qt::AlignBottom,
                              QFontMetrics(font).elidedText(caption, Qt::ElideRight, r.width()));
            painter->setPen(palette.color(QPalette::Mid));
            painter->drawLine(r.bottomLeft(), r.bottomRight());
            painter->restore();
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            painter->fillRect(option.rect, palette.color(QPalette::Highlight));
        const QColor textColour =
            palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const int side = view_->tileSize();
        const QRect box(option.rect.left() + kMargin, option.rect.top() + kMargin, side, side);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1 to start just under
        // the picture.
        const QRect below(box.left(), box.bottom() + 1, side,
                          option.rect.bottom() - box.bottom() - kMargin / 2);
        QStringList lines = caption.split(u'\n');
        if (!index.data(GalleryModel::HasPictureRole).toBool()) {
            // A text tile: its caption larger in the picture's place, so that the items
            // without a picture stay apart.
            painter->fillRect(box, palette.color(QPalette::AlternateBase));
            const QFont large = scaledFont(font, 1.4);
            painter->setFont(large);
            painter->setPen(palette.color(QPalette::Active, QPalette::Text));
            const QFontMetrics metrics(large);
            QStringList elided;
            // Only whole lines are kept: side 128 with a line height of 17 leaves 120 / 17 = 7. At
            // least one is drawn, however large the font.
            const int most = std::max(1, (box.height() - 8) / metrics.height());
            for (const QString& line : lines.mid(0, most))
                elided.append(metrics.elidedText(line, Qt::ElideRight, box.width() - 8));
            painter->drawText(box.adjusted(4, 4, -4, -4), Qt::AlignCenter, elided.join(u'\n'));
        } else {
            // Noted before the image is looked at, so a tile still showing its placeholder counts
            // as wanted and its work isn't dropped after this paint.
            view_->notePainted(index);
            const QImage image = index.data(GalleryModel::PictureRole).value<QImage>();
            if (!image.isNull()) {
                // Fitted whole and centred: a 400 x 300 image in a box of 128 becomes 128 x 96,
                // placed 16 pixels down. An image smaller than the box is enlarged.
                const QSize drawn = image.size().scaled(box.size(), Qt::KeepAspectRatio);
                const QRect at(box.left() + (side - drawn.width()) / 2,
                               box.top() + (side - drawn.height()) / 2, drawn.width(),
                               drawn.height());
                painter->setRenderHint(QPainter::SmoothPixmapTransform);
                painter->drawImage(at, image);
            } else {
                painter->fillRect(box, palette.color(QPalette::Midlight));
                if (index.data(GalleryModel::FailedRole).toBool()) {
                    // A picture that cannot be shown: a cross in its place.
                    QPen pen(QColor(200, 40, 40), 3);
                    painter->setPen(pen);
                    // The cross takes the middle third: side 128 loses 42 on each edge, leaving
                    // 44.
                    const QRect m = box.adjusted(side / 3, side / 3, -side / 3, -side / 3);
                    painter->drawLine(m.topLeft(), m.bottomRight());
                    painter->drawLine(m.topRight(), m.bottomLeft());
                }
            }
            painter->setFont(font);
            painter->setPen(textColour);
            const QFontMetrics metrics(font);
            int y = below.top();
            for (const QString& line : lines.mid(0, view_->captionLines())) {
                painter->drawText(QRect(below.left(), y, below.width(), metrics.height()),
                                  Qt::AlignHCenter | Qt::AlignTop,
                                  metrics.elidedText(line, Qt::ElideRight, below.width()));
                y += metrics.height();
            }
        }
        const int count = index.data(GalleryModel::CountRole).toInt();
        if (count > 1) {
            QFont bold = font;
            bold.setBold(true);
            painter->setFont(bold);
            const QFontMetrics metrics(bold);
            const QString text = QString::number(count);
            // Never narrower than high, so a single digit gets a circle and longer numbers a pill.
            const int w = std::max(metrics.height(), metrics.horizontalAdvance(text) + 8);
            const QRect badge(box.right() - w - 2, box.top() + 2, w, metrics.height());
            QPainterPath path;
            path.addRoundedRect(badge, badge.height() / 2.0, badge.height() / 2.0);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->fillPath(path, QColor(30, 30, 30, 200));
            painter->setPen(Qt::white);
            painter->drawText(badge, Qt::AlignCenter, text);
        }
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(textColour, 1, Qt::DotLine));
            // drawRect() with a one-pixel pen covers one pixel more than the rectangle's width and
            // height. Taking 2 off the right and bottom therefore leaves an even one-pixel gap all
            // round.
            painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
        }
        painter->restore();
    }

private:
    GalleryView* view_;
};

} // namespace

GalleryView::GalleryView(QWidget* parent)
    : QListView(parent) {
    setObjectName(QStringLiteral("galleria"));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setLayoutMode(QListView::Batched);
    setBatchSize(500);
    setSpacing(4);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view does not take ownership of a delegate; this one is deleted as the view's child,
    // through the parent its constructor passes on.
    setItemDelegate(new TileDelegate(this));
    setAccessibleName(QStringLiteral("Kuvagalleria"));
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.flags() & Qt::ItemIsSelectable)
            emit openRequested();
    });
}

// The model must not be null. The store is told the side here because setTileSize() returns early
// when the size is unchanged, so the default would otherwise never reach it.
void GalleryView::setGalleryModel(GalleryModel* model) {
    model_ = model;
    setModel(model);
    model->pictures()->setSide(tileSize_);
    connect(model, &QAbstractItemModel::modelReset, this, &GalleryView::relayout);
    relayout();
}

// Run again after each model reset, since the new rows may have gained or lost headings. With
// uniform sizes the view applies one item's size to all, which would squeeze a heading into a tile
// or stretch the tiles.
void GalleryView::relayout() {
    // Tiles of one size let the view place them without asking each; headings break that.
    setUniformItemSizes(!model_ || !model_->hasHeadings());
    scheduleDelayedItemsLayout();
}

void GalleryView::setTileSize(int side) {
    side = std::clamp(side, kSmallestTile, kLargestTile);
    // Compared after clamping, so a step beyond either limit does nothing and emits no signal.
    if (side == tileSize_)
        return;
    tileSize_ = side;
    if (model_)
        model_->pictures()->setSide(side);
    // The new size moves tiles to other lines; scrolling back to the current one keeps the user's
    // place.
    const QModelIndex current = currentIndex();
    scheduleDelayedItemsLayout();
    if (current.isValid())
        scrollTo(current);
    viewport()->update();
    emit tileSizeChanged(side);
}

// A grid row is the model's RowRole value, not the index's own row; the two need not agree, and
// showGridRow() maps the other way through indexOfRow().
int GalleryView::currentGridRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.data(GalleryModel::RowRole).toInt() : 0;
}

void GalleryView::showGridRow(int r) {
    if (!model_)
        return;
    const QModelIndex index = model_->indexOfRow(r);
    // setCurrentIndex() calls currentChanged() before it returns, so the flag must cover the whole
    // change. Otherwise the caller would be told of its own move.
    quiet_ = true;
    if (index.isValid()) {
        setCurrentIndex(index);
        scrollTo(index);
        prefetchFrom(index.row());
    } else {
        setCurrentIndex({});
    }
    quiet_ = false;
}

void GalleryView::prefetchFrom(int first) {
    // The pictures of about a screenful from the current tile's line on are asked for
    // before the view is first drawn, so that their work starts at once.
    const int across = std::max(1, viewport()->width() / (tileSize_ + 2 * 6 + spacing()));
    // Two extra lines cover the ones cut off at the top and bottom: 600 high with side 128 gives 4
    // + 2 = 6.
    const int down = viewport()->height() / std::max(1, tileSize_) + 2;
    // Back to the start of the line: with 5 across, tile 13 becomes 10, and 6 lines then reach up
    // to tile 40, or to the last row if that comes first.
    first -= first % across;
    const int last = std::min(model_->rowCount(), first + across * down);
    for (int i = std::max(0, first); i < last; ++i)
        model_->pictures()->picture(model_->tiles()[size_t(i)].picture);
}

void GalleryView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    if (!quiet_ && current.isValid())
        emit currentGridRowChanged(current.data(GalleryModel::RowRole).toInt());
}

void GalleryView::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Plus shares its key with the equals sign on many keyboards, so Ctrl with that key works
    // without Shift.
    if (ctrl && (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal)) {
        setTileSize(tileSize_ + kTileStep);
        return;
    }
    if (ctrl && event->key() == Qt::Key_Minus) {
        setTileSize(tileSize_ - kTileStep);
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        if (currentIndex().isValid())
            emit openRequested();
        return;
    }
    QListView::keyPressEvent(event);
}

void GalleryView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // A wheel notch is 120 units, so a turn of 240 makes the tiles two steps, 32 pixels,
        // larger.
        const int steps = event->angleDelta().y() / 120;
        if (steps != 0)
            setTileSize(tileSize_ + steps * kTileStep);
        event->accept();
        return;
    }
    QListView::wheelEvent(event);
}

void GalleryView::paintEvent(QPaintEvent* event) {
    // A partial repaint draws only some of the tiles in sight. Pruning by it would drop work for
    // the others, so it leaves the store alone.
    if (!model_ || event->rect() != viewport()->rect()) {
        QListView::paintEvent(event);
        return;
    }
    // The whole view is drawn: the pictures of the tiles in sight are the ones wanted.
    QSet<QString> wanted;
    // Points at a local set, so it must be null again before this function returns; notePainted()
    // ignores calls while it is null.
    painted_ = &wanted;
    QListView::paintEvent(event);
    painted_ = nullptr;
    model_->pictures()->keepOnly(wanted);
}

void GalleryView::notePainted(const QModelIndex& index) {
    if (painted_ && model_)
        painted_->insert(model_->tiles()[size_t(index.row())].picture);
}

void GalleryView::setCaptionLines(int n) {
    captionLines_ = std::clamp(n, 1, 3);
    scheduleDelayedItemsLayout();
}
