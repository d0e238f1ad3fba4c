// The filter of the main window: the bar above the grid, its text and the columns'
// value lists deciding the rows shown (document/filter.h), and the count of them. The
// grid hides the other rows; the cells, the file and the history never see a filter.

#include "app/panels/filterbar.h"
#include "app/panels/valuelist.h"
#include "app/trahat.h"
#include "platform/eventhook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPolygon>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The first data row shown, or 0 when none is.
int firstShownRow(const RowMap& map, int rows) {
    for (int r = 1; r < rows; ++r) {
        if (map.shown(r))
            return r;
    }
    return 0;
}

// Where a popup of `size` wanted at `wanted` goes so that it stays whole on the screen:
// moved in from the screen's edges, and above `aboveY` when it would run off the bottom.
QPoint placedOnScreen(QPoint wanted, QSize size, int aboveY) {
    const QScreen* screen = QGuiApplication::screenAt(wanted);
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    QPoint at = wanted;
    if (at.y() + size.height() > area.bottom() + 1 && aboveY - size.height() >= area.top())
        at.setY(aboveY - size.height());
    at.setX(
        std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    at.setY(
        std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    return at;
}

} // namespace

void TRahat::connectFilter() {
    filterBar = new FilterBar(centralWidget());
    filterBar->hide();
    // Between the top bar and the grid.
    static_cast<QVBoxLayout*>(centralWidget()->layout())->insertWidget(1, filterBar);
    bind(filterAction, &TRahat::showFilterBar);
    connect(filterBar, &FilterBar::textChanged, this,
            [this] { command([this] { applyFilter(); }); });
    connect(filterBar, &FilterBar::closeRequested, this, [this] {
        command([this] {
            closeFilter();
            st->setFocus(Qt::OtherFocusReason);
        });
    });
    connect(filterBar, &FilterBar::downRequested, this,
            [this] { command([this] { toFirstShownRow(); }); });
    valueList = new ValueList(this);
    connect(valueList, &ValueList::accepted, this, [this] { command([this] { valuesChosen(); }); });
    connect(filterBar, &FilterBar::valuesRequested, this,
            [this] { command([this] { openValueList(st->col()); }); });
    // A press on a title's mark opens its value list.
    connect(st, &StringGrid::mousePressed, this,
            [this](Qt::MouseButton button, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint pos) {
                int c = 0;
                int r = 0;
                if (button == Qt::LeftButton && filterBar->isVisible() &&
                    st->mouseToCell(pos, c, r) && r == 0 && c >= 1 &&
                    valueMarkRect(c).contains(pos))
                    command([this, c] { openValueList(c); });
            });
    // A sum over the rows shown says so where the pointer rests on it.
    onEvent(st->viewport(), QEvent::ToolTip, [this](QEvent* event) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex at = st->indexAt(help->pos());
        if (filterOn() && at.isValid() && st->model()->cell(at.column(), at.row()) == kSumMarker)
            QToolTip::showText(help->globalPos(), QStringLiteral("Näkyvien rivien summa"), st);
    });
}

void TRahat::showFilterBar() {
    filterBar->show();
    st->horizontalHeader()->viewport()->update(); // the titles get their marks
    filterBar->edit->setFocus(Qt::ShortcutFocusReason);
    filterBar->edit->selectAll();
}

void TRahat::closeFilter() {
    if (!filterOn() && filterBar->isHidden())
        return;
    filterBar->edit->clear();
    filterBar->message->clear();
    filterBar->count->clear();
    filterBar->values->clear();
    filterBar->hide();
    valueFilters_.clear();
    filteredColumns_.clear();
    setRowMap(std::nullopt);
    st->horizontalHeader()->viewport()->update();
}

void TRahat::applyFilter() {
    st->commitEditing();
    const ParsedFilter parsed = parseFilter(filterBar->text(), *st->model());
    filterBar->message->setText(parsed.message);
    filterBar->values->setText(valueFiltersText(*st->model(), valueFilters_));
    // Every column the filter decides by is marked in its title, typed terms too.
    filteredColumns_ = filteredColumns(parsed, valueFilters_);
    st->horizontalHeader()->viewport()->update();
    if (parsed.terms.empty() && valueFilters_.empty()) {
        setRowMap(std::nullopt);
        return;
    }
    // The window keeps answering while a large catalogue is filtered: events are
    // handled between slices of rows once a while has passed, and a key that changes
    // the text ends this run (the next pause filters the newer text). Anything else that
    // changed the catalogue meanwhile has the filter run again.
    const QString text = filterBar->text();
    const uint64_t stamp = st->model()->stamp();
    bool stale = false;
    bool changed = false;
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    RowCounts counts;
    RowFlags flags = filterRows(
        *st->model(), parsed, valueFilters_,
        [&] {
            if (sinceEvents.elapsed() < filterAnswerEveryMs)
                return false;
            QCoreApplication::processEvents();
            sinceEvents.restart();
            stale = filterBar->text() != text;
            changed = st->model()->stamp() != stamp;
            return stale || changed;
        },
        &counts, &rowKinds_);
    if (stale)
        return;
    if (changed) {
        applyFilter();
        return;
    }
    rowMap_.set(std::move(flags), counts);
    showRowMap();
}

