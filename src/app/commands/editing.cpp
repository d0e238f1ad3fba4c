// The editing commands of the main window: rows, columns, titles, widths, the font size
// and the unsaved-changes flag.

#include "app/editing.h"
#include "app/trahat.h"
#include "catalogue/history.h"
#include "catalogue/sort.h"
#include "catalogue/steps/cellstep.h"
#include "catalogue/steps/columnsteps.h"
#include "catalogue/steps/fontsizestep.h"
#include "catalogue/steps/rangesteps.h"
#include "catalogue/steps/rowsteps.h"
#include "catalogue/steps/sortstep.h"
#include "document/cataloguedocument.h"
#include "files/clipboardtext.h"
#include "files/worksheet.h"
#include "platform/convert.h"
#include "platform/gridrules.h"
#include "platform/textwidths.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QString>

void TRahat::lisaarivi() {
    if (st->rowCount() > kMaxRowsForInsert) {
        dialogs_.information(QStringLiteral("Rivejä ei voi lisätä enempää"));
        return;
    }
    const int k = look.SelectedRow + 1;
    history->push(new InsertRowStep(*st->model(), k));
    followRowOperation([k](RowMap& map) { map.rowInserted(k); });
}

void TRahat::poistarivi() {
    if (look.SelectedRow == 0 || st->rowCount() == 2)
        return;
    // The rows below move up; when the last row goes, the grid moves the cursor up.
    const int k = look.SelectedRow;
    history->push(new RemoveRowStep(*st->model(), k));
    followRowOperation([k](RowMap& map) { map.rowRemoved(k); });
}

void TRahat::lisaasarake() {
    if (st->colCount() > kMaxColsForInsert) {
        dialogs_.information(QStringLiteral("Sarakkeita ei voi lisätä enempää!"));
        return;
    }
    if (look.SelectedCol == 0)
        return;
    int k = look.SelectedCol;
    // The column and its title are one step.
    history->beginGroup(QStringLiteral("Lisää sarake"));
    struct EndGroup {
        CatalogueHistory* history;
        ~EndGroup() { history->endGroup(); }
    } endGroup{history};
    // The new column takes the cursor's place; the cursor stays, now in the new column.
    history->push(new InsertColumnStep(*st->model(), k, kNewColumnWidth));
    widenToFit();
    QString title;
    if (dialogs_.input(QStringLiteral("Lisää sarake"), QStringLiteral("Anna sarakkeen otsikko?"),
                       title))
        history->push(
            new CellStep(*st->model(), k, 0, toCp1252(title), QStringLiteral("Lisää sarake")));
}

void TRahat::poistasarake() {
    int k = look.SelectedCol;
    if (k == 0)
        return;
    QString question = QStringLiteral("Poista sarake? \n\n\"") + st->model()->text(k, 0) + '"';
    if (dialogs_.message(question, MsgType::Confirmation, MsgButton::OK | MsgButton::Cancel) !=
        MsgButton::OK)
        return;
    if (st->colCount() < 3)
        return;
    setOuterWidth(outerWidth() - (st->colWidth(k) + 1));
    history->push(new RemoveColumnStep(*st->model(), k));
}

