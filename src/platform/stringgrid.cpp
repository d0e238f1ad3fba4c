/*
 * Shows a GridModel as a table whose row 0 and column 0 are drawn by the two headers, while the
 * view's own row 0 and column 0 stay hidden. Cells, headers and the corner button are all painted
 * through paintCell, and mouse presses on them leave as the same signals in one coordinate system.
 * Widths and moves pass between the model and the headers, with applying_ and moving_ stopping a
 * change from echoing back. A section is one pixel larger than the model's size, for the grid
 * line. Edited text leaves through commitCell, whoever stores it.
 */
#include "platform/stringgrid.h"

#include "platform/celltext.h"
#include "platform/contrast.h"
#include "platform/convert.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

namespace {

QColor gridLineColour(const QWidget* w) {
    // The style hint is an int that carries the colour's RGB bits.
    return QColor(
        static_cast<QRgb>(w->style()->styleHint(QStyle::SH_Table_GridLineColor, nullptr, w)));
}

} // namespace

// ---- the in-place editor and cell painting ------------------------------------------

class StringGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(StringGrid* grid)
        : QStyledItemDelegate(grid)
        , grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        CellState state;
        // The focused cell gets the dotted frame and not the selection fill. When the grid loses
        // the focus, the current cell of a range is filled like the rest of it.
        state.focused = index == grid_->currentIndex() && grid_->hasFocus();
        state.selected = !state.focused && grid_->inRange(index);
        state.highlight = grid_->palette().color(QPalette::Highlight);
        grid_->paintCell(*painter, index.column(), index.row(), option.rect, state);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setFont(grid_->font());
        // White like the cells, so its text must read on white whatever the palette.
        QPalette p = editor->palette();
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, legibleTextColour(p.color(QPalette::Text), {Qt::white}));
        editor->setPalette(p);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* line = static_cast<QLineEdit*>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        // QLineEdit cuts a longer text to its maximum without a word (32,767 unless told):
        // a cell already longer than the limit is shown whole, and kept so.
        line->setMaxLength(std::max<qsizetype>(grid_->maxTextLength(), text.size()));
        // Must follow setMaxLength, or the old limit would cut the text.
        line->setText(text);
    }

    void setModelData(QWidget* editor, QAbstractItemModel*,
                      const QModelIndex& index) const override {
        // The model argument is passed over: commitCell decides whether the owner's function or
        // the grid's model takes the text.
        grid_->commitCell(index.column(), index.row(), static_cast<QLineEdit*>(editor)->text());
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override {
        editor->setGeometry(option.rect);
    }

protected:
    // Keys typed into the editor are the grid's keys too.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Sent before the base class acts, so Enter, Tab and Esc are reported even though the
            // base consumes them to close the editor.
            emit grid_->keyTyped(key->key(), key->modifiers(), key->text());
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    StringGrid* grid_;
};

// ---- headers: row 0 and column 0 ------------------------------------------------------

GridHeader::GridHeader(Qt::Orientation orientation, StringGrid* grid)
    : QHeaderView(orientation, grid)
    , grid_(grid) {
    setSectionsMovable(true);
    setSectionsClickable(false);
    setHighlightSections(false);
    // A model width of 0 is a section of 1, the grid line alone; the style's larger minimum would
    // widen it.
    setMinimumSectionSize(1);
    // Keeps the right button's events as plain mouse events, which mousePressEvent reports.
    setContextMenuPolicy(Qt::PreventContextMenu);
    if (orientation == Qt::Horizontal) {
        setSectionResizeMode(QHeaderView::Interactive);
        setDefaultSectionSize(GridModel::kDefaultColWidth + 1);
    } else {
        setSectionResizeMode(QHeaderView::Fixed);
        setDefaultSectionSize(grid->defaultRowHeight() + 1);
    }
}

// QTableView takes the room for its headers from this hint, so a change of the fixed sizes shows
// after updateGeometries().
QSize GridHeader::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    if (orientation() == Qt::Horizontal)
        s.setHeight(grid_->headerHeight());
    else
        s.setWidth(grid_->fixedWidth());
    return s;
}

