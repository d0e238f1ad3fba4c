// "Muokkaa" > "Etsi ja korvaa…" (Ctrl+H), "Täytä valinta" (Ctrl+Enter) and "Täytä alas"
// (Ctrl+D): many cells changed at once, each change one step of the history, never a
// title, a marker cell or a row the filter hides (document/replace.h).

#include "app/panels/replacebar.h"
#include "app/trahat.h"
#include "catalogue/history.h"
#include "platform/convert.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// Wires the replace bar and the two fill commands to the document. Each action first settles an
// open cell editor where the result depends on it, then builds a CellScope from the bar or the
// selection, and lets doc_ or a search function do the work. After a change that touched cells,
// the row map is brought in step with the history's last entry. The replacer is built afresh from
// the bar's options each time and checked with valid() before use, its error going to the status
// text.
void TRahat::connectReplace() {
    replaceBar = new ReplaceBar(centralWidget());
    replaceBar->hide();
    // Between the filter bar and the grid.
    auto* layout = static_cast<QVBoxLayout*>(centralWidget()->layout());
    // Inserting at the grid's own index pushes the grid down one place: with the grid at 2, the
    // bar takes 2 and the grid moves to 3. The cast above relies on the central widget having a
    // QVBoxLayout.
    layout->insertWidget(layout->indexOf(st), replaceBar);
    bind(replaceAction, &TRahat::showReplaceBar);
    bind(fillSelectionAction, &TRahat::fillSelection);
    bind(fillDownAction, &TRahat::fillDown);
    connect(replaceBar, &ReplaceBar::searchChanged, this,
            [this] { command([this] { countReplaceMatches(); }); });
    connect(replaceBar, &ReplaceBar::findNextRequested, this,
            [this] { command([this] { findNextReplaceMatch(); }); });
    connect(replaceBar, &ReplaceBar::replaceRequested, this,
            [this] { command([this] { replaceCurrent(); }); });
    connect(replaceBar, &ReplaceBar::replaceAllRequested, this,
            [this] { command([this] { replaceEverywhere(); }); });
    connect(replaceBar, &ReplaceBar::closeRequested, this, [this] {
        replaceBar->hide();
        st->setFocus(Qt::OtherFocusReason);
    });
}

void TRahat::showReplaceBar() {
    // Text still in the cell editor must reach the model first, or the count below would miss it.
    st->commitEditing();
    const QRect range = selectedRange();
    // One selected cell is just the cursor, so 1 × 1 means the whole catalogue; 2 columns × 3 rows
    // gives 6 and limits the search to the selection.
    replaceBar->setScope(range.width() * range.height() > 1 ? ReplaceBar::Scope::Selection
                                                            : ReplaceBar::Scope::Catalogue);
    replaceBar->show();
    replaceBar->find->setFocus(Qt::ShortcutFocusReason);
    replaceBar->find->selectAll();
    countReplaceMatches();
}

CellScope TRahat::replaceScope() const {
    // A null pointer means no filter is on; otherwise the flags belong to rowMap_, so the scope
    // must not outlive them.
    const RowFlags* shown = filterOn() ? &rowMap_.flags() : nullptr;
    CellScope scope = CellScope::catalogue(*st->model(), shown);
    switch (replaceBar->chosenScope()) {
    case ReplaceBar::Scope::Catalogue:
        break;
    case ReplaceBar::Scope::Column:
        // Column 0 is kept out: with the cursor there, column 1 is searched instead.
        scope.left = scope.right = std::max(st->col(), 1);
        break;
    case ReplaceBar::Scope::Selection: {
        const QRect range = selectedRange();
        // The whole scope is overwritten here, so the row flags must be handed over again. QRect's
        // edges are inclusive: left 2 with width 2 gives right 3.
        scope = {range.left(), range.top(), range.right(), range.bottom(), shown};
        break;
    }
    }
    return scope;
}

