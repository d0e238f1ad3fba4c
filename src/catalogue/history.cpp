/*
 * Runs undo and redo on a QUndoStack whose entries are single steps or groups of them. The helpers
 * descend through a group's children, so sizes, releases, cursor places and row changes work alike
 * for both. The stack carries out the change first; the history then reads from the step what
 * happened. After a push outside a group, or when a group closes, the oldest done entries give up
 * their texts if the budget is exceeded, and floor_ rises past them.
 */
#include "catalogue/history.h"

namespace {

// A group (a macro of the undo stack) holds its steps as children.
size_t bytesOf(const QUndoCommand* command) {
    if (const auto* step = dynamic_cast<const CatalogueStep*>(command))
        return step->bytes();
    // A group has no size of its own, so an empty one counts as 0.
    size_t sum = 0;
    for (int i = 0; i < command->childCount(); ++i)
        sum += bytesOf(command->child(i));
    return sum;
}

// QUndoStack hands out its commands as const, hence the cast before a step can drop its texts.
void release(const QUndoCommand* command) {
    if (auto* step = dynamic_cast<CatalogueStep*>(const_cast<QUndoCommand*>(command))) {
        step->release();
        return;
    }
    for (int i = 0; i < command->childCount(); ++i)
        release(command->child(i));
}

// A group's first step says where its change was.
QPoint whereOf(const QUndoCommand* command) {
    if (const auto* step = dynamic_cast<const CatalogueStep*>(command))
        return step->where();
    // A group without steps gives (-1, -1), which leaves the cursor where it is.
    return command->childCount() > 0 ? whereOf(command->child(0)) : QPoint(-1, -1);
}

// A group's steps are done in order and undone in reverse order; the rows follow them
// in the order they happened.
void followRowsOf(const QUndoCommand* command, RowFollower& rows, bool undone) {
    if (const auto* step = dynamic_cast<const CatalogueStep*>(command)) {
        step->followRows(rows);
        return;
    }
    const int n = command->childCount();
    for (int i = 0; i < n; ++i)
        followRowsOf(command->child(undone ? n - 1 - i : i), rows, undone);
}

} // namespace

CatalogueStep::CatalogueStep(const QString& text)
    : QUndoCommand(text) {}

void CatalogueStep::redo() {
    undone_ = false;
    // The flag covers just the redo() that QUndoStack::push() makes; once cleared, a redo after an
    // undo applies the change normally.
    if (done_) {
        done_ = false;
        return;
    }
    apply();
}

void CatalogueStep::undo() {
    undone_ = true;
    revert();
}

CatalogueHistory::CatalogueHistory(QObject* parent)
    : QObject(parent) {
    connect(&stack_, &QUndoStack::indexChanged, this, &CatalogueHistory::changed);
}

void CatalogueHistory::push(CatalogueStep* step) {
    // The stack calls redo() at once and deletes any undone steps above the index.
    stack_.push(step);
    if (groupDepth_ == 0)
        keepWithinBudget();
}

void CatalogueHistory::record(CatalogueStep* step) {
    step->markDone();
    push(step);
}

void CatalogueHistory::beginGroup(const QString& text) {
    ++groupDepth_;
    stack_.beginMacro(text);
}

void CatalogueHistory::endGroup() {
    stack_.endMacro();
    --groupDepth_;
    keepWithinBudget();
    // endMacro() signals before the trimming, which may raise floor_ and so change what canUndo()
    // answers.
    emit changed();
}

bool CatalogueHistory::canUndo() const {
    return stack_.index() > floor_;
}

bool CatalogueHistory::canRedo() const {
    return stack_.canRedo();
}

QString CatalogueHistory::undoText() const {
    return canUndo() ? stack_.undoText() : QString();
}

QString CatalogueHistory::redoText() const {
    return stack_.redoText();
}

std::optional<QPoint> CatalogueHistory::undo(RowFollower* rows) {
    if (!canUndo())
        return std::nullopt;
    // Fetched before the undo moves the index; rows and where_ are read after it, since reverting
    // may set them.
    const QUndoCommand* step = stack_.command(stack_.index() - 1);
    stack_.undo();
    if (rows != nullptr)
        followRowsOf(step, *rows, true);
    return whereOf(step);
}

std::optional<QPoint> CatalogueHistory::redo(RowFollower* rows) {
    if (!canRedo())
        return std::nullopt;
    const QUndoCommand* step = stack_.command(stack_.index());
    stack_.redo();
    if (rows != nullptr)
        followRowsOf(step, *rows, false);
    return whereOf(step);
}

void CatalogueHistory::followLastStep(RowFollower& rows) const {
    if (stack_.index() > 0)
        followRowsOf(stack_.command(stack_.index() - 1), rows, false);
}

void CatalogueHistory::clear() {
    stack_.clear();
    // A floor left above 0 would keep the first new steps from being undone.
    floor_ = 0;
    emit changed();
}

size_t CatalogueHistory::bytes() const {
    size_t sum = 0;
    for (int i = floor_; i < stack_.count(); ++i)
        sum += bytesOf(stack_.command(i));
    return sum;
}

void CatalogueHistory::keepWithinBudget() {
    // Qt's stack bounds the number of steps, not their size: the oldest steps give up
    // their texts instead, and undo no longer reaches them.
    size_t total = bytes();
    // With a budget of 100 and done steps of 60, 30 and 40, the total of 130 falls to 70 after one
    // release and floor_ becomes 1. Undone steps are not released, so redo keeps its texts; a
    // newest step too big on its own is released too.
    while (total > budget_ && floor_ < stack_.index()) {
        const QUndoCommand* oldest = stack_.command(floor_);
        // Subtracted before the release, after which the step may report a smaller size.
        total -= bytesOf(oldest);
        release(oldest);
        ++floor_;
    }
}
