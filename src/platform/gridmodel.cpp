#include "platform/gridmodel.h"

#include "platform/convert.h"

#include <algorithm>
#include <new>
#include <sys/mman.h>
#include <unordered_map>

// ---- the rows' memory --------------------------------------------------------------
//
// The rows of a large catalogue are tens of thousands of blocks of a few kilobytes.
// Taken from malloc, every 4 KB page of them is touched for the first time one by one,
// and a page fault costs more than filling the page from the file. The arena hands out
// the blocks from large chunks that it asks for in huge pages (2 MB), so that a
// catalogue of 70 MB costs a few dozen faults. Freed blocks are kept by size and handed
// out again. When a model holds no block at all (a new file is being read) the chunks
// are used again from the first; the big ones are offered back to the system
// (MADV_FREE), which takes their pages only when it needs memory, so that reading the
// next catalogue costs no faults while it can.
//
// Under AddressSanitizer every block comes from the heap, so that the sanitizer sees
// (and checks) each one.

#if defined(__SANITIZE_ADDRESS__)
#define KOKOELMO_ROWS_ON_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOKOELMO_ROWS_ON_HEAP 1
#endif
#endif

class GridModel::RowArena {
public:
    RowArena() = default;
    RowArena(const RowArena&) = delete;
    RowArena& operator=(const RowArena&) = delete;
    ~RowArena() {
        for (const Chunk& chunk : chunks_)
            munmap(chunk.base, chunk.size);
    }

    void* allocate(size_t bytes) {
        const size_t size = rounded(bytes);
        if (size > kLargestBlock)
            return ::operator new(size);
        if (chunks_.empty() && heapLive_ + size <= kHeapBudget) {
            heapLive_ += size;
            return ::operator new(size);
        }
        live_ += size;
        if (auto it = free_.find(size); it != free_.end() && !it->second.empty()) {
            void* p = it->second.back();
            it->second.pop_back();
            return p;
        }
        while (static_cast<size_t>(end_ - next_) < size)
            nextChunk(size);
        void* p = next_;
        next_ += size;
        return p;
    }

    void deallocate(void* p, size_t bytes) noexcept {
        const size_t size = rounded(bytes);
        if (size > kLargestBlock) {
            ::operator delete(p);
            return;
        }
        if (!inChunks(p)) {
            heapLive_ -= size;
            ::operator delete(p);
            return;
        }
        live_ -= size;
        if (live_ == 0) {
            reset();
            return;
        }
        try {
            free_[size].push_back(p);
        } catch (const std::bad_alloc&) {
            // The block stays unused until the arena is reset: memory lost for a while,
            // nothing broken.
        }
    }

private:
    struct Chunk {
        char* base;
        size_t size;
    };

    static constexpr size_t kAlign = 16;
    // Bigger blocks (a row of more than 256 KB of text) come from the heap directly.
    static constexpr size_t kLargestBlock = size_t{256} << 10;
    // A grid keeps its first blocks on the heap, as any small container does: the file
    // list or a few search results need no arena. Past this, the chunks begin.
    static constexpr size_t kHeapBudget = size_t{4} << 20;
    static constexpr size_t kFirstChunk = size_t{4} << 20;
    static constexpr size_t kLargestChunk = size_t{64} << 20;
    static constexpr size_t kHugePage = size_t{2} << 20;

    bool inChunks(const void* p) const {
        const auto* c = static_cast<const char*>(p);
        return std::any_of(chunks_.begin(), chunks_.end(), [c](const Chunk& chunk) {
            return c >= chunk.base && c < chunk.base + chunk.size;
        });
    }

    static size_t rounded(size_t bytes) {
        return std::max(kAlign, (bytes + kAlign - 1) / kAlign * kAlign);
    }

    // Moves on to the next chunk kept from before, or to a new one.
    void nextChunk(size_t atLeast) {
        if (current_ + 1 < chunks_.size()) {
            ++current_;
            next_ = chunks_[current_].base;
            end_ = next_ + chunks_[current_].size;
            return;
        }
        addChunk(atLeast);
    }