void TRahat::countReplaceMatches() {
    // Done before the early returns, so the control follows the filter even while the search text
    // is invalid.
    replaceBar->shownRowsOnly->setVisible(filterOn());
    const CellReplacer replacer(replaceBar->options());
    if (!replacer.valid()) {
        replaceBar->status->setText(replacer.error());
        return;
    }
    const FindOptions options = replaceBar->options();
    // An empty search text is let through only together with wholeCell; otherwise the status is
    // emptied instead of showing a count.
    if (options.find.isEmpty() && !options.wholeCell) {
        replaceBar->status->clear();
        return;
    }
    replaceBar->status->setText(
        matchCountText(countMatches(*st->model(), replacer, replaceScope())));
}

void TRahat::findNextReplaceMatch() {
    const CellReplacer replacer(replaceBar->options());
    if (!replacer.valid()) {
        replaceBar->status->setText(replacer.error());
        return;
    }
    const std::optional<std::pair<int, int>> next =
        nextMatch(*st->model(), replacer, replaceScope(), st->col(), st->row());
    if (!next) {
        replaceBar->status->setText(QStringLiteral("Ei osumia."));
        return;
    }
    // The selection stays what the scope was chosen from; only the cursor moves.
    st->setCurrentCellKeepingSelection(next->first, next->second);
}

void TRahat::replaceCurrent() {
    st->commitEditing();
    const CellReplacer replacer(replaceBar->options());
    if (!replacer.valid()) {
        replaceBar->status->setText(replacer.error());
        return;
    }
    const CellScope scope = replaceScope();
    // Only the cell under the cursor is tried. Whatever the outcome, the cursor then moves on, so
    // a press on a cell without a match simply goes to the next one.
    switch (doc_->replaceAt(replacer, scope, st->col(), st->row())) {
    case CellReplacer::Outcome::TooLong:
        replaceBar->status->setText(
            QStringLiteral("Solu jätettiin ennalleen: teksti olisi ollut liian pitkä."));
        break;
    case CellReplacer::Outcome::NotCp1252:
        replaceBar->status->setText(
            QStringLiteral("Solu jätettiin ennalleen: korvaava teksti sisältää merkkejä, joita "
                           "luettelo ei voi tallentaa."));
        break;
    case CellReplacer::Outcome::Replaced:
    case CellReplacer::Outcome::NoMatch:
        break;
    }
    findNextReplaceMatch();
}

void TRahat::replaceEverywhere() {
    st->commitEditing();
    const CellReplacer replacer(replaceBar->options());
    if (!replacer.valid()) {
        replaceBar->status->setText(replacer.error());
        return;
    }
    const ReplaceCounts counts = doc_->replaceAll(replacer, replaceScope());
    // With no cell changed, the history's last step would not be this replacement, so the row map
    // is left alone.
    if (counts.cells > 0)
        followRowOperation([this](RowMap& map) { history->followLastStep(map); });
    replaceBar->status->setText(replacedText(counts));
    showNotice(replacedText(counts));
}

// Unlike replaceScope, this ignores the scope chosen in the bar: the fills work on the selection
// alone.
CellScope TRahat::selectionScope() const {
    const QRect range = selectedRange();
    return {range.left(), range.top(), range.right(), range.bottom(),
            filterOn() ? &rowMap_.flags() : nullptr};
}

void TRahat::fillSelection() {
    // The text being typed, or the current cell's when no editor is open.
    const std::optional<QString> typed = st->editorText();
    // An open editor with nothing in it gives an empty text, not the cell's old one. The
    // std::string is a copy of its own, unaffected when the fill writes over the current cell.
    std::string text =
        typed ? toCp1252(*typed) : std::string(st->model()->cell(st->col(), st->row()));
    // The typed text is dropped from the editor, as the fill writes it; committing would change
    // the current cell separately.
    if (typed)
        st->cancelEditing();
    if (doc_->fillCells(selectionScope(), text) > 0)
        followRowOperation([this](RowMap& map) { history->followLastStep(map); });
}

void TRahat::fillDown() {
    // Committed rather than cancelled, because the fill takes its text from the cells themselves.
    st->commitEditing();
    if (doc_->fillDown(selectionScope()) > 0)
        followRowOperation([this](RowMap& map) { history->followLastStep(map); });
}
