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

protected:
    // Each sets where_.
    virtual void apply() = 0;
    virtual void revert() = 0;

    QPoint where_{-1, -1};

private:
    bool done_ = false;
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
    // or nothing when there was no step.
    std::optional<QPoint> undo();
    std::optional<QPoint> redo();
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