    // Chunks double in size from 4 MB to 64 MB: a large catalogue takes a few of them.
    // Each is aligned to a huge page, so that all of it can be backed by them.
    void addChunk(size_t atLeast) {
        size_t size =
            chunks_.empty() ? kFirstChunk : std::min(chunks_.back().size * 2, kLargestChunk);
        size = (std::max(size, atLeast) + kHugePage - 1) / kHugePage * kHugePage;
        void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
        if (aligned > start)
            munmap(raw, aligned - start);
        if (const uintptr_t tail = start + size + kHugePage - (aligned + size); tail > 0)
            munmap(reinterpret_cast<void*>(aligned + size), tail);
        char* base = reinterpret_cast<char*>(aligned);
        madvise(base, size, MADV_HUGEPAGE);
        chunks_.push_back(Chunk{base, size});
        current_ = chunks_.size() - 1;
        next_ = base;
        end_ = base + size;
    }

    // No block is in use: the chunks are used again from the first.
    void reset() {
        free_.clear();
        for (const Chunk& chunk : chunks_)
            madvise(chunk.base, chunk.size, MADV_FREE);
        current_ = 0;
        next_ = chunks_.empty() ? nullptr : chunks_.front().base;
        end_ = chunks_.empty() ? nullptr : chunks_.front().base + chunks_.front().size;
    }

    std::vector<Chunk> chunks_;
    size_t current_ = 0;   // the chunk blocks are taken from
    char* next_ = nullptr; // its free part
    char* end_ = nullptr;
    size_t live_ = 0;     // bytes in the chunks' blocks handed out and not given back
    size_t heapLive_ = 0; // bytes in blocks taken from the heap
    std::unordered_map<size_t, std::vector<void*>> free_;
};

void* GridModel::arenaAllocate(RowArena* arena, size_t bytes) {
#ifndef KOKOELMO_ROWS_ON_HEAP
    if (arena != nullptr)
        return arena->allocate(bytes);
#endif
    (void)arena;
    return ::operator new(bytes);
}

void GridModel::arenaDeallocate(RowArena* arena, void* p, size_t bytes) noexcept {
#ifndef KOKOELMO_ROWS_ON_HEAP
    if (arena != nullptr) {
        arena->deallocate(p, bytes);
        return;
    }
#endif
    (void)arena;
    (void)bytes;
    ::operator delete(p);
}

void GridModel::ArenaDeleter::operator()(RowArena* arena) const {
    delete arena;
}

GridModel::GridModel(QObject* parent)
    : QAbstractTableModel(parent)
    , arena_(new RowArena)
    , widths_(1, kDefaultColWidth)
    , stamps_(1, 0) {
    // A change of row 0 is a change of the column titles.
    connect(this, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                if (titleRow_ && topLeft.row() == 0)
                    emit headerDataChanged(Qt::Horizontal, topLeft.column(), bottomRight.column());
            });
}

// ---- row blocks -------------------------------------------------------------------

void GridModel::eraseAt(Row& row, size_t i) {
    uint32_t begin = i == 0 ? 0 : row.entries[i - 1].end;
    uint32_t len = row.entries[i].end - begin;
    row.blob.erase(begin, len);
    row.entries.erase(row.entries.begin() + static_cast<ptrdiff_t>(i));
    for (size_t k = i; k < row.entries.size(); ++k)
        row.entries[k].end -= len;
    if (row.entries.empty())
        release(row);
}

// An empty row gives its blocks back.
void GridModel::release(Row& row) {
    row.entries.clear();
    row.entries.shrink_to_fit();
    row.blob.clear();
    row.blob.shrink_to_fit();
}

void GridModel::writeCell(Row& row, uint32_t c, std::string_view bytes, bool append) {
    // Cells written in column order, as the readers write them, go straight to the end.
    if (row.entries.empty() || row.entries.back().col < c) {
        if (bytes.empty())
            return;
        row.blob.append(bytes);
        row.entries.push_back(Entry{c, static_cast<uint32_t>(row.blob.size())});
        return;
    }
    auto it = std::lower_bound(row.entries.begin(), row.entries.end(), c,
                               [](const Entry& e, uint32_t col) { return e.col < col; });
    size_t i = static_cast<size_t>(it - row.entries.begin());
    bool exists = it != row.entries.end() && it->col == c;
    if (!exists) {
        if (bytes.empty())
            return;
        uint32_t at = i == 0 ? 0 : row.entries[i - 1].end;
        row.blob.insert(at, bytes);
        row.entries.insert(it, Entry{c, at});
        for (size_t k = i; k < row.entries.size(); ++k)
            row.entries[k].end += static_cast<uint32_t>(bytes.size());
        return;
    }
    if (!append && bytes.empty()) {
        eraseAt(row, i);
        return;
    }
    uint32_t begin = i == 0 ? 0 : row.entries[i - 1].end;
    uint32_t oldLen = row.entries[i].end - begin;
    if (append) {
        row.blob.insert(row.entries[i].end, bytes);
    } else {
        row.blob.replace(begin, oldLen, bytes);
    }
    auto delta = static_cast<int64_t>(append ? bytes.size() : bytes.size() - oldLen);
    for (size_t k = i; k < row.entries.size(); ++k)
        row.entries[k].end = static_cast<uint32_t>(row.entries[k].end + delta);
}

