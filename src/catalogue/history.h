#pragma once
// The history of the catalogue's changes, for undo and redo: Qt's undo stack holding one
// step for every change to what a saved file holds. A step remembers the texts it needs
// to go back; the history keeps at most kByteBudget of them, and the oldest steps go
// (they can no longer be undone) once it holds more.

#include <QObject>
#include <QPoint>
#include <QUndoCommand>
#include <QUndoStack>
#include <cstddef>
#include <optional>
#include <vector>

// Whatever a view keeps per row beside the grid (the rows a filter shows) follows the
// rows through a step: told how its last do or undo moved rows and which rows' texts it
// changed, in the order it did so.
class RowFollower {
public:
    // A row at k; the rows from k on move down one.
    virtual void rowInserted(int k) = 0;
    // Row k is gone; the rows below move up one.
    virtual void rowRemoved(int k) = 0;
    // Row `from` is taken out and put back at `to`.
    virtual void rowMoved(int from, int to) = 0;
    // Row first + i is the row that was first + order[i].
    virtual void rowsReordered(int first, const std::vector<int>& order) = 0;
    // The grid has `rows` rows: rows were added or taken away at the end.
    virtual void resize(int rows) = 0;
    // A text of row r changed.
    virtual void rowChanged(int r) = 0;

protected:
    ~RowFollower() = default;
};

// One change of the catalogue. A step made by the program is done when it is pushed; a
// step the grid has already made (a drag) is recorded, and its first redo does nothing.
class CatalogueStep : public QUndoCommand {
public:
    explicit CatalogueStep(const QString& text);

    void redo() final;
    void undo() final;

    // Marks the change as made already: the push does not make it again.
    void markDone() { done_ = true; }
    // The bytes of text the step keeps to go back and forth.
    virtual size_t bytes() const { return 0; }
    // Lets go of those texts; the step is never done or undone again.
    virtual void release() {}
    // Where the cursor goes after the step was last done or undone: a column, a row,
    // or both; -1 leaves that coordinate as it is.
    QPoint where() const { return where_; }
    // Tells what the step's last do or undo did to the rows (nothing, by default: a
    // step of columns or of the look leaves every row where it is).
    virtual void followRows(RowFollower&) const {}

protected:
    // Each sets where_.
    virtual void apply() = 0;
    virtual void revert() = 0;
    // Whether the step was last undone rather than done.
    bool undone() const { return undone_; }

    QPoint where_{-1, -1};

private:
    bool done_ = false;
    bool undone_ = false;
};

class CatalogueHistory : public QObject {
    Q_OBJECT
public:
    static constexpr size_t kByteBudget = size_t{64} << 20;

    explicit CatalogueHistory(QObject* parent = nullptr);

    // Does the step and keeps it (the history owns it).
    void push(CatalogueStep* step);
    // Keeps a step whose change has been made already.
    void record(CatalogueStep* step);
    // The steps pushed between begin and end are one step named `text`.
    void beginGroup(const QString& text);
    void endGroup();

    bool canUndo() const;
    bool canRedo() const;
    QString undoText() const;
    QString redoText() const;
    // Undoes or redoes one step; where the cursor goes then (see CatalogueStep::where),
    // or nothing when there was no step. `rows`, when given, is told what the step did to
    // the rows (see RowFollower).
    std::optional<QPoint> undo(RowFollower* rows = nullptr);
    std::optional<QPoint> redo(RowFollower* rows = nullptr);
    // Tells `rows` what the newest step done did to the rows.
    void followLastStep(RowFollower& rows) const;
    // Forgets every step (a catalogue replaced: New, Open, the import).
    void clear();
    // The texts the steps that can still be undone or redone keep.
    size_t bytes() const;
    int count() const { return stack_.count(); }
    // The state a file holds: the present one becomes it (after a save or an open), and
    // whether undo or redo has come back to it.
    void setClean() { stack_.setClean(); }
    bool isClean() const { return stack_.isClean(); }

    // For the tests of the bound.
    void setByteBudget(size_t budget) { budget_ = budget; }

signals:
    void changed();

private:
    void keepWithinBudget();

    QUndoStack stack_;
    // Steps below this index have let go of their texts: undo stops there.
    int floor_ = 0;
    size_t budget_ = kByteBudget;
    int groupDepth_ = 0;
};