void TRahat::tarkis(Qt::MouseButton, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                    QPoint pos) {
    widenToFit();
    bool rightAlone =
        buttons == Qt::RightButton &&
        (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (!rightAlone || pos.y() > st->defaultRowHeight())
        return;
    int c = 0;
    int r = 0;
    if (!st->mouseToCell(pos, c, r) || c < 0)
        return;
    QString title = st->model()->text(c, 0);
    if (dialogs_.input(QStringLiteral("Sarakkeen otsikko"), QStringLiteral("Sarake %1:").arg(c),
                       title))
        doc_->editCell(c, 0, toCp1252(title), QStringLiteral("Muuta otsikko"));
}

void TRahat::tasoita() {
    // One measurer for every column: each character and pair is measured once.
    TextWidths measure(st->font());
    std::vector<ColumnWidthsStep::Width> widths;
    for (int c = 1; c < st->colCount(); ++c)
        widths.push_back({c, measure.widestInColumn(*st->model(), c) + 5});
    history->push(
        new ColumnWidthsStep(*st->model(), std::move(widths), QStringLiteral("Optimi leveys")));
}

void TRahat::vaihdafontti() {
    if (fontti->text().isEmpty() || fontti->text().startsWith(' '))
        fontti->setText(QStringLiteral("10"));
    std::optional<int> size = strToInt(fontti->text());
    if (!size) {
        fontti->setText(QString::number(doc_->fontSize()));
        return;
    }
    int n = std::clamp(*size, kMinFontSize, kMaxFontSize);
    CatalogueDocument* doc = doc_;
    if (n == doc->fontSize())
        applyFontSize(n);
    else
        history->push(
            new FontSizeStep(doc->fontSize(), n, [doc](int size) { doc->setFontSize(size); }));
}

void TRahat::applyFontSize(int n) {
    fontti->setText(QString::number(n));
    st->setDefaultRowHeight(rowHeightForFontSize(n));
    st->setFontSize(n);
}

void TRahat::muokattu(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    // Copying in the in-place editor changes nothing.
    if (key == Qt::Key_C && modifiers == Qt::ControlModifier)
        return;
    if (isCharacterKey(key, modifiers, text))
        doc_->noteTypedKey();
}

void TRahat::undoStep() {
    // The rows the step changed are shown: nothing hidden changes unseen.
    const std::optional<QPoint> where = history->undo(&rowMap_);
    followRowOperation([](RowMap&) {});
    followStep(where);
}

void TRahat::redoStep() {
    const std::optional<QPoint> where = history->redo(&rowMap_);
    followRowOperation([](RowMap&) {});
    followStep(where);
}

void TRahat::followStep(std::optional<QPoint> where) {
    if (!where)
        return;
    // The cursor goes to what the step changed; the picture panel follows the row as it
    // does for any selection, also when the cursor was there already.
    const int c = where->x() >= 1 ? std::min(where->x(), st->colCount() - 1) : st->col();
    int r = where->y() >= 1 ? std::min(where->y(), st->rowCount() - 1) : st->row();
    // A removed row's place may now hold a row the filter hides.
    if (const int shown = rowMap_.nearestShown(r); shown > 0)
        r = shown;
    const int colBefore = st->col();
    const int rowBefore = st->row();
    st->setCol(c);
    st->setRow(r);
    if (st->col() == colBefore && st->row() == rowBefore)
        aseta(st->col(), st->row());
    repaintGrid();
}

QRect TRahat::selectedRange() const {
    QRect range(st->col(), st->row(), 1, 1);
    const QItemSelection selection = st->selectionModel()->selection();
    if (!selection.isEmpty()) {
        const QItemSelectionRange& first = selection.first();
        range = QRect(QPoint(first.left(), first.top()), QPoint(first.right(), first.bottom()));
        for (const QItemSelectionRange& more : selection)
            range |= QRect(QPoint(more.left(), more.top()), QPoint(more.right(), more.bottom()));
    }
    // The title row and the fixed column are never part of a range.
    return range & QRect(QPoint(1, 1), QPoint(st->colCount() - 1, st->rowCount() - 1));
}

void TRahat::copyRange() {
    st->commitEditing();
    const QRect range = selectedRange();
    if (range.isEmpty())
        return;
    const GridModel& cells = *st->model();
    CellRows rows;
    for (int r = range.top(); r <= range.bottom(); ++r) {
        // Under a filter only the rows shown are taken.
        if (!rowMap_.shown(r))
            continue;
        QStringList row;
        for (int c = range.left(); c <= range.right(); ++c)
            row.append(fromCp1252(cells.cell(c, r)));
        rows.push_back(std::move(row));
    }
    QGuiApplication::clipboard()->setText(toClipboardText(rows));
}

void TRahat::cutRange() {
    copyRange();
    const QRect range = selectedRange();
    if (range.isEmpty())
        return;
    if (!filterOn()) {
        history->push(
            new CutStep(*st->model(), range.left(), range.top(), range.width(), range.height()));
        return;
    }
    // Each run of rows shown is emptied; rows a filter hides keep their texts.
    history->beginGroup(QStringLiteral("Leikkaa"));
    for (int top = range.top(); top <= range.bottom(); ++top) {
        int bottom = top;
        while (bottom <= range.bottom() && rowMap_.shown(bottom))
            ++bottom;
        if (bottom > top)
            history->push(
                new CutStep(*st->model(), range.left(), top, range.width(), bottom - top));
        top = bottom;
    }
    history->endGroup();
}

void TRahat::pasteRange() {
    st->commitEditing();
    const QString text = QGuiApplication::clipboard()->text();
    const int c = std::max(st->col(), 1);
    const int r = std::max(st->row(), 1);
    // The range is read within what the grid can hold from the cursor, and reading stops
    // at the first row, column or text past it: a huge clipboard is never held as cells.
    // Under a filter the texts go into the rows shown from the cursor down, one text row
    // to a row shown, and past the last of them into new rows at the end; a row the
    // filter hides is never written.
    const qsizetype newRows = std::max(st->rowCount(), kMaxRowsForInsert + 1) - st->rowCount();
    std::vector<int> shownRows = rowMap_.shownFrom(r, size_t(kMaxRowsForInsert) + 1);
    const qsizetype mostRows = filterOn() ? qsizetype(shownRows.size()) + newRows
                                          : std::max(st->rowCount(), kMaxRowsForInsert + 1) - r;
    const qsizetype mostCols = std::max(st->colCount(), kMaxColsForInsert + 1) - c;
    // The text is read twice: first to check that it fits and to measure it, then once
    // more as the paste writes it into the grid. The cells are never held twice (as a
    // block and in the grid), and a refused paste holds none.
    bool textTooLong = false;
    auto readCells = [&](const std::function<void()>& row,
                         const std::function<void(std::string_view)>& cell) {
        return readClipboardText(text, mostRows, mostCols, row, [&](QStringView view) {
            const std::string bytes = toCp1252(view.toString());
            textTooLong = bytes.size() > size_t(worksheet::kMaxTextBytes);
            if (!textTooLong)
                cell(bytes);
            return !textTooLong;
        });
    };
    int rows = 0;
    int widest = 0;
    int width = 0;
    const bool fits = text.size() <= kMostPastedChars &&
                      readCells(
                          [&] {
                              ++rows;
                              width = 0;
                          },
                          [&](std::string_view) { widest = std::max(widest, ++width); });
    if (!fits) {
        const QString why = textTooLong
                                ? QStringLiteral("solussa voi olla enintään %1 merkkiä.")
                                      .arg(worksheet::kMaxTextBytes)
                                : QStringLiteral("rivejä voi olla enintään %1 ja sarakkeita %2.")
                                      .arg(kMaxRowsForInsert + 1)
                                      .arg(kMaxColsForInsert + 1);
        dialogs_.information(QStringLiteral("Liitettävä alue ei mahdu taulukkoon: ") + why);
        return;
    }
    if (rows == 0)
        return;
    const CellSource cells = [&](const std::function<void(int)>& row,
                                 const std::function<void(std::string_view)>& cell) {
        int i = 0;
        readCells([&] { row(i++); }, cell);
    };
    TargetRows targets{r, {}};
    if (filterOn()) {
        shownRows.resize(std::min(shownRows.size(), size_t(rows)));
        for (int end = st->rowCount(); int(shownRows.size()) < rows; ++end)
            shownRows.push_back(end);
        targets = TargetRows::of(std::move(shownRows));
    }
    history->push(new PasteStep(*st->model(), c, std::move(targets), cells, rows, widest));
    // Rows the paste added are shown.
    followRowOperation([this](RowMap& map) { history->followLastStep(map); });
    widenToFit();
}

void TRahat::sortRows(SortOrder order) {
    st->commitEditing();
    const int c = st->col();
    if (c < 1 || st->rowCount() < 3)
        return;
    const std::vector<int> rowOrder = sortedRowOrder(*st->model(), c, order);
    auto* step =
        new SortStep(*st->model(), rowOrder, st->row(),
                     order == SortOrder::Ascending ? QStringLiteral("Lajittele nousevasti")
                                                   : QStringLiteral("Lajittele laskevasti"));
    history->push(step);
    // Rows a filter hides move with their rows, inside their sections.
    followRowOperation([&rowOrder](RowMap& map) { map.rowsReordered(0, rowOrder); });
    // The cursor stays on the item it was on, wherever the sort took it.
    if (step->where().y() >= 1)
        st->setRow(step->where().y());
    repaintGrid();
}

void TRahat::sortAscending() {
    sortRows(SortOrder::Ascending);
}

void TRahat::sortDescending() {
    sortRows(SortOrder::Descending);
}

void TRahat::focusSearch() {
    hae->setFocus(Qt::ShortcutFocusReason);
    hae->selectAll();
}