void GridModel::dropColumnsFrom(Row& row, uint32_t c) {
    auto it = std::lower_bound(row.entries.begin(), row.entries.end(), c,
                               [](const Entry& e, uint32_t col) { return e.col < col; });
    size_t keep = static_cast<size_t>(it - row.entries.begin());
    if (keep == row.entries.size())
        return;
    row.blob.resize(keep == 0 ? 0 : row.entries[keep - 1].end);
    row.entries.resize(keep);
    if (keep == 0)
        release(row);
}

// The rows of a catalogue are alike: a row filled during a bulk update (a file being
// read) is given at once the room that the row above it took, instead of growing its
// blocks step by step.
void GridModel::reserveLikeRowAbove(int r, Row& row) {
    if (r == 0 || row.entries.capacity() != 0)
        return;
    const Row* above = rowAt(r - 1);
    if (above == nullptr)
        return;
    row.entries.reserve(above->entries.size());
    row.blob.reserve(above->blob.size());
}

// ---- notification ----------------------------------------------------------------

void GridModel::touchColumn(int c) {
    stamps_[static_cast<size_t>(c)] = ++clock_;
}

void GridModel::touchAll() {
    allStamp_ = ++clock_;
}

uint64_t GridModel::columnStamp(int c) const {
    if (c < 0 || c >= cols_)
        return allStamp_;
    return std::max(allStamp_, stamps_[static_cast<size_t>(c)]);
}

void GridModel::cellChanged(int c, int r) {
    touchColumn(c);
    if (bulk_ == 0)
        emit dataChanged(index(r, c), index(r, c), {Qt::DisplayRole, Qt::EditRole});
}

void GridModel::rowsChanged(int first, int last) {
    touchAll();
    if (bulk_ == 0 && first <= last && cols_ > 0)
        emit dataChanged(index(first, 0), index(last, cols_ - 1), {Qt::DisplayRole, Qt::EditRole});
}

void GridModel::colsChanged(int first, int last) {
    touchAll();
    if (bulk_ == 0 && first <= last && rows_ > 0)
        emit dataChanged(index(0, first), index(rows_ - 1, last), {Qt::DisplayRole, Qt::EditRole});
}

// Brings the counts that views know up to the real ones, each change at the end.
void GridModel::publishCounts() {
    if (rows_ > shownRows_) {
        beginInsertRows({}, shownRows_, rows_ - 1);
        shownRows_ = rows_;
        endInsertRows();
    } else if (rows_ < shownRows_) {
        beginRemoveRows({}, rows_, shownRows_ - 1);
        shownRows_ = rows_;
        endRemoveRows();
    }
    if (cols_ > shownCols_) {
        beginInsertColumns({}, shownCols_, cols_ - 1);
        shownCols_ = cols_;
        endInsertColumns();
    } else if (cols_ < shownCols_) {
        beginRemoveColumns({}, cols_, shownCols_ - 1);
        shownCols_ = cols_;
        endRemoveColumns();
    }
}

GridModel::BulkUpdate::BulkUpdate(GridModel& model)
    : model_(model) {
    ++model_.bulk_;
}

GridModel::BulkUpdate::~BulkUpdate() {
    if (--model_.bulk_ == 0)
        model_.endBulk();
}

void GridModel::endBulk() {
    touchAll();
    publishCounts();
    if (rows_ > 0 && cols_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1), {Qt::DisplayRole, Qt::EditRole});
    emit columnWidthsReset();
}

