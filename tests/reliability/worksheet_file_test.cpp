// A worksheet file is read a window at a time (a large catalogue is never in memory
// twice); what the reading gives must be exactly what reading the same bytes whole
// gives, wherever the window's edges fall: in a record's fields, in its text, between
// records, in our own layout, in the byte search and in a file cut short.

#include "common/filebytes.h"
#include "common/grids.h"
#include "files/worksheet.h"
#include "files/worksheetreader.h"
#include "platform/gridmodel.h"

#include <QTemporaryDir>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Reading {
    WorksheetReadResult result;
    int warnings = 0;
    std::string error; // what readWorksheetFile raised, if anything
};

::testing::AssertionResult sameReading(const std::string& bytes, const QString& path) {
    writeBytes(path, bytes);
    if (::testing::Test::HasFatalFailure())
        return ::testing::AssertionFailure() << "cannot write " << path.toStdString();

    GridModel whole;
    Reading w;
    w.result = readWorksheet(bytes, whole, [&] { ++w.warnings; });
    GridModel windowed;
    Reading f;
    try {
        f.result = readWorksheetFile(path, windowed, [&] { ++f.warnings; });
    } catch (const std::exception& e) {
        f.error = e.what();
    }
    if (!f.error.empty())
        return ::testing::AssertionFailure() << "the file reading failed: " << f.error;
    const auto where = [](const char* at) { return std::string(at ? at : "-"); };
    if (w.warnings != f.warnings || w.result.cellsLoaded != f.result.cellsLoaded ||
        w.result.fontHeight != f.result.fontHeight || w.result.cutShort != f.result.cutShort ||
        where(w.result.cutShortAt) != where(f.result.cutShortAt) ||
        w.result.searched != f.result.searched ||
        w.result.skippedLabels != f.result.skippedLabels) {
        return ::testing::AssertionFailure()
               << "results differ: whole cut short " << w.result.cutShort << " at "
               << where(w.result.cutShortAt) << ", searched " << w.result.searched << ", skipped "
               << w.result.skippedLabels << "; from the file cut short " << f.result.cutShort
               << " at " << where(f.result.cutShortAt) << ", searched " << f.result.searched
               << ", skipped " << f.result.skippedLabels;
    }
    const GridContents fromMemory = contentsOf(whole);
    const GridContents fromFile = contentsOf(windowed);
    if (fromMemory != fromFile)
        return ::testing::AssertionFailure()
               << "the grids differ: from memory " << ::testing::PrintToString(fromMemory)
               << ", from the file " << ::testing::PrintToString(fromFile);
    return ::testing::AssertionSuccess();
}

std::string randomText(std::mt19937& random, size_t length) {
    std::string s(length, '\0');
    for (char& ch : s)
        ch = static_cast<char>(random() & 0xFF);
    return s;
}

// A LABEL record as any program writes it.
std::string label(int row, int col, const std::string& text, int bodyExtra = 0) {
    std::string r;
    auto put16 = [&](int v) {
        r += static_cast<char>(v & 0xFF);
        r += static_cast<char>((v >> 8) & 0xFF);
    };
    put16(0x0204);
    put16(8 + static_cast<int>(text.size()) + bodyExtra);
    put16(row);
    put16(col);
    put16(21);
    put16(static_cast<int>(text.size()));
    return r + text;
}

} // namespace

TEST(WorksheetFile, OurLargeFilesReadAWindowAtATimeAsFromMemory) {
    QTemporaryDir dir;
    std::mt19937 random(4242);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE("file " + std::to_string(i));
        GridModel grid;
        grid.setCols(2 + int(random() % 30));
        grid.setRows(50 + int(random() % 200));
        for (int r = 0; r < grid.rows(); ++r)
            for (int c = 1; c < grid.cols(); ++c) {
                // Mostly short texts, now and then one longer than a window's tail.
                const size_t length = random() % 40 == 0 ? random() % 65536 : random() % 30;
                grid.setCell(c, r, randomText(random, length));
            }
        const QByteArray file = writeWorksheet(grid, 8 + int(random() % 9));
        const std::string bytes(file.constData(), size_t(file.size()));
        ASSERT_TRUE(sameReading(bytes, dir.filePath("ours.xls")));
        // Cut short anywhere: in the fields, in a text, between records.
        for (int cut = 0; cut < 4; ++cut)
            ASSERT_TRUE(
                sameReading(bytes.substr(0, random() % bytes.size()), dir.filePath("cut.xls")));
    }
}

TEST(WorksheetFile, CellsOutOfOrderAndRepeatedReadAsFromMemory) {
    QTemporaryDir dir;
    std::mt19937 random(777);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("file " + std::to_string(i));
        QByteArray head;
        worksheet::appendHead(head, 12);
        worksheet::appendColInfo(head, 0, 100);
        worksheet::appendDimensions(head);
        std::string bytes(head.constData(), size_t(head.size()));
        // Our layout, cells in order at first, then anywhere and some cell many times.
        for (int k = 0; k < 3000; ++k)
            bytes += label(k / 10, k % 10, randomText(random, random() % 40));
        while (bytes.size() < (size_t{3} << 20)) {
            const int row = random() % 7 == 0 ? 3 : int(random() % 5000);
            bytes += label(row, int(random() % 300), randomText(random, random() % 3000));
        }
        QByteArray tail;
        worksheet::appendTail(tail);
        bytes.append(tail.constData(), size_t(tail.size()));
        ASSERT_TRUE(sameReading(bytes, dir.filePath("order.xls")));
    }
}

TEST(WorksheetFile, TheByteSearchOverALargeForeignFileReadsAsFromMemory) {
    QTemporaryDir dir;
    std::mt19937 random(1952);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("file " + std::to_string(i));
        // Random bytes with text-cell and column records here and there, some of them
        // damaged, and 04 02 and 7D 00 0C wherever the random bytes happen to hold them.
        std::string bytes = randomText(random, 2000);
        while (bytes.size() < (size_t{2} << 20)) {
            switch (random() % 3) {
            case 0:
                bytes += label(int(random() % 70000), int(random() % 300),
                               randomText(random, random() % 5000), random() % 5 == 0 ? 1 : 0);
                break;
            case 1:
                bytes += std::string("\x7D\x00\x0C\x00", 4) + randomText(random, 12);
                break;
            default:
                bytes += randomText(random, random() % 20000);
            }
        }
        ASSERT_TRUE(sameReading(bytes, dir.filePath("foreign.xls")));
        ASSERT_TRUE(sameReading(bytes.substr(0, random() % bytes.size()), dir.filePath("cut.xls")));
    }
}