// The last pixel column and row of the section belong to the grid line: a section 65 wide paints a
// cell of 64 and a line in the last pixel.
void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    int c = orientation() == Qt::Horizontal ? logicalIndex : 0;
    int r = orientation() == Qt::Horizontal ? 0 : logicalIndex;
    CellState state;
    state.fixed = true;
    painter->save();
    grid_->paintCell(*painter, c, r, rect.adjusted(0, 0, -1, -1), state);
    painter->setPen(gridLineColour(grid_));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
}

void GridHeader::mousePressEvent(QMouseEvent* event) {
    // The base class starts a resize or move first; the press is reported last, so a receiver
    // already finds the cursor on the row pointed at.
    QHeaderView::mousePressEvent(event);
    // The fixed column's right press points at its row; the title row's stays the
    // owner's (a title is renamed so).
    if (orientation() == Qt::Vertical && event->button() == Qt::RightButton) {
        const int r = logicalIndexAt(event->position().toPoint());
        if (r >= 1)
            grid_->pointAt(0, r);
    }
    grid_->reportPress(event, viewport());
}

void GridHeader::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double-click on a border must not size the column to its contents: the grid
    // sizes columns only by dragging.
    grid_->reportDoubleClick(event, viewport());
}

void GridHeader::mouseReleaseEvent(QMouseEvent* event) {
    QHeaderView::mouseReleaseEvent(event);
    // The base class has ended the drag by now, so the whole drag is reported as one change.
    grid_->finishResize();
}

// ---- the grid ----------------------------------------------------------------------

StringGrid::StringGrid(QWidget* parent)
    : StringGrid(new GridModel, parent) {
    // Only a model made here becomes the grid's child; one passed to the other constructor keeps
    // its owner.
    model_->setParent(this);
}

StringGrid::StringGrid(GridModel* model, QWidget* parent)
    : QTableView(parent)
    , model_(model) {
    hheader_ = new GridHeader(Qt::Horizontal, this);
    vheader_ = new GridHeader(Qt::Vertical, this);
    setHorizontalHeader(hheader_);
    setVerticalHeader(vheader_);
    // Two by two is the smallest grid with a cell outside the fixed row and column: the (1, 1)
    // that becomes current below.
    model_->setCols(2);
    model_->setRows(2);
    model_->setColWidth(0, 8);
    // Row 0 holds the titles: a screen reader reads a cell with its column's title.
    model_->setTitleRow(true);
    setModel(model_);
    setItemDelegate(new Delegate(this));
    // QTableView connects this signal to resizeColumnToContents when it is given the header, so
    // the disconnect has to come after setHorizontalHeader.
    disconnect(hheader_, &QHeaderView::sectionHandleDoubleClicked, this, nullptr);

    // Typing or the platform's edit key opens the editor; a double-click does not, it is only
    // reported.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    // Columns that do not fit the window (after "Optimi leveys", a larger font, many
    // columns) stay within reach of the mouse.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWordWrap(false);
    viewport()->setCursor(Qt::IBeamCursor);
    QPalette p = palette();
    p.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0)); // the area beyond the last cell
    setPalette(p);

    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        // The corner button's class is private to Qt and can be told only by its name. eventFilter
        // then does its painting and takes its presses.
        if (QByteArray(b->metaObject()->className()) == "QTableCornerButton") {
            corner_ = b;
            corner_->installEventFilter(this);
        }
    }
    // Mouse and help events reach a header's viewport, not the header, so the filter sits there.
    hheader_->viewport()->installEventFilter(this);
    vheader_->viewport()->installEventFilter(this);

    connect(model_, &GridModel::columnWidthChanged, this, &StringGrid::applyWidth);
    connect(model_, &GridModel::columnWidthsReset, this, &StringGrid::applyWidths);
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &StringGrid::structureAboutToChange);
    connect(model_, &QAbstractItemModel::columnsAboutToBeRemoved, this,
            &StringGrid::structureAboutToChange);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &StringGrid::structureChanged);
    connect(model_, &QAbstractItemModel::columnsRemoved, this, &StringGrid::structureChanged);
    // New sections arrive visible, so section 0 is checked again after each insertion.
    connect(model_, &QAbstractItemModel::rowsInserted, this, &StringGrid::hideFixedSections);
    connect(model_, &QAbstractItemModel::columnsInserted, this, &StringGrid::hideFixedSections);
    connect(hheader_, &QHeaderView::sectionResized, this, &StringGrid::onSectionResized);
    connect(hheader_, &QHeaderView::sectionMoved, this,
            [this](int l, int o, int n) { onSectionMoved(Qt::Horizontal, l, o, n); });
    connect(vheader_, &QHeaderView::sectionMoved, this,
            [this](int l, int o, int n) { onSectionMoved(Qt::Vertical, l, o, n); });

    hideFixedSections();
    applyWidths();
    // A grid always has a current cell; the first one is (1, 1), without an event.
    QSignalBlocker block(selectionModel());
    selectionModel()->setCurrentIndex(model_->index(1, 1), QItemSelectionModel::NoUpdate);
}

