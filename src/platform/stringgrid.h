#pragma once
// A grid of text cells in the manner of a classic string grid, on Qt's model/view:
// row 0 holds the column titles and column 0 is a narrow fixed column; both are fixed
// (never scrolled away, never current). They are hidden model rows and columns shown
// by the two headers, so grid (c, r) is model (r, c) everywhere, with no offsets.
//
// What the grid offers its owner:
//  - counts, cells and widths through its GridModel (model());
//  - the current cell (col(), row(), setCol(), setRow()) and the select event
//    cellSelected(c, r), fired for every change of the current cell: mouse, keyboard,
//    and moves made by the program or by a row or column operation;
//  - one draw callback for every cell it paints, fixed cells and the corner included;
//  - a right press makes the cell under the mouse current (its row, in the fixed
//    column), unless it lies in the selected range, before the press is reported (the
//    context menu's commands act on the current cell);
//  - a horizontal scroll bar while the columns do not fit;
//  - in-place editing, Tab between cells, range selection by dragging, column sizing
//    by dragging header borders, and moving rows (in the fixed column) and columns (in
//    the header row) by dragging, which moves their data, titles and widths;
//  - the key, mouse-press and double-click events, in grid coordinates (origin at the
//    top-left inside the frame), and MouseToCell;
//  - a hint shown over the whole grid while switched on.
//
// A section of a header is one pixel larger than the column width or row height it
// shows: the grid line is the last pixel of the section.

#include "platform/gridmodel.h"

#include <QColor>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class StringGrid;

struct CellState {
    bool fixed = false;    // row 0 or column 0
    bool focused = false;  // the current cell while the grid has the focus
    bool selected = false; // part of a selected range of several cells
    // The palette's highlight colour, which a selected range is tinted with (its text
    // keeps the cell's own colour: platform/contrast.h, selectionFill).
    QColor highlight;
};

// Paints one cell. The painter's font is the grid's font and its pen the text colour
// the grid prepared (window text); rect is the cell without its grid line.
using DrawCellFn =
    std::function<void(QPainter& painter, int c, int r, const QRect& rect, const CellState& state)>;

class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    GridHeader(Qt::Orientation orientation, StringGrid* grid);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    StringGrid* grid_;
};

class StringGrid : public QTableView {
    Q_OBJECT
public:
    explicit StringGrid(QWidget* parent = nullptr);
    // A grid over cells that another object owns and that outlive the grid.
    StringGrid(GridModel* model, QWidget* parent);

    GridModel* model() const { return model_; }

    // The most characters the in-place editor takes in a cell (the format's limit).
    int maxTextLength() const { return maxTextLength_; }
    void setMaxTextLength(int length) { maxTextLength_ = length; }

    int colCount() const { return model_->cols(); }
    int rowCount() const { return model_->rows(); }
    void setColCount(int n) { model_->setCols(n); }
    void setRowCount(int n) { model_->setRows(n); }
    int colWidth(int c) const { return model_->colWidth(c); }
    void setColWidth(int c, int width) { model_->setColWidth(c, width); }

    int defaultRowHeight() const { return rowHeight_; }
    void setDefaultRowHeight(int height);
    // The grid's font size in points (its family stays).
    int fontSize() const { return font().pointSize(); }
    void setFontSize(int points);

    // The current cell. setCol/setRow do nothing for the current value, for the fixed
    // row and column, and outside the grid; otherwise they fire cellSelected.
    int col() const;
    int row() const;
    void setCol(int c);
    void setRow(int r);
    // The current cell moved to (c, r) with the selection left as it is (a search
    // stepping through the selected range); fires cellSelected like setCol and setRow.
    void setCurrentCellKeepingSelection(int c, int r);

    // The cell under a point in grid coordinates: false when there is none.
    bool mouseToCell(QPoint pos, int& c, int& r) const;
    // Height of the header row and width of the fixed column, grid lines included.
    int headerHeight() const { return rowHeight_ + 1; }
    int fixedWidth() const { return model_->colWidth(0) + 1; }

