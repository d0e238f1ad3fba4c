// The filter of the main window: the bar above the grid, its text and the columns'
// value lists deciding the rows shown (document/filter.h), and the count of them. The
// grid hides the other rows; the cells, the file and the history never see a filter.

#include "app/panels/filterbar.h"
#include "app/trahat.h"
#include "platform/eventhook.h"

#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolTip>
#include <QVBoxLayout>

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
    filterBar->edit->setFocus(Qt::ShortcutFocusReason);
    filterBar->edit->selectAll();
}

void TRahat::closeFilter() {
    if (!filterOn() && filterBar->isHidden())
        return;
    filterBar->edit->clear();
    filterBar->message->clear();
    filterBar->count->clear();
    filterBar->hide();
    valueFilters_.clear();
    setRowMap(std::nullopt);
}

void TRahat::applyFilter() {
    st->commitEditing();
    const ParsedFilter parsed = parseFilter(filterBar->text(), *st->model());
    filterBar->message->setText(parsed.message);
    if (parsed.terms.empty() && valueFilters_.empty()) {
        setRowMap(std::nullopt);
        return;
    }
    setRowMap(filterRows(*st->model(), parsed, valueFilters_));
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
        const RowCounts counts = countRows(*st->model(), rowMap_.flags());
        filterBar->count->setText(
            QStringLiteral("%1 / %2 riviä").arg(counts.shown).arg(counts.total));
    } else {
        filterBar->count->clear();
    }
    // The cursor never stays on a row that is not shown.
    if (!rowMap_.shown(st->row()))
        toFirstShownRow();
    repaintGrid();
}

void TRahat::toFirstShownRow() {
    for (int r = 1; r < st->rowCount(); ++r) {
        if (rowMap_.shown(r)) {
            st->setCol(1);
            st->setRow(r);
            st->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

bool TRahat::revealRow(int r) {
    if (rowMap_.shown(r))
        return false;
    closeFilter();
    dialogs_.information(QStringLiteral("Löytynyt rivi ei näkynyt: suodatin poistettiin."));
    return true;
}

void TRahat::followRowOperation(const std::function<void(RowMap&)>& change) {
    if (!rowMap_.active())
        return;
    change(rowMap_);
    showRowMap();
}

void TRahat::refilterShowing(std::optional<QPoint> where) {
    if (!rowMap_.active())
        return;
    RowFlags flags =
        filterRows(*st->model(), parseFilter(filterBar->text(), *st->model()), valueFilters_);
    if (where && where->y() >= 1 && static_cast<size_t>(where->y()) < flags.size()) {
        flags[static_cast<size_t>(where->y())] = 1;
        showMarkerRows(*st->model(), flags);
    }
    setRowMap(std::move(flags));
}