void StringGrid::setDefaultRowHeight(int height) {
    rowHeight_ = height;
    // Every shown section takes the new default size at once.
    vheader_->setDefaultSectionSize(height + 1);
    updateGeometries();
    viewport()->update();
}

void StringGrid::setFontSize(int points) {
    QFont f = font();
    f.setPointSize(points);
    setFont(f);
    viewport()->update();
    hheader_->viewport()->update();
    vheader_->viewport()->update();
}

int StringGrid::col() const {
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

int StringGrid::row() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

// Refuses the fixed column and a missing cursor (row() is then -1), and ignores the present
// column, so no event is sent for it. Moving through setCurrentIndex also selects the cell and so
// ends a range, unlike setCurrentCellKeepingSelection.
void StringGrid::setCol(int c) {
    if (c < 1 || c >= model_->cols() || c == col() || row() < 1)
        return;
    setCurrentIndex(model_->index(row(), c));
    scrollTo(currentIndex());
}

void StringGrid::setRow(int r) {
    if (r < 1 || r >= model_->rows() || r == row() || col() < 1)
        return;
    setCurrentIndex(model_->index(r, col()));
    scrollTo(currentIndex());
}

void StringGrid::setCurrentCellKeepingSelection(int c, int r) {
    if (c < 1 || c >= model_->cols() || r < 1 || r >= model_->rows())
        return;
    // NoUpdate moves the cursor and leaves the selection alone; currentChanged still runs and
    // sends cellSelected.
    selectionModel()->setCurrentIndex(model_->index(r, c), QItemSelectionModel::NoUpdate);
    scrollTo(currentIndex());
}

// Takes a position as toGrid gives it, with the headers included. With a title row 20 high, y = 12
// is row 0 and y = 25 asks the header for its position 5, to which the header adds its scroll
// offset. Beyond the last section the header answers -1: the result is false, though c and r are
// written.
bool StringGrid::mouseToCell(QPoint pos, int& c, int& r) const {
    int x = pos.x();
    int y = pos.y();
    r = y < headerHeight() ? 0 : vheader_->logicalIndexAt(y - headerHeight());
    c = x < fixedWidth() ? 0 : hheader_->logicalIndexAt(x - fixedWidth());
    return r >= 0 && c >= 0;
}

void StringGrid::setPlainColours(const QColor& cells, const QColor& fixedCells) {
    plainCells_ = cells;
    plainFixed_ = fixedCells;
    viewport()->update();
}

// Font, pen and clip are set before the interior is drawn, so drawCell_ starts from the grid's
// own. The raised edge and the focus frame come after it and lie on top of whatever it painted.
void StringGrid::paintCell(QPainter& painter, int c, int r, const QRect& rect,
                           const CellState& state) const {
    painter.save();
    painter.setClipRect(rect);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    QColor focusColour = palette().color(QPalette::WindowText);
    if (drawCell_) {
        drawCell_(painter, c, r, rect, state);
    } else {
        QColor fill = state.fixed ? plainFixed_ : plainCells_;
        // The plain colours are the grid's own: the palette's text where it reads on them.
        painter.setPen(legibleTextColour(painter.pen().color(), {fill}));
        focusColour = legibleTextColour(focusColour, {fill});
        // The text colour is settled first because selectionFill is given it together with the
        // highlight.
        if (state.selected)
            fill = selectionFill(fill, state.highlight, painter.pen().color());
        painter.fillRect(rect, fill);
        drawCellText(painter, rect, model_->text(c, r));
    }
    if (state.fixed) {
        // The raised edge of a fixed cell.
        painter.setPen(Qt::white);
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
        // Grey comes after white and so takes the top right and bottom left corners, which both
        // pairs of lines touch.
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomRight());
    }
    if (state.focused) {
        QPen pen(focusColour, 1, Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size; without the
        // adjustment the right and bottom sides would fall outside the clip.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

bool StringGrid::inRange(const QModelIndex& index) const {
    const QItemSelection sel = selectionModel()->selection();
    for (const QItemSelectionRange& range : sel) {
        // A selection of one cell is just the cursor's own and does not count as a range.
        if ((range.width() > 1 || range.height() > 1) && range.contains(index))
            return true;
    }
    return false;
}

// mapTo counts from the widget's outer edge. Taking off the frame puts (0, 0) at the corner cell's
// top left, as mouseToCell expects.
QPoint StringGrid::toGrid(QWidget* from, QPoint pos) const {
    return from->mapTo(this, pos) - QPoint(frameWidth(), frameWidth());
}

void StringGrid::reportPress(QMouseEvent* event, QWidget* from) {
    emit mousePressed(event->button(), event->buttons(), event->modifiers(),
                      toGrid(from, event->position().toPoint()));
}

void StringGrid::reportDoubleClick(QMouseEvent* event, QWidget* from) {
    // doubleClicked comes before mousePressed here, in the same order as for a double-click on the
    // cells.
    emit doubleClicked();
    reportPress(event, from);
}

void StringGrid::mousePressEvent(QMouseEvent* event) {
    // Only the left button starts a range; the right one points at a cell for the
    // context menu.
    if (event->button() == Qt::LeftButton)
        QTableView::mousePressEvent(event);
    if (event->button() == Qt::RightButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid())
            pointAt(index.column(), index.row());
    }
    // Last, so that a receiver sees the cursor and selection as this press left them.
    reportPress(event, viewport());
}

// Moves the cursor for a right press. Column 0 stands for the whole row: a press on row 5 with the
// cursor in column 3 goes to column 3 of row 5, and with no cursor to column 1. Row 0 and a grid
// without a cell column are ignored.
void StringGrid::pointAt(int c, int r) {
    if (r < 1 || r >= model_->rows() || c < 0 || c >= model_->cols() || model_->cols() < 2)
        return;
    // The fixed column points at its row: the cursor keeps its column.
    const QModelIndex index = model_->index(r, c != 0 ? c : std::max(col(), 1));
    // Going on would reach ClearAndSelect, which could shrink a range to this one cell.
    if (index == currentIndex())
        return;
    // A range stays as it is when the press is inside it: its commands take it whole.
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        const bool several = range.width() > 1 || range.height() > 1;
        if (several && range.top() <= r && r <= range.bottom() &&
            (c == 0 || (range.left() <= c && c <= range.right())))
            return;
    }
    // Outside every range the old selection goes; the move sends cellSelected through
    // currentChanged.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    emit doubleClicked();
    // Handled as another press and not passed to QTableView's own double-click, so for the left
    // button the selection works as on a single click.
    mousePressEvent(event);
}

bool StringGrid::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Sent before the view handles the key, so a receiver still finds the cursor where it was
        // when the key went down.
        emit keyTyped(key->key(), key->modifiers(), key->text());
    }
    return QTableView::event(event);
}

