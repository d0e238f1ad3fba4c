#pragma once
// The cells, counts and column widths of a string grid, in grid terms: column c and
// row r of the grid are column c and row r of the model (row 0 holds the titles,
// column 0 is the narrow fixed column). Texts are kept as Windows-1252 bytes, as the
// catalogue files store them; fromCp1252() turns them into screen text.
//
// Storage is sparse and compact: an empty cell costs nothing, and a row is two blocks
// (sorted column numbers with end offsets, and one byte string of all its texts), so
// the largest catalogue (16,381 x 254 cells of short texts) fits in well under 100 MB
// and counts up to 65,536 rows or columns never allocate the rectangle. The blocks come
// from the model's own arena (RowArena), which asks for large catalogues' memory in
// huge pages: touching 70 MB page by page costs far more than reading the file.
//
// Every change is announced to views in one step: a cell write as one dataChanged, a
// row or column operation as one insert/remove of the last row or column plus one
// dataChanged over the rows or columns whose contents moved, so the current cell of a
// view keeps its numbers (a string grid keeps its Row and Col when data moves).
// Inside a BulkUpdate nothing is announced until the end, where the counts are
// reconciled and one dataChanged covers everything: readers fill millions of cells
// without a signal per cell.

#include <QAbstractTableModel>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kDefaultColWidth = 100;

    explicit GridModel(QObject* parent = nullptr);

    // Counts in grid terms: rows() is RowCount (header included), cols() ColCount
    // (column 0 included).
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    // Changing a count drops the cells outside the new bounds and adds empty cells;
    // new columns get defaultColWidth(). Counts below 1 are raised to 1.
    void setRows(int n);
    void setCols(int n);

    // The bytes of cell (c, r); empty outside the grid. The view stays valid until the
    // next change of the model.
    std::string_view cell(int c, int r) const;
    QString text(int c, int r) const; // the cell as screen text
    // Calls f(c, bytes) for every non-empty cell of row r, in column order: the way
    // through a whole row that the writers take (cell() looks each cell up).
    template <class F> void forEachCell(int r, F&& f) const;
    // A write outside the current bounds is not kept.
    void setCell(int c, int r, std::string_view bytes);
    void setText(int c, int r, const QString& text); // typed text, "?" for what cp1252 lacks
    void appendToCell(int c, int r, std::string_view bytes);
    // Appends texts to cells of row r in one step, however many cells the row holds
    // already: `texts` is in column order, several texts for one column in the order
    // they are appended. A reader that meets its cells out of order writes each row so.
    struct CellText {
        int col;
        std::string_view bytes;
    };
    void appendToCells(int r, std::span<const CellText> texts);
    // Row r's cells from column firstCol on become those of row sourceRow of source (as
    // far as this grid has columns), in one step.
    void copyRow(const GridModel& source, int sourceRow, int r, int firstCol);
    // Empties every cell; counts and widths stay.
    void clearCells();
    // This grid's cells, counts and column widths and other's change places, each grid's
    // change announced as one bulk update: a file read into a grid of its own becomes
    // the catalogue's in one step. Both grids must live on the calling thread.
    void exchangeCells(GridModel& other);

    int colWidth(int c) const;
    void setColWidth(int c, int width);
    int defaultColWidth() const { return defaultColWidth_; }
    void setDefaultColWidth(int width) { defaultColWidth_ = width; }

    // Row and column operations. Each moves the texts of columns 0..cols()-1 (titles
    // included where columns move); widths move with their columns.
    // insertRow(k): a new empty row k, rows k.. move down one.
    void insertRow(int k);
    // removeRow(k): rows k+1.. move up one, the last row goes.
    void removeRow(int k);
    // insertColumn(k, width): a new empty column k of the given width, columns k.. move
    // right one.
    void insertColumn(int k, int width);
    // removeColumn(k): columns k+1.. move left one with their widths, the last goes.
    void removeColumn(int k);
    // moveRow/moveColumn(from, to): the row (column) is taken out and put back at `to`;
    // the ones between shift by one (a dragged row or column).
    void moveRow(int from, int to);
    void moveColumn(int from, int to);
    // Rows first.. take the order given: row first + i becomes the row that was
    // first + order[i] (a permutation of 0..order.size()-1), in one step (a sort).
    void reorderRows(int first, std::span<const int> order);

    // Changes whenever a cell of column c may have changed; cached values computed from
    // a column (the sums) stay valid while it stays the same.
    uint64_t columnStamp(int c) const;
    // Changes whenever any cell or count may have changed.
    uint64_t stamp() const { return clock_; }

    // Groups many changes into one announcement at the end (nests).
    class BulkUpdate {
    public:
        explicit BulkUpdate(GridModel& model);
        ~BulkUpdate();
        BulkUpdate(const BulkUpdate&) = delete;
        BulkUpdate& operator=(const BulkUpdate&) = delete;

    private:
        GridModel& model_;
    };

    // Bytes held for cell texts and their index, for the memory figures.
    size_t storedBytes() const;