    void setDrawCell(DrawCellFn fn) { drawCell_ = std::move(fn); }
    // Where a text committed from the in-place editor goes. Without a handler the grid
    // writes it into its model; with one, the handler makes the change (so that the
    // owner can record it) and the grid writes nothing itself.
    using CommitCellFn = std::function<void(int c, int r, const QString& text)>;
    void setCommitCell(CommitCellFn fn) { commitCell_ = std::move(fn); }
    void commitCell(int c, int r, const QString& text);
    // A text still open in the in-place editor goes into its cell now and the editor
    // closes (before a command reads the cells); nothing happens without an editor.
    void commitEditing();
    // The text in the in-place editor, when one is open.
    std::optional<QString> editorText() const;
    // The in-place editor closes without writing its text.
    void cancelEditing();
    // The look used without a draw callback: plain cells and fixed cells in two colours.
    void setPlainColours(const QColor& cells, const QColor& fixedCells);

    // Rows r >= 1 with shown[r] == 0 are hidden, the others shown (rows beyond its end
    // too; an empty vector shows every row). The cells stay where they are: only the
    // view passes the hidden rows by, the arrow keys included. Only rows whose state
    // changes are touched.
    void setRowsShown(const std::vector<unsigned char>& shown);

    void setHintText(const QString& text) { hint_ = text; }
    QString hintText() const { return hint_; }
    void setShowHint(bool on) { showHint_ = on; }
    bool showHint() const { return showHint_; }

    // Paints cell (c, r) into rect; the headers, the corner and the delegate call this.
    void paintCell(QPainter& painter, int c, int r, const QRect& rect,
                   const CellState& state) const;
    // Reports a press on a header or the corner (grid coordinates) as the grid's own.
    void reportPress(QMouseEvent* event, QWidget* from);
    void reportDoubleClick(QMouseEvent* event, QWidget* from);

signals:
    void cellSelected(int c, int r);
    // Any key pressed while the grid or its in-place editor has the focus (a key that
    // opens the editor may be reported twice).
    void keyTyped(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    void mousePressed(Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers, QPoint pos);
    void doubleClicked();
    void rowMoved(int from, int to);
    void columnMoved(int from, int to);
    // A column's width changed by dragging its header border, told once when the mouse
    // button is released (the width follows the mouse all along).
    void columnResized(int c, int oldWidth, int newWidth);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class GridHeader;
    class Delegate;

    // A right press on cell (c, r) of the data (c = 0: the fixed column) makes it
    // current, unless it lies in the selected range.
    void pointAt(int c, int r);
    QPoint toGrid(QWidget* from, QPoint pos) const;
    bool inRange(const QModelIndex& index) const;
    void applyWidths();
    void applyWidth(int c, int width);
    void onSectionResized(int logical, int oldSize, int newSize);
    // The header's mouse button went up: a border drag, if any, is complete.
    void finishResize();
    void onSectionMoved(Qt::Orientation orientation, int logical, int oldVisual, int newVisual);
    void hideFixedSections();
    void structureAboutToChange();
    void structureChanged();

    GridModel* model_;
    int maxTextLength_ = 32767;
    GridHeader* hheader_;
    GridHeader* vheader_;
    QWidget* corner_ = nullptr;
    DrawCellFn drawCell_;
    CommitCellFn commitCell_;
    std::map<int, int> resizedFrom_; // column -> width before the border drag
    QColor plainCells_ = Qt::white;
    QColor plainFixed_ = Qt::lightGray;
    QString hint_;
    bool showHint_ = false;
    int rowHeight_ = 17;
    bool applying_ = false;  // widths are being copied into the headers
    bool moving_ = false;    // a dragged section is being put back
    int structureDepth_ = 0; // inside a removal the view moves the current cell early
    QModelIndex currentBefore_;
};