void TRahat::setRowMap(std::optional<RowFlags> flags) {
    if (flags)
        rowMap_.set(std::move(*flags));
    else
        rowMap_.clear();
    showRowMap();
}

void TRahat::showRowMap() {
    rowMap_.resize(st->rowCount());
    shownSums_.countOnly(&rowMap_.flags());
    st->setRowsShown(rowMap_.flags());
    if (rowMap_.active()) {
        const RowCounts counts =
            rowMap_.counts() ? *rowMap_.counts() : countRows(*st->model(), rowMap_.flags());
        filterBar->count->setText(rowCountText(counts, true));
    } else {
        filterBar->count->clear();
    }
    showCounts();
    // The cursor never stays on a row that is not shown; the focus stays where the
    // user types.
    if (!rowMap_.shown(st->row())) {
        const int r = firstShownRow(rowMap_, st->rowCount());
        if (r > 0) {
            st->setCol(1);
            st->setRow(r);
        }
    }
    repaintGrid();
    refreshGallery();
}

void TRahat::toFirstShownRow() {
    const int r = firstShownRow(rowMap_, st->rowCount());
    if (r <= 0)
        return;
    st->setCol(1);
    st->setRow(r);
    st->setFocus(Qt::OtherFocusReason);
}

void TRahat::openValueList(int c) {
    if (c < 1 || c >= st->colCount())
        return;
    st->commitEditing();
    const std::set<std::string>* checked = nullptr;
    for (const ValueFilter& v : valueFilters_) {
        if (v.col == c)
            checked = &v.allowed;
    }
    // The counts are of the rows the other filters let through.
    const FilterWithout others =
        filterWithoutColumn(parseFilter(filterBar->text(), *st->model()), valueFilters_, c);
    std::optional<RowFlags> passing;
    if (!others.empty())
        passing = filterRows(*st->model(), others.text, others.values);
    valueList->setValues(c, st->model()->text(c, 0),
                         columnValues(*st->model(), c, passing ? &*passing : nullptr), checked);
    const QRect mark = valueMarkRect(c);
    const QPoint below = st->mapToGlobal(QPoint(mark.right() - valueList->width(), mark.bottom()));
    valueList->move(placedOnScreen(below, valueList->size(), st->mapToGlobal(mark.topLeft()).y()));
    valueList->show();
    valueList->search->setFocus(Qt::PopupFocusReason);
}

void TRahat::valuesChosen() {
    const int c = valueList->column();
    std::erase_if(valueFilters_, [c](const ValueFilter& v) { return v.col == c; });
    if (!valueList->allChecked())
        valueFilters_.push_back({c, valueList->checkedValues()});
    if (!filterBar->isVisible())
        filterBar->show();
    applyFilter();
    st->horizontalHeader()->viewport()->update();
}

QRect TRahat::valueMarkRect(int c) const {
    const QHeaderView* header = st->horizontalHeader();
    const int left = st->fixedWidth() + header->sectionViewportPosition(c);
    const int width = std::min(14, st->colWidth(c));
    return QRect(left + st->colWidth(c) - width, 0, width, st->headerHeight());
}

void TRahat::paintValueMark(QPainter& painter, int c, const QRect& rect) {
    if (c < 1 || filterBar == nullptr || !filterBar->isVisible())
        return;
    const bool filtered = filteredColumns_.contains(c);
    const int size = std::min({10, rect.width() - 2, rect.height() - 4});
    if (size < 4)
        return;
    const QPoint top(rect.right() - size - 1, rect.center().y() - size / 4);
    const QPolygon arrow({top, top + QPoint(size, 0), top + QPoint(size / 2, size / 2)});
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(painter.pen().color());
    painter.setBrush(filtered ? QBrush(painter.pen().color()) : QBrush());
    painter.drawPolygon(arrow);
    if (filtered) {
        // The title of a filtered column is underlined as well.
        painter.drawLine(rect.left() + 2, rect.bottom() - 1, rect.right() - size - 3,
                         rect.bottom() - 1);
    }
    painter.restore();
}