bool StringGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (showHint_)
            QToolTip::showText(help->globalPos(), hint_, viewport());
        else
            QToolTip::hideText();
        // Taking the event keeps Qt from showing a cell's own tool tip; one hint serves the whole
        // grid.
        return true;
    }
    return QTableView::viewportEvent(event);
}

bool StringGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == corner_) {
        if (event->type() == QEvent::Paint) {
            QPainter painter(corner_);
            CellState state;
            state.fixed = true;
            QRect rect = corner_->rect();
            // The same geometry as in GridHeader::paintSection, so the corner's edge and lines
            // meet those of the headers.
            paintCell(painter, 0, 0, rect.adjusted(0, 0, -1, -1), state);
            painter.setPen(gridLineColour(this));
            painter.drawLine(rect.topRight(), rect.bottomRight());
            painter.drawLine(rect.bottomLeft(), rect.bottomRight());
            // Taken, or the button would paint itself over the cell.
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (event->type() == QEvent::MouseButtonDblClick)
                reportDoubleClick(mouse, corner_);
            else
                reportPress(mouse, corner_);
            // Taken as well: Qt's corner button would select all cells on a click.
            return true;
        }
    }
    // Reached for both header viewports and the corner, whose paint and press events have returned
    // above.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (showHint_)
            QToolTip::showText(help->globalPos(), hint_, static_cast<QWidget*>(watched));
        else
            QToolTip::hideText();
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void StringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (structureDepth_ > 0)
        return; // reported once the removal is complete and the counts are right
    // Row 0 and column 0 are titles, not cells, and are never reported as selected.
    if (current.isValid() && current.row() >= 1 && current.column() >= 1)
        emit cellSelected(current.column(), current.row());
}