private:
    struct Entry;

public:
    // The texts of a row's cells from one column on, one after another with nothing
    // between them, as the row holds them: the way a search reads a whole row at once.
    class RowTexts {
    public:
        std::string_view bytes() const { return bytes_; }
        // Whether bytes()[from, from + n) lies inside the text of one cell.
        bool insideOneCell(size_t from, size_t n) const;
        // The cell whose text holds the byte at `from`: its column and where its text
        // begins and ends in bytes(). `hint` is kept by a scan that moves forward through
        // the row (start it at 0), so that each cell is passed once.
        struct CellSpan {
            int col;
            size_t begin;
            size_t end;
        };
        CellSpan cellAt(size_t from, size_t& hint) const;

    private:
        friend class GridModel;
        std::string_view bytes_;
        const Entry* cells_ = nullptr; // the cells in bytes(), in column order
        size_t count_ = 0;
        uint32_t base_ = 0; // where bytes() begins in the row
    };
    // Row r from column firstCol on; valid until the next change of the model.
    RowTexts rowTexts(int r, int firstCol) const;

    // ---- what a screen reader reads ------------------------------------------------
    // Whether row 0 holds the column titles (a string grid's cells) or is a row like any
    // other (a plain list). With titles, the horizontal header data of column c is its
    // title, and a cell is read with its column's title ("Maa: Suomi").
    void setTitleRow(bool titles);
    // The text a cell is read as (Qt::AccessibleTextRole), for cells whose meaning is
    // more than their text; empty: the title with the text as above, or the text alone.
    using AccessibleTextFn = std::function<QString(int c, int r)>;
    void setAccessibleText(AccessibleTextFn fn) { accessibleText_ = std::move(fn); }
    // A value read with its column's title: "Maa: Suomi"; the value alone without a
    // title, "Maa: tyhjä" for an empty value.
    static QString titled(const QString& title, const QString& value);

    // QAbstractTableModel: model row = grid row, model column = grid column.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void columnWidthChanged(int c, int width);
    // All widths may have changed (after a bulk update or a column operation).
    void columnWidthsReset();