// ---- counts and cells ------------------------------------------------------------

void GridModel::setRows(int n) {
    n = std::max(n, 1);
    if (n == rows_)
        return;
    touchAll();
    rows_ = n;
    if (static_cast<size_t>(n) < data_.size()) {
        data_.resize(static_cast<size_t>(n));
        if (static_cast<size_t>(n) * 2 < data_.capacity())
            data_.shrink_to_fit();
    }
    if (bulk_ == 0)
        publishCounts();
}

void GridModel::setCols(int n) {
    n = std::max(n, 1);
    if (n == cols_)
        return;
    touchAll();
    if (n < cols_) {
        for (RowPtr& row : data_) {
            if (row)
                dropColumnsFrom(*row, static_cast<uint32_t>(n));
        }
    }
    widths_.resize(static_cast<size_t>(n), defaultColWidth_);
    stamps_.resize(static_cast<size_t>(n), 0);
    cols_ = n;
    if (bulk_ == 0) {
        publishCounts();
        emit columnWidthsReset();
    }
}

// Rows are kept as far as the last one that was written: a grid of 65,536 rows with
// a cell in the last one holds one row table, a grid of 65,536 empty rows none.
GridModel::Row& GridModel::rowToWrite(int r) {
    if (static_cast<size_t>(r) >= data_.size())
        data_.resize(static_cast<size_t>(r) + 1);
    RowPtr& row = data_[static_cast<size_t>(r)];
    if (!row)
        row = std::make_unique<Row>(arena_.get());
    return *row;
}

// A row with gaps: the cell is looked for.
std::string_view GridModel::lookUp(const Row& row, uint32_t col) const {
    auto it = std::lower_bound(row.entries.begin(), row.entries.end(), col,
                               [](const Entry& e, uint32_t k) { return e.col < k; });
    if (it == row.entries.end() || it->col != col)
        return {};
    return textOf(row, static_cast<size_t>(it - row.entries.begin()));
}

GridModel::RowTexts GridModel::rowTexts(int r, int firstCol) const {
    RowTexts texts;
    const Row* held = r < rows_ ? rowAt(r) : nullptr;
    if (held == nullptr || held->entries.empty())
        return texts;
    const Entries& entries = held->entries;
    const auto first = static_cast<uint32_t>(std::max(firstCol, 0));
    const auto it = std::lower_bound(entries.begin(), entries.end(), first,
                                     [](const Entry& e, uint32_t k) { return e.col < k; });
    if (it == entries.end())
        return texts;
    texts.base_ = it == entries.begin() ? 0 : std::prev(it)->end;
    texts.bytes_ =
        std::string_view(held->blob.data() + texts.base_, entries.back().end - texts.base_);
    texts.cells_ = &*it;
    texts.count_ = static_cast<size_t>(entries.end() - it);
    return texts;
}

bool GridModel::RowTexts::insideOneCell(size_t from, size_t n) const {
    if (from > bytes_.size() || bytes_.size() - from < n)
        return false;
    // The cell that holds the byte at `from` is the first to end after it.
    const size_t at = base_ + from;
    const Entry* end = cells_ + count_;
    const Entry* cell = std::upper_bound(
        cells_, end, at, [](size_t offset, const Entry& e) { return offset < e.end; });
    return cell != end && at + n <= cell->end;
}

GridModel::RowTexts::CellSpan GridModel::RowTexts::cellAt(size_t from, size_t& hint) const {
    const size_t at = base_ + from;
    while (hint + 1 < count_ && at >= cells_[hint].end)
        ++hint;
    const size_t begin = hint == 0 ? 0 : cells_[hint - 1].end - base_;
    return {static_cast<int>(cells_[hint].col), begin, cells_[hint].end - base_};
}

QString GridModel::text(int c, int r) const {
    return fromCp1252(cell(c, r));
}

void GridModel::setCell(int c, int r, std::string_view bytes) {
    if (c < 0 || r < 0 || c >= cols_ || r >= rows_)
        return;
    if (bulk_ == 0 && cell(c, r) == bytes)
        return;
    if (bytes.empty() && static_cast<size_t>(r) >= data_.size())
        return; // the cell is empty already
    Row& row = rowToWrite(r);
    if (bulk_ > 0 && row.entries.capacity() == 0 && !bytes.empty())
        reserveLikeRowAbove(r, row);
    writeCell(row, static_cast<uint32_t>(c), bytes, false);
    cellChanged(c, r);
}

