// Random catalogues written and read back come back equal, in both formats: any bytes
// in the worksheet's texts; in a ".num" file any bytes but its separators (TAB, "~"),
// its line ends (CR, LF) and its end-of-file byte 0x1A.

#include "files/tsvfile.h"
#include "files/worksheet.h"
#include "files/worksheetreader.h"
#include "platform/gridmodel.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

constexpr int kGrids = 3000;

struct Shape {
    int rows;
    int cols;
};

// Mostly small grids, now and then a wide or a long one, and texts mostly short with
// now and then a long one, so that every case turns up in a few thousand grids.
class RandomGrids {
public:
    explicit RandomGrids(uint32_t seed)
        : engine_(seed) {}

    Shape shape() {
        switch (pick(10)) {
        case 0:
            return {1 + pick(3), 2 + pick(3)}; // very small, a single row too
        case 1:
            return {1 + pick(200), 2 + pick(3)}; // long
        case 2:
            return {1 + pick(5), 2 + pick(255)}; // up to the widest a worksheet holds
        default:
            return {1 + pick(40), 2 + pick(20)};
        }
    }

    std::string text(bool (*allowed)(unsigned char)) {
        int length = pick(4) == 0 ? 0 : pick(12);
        if (pick(50) == 0)
            length = pick(2000);
        std::string s;
        while (static_cast<int>(s.size()) < length) {
            const auto b = static_cast<unsigned char>(pick(256));
            if (allowed(b))
                s += static_cast<char>(b);
        }
        return s;
    }

    int width() {
        switch (pick(8)) {
        case 0:
            return 0;
        case 1:
            return worksheet::kMaxColWidth;
        default:
            return 1 + pick(600);
        }
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }

private:
    std::mt19937 engine_;
};

bool anyByte(unsigned char) {
    return true;
}

bool numByte(unsigned char b) {
    return b != '\t' && b != '~' && b != '\r' && b != '\n' && b != 0x1A;
}

void fill(GridModel& grid, RandomGrids& random, Shape shape, bool (*allowed)(unsigned char)) {
    GridModel::BulkUpdate bulk(grid);
    grid.setCols(shape.cols);
    grid.setRows(shape.rows);
    for (int c = 1; c < shape.cols; ++c)
        grid.setColWidth(c, random.width());
    for (int r = 0; r < shape.rows; ++r)
        for (int c = 1; c < shape.cols; ++c)
            grid.setCell(c, r, random.text(allowed));
}

int64_t textBytes(const GridModel& grid) {
    int64_t total = 0;
    for (int r = 0; r < grid.rows(); ++r)
        for (int c = 1; c < grid.cols(); ++c)
            total += int64_t(grid.cell(c, r).size());
    return total;
}

// Every data cell and width of `expected` (column 0 is never stored); rows beyond
// expected's are empty in `actual`.
::testing::AssertionResult sameCatalogue(const GridModel& expected, const GridModel& actual) {
    for (int c = 1; c < expected.cols(); ++c)
        if (actual.colWidth(c) != expected.colWidth(c))
            return ::testing::AssertionFailure()
                   << "column " << c << " width " << actual.colWidth(c) << ", written "
                   << expected.colWidth(c);
    for (int r = 0; r < actual.rows(); ++r)
        for (int c = 0; c < actual.cols(); ++c)
            if (actual.cell(c, r) != expected.cell(c, r))
                return ::testing::AssertionFailure()
                       << "cell (" << c << ", " << r << ") holds " << actual.cell(c, r).size()
                       << " bytes \"" << actual.cell(c, r) << "\", written "
                       << expected.cell(c, r).size() << " bytes";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(RoundTrip, RandomCataloguesComeBackFromAWorksheetUnchanged) {
    QTemporaryDir dir;
    RandomGrids random(20240501);
    for (int i = 0; i < kGrids; ++i) {
        SCOPED_TRACE("grid " + std::to_string(i));
        GridModel grid;
        const Shape shape = random.shape();
        fill(grid, random, shape, anyByte);
        const int fontSize = 8 + random.pick(9);

        GridModel back;
        back.setCols(7); // what the window held before is emptied and replaced
        back.setRows(3);
        back.setCell(3, 1, "vanha");
        WorksheetReadResult r;
        if (i % 100 == 0) {
            // Now and then through a file, as Save and Open do.
            const QString path = dir.filePath("kokoelma.xls");
            saveWorksheetFile(grid, fontSize, path);
            r = readWorksheetFile(path, back, [] { ADD_FAILURE() << "our own file searched"; });
        } else {
            const QByteArray file = writeWorksheet(grid, fontSize);
            ASSERT_EQ(file.size(), worksheet::kFixedSize + 16 * (shape.cols - 1) +
                                       12 * int64_t(shape.rows) * (shape.cols - 1) +
                                       textBytes(grid));
            r = readWorksheet(std::string_view(file.constData(), size_t(file.size())), back,
                              [] { ADD_FAILURE() << "our own file searched"; });
        }
        ASSERT_TRUE(r.cellsLoaded);
        ASSERT_FALSE(r.cutShort);
        ASSERT_EQ(r.fontHeight, fontSize * 20);
        ASSERT_EQ(back.rows(), std::max(shape.rows, 2));
        ASSERT_EQ(back.cols(), shape.cols);
        ASSERT_TRUE(sameCatalogue(grid, back));
    }
}

TEST(RoundTrip, RandomCataloguesComeBackFromANumFileUnchanged) {
    QTemporaryDir dir;
    RandomGrids random(19520719);
    for (int i = 0; i < kGrids; ++i) {
        SCOPED_TRACE("grid " + std::to_string(i));
        GridModel grid;
        const Shape shape = random.shape();
        fill(grid, random, shape, numByte);

        GridModel back;
        back.setCols(7);
        back.setRows(25); // emptied; the count becomes the file's rows, at least 10
        back.setCell(3, 20, "vanha");
        if (i % 100 == 0) {
            const QString path = dir.filePath("haku.num");
            saveNumFile(grid, path);
            readNumFile(path, back);
        } else {
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            writeNum(grid, out);
            const QByteArray& file = out.data();
            ASSERT_TRUE(file.endsWith("\r\n"));
            ASSERT_EQ(file.count('\n'), shape.rows + 1) << "a widths line and a line per row";
            readNum(std::string_view(file.constData(), size_t(file.size())), back);
        }
        ASSERT_EQ(back.rows(), std::max(shape.rows, 10)) << "at least 10 rows come back";
        ASSERT_EQ(back.cols(), shape.cols);
        ASSERT_TRUE(sameCatalogue(grid, back));
    }
}