// Counts the removals under way; only the outermost notes where the cursor was, and
// structureChanged compares when the count is back at 0.
void StringGrid::structureAboutToChange() {
    if (structureDepth_++ == 0)
        currentBefore_ = currentIndex();
}

void StringGrid::structureChanged() {
    if (--structureDepth_ > 0)
        return;
    QModelIndex now = currentIndex();
    // Compared by position: a cursor that ends at the same row and column sends nothing, even if
    // another cell has moved there.
    bool moved = now.row() != currentBefore_.row() || now.column() != currentBefore_.column();
    if (moved && now.isValid() && now.row() >= 1 && now.column() >= 1)
        emit cellSelected(now.column(), now.row());
}

void StringGrid::setRowsShown(const std::vector<unsigned char>& shown) {
    QHeaderView* header = verticalHeader();
    // Each hidden section resizes the header; with its updates on that costs the whole
    // header every time (quadratic over a large catalogue).
    header->setUpdatesEnabled(false);
    const int rows = model_->rows();
    for (int r = 1; r < rows; ++r) {
        // Rows past the end of the vector are shown, so an empty one shows every row. With {1, 0,
        // 1} and five rows only row 1 is hidden; entry 0 is not read.
        const bool hide =
            static_cast<size_t>(r) < shown.size() && shown[static_cast<size_t>(r)] == 0;
        if (header->isSectionHidden(r) != hide)
            header->setSectionHidden(r, hide);
    }
    header->setUpdatesEnabled(true);
    viewport()->update();
}

void StringGrid::hideFixedSections() {
    if (!isRowHidden(0))
        setRowHidden(0, true);
    if (!isColumnHidden(0))
        setColumnHidden(0, true);
}

void StringGrid::applyWidth(int c, int width) {
    // Column 0 is no section but the thickness of the vertical header, which the view reads again
    // from its size hint.
    if (c == 0) {
        updateGeometries();
        return;
    }
    // Compared with the line's pixel: a width of 64 is already in place when the section measures
    // 65.
    if (c >= hheader_->count() || hheader_->sectionSize(c) == width + 1)
        return;
    // Keeps onSectionResized from taking this for a drag, which would write the width back and
    // later send columnResized.
    applying_ = true;
    hheader_->resizeSection(c, width + 1);
    applying_ = false;
}