void GridModel::setText(int c, int r, const QString& text) {
    setCell(c, r, toCp1252(text));
}

void GridModel::appendToCell(int c, int r, std::string_view bytes) {
    if (c < 0 || r < 0 || c >= cols_ || r >= rows_ || bytes.empty())
        return;
    Row& row = rowToWrite(r);
    if (bulk_ > 0 && row.entries.capacity() == 0)
        reserveLikeRowAbove(r, row);
    writeCell(row, static_cast<uint32_t>(c), bytes, true);
    cellChanged(c, r);
}

void GridModel::appendToCells(int r, std::span<const CellText> texts) {
    if (r < 0 || r >= rows_ || texts.empty())
        return;
    if (!std::is_sorted(texts.begin(), texts.end(),
                        [](const CellText& a, const CellText& b) { return a.col < b.col; })) {
        for (const CellText& t : texts)
            appendToCell(t.col, r, t.bytes);
        return;
    }
    Row& row = rowToWrite(r);
    size_t added = 0;
    for (const CellText& t : texts)
        added += t.bytes.size();
    // The row is built again once, old texts first in each cell, then the new ones.
    Row merged(arena_.get());
    merged.entries.reserve(row.entries.size() + texts.size());
    merged.blob.reserve(row.blob.size() + added);
    size_t i = 0;
    size_t j = 0;
    int firstChanged = cols_;
    int lastChanged = -1;
    while (j < texts.size() && texts[j].col < 0)
        ++j;
    while (i < row.entries.size() || j < texts.size()) {
        const bool fromRow = i < row.entries.size();
        const bool fromTexts = j < texts.size() && texts[j].col < cols_;
        if (!fromRow && !fromTexts)
            break;
        uint32_t c = fromRow ? row.entries[i].col : UINT32_MAX;
        if (fromTexts)
            c = std::min(c, static_cast<uint32_t>(texts[j].col));
        const size_t before = merged.blob.size();
        if (fromRow && row.entries[i].col == c)
            merged.blob.append(textOf(row, i++));
        const size_t kept = merged.blob.size();
        while (j < texts.size() && static_cast<uint32_t>(texts[j].col) == c)
            merged.blob.append(texts[j++].bytes);
        if (merged.blob.size() > kept) {
            touchColumn(static_cast<int>(c));
            firstChanged = std::min(firstChanged, static_cast<int>(c));
            lastChanged = std::max(lastChanged, static_cast<int>(c));
        }
        if (merged.blob.size() > before)
            merged.entries.push_back(Entry{c, static_cast<uint32_t>(merged.blob.size())});
    }
    row = std::move(merged);
    if (bulk_ == 0 && firstChanged <= lastChanged)
        emit dataChanged(index(r, firstChanged), index(r, lastChanged),
                         {Qt::DisplayRole, Qt::EditRole});
}

void GridModel::copyRow(const GridModel& source, int sourceRow, int r, int firstCol) {
    if (r < 0 || r >= rows_ || sourceRow < 0 || sourceRow >= source.rows_ || firstCol < 0)
        return;
    const Row* held = source.rowAt(sourceRow);
    if (held == nullptr) {
        // An empty source row: the cells from firstCol on go, nothing comes.
        if (static_cast<size_t>(r) < data_.size() && data_[static_cast<size_t>(r)])
            dropColumnsFrom(*data_[static_cast<size_t>(r)], static_cast<uint32_t>(firstCol));
        rowsChanged(r, r);
        return;
    }
    Row& dst = rowToWrite(r);
    const Row& src = *held;
    dropColumnsFrom(dst, static_cast<uint32_t>(firstCol));
    auto byCol = [](const Entry& e, uint32_t col) { return e.col < col; };
    size_t b = static_cast<size_t>(
        std::lower_bound(src.entries.begin(), src.entries.end(), uint32_t(firstCol), byCol) -
        src.entries.begin());
    size_t e = static_cast<size_t>(
        std::lower_bound(src.entries.begin(), src.entries.end(), uint32_t(cols_), byCol) -
        src.entries.begin());
    if (b < e) {
        uint32_t from = b == 0 ? 0 : src.entries[b - 1].end;
        uint32_t to = src.entries[e - 1].end;
        auto base = static_cast<uint32_t>(dst.blob.size());
        dst.blob.append(src.blob, from, to - from);
        dst.entries.reserve(dst.entries.size() + (e - b));
        for (size_t i = b; i < e; ++i)
            dst.entries.push_back(Entry{src.entries[i].col, base + src.entries[i].end - from});
    }
    rowsChanged(r, r);
}

