#include "platform/gridmodel.h"

#include "platform/convert.h"

#include <algorithm>

GridModel::GridModel(QObject* parent)
    : QAbstractTableModel(parent)
    , data_(1)
    , widths_(1, kDefaultColWidth)
    , stamps_(1, 0) {}

// ---- row blocks -------------------------------------------------------------------

std::string_view GridModel::textOf(const Row& row, size_t i) {
    uint32_t begin = i == 0 ? 0 : row.entries[i - 1].end;
    return std::string_view(row.blob).substr(begin, row.entries[i].end - begin);
}

void GridModel::eraseAt(Row& row, size_t i) {
    uint32_t begin = i == 0 ? 0 : row.entries[i - 1].end;
    uint32_t len = row.entries[i].end - begin;
    row.blob.erase(begin, len);
    row.entries.erase(row.entries.begin() + static_cast<ptrdiff_t>(i));
    for (size_t k = i; k < row.entries.size(); ++k)
        row.entries[k].end -= len;
    if (row.entries.empty()) {
        row.entries = {};
        row.blob = {};
    }
}

void GridModel::writeCell(Row& row, uint32_t c, std::string_view bytes, bool append) {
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
    if (keep == 0) {
        row.entries = {};
        row.blob = {};
    }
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
    data_.resize(static_cast<size_t>(n));
    if (static_cast<size_t>(n) * 2 < data_.capacity())
        data_.shrink_to_fit();
    if (bulk_ == 0)
        publishCounts();
}

void GridModel::setCols(int n) {
    n = std::max(n, 1);
    if (n == cols_)
        return;
    touchAll();
    if (n < cols_) {
        for (Row& row : data_)
            dropColumnsFrom(row, static_cast<uint32_t>(n));
    }
    widths_.resize(static_cast<size_t>(n), defaultColWidth_);
    stamps_.resize(static_cast<size_t>(n), 0);
    cols_ = n;
    if (bulk_ == 0) {
        publishCounts();
        emit columnWidthsReset();
    }
}

std::string_view GridModel::cell(int c, int r) const {
    if (c < 0 || r < 0 || c >= cols_ || r >= rows_)
        return {};
    const Row& row = data_[static_cast<size_t>(r)];
    auto it = std::lower_bound(row.entries.begin(), row.entries.end(), static_cast<uint32_t>(c),
                               [](const Entry& e, uint32_t col) { return e.col < col; });
    if (it == row.entries.end() || it->col != static_cast<uint32_t>(c))
        return {};
    return textOf(row, static_cast<size_t>(it - row.entries.begin()));
}

QString GridModel::text(int c, int r) const {
    return fromCp1252(cell(c, r));
}

void GridModel::setCell(int c, int r, std::string_view bytes) {
    if (c < 0 || r < 0 || c >= cols_ || r >= rows_)
        return;
    Row& row = data_[static_cast<size_t>(r)];
    if (bulk_ == 0 && cell(c, r) == bytes)
        return;
    writeCell(row, static_cast<uint32_t>(c), bytes, false);
    cellChanged(c, r);
}

void GridModel::setText(int c, int r, const QString& text) {
    setCell(c, r, toCp1252(text));
}

void GridModel::appendToCell(int c, int r, std::string_view bytes) {
    if (c < 0 || r < 0 || c >= cols_ || r >= rows_ || bytes.empty())
        return;
    writeCell(data_[static_cast<size_t>(r)], static_cast<uint32_t>(c), bytes, true);
    cellChanged(c, r);
}

void GridModel::copyRow(const GridModel& source, int sourceRow, int r, int firstCol) {
    if (r < 0 || r >= rows_ || sourceRow < 0 || sourceRow >= source.rows_ || firstCol < 0)
        return;
    Row& dst = data_[static_cast<size_t>(r)];
    const Row& src = source.data_[static_cast<size_t>(sourceRow)];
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
    for (Row& row : data_)
        row = Row{};
    rowsChanged(0, rows_ - 1);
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
    size_t total = data_.capacity() * sizeof(Row);
    for (const Row& row : data_)
        total += row.entries.capacity() * sizeof(Entry) + row.blob.capacity();
    return total;
}

// ---- row and column operations ---------------------------------------------------

void GridModel::insertRow(int k) {
    if (k < 0 || k > rows_)
        return;
    // Grow at the end, then move the data: a view's current cell keeps its numbers.
    ++rows_;
    data_.emplace(data_.begin() + k);
    touchAll();
    if (bulk_ == 0) {
        publishCounts();
        rowsChanged(k, rows_ - 1);
    }
}

void GridModel::removeRow(int k) {
    if (k < 0 || k >= rows_ || rows_ <= 1)
        return;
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
    for (Row& row : data_) {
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
    for (Row& row : data_) {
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
    if (from < to)
        std::rotate(data_.begin() + from, data_.begin() + from + 1, data_.begin() + to + 1);
    else
        std::rotate(data_.begin() + to, data_.begin() + from, data_.begin() + from + 1);
    rowsChanged(std::min(from, to), std::max(from, to));
}

void GridModel::moveColumn(int from, int to) {
    if (from < 0 || to < 0 || from >= cols_ || to >= cols_ || from == to)
        return;
    auto f = static_cast<uint32_t>(from);
    auto t = static_cast<uint32_t>(to);
    auto lo = std::min(f, t);
    auto hi = std::max(f, t);
    std::vector<std::pair<uint32_t, std::string>> moved;
    for (Row& row : data_) {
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
    return {};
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
