#include "catalogue/cellblock.h"

#include <algorithm>

CellBlock::CellBlock(std::initializer_list<std::initializer_list<std::string_view>> rows) {
    for (const auto& row : rows) {
        addRow();
        for (std::string_view text : row)
            addCell(text);
    }
}

CellBlock CellBlock::empty(int cols, int rows) {
    CellBlock block;
    block.rows_ = std::max(rows, 0);
    block.shapeCols_ = block.rows_ > 0 ? std::max(cols, 0) : -1;
    block.widest_ = block.rows_ > 0 ? block.shapeCols_ : 0;
    return block;
}

void CellBlock::putCount(uint64_t n) {
    do {
        const auto low = static_cast<char>(n & 0x7F);
        n >>= 7;
        buffer_.push_back(n != 0 ? static_cast<char>(low | 0x80) : low);
    } while (n != 0);
}

uint64_t CellBlock::count(size_t& at) const {
    uint64_t n = 0;
    for (int shift = 0;; shift += 7) {
        const auto b = static_cast<unsigned char>(buffer_[at++]);
        n |= uint64_t{b & 0x7Fu} << shift;
        if ((b & 0x80) == 0)
            return n;
    }
}

// A row's width and a run's count grow as cells come: each has a place of a fixed five
// bytes (a varint padded with continuation bits), written again as it grows.
void CellBlock::putFixedCount(size_t at, uint32_t n) {
    for (int i = 0; i < 5; ++i, n >>= 7)
        buffer_[at + i] = static_cast<char>((n & 0x7F) | (i < 4 ? 0x80 : 0));
}

void CellBlock::addRow() {
    if (shapeCols_ >= 0) {
        // A block of empty cells written out, to be added to.
        const CellBlock shape = *this;
        *this = CellBlock();
        shape.forEach([&](int, int) { addRow(); }, [&](int, std::string_view) { addCell({}); });
    }
    ++rows_;
    widthAt_ = buffer_.size();
    buffer_.append(5, '\0');
    putFixedCount(widthAt_, 0);
    width_ = 0;
    runAt_ = 0;
}

void CellBlock::addCell(std::string_view text) {
    putFixedCount(widthAt_, static_cast<uint32_t>(++width_));
    widest_ = std::max(widest_, width_);
    if (!text.empty()) {
        runAt_ = 0;
        putCount(text.size() + 1);
        buffer_.append(text);
        return;
    }
    if (runAt_ == 0) {
        buffer_.push_back('\0');
        runAt_ = buffer_.size();
        buffer_.append(5, '\0');
        run_ = 0;
    }
    putFixedCount(runAt_, ++run_);
}