void GridModel::clearCells() {
    data_.clear();
    data_.shrink_to_fit();
    rowsChanged(0, rows_ - 1);
}

void GridModel::exchangeCells(GridModel& other) {
    BulkUpdate bulk(*this);
    BulkUpdate otherBulk(other);
    // Each grid's rows go with the arena they were taken from.
    std::swap(arena_, other.arena_);
    data_.swap(other.data_);
    widths_.swap(other.widths_);
    std::swap(rows_, other.rows_);
    std::swap(cols_, other.cols_);
    // Stamps come from each grid's own clock: none may cross over, or a column could
    // show a stamp it had before and its cached sums would pass as valid. The bulk
    // update's end stamps every column anew.
    stamps_.assign(static_cast<size_t>(cols_), 0);
    other.stamps_.assign(static_cast<size_t>(other.cols_), 0);
}

int GridModel::colWidth(int c) const {
    if (c < 0 || c >= cols_)
        return 0;
    return widths_[static_cast<size_t>(c)];
}

void GridModel::setColWidth(int c, int width) {
    if (c < 0 || c >= cols_ || widths_[static_cast<size_t>(c)] == width)
        return;
    widths_[static_cast<size_t>(c)] = width;
    if (bulk_ == 0)
        emit columnWidthChanged(c, width);
}

size_t GridModel::storedBytes() const {
    size_t total = data_.capacity() * sizeof(RowPtr);
    for (const RowPtr& row : data_) {
        if (row)
            total += sizeof(Row) + row->entries.capacity() * sizeof(Entry) + row->blob.capacity();
    }
    return total;
}

// ---- row and column operations ---------------------------------------------------

void GridModel::insertRow(int k) {
    if (k < 0 || k > rows_)
        return;
    // Grow at the end, then move the data: a view's current cell keeps its numbers.
    ++rows_;
    if (static_cast<size_t>(k) < data_.size())
        data_.insert(data_.begin() + k, RowPtr());
    touchAll();
    if (bulk_ == 0) {
        publishCounts();
        rowsChanged(k, rows_ - 1);
    }
}

void GridModel::removeRow(int k) {
    if (k < 0 || k >= rows_ || rows_ <= 1)
        return;
    if (static_cast<size_t>(k) < data_.size())
        data_.erase(data_.begin() + k);
    --rows_;
    touchAll();
    if (bulk_ == 0) {
        // The data moves first, then the last row goes.
        rowsChanged(k, rows_ - 1);
        publishCounts();
    }
}

void GridModel::insertColumn(int k, int width) {
    if (k < 0 || k > cols_)
        return;
    for (RowPtr& held : data_) {
        if (!held)
            continue;
        Row& row = *held;
        for (Entry& e : row.entries) {
            if (e.col >= static_cast<uint32_t>(k))
                ++e.col;
        }
    }
    widths_.insert(widths_.begin() + k, width);
    stamps_.insert(stamps_.begin() + k, 0);
    ++cols_;
    touchAll();
    if (bulk_ == 0) {
        publishCounts();
        colsChanged(k, cols_ - 1);
        emit columnWidthsReset();
    }
}

void GridModel::removeColumn(int k) {
    if (k < 0 || k >= cols_ || cols_ <= 1)
        return;
    for (RowPtr& held : data_) {
        if (!held)
            continue;
        Row& row = *held;
        auto it = std::lower_bound(row.entries.begin(), row.entries.end(), static_cast<uint32_t>(k),
                                   [](const Entry& e, uint32_t col) { return e.col < col; });
        size_t i = static_cast<size_t>(it - row.entries.begin());
        if (it != row.entries.end() && it->col == static_cast<uint32_t>(k))
            eraseAt(row, i);
        for (size_t j = i; j < row.entries.size(); ++j)
            --row.entries[j].col;
    }
    widths_.erase(widths_.begin() + k);
    stamps_.erase(stamps_.begin() + k);
    --cols_;
    touchAll();
    if (bulk_ == 0) {
        colsChanged(k, cols_ - 1);
        publishCounts();
        emit columnWidthsReset();
    }
}

