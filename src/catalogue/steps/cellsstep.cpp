/*
 * Changes a set of cells by swapping texts: the record holds what the grid lacks, and each
 * exchange puts it in the grid and keeps what was there. Doing and undoing are therefore the same
 * operation. Cells are packed one after another as row distance, column, length and bytes, so the
 * record can be read from the start only.
 */
#include "catalogue/steps/cellsstep.h"

#include "platform/gridmodel.h"

#include <cstdint>

namespace {

// Seven bits to a byte, lowest first: 300 becomes AC 02.
void putVarint(std::string& out, uint32_t n) {
    while (n >= 0x80) {
        out.push_back(static_cast<char>((n & 0x7F) | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<char>(n));
}

uint32_t getVarint(std::string_view record, size_t& at) {
    uint32_t n = 0;
    for (int shift = 0; at < record.size(); shift += 7) {
        const auto b = static_cast<unsigned char>(record[at++]);
        n |= uint32_t(b & 0x7F) << shift;
        if ((b & 0x80) == 0)
            break;
    }
    return n;
}

// Walks the record: f(c, r, text) for each cell in order.
template <class F> void forEachCell(std::string_view record, F&& f) {
    size_t at = 0;
    int r = 0;
    while (at < record.size()) {
        r += static_cast<int>(getVarint(record, at));
        const int c = static_cast<int>(getVarint(record, at));
        const size_t length = getVarint(record, at);
        f(c, r, record.substr(at, length));
        at += length;
    }
}

} // namespace

// Rows 5, 5, 7 are stored as 5, 0, 2. Cells of one row must come together, or rows_ counts it
// twice.
void CellsStep::Cells::add(int c, int r, std::string_view text) {
    if (count_ == 0 || r != lastRow_)
        ++rows_;
    putVarint(record_, static_cast<uint32_t>(r - (count_ == 0 ? 0 : lastRow_)));
    putVarint(record_, static_cast<uint32_t>(c));
    putVarint(record_, static_cast<uint32_t>(text.size()));
    record_.append(text);
    lastRow_ = r;
    ++count_;
}

CellsStep::CellsStep(GridModel& grid, Cells cells, const QString& name)
    : CatalogueStep(name)
    , grid_(grid)
    , record_(std::move(cells.record_)) {
    record_.shrink_to_fit();
    forEachCell(record_, [this](int c, int r, std::string_view) {
        if (firstRow_ < 0) {
            firstCol_ = c;
            firstRow_ = r;
        }
    });
}

// A cell may occur once: if A became x and then y, undoing would write A, then x, and leave x.
void CellsStep::exchange() {
    std::string other;
    other.reserve(record_.size());
    int lastRow = 0;
    bool first = true;
    GridModel::BulkUpdate bulk(grid_);
    forEachCell(record_, [&](int c, int r, std::string_view text) {
        const std::string_view before = grid_.cell(c, r);
        putVarint(other, static_cast<uint32_t>(r - (first ? 0 : lastRow)));
        putVarint(other, static_cast<uint32_t>(c));
        putVarint(other, static_cast<uint32_t>(before.size()));
        // Copied before setCell, since the view may point at the text being replaced.
        other.append(before);
        grid_.setCell(c, r, text);
        lastRow = r;
        first = false;
    });
    other.shrink_to_fit();
    record_.swap(other);
}

void CellsStep::apply() {
    exchange();
    where_ = {firstCol_, firstRow_};
}

void CellsStep::revert() {
    exchange();
    where_ = {firstCol_, firstRow_};
}

// Swapping with a temporary frees the buffer; clear() could keep its capacity.
void CellsStep::release() {
    std::string().swap(record_);
}

// An exchange keeps the cells' places and order, so this holds after a do and an undo alike.
void CellsStep::followRows(RowFollower& rows) const {
    int last = -1;
    forEachCell(record_, [&](int, int r, std::string_view) {
        if (r != last)
            rows.rowChanged(r);
        last = r;
    });
}