private:
    // The memory of the rows' blocks (gridmodel.cpp).
    class RowArena;
    static void* arenaAllocate(RowArena* arena, size_t bytes);
    static void arenaDeallocate(RowArena* arena, void* p, size_t bytes) noexcept;

    // Hands out the model's arena to the rows' containers (the heap without one).
    template <class T> class RowAllocator {
    public:
        using value_type = T;
        using propagate_on_container_copy_assignment = std::true_type;
        using propagate_on_container_move_assignment = std::true_type;
        using propagate_on_container_swap = std::true_type;
        using is_always_equal = std::false_type;

        RowAllocator() = default;
        explicit RowAllocator(RowArena* arena)
            : arena_(arena) {}
        template <class U>
        RowAllocator(const RowAllocator<U>& other) // NOLINT: rebinding converts implicitly
            : arena_(other.arena()) {}

        T* allocate(size_t n) { return static_cast<T*>(arenaAllocate(arena_, n * sizeof(T))); }
        void deallocate(T* p, size_t n) noexcept { arenaDeallocate(arena_, p, n * sizeof(T)); }
        RowArena* arena() const { return arena_; }
        template <class U> bool operator==(const RowAllocator<U>& other) const {
            return arena_ == other.arena();
        }

    private:
        RowArena* arena_ = nullptr;
    };

    struct Entry {
        uint32_t col;
        uint32_t end; // offset just past this cell's text in the row's blob
    };
    using Entries = std::vector<Entry, RowAllocator<Entry>>;
    using Blob = std::basic_string<char, std::char_traits<char>, RowAllocator<char>>;
    struct Row {
        explicit Row(RowArena* arena)
            : entries(RowAllocator<Entry>(arena))
            , blob(RowAllocator<char>(arena)) {}
        Entries entries; // sorted by col
        Blob blob;
    };
    // An empty row is no row at all: a file may name row 65,535 and nothing above it.
    using RowPtr = std::unique_ptr<Row>;
    struct ArenaDeleter {
        void operator()(RowArena* arena) const;
    };

    static std::string_view textOf(const Row& row, size_t i) {
        const uint32_t begin = i == 0 ? 0 : row.entries[i - 1].end;
        return std::string_view(row.blob.data() + begin, row.entries[i].end - begin);
    }
    std::string_view lookUp(const Row& row, uint32_t col) const;
    Row& rowToWrite(int r);
    const Row* rowAt(int r) const {
        return r >= 0 && static_cast<size_t>(r) < data_.size() ? data_[static_cast<size_t>(r)].get()
                                                               : nullptr;
    }
    static void writeCell(Row& row, uint32_t c, std::string_view bytes, bool append);
    static void eraseAt(Row& row, size_t i);
    static void dropColumnsFrom(Row& row, uint32_t c);
    static void release(Row& row);
    void reserveLikeRowAbove(int r, Row& row);

    void touchColumn(int c);
    void touchAll();
    void cellChanged(int c, int r);
    void rowsChanged(int first, int last);
    void colsChanged(int first, int last);
    void publishCounts();
    void endBulk();

    // Declared before the rows: it outlives them.
    std::unique_ptr<RowArena, ArenaDeleter> arena_;
    std::vector<RowPtr> data_; // rows 0.. as far as the last written; the rest are empty
    std::vector<int> widths_;
    std::vector<uint64_t> stamps_;
    uint64_t clock_ = 1;
    uint64_t allStamp_ = 0; // every column changed at this tick
    int rows_ = 1;
    int cols_ = 1;
    int shownRows_ = 1; // the counts views have been told
    int shownCols_ = 1;
    int defaultColWidth_ = kDefaultColWidth;
    int bulk_ = 0;
    bool titleRow_ = false;
    AccessibleTextFn accessibleText_;
};

template <class F> void GridModel::forEachCell(int r, F&& f) const {
    const Row* held = r < rows_ ? rowAt(r) : nullptr;
    if (held == nullptr)
        return;
    const Row& row = *held;
    uint32_t begin = 0;
    for (const Entry& e : row.entries) {
        f(static_cast<int>(e.col), std::string_view(row.blob.data() + begin, e.end - begin));
        begin = e.end;
    }
}

// Inline: the search and the painting look up every cell of a screenful or a catalogue.
inline std::string_view GridModel::cell(int c, int r) const {
    if (c < 0 || c >= cols_ || r >= rows_)
        return {};
    const Row* held = rowAt(r);
    if (held == nullptr || held->entries.empty())
        return {};
    const Row& row = *held;
    // In a row without gaps (a catalogue's usual row) the cell's place is known at once.
    const auto col = static_cast<uint32_t>(c);
    const uint32_t guess = col - row.entries.front().col;
    if (col >= row.entries.front().col && guess < row.entries.size() &&
        row.entries[guess].col == col)
        return textOf(row, guess);
    return lookUp(row, col);
}