void GridModel::moveRow(int from, int to) {
    if (from < 0 || to < 0 || from >= rows_ || to >= rows_ || from == to)
        return;
    if (data_.size() <= static_cast<size_t>(std::max(from, to)))
        data_.resize(static_cast<size_t>(std::max(from, to)) + 1);
    if (from < to)
        std::rotate(data_.begin() + from, data_.begin() + from + 1, data_.begin() + to + 1);
    else
        std::rotate(data_.begin() + to, data_.begin() + from, data_.begin() + from + 1);
    rowsChanged(std::min(from, to), std::max(from, to));
}

void GridModel::reorderRows(int first, std::span<const int> order) {
    const auto n = static_cast<int>(order.size());
    if (first < 0 || n == 0 || first + n > rows_)
        return;
    if (data_.size() < static_cast<size_t>(first + n))
        data_.resize(static_cast<size_t>(first + n));
    // Rows are held by pointer: the texts stay where they are.
    std::vector<RowPtr> taken(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        taken[static_cast<size_t>(i)] = std::move(data_[static_cast<size_t>(first + order[i])]);
    std::move(taken.begin(), taken.end(), data_.begin() + first);
    rowsChanged(first, first + n - 1);
}

void GridModel::moveColumn(int from, int to) {
    if (from < 0 || to < 0 || from >= cols_ || to >= cols_ || from == to)
        return;
    auto f = static_cast<uint32_t>(from);
    auto t = static_cast<uint32_t>(to);
    auto lo = std::min(f, t);
    auto hi = std::max(f, t);
    std::vector<std::pair<uint32_t, std::string>> moved;
    for (RowPtr& held : data_) {
        if (!held)
            continue;
        Row& row = *held;
        bool touches = std::any_of(row.entries.begin(), row.entries.end(),
                                   [&](const Entry& e) { return e.col >= lo && e.col <= hi; });
        if (!touches)
            continue;
        moved.clear();
        for (size_t i = 0; i < row.entries.size(); ++i) {
            uint32_t c = row.entries[i].col;
            if (c == f)
                c = t;
            else if (c >= lo && c <= hi)
                c = f < t ? c - 1 : c + 1;
            moved.emplace_back(c, std::string(textOf(row, i)));
        }
        std::stable_sort(moved.begin(), moved.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        row.entries.clear();
        row.blob.clear();
        for (auto& [c, s] : moved) {
            row.blob += s;
            row.entries.push_back(Entry{c, static_cast<uint32_t>(row.blob.size())});
        }
    }
    int w = widths_[f];
    widths_.erase(widths_.begin() + from);
    widths_.insert(widths_.begin() + to, w);
    colsChanged(static_cast<int>(lo), static_cast<int>(hi));
    if (bulk_ == 0)
        emit columnWidthsReset();
}

// ---- QAbstractTableModel -----------------------------------------------------------

int GridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownRows_;
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownCols_;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return text(index.column(), index.row());
    if (role == Qt::AccessibleTextRole) {
        const int c = index.column();
        const int r = index.row();
        if (accessibleText_)
            return accessibleText_(c, r);
        if (titleRow_ && r > 0)
            return titled(text(c, 0), text(c, r));
        return text(c, r);
    }
    return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!titleRow_ || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < cols_ ? text(section, 0) : QString();
    // Rows by their grid numbers: the first data row is row 1.
    return QString::number(section);
}

void GridModel::setTitleRow(bool titles) {
    if (titleRow_ == titles)
        return;
    titleRow_ = titles;
    if (shownCols_ > 0)
        emit headerDataChanged(Qt::Horizontal, 0, shownCols_ - 1);
    if (shownRows_ > 0)
        emit headerDataChanged(Qt::Vertical, 0, shownRows_ - 1);
}

QString GridModel::titled(const QString& title, const QString& value) {
    if (title.isEmpty())
        return value;
    return title + QStringLiteral(": ") + (value.isEmpty() ? QStringLiteral("tyhjä") : value);
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    setText(index.column(), index.row(), value.toString());
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}