void StringGrid::applyWidths() {
    applying_ = true;
    // Resizing sections one by one while the header updates is quadratic.
    hheader_->setUpdatesEnabled(false);
    // The smaller count keeps the loop within both the model and the header while they differ.
    int n = std::min(model_->cols(), hheader_->count());
    for (int c = 1; c < n; ++c) {
        int size = model_->colWidth(c) + 1;
        if (hheader_->sectionSize(c) != size)
            hheader_->resizeSection(c, size);
    }
    hheader_->setUpdatesEnabled(true);
    applying_ = false;
    updateGeometries();
    viewport()->update();
}

// commitData goes through the delegate's setModelData to commitCell, so it must run while the
// editor still holds its text. NoHint then closes the editor without moving to another cell.
void StringGrid::commitEditing() {
    if (state() != QAbstractItemView::EditingState)
        return;
    QWidget* editor = indexWidget(currentIndex());
    if (editor == nullptr)
        return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// No value means that nothing is being edited; an empty string means an editor whose text is
// empty.
std::optional<QString> StringGrid::editorText() const {
    if (state() != QAbstractItemView::EditingState)
        return std::nullopt;
    const auto* editor = qobject_cast<const QLineEdit*>(indexWidget(currentIndex()));
    if (editor == nullptr)
        return std::nullopt;
    return editor->text();
}

void StringGrid::cancelEditing() {
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

// With an owner's function set, the grid writes nothing itself: storing the text in the model is
// left to that function. Otherwise the model takes it directly.
void StringGrid::commitCell(int c, int r, const QString& text) {
    if (commitCell_)
        commitCell_(c, r, text);
    else
        model_->setData(model_->index(r, c), text, Qt::EditRole);
}

void StringGrid::onSectionResized(int logical, int oldSize, int newSize) {
    // Hiding section 0 reports it as resized to 0: never a width.
    if (applying_ || logical <= 0 || hheader_->isSectionHidden(logical))
        return;
    // try_emplace keeps the first width of a drag: going from 64 by way of 70 to 80 leaves 64 here
    // for finishResize.
    resizedFrom_.try_emplace(logical, oldSize - 1);
    // The model answers with columnWidthChanged; the flag keeps a resize that follows from being
    // recorded again.
    applying_ = true;
    model_->setColWidth(logical, newSize - 1);
    applying_ = false;
}

void StringGrid::finishResize() {
    std::map<int, int> resized;
    // Emptied before any signal goes out, so a receiver that changes widths does not alter the map
    // being walked.
    resized.swap(resizedFrom_);
    for (const auto& [c, oldWidth] : resized) {
        // A column dragged back to its old width sends nothing, and one no longer in the model is
        // skipped.
        if (c < model_->cols() && model_->colWidth(c) != oldWidth)
            emit columnResized(c, oldWidth, model_->colWidth(c));
    }
}

void StringGrid::onSectionMoved(Qt::Orientation orientation, int logical, int oldVisual,
                                int newVisual) {
    if (moving_)
        return;
    // The header only shows where the section was dropped; the data moves instead, so
    // visual and logical order stay the same and a section number is always the grid's.
    GridHeader* header = orientation == Qt::Horizontal ? hheader_ : vheader_;
    // moveSection sends sectionMoved again for the way back; the flag makes that call return at
    // the top.
    moving_ = true;
    header->moveSection(newVisual, oldVisual);
    moving_ = false;
    // A drop before the first column or row lands at 1, since 0 is fixed. Dragging column 2 to
    // place 4 puts the header back, then calls moveColumn(2, 4).
    int to = std::max(1, newVisual);
    if (logical < 1 || to == logical)
        return;
    if (orientation == Qt::Horizontal) {
        model_->moveColumn(logical, to);
        // Sent once the model has moved, so a receiver reads the new order.
        emit columnMoved(logical, to);
    } else {
        model_->moveRow(logical, to);
        emit rowMoved(logical, to);
    }
}
