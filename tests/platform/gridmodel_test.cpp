/*
 * Checks GridModel both as a store of cell texts, addressed column first, and as a Qt item model
 * whose views must hear of each change. Texts go in through setCell, copyRow or an exchange with
 * another grid, and come back through cell, rowTexts or the model's data and headerData.
 * Inserting, removing and moving rows or columns must carry texts and widths along. Where an
 * announcement matters, a QAbstractItemModelTester or connected counters watch the signals, and
 * column stamps tell whether something computed from a column is still valid.
 */
#include "platform/gridmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A 4 x 3 grid whose cell (c, r) holds "c,r".
void fill(GridModel& m, int cols, int rows) {
    // The counts must be set before the texts, since a cell outside the bounds is not kept.
    m.setCols(cols);
    m.setRows(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            m.setCell(c, r, std::to_string(c) + "," + std::to_string(r));
}

} // namespace

TEST(GridModel, CellsOutsideTheBoundsAreNotKept) {
    GridModel m;
    // The tester listens to the model's signals and checks them against its counts and indexes; in
    // Fatal mode the first inconsistency ends the program. It must be attached before the changes
    // it is to watch.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setCols(3);
    m.setRows(3);
    m.setCell(5, 1, "x");
    m.setCell(1, 5, "y");
    EXPECT_EQ(m.cell(5, 1), "");
    // Column 5 now exists, yet the earlier write must not surface: it was dropped, not stored for
    // later.
    m.setCols(6);
    EXPECT_EQ(m.cell(5, 1), "");
    m.setCell(2, 2, "keep");
    m.setCols(2);
    m.setCols(3);
    EXPECT_EQ(m.cell(2, 2), "") << "shrinking drops the cells outside";
}

TEST(GridModel, WritesAppendsAndEmptiesCellsInAnyOrder) {
    GridModel m;
    m.setCols(5);
    m.setRows(2);
    m.setCell(3, 1, "ccc");
    m.setCell(1, 1, "a");
    m.setCell(2, 1, "bb");
    m.appendToCell(2, 1, "BB");
    // A text that grows or is emptied must leave its neighbours in the row as they were, whatever
    // order the cells were written in.
    m.setCell(1, 1, "longer a");
    EXPECT_EQ(m.cell(1, 1), "longer a");
    EXPECT_EQ(m.cell(2, 1), "bbBB");
    EXPECT_EQ(m.cell(3, 1), "ccc");
    m.setCell(2, 1, "");
    EXPECT_EQ(m.cell(2, 1), "");
    EXPECT_EQ(m.cell(3, 1), "ccc");
}

TEST(GridModel, RowOperationsMoveWholeRows) {
    GridModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    fill(m, 3, 4);
    // The new empty row takes index 2, so the old rows 2 and 3 become 3 and 4. Cell texts name
    // their original place, which shows where each row went.
    m.insertRow(2);
    ASSERT_EQ(m.rows(), 5);
    EXPECT_EQ(m.cell(1, 1), "1,1");
    EXPECT_EQ(m.cell(1, 2), "");
    EXPECT_EQ(m.cell(1, 3), "1,2");
    EXPECT_EQ(m.cell(2, 4), "2,3");
    // Drops the old row 1, and the empty row moves up into its place.
    m.removeRow(1);
    ASSERT_EQ(m.rows(), 4);
    EXPECT_EQ(m.cell(1, 1), "");
    EXPECT_EQ(m.cell(1, 2), "1,2");
    // The last row goes to the top and the others move down by one.
    m.moveRow(3, 0);
    EXPECT_EQ(m.cell(0, 0), "0,3");
    EXPECT_EQ(m.cell(0, 1), "0,0");
}

TEST(GridModel, ColumnOperationsMoveTextsAndWidths) {
    GridModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    fill(m, 4, 3);
    for (int c = 0; c < 4; ++c)
        m.setColWidth(c, 10 * (c + 1));
    // Widths go from 10, 20, 30, 40 to 10, 50, 20, 30, 40.
    m.insertColumn(1, 50);
    ASSERT_EQ(m.cols(), 5);
    EXPECT_EQ(m.cell(1, 0), "");
    EXPECT_EQ(m.cell(2, 0), "1,0");
    EXPECT_EQ(m.colWidth(1), 50);
    EXPECT_EQ(m.colWidth(2), 20);
    EXPECT_EQ(m.colWidth(4), 40);
    // Removes the original column 1 with its width 20, leaving widths 10, 50, 30, 40.
    m.removeColumn(2);
    ASSERT_EQ(m.cols(), 4);
    EXPECT_EQ(m.cell(2, 1), "2,1");
    EXPECT_EQ(m.colWidth(2), 30);
    // The target is the column's index after the move: widths become 10, 30, 40, 50, and the move
    // back below restores 10, 50, 30, 40.
    m.moveColumn(1, 3); // empty new column to the end
    EXPECT_EQ(m.cell(1, 2), "2,2");
    EXPECT_EQ(m.cell(2, 2), "3,2");
    EXPECT_EQ(m.cell(3, 2), "");
    EXPECT_EQ(m.colWidth(3), 50);
    m.moveColumn(3, 1);
    EXPECT_EQ(m.cell(2, 2), "2,2");
    EXPECT_EQ(m.colWidth(1), 50);
}

// The grid has 65537 x 65536 cells, more than 32 bits can count, so even one byte per cell would
// take over 4 GiB. The limit of 8 MiB leaves 128 bytes a row. The last column's index, 65536, also
// needs more than 16 bits.
TEST(GridModel, HugeCountsAllocateOnlyRowHeads) {
    GridModel m;
    m.setCols(65537);
    m.setRows(65536);
    m.setCell(65536, 65535, "last");
    EXPECT_EQ(m.cell(65536, 65535), "last");
    EXPECT_LT(m.storedBytes(), size_t(8) << 20);
}

TEST(GridModel, BulkUpdateAnnouncesCountsOnceAtTheEnd) {
    GridModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    int inserts = 0;
    QObject::connect(&m, &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
    {
        // The counts are announced when this object is destroyed, hence the inner block. Until
        // then cells can be written to the new rows, while rowCount() still gives the views the
        // old count.
        GridModel::BulkUpdate bulk(m);
        for (int r = 1; r < 100; ++r) {
            m.setRows(r + 1);
            m.setCols(3);
            m.setCell(2, r, "x");
        }
        EXPECT_EQ(m.rowCount(), 1) << "views learn the counts only at the end";
    }
    EXPECT_EQ(inserts, 1);
    EXPECT_EQ(m.rowCount(), 100);
    EXPECT_EQ(m.cell(2, 99), "x");
}

TEST(GridModel, ColumnStampChangesWithItsColumnOnly) {
    GridModel m;
    fill(m, 3, 3);
    auto s1 = m.columnStamp(1);
    auto s2 = m.columnStamp(2);
    m.setCell(2, 1, "changed");
    EXPECT_EQ(m.columnStamp(1), s1);
    EXPECT_NE(m.columnStamp(2), s2);
    auto s1b = m.columnStamp(1);
    // A new row shifts the cells of every column, so a stamp must change even though no text in
    // its column was written.
    m.insertRow(1);
    EXPECT_NE(m.columnStamp(1), s1b);
}

// A grid filled elsewhere (a file read on a thread of its own) and the catalogue's grid
// change places: each announces its new counts and cells as one bulk update (no reset:
// a view keeps its current cell), and every column's stamp changes, so that no cached
// sum passes as valid.
TEST(GridModel, ExchangedCellsAreAnnouncedOnceAndRestampEveryColumn) {
    GridModel shown;
    QAbstractItemModelTester tester(&shown, QAbstractItemModelTester::FailureReportingMode::Fatal);
    fill(shown, 3, 5);
    shown.setColWidth(1, 70);
    GridModel read;
    // Written before the counts are set: a new grid already has this one cell, and growing keeps
    // it.
    read.setCell(0, 0, "999");
    read.setCols(6);
    read.setRows(2);
    read.setCell(5, 1, "luettu");
    read.setColWidth(5, 33);
    std::vector<uint64_t> before;
    // Six stamps although the grid has three columns yet: columns 3 to 5 come with the exchange,
    // and their stamps must differ from these as well.
    for (int c = 0; c < 6; ++c)
        before.push_back(shown.columnStamp(c));

    int resets = 0, inserts = 0, removals = 0, changes = 0;
    QObject::connect(&shown, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&shown, &QAbstractItemModel::columnsInserted, [&] { ++inserts; });
    QObject::connect(&shown, &QAbstractItemModel::rowsRemoved, [&] { ++removals; });
    QObject::connect(&shown, &QAbstractItemModel::dataChanged, [&] { ++changes; });
    // From 3 x 5 to 6 x 2 (columns x rows), so one insertion of columns, one removal of rows and
    // one change of the cells are expected.
    shown.exchangeCells(read);

    EXPECT_EQ(resets, 0);
    EXPECT_EQ(inserts, 1);
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(shown.rowCount(), 2);
    EXPECT_EQ(shown.columnCount(), 6);
    EXPECT_EQ(shown.cell(5, 1), "luettu");
    EXPECT_EQ(shown.colWidth(5), 33);
    EXPECT_EQ(shown.cell(0, 0), "999");
    for (int c = 0; c < 6; ++c)
        EXPECT_NE(shown.columnStamp(c), before[size_t(c)]) << c;
    // The other grid holds what was shown, whole.
    EXPECT_EQ(read.rows(), 5);
    EXPECT_EQ(read.cols(), 3);
    EXPECT_EQ(read.colWidth(1), 70);
    EXPECT_EQ(read.cell(2, 4), "2,4");
    // Both grids go on: new rows come from each one's own memory.
    shown.setRows(3);
    shown.setCell(1, 2, "uusi");
    read.setCell(1, 1, "toinen");
    EXPECT_EQ(shown.cell(1, 2), "uusi");
    EXPECT_EQ(read.cell(1, 1), "toinen");
}

TEST(GridModel, CopyRowTakesTheSourceCellsFromAColumnOn) {
    GridModel source;
    fill(source, 5, 3);
    GridModel target;
    target.setCols(4); // one column fewer: the source's last column is not kept
    target.setRows(3);
    target.setCell(0, 1, "keep");
    target.setCell(2, 1, "old");
    // Source row 2 goes to target row 1 from column 1 on, replacing "old" and leaving column 0
    // alone.
    target.copyRow(source, 2, 1, 1);
    EXPECT_EQ(target.cell(0, 1), "keep");
    EXPECT_EQ(target.cell(1, 1), "1,2");
    EXPECT_EQ(target.cell(2, 1), "2,2");
    EXPECT_EQ(target.cell(3, 1), "3,2");
    EXPECT_EQ(target.cell(4, 1), "");
    // Editing a copied text must reach neither the next cell of the copy nor the source row.
    target.setCell(2, 1, "edited");
    EXPECT_EQ(target.cell(3, 1), "3,2");
    EXPECT_EQ(source.cell(2, 2), "2,2");
}

TEST(GridModel, RowTextsRunTheCellsFromAColumnOnAndTellCellBoundaries) {
    GridModel m;
    m.setCols(6);
    m.setRows(3);
    m.setCell(0, 1, "t0"); // before the first column asked for
    m.setCell(1, 1, "ab");
    m.setCell(3, 1, "cde"); // column 2 empty: no bytes of its own
    m.setCell(5, 1, "f");
    const GridModel::RowTexts texts = m.rowTexts(1, 1);
    // The texts run together without separators: "ab" is bytes 0 to 1, "cde" 2 to 4 and "f" 5. A
    // search may thus find "bc", which is in no cell, and insideOneCell tells such a hit from a
    // real one.
    EXPECT_EQ(texts.bytes(), "abcdef");
    struct Case {
        size_t from;
        size_t n;
        bool inside;
    };
    // From 1, two bytes are "bc" across a boundary; from 2, three are the whole of "cde" and four
    // run on into "f". A range past the end, such as 5+2 or 6+1, is in no cell.
    for (const Case& k : {Case{0, 2, true}, Case{1, 2, false}, Case{2, 3, true}, Case{2, 4, false},
                          Case{4, 1, true}, Case{5, 1, true}, Case{5, 2, false}, Case{6, 1, false}})
        EXPECT_EQ(texts.insideOneCell(k.from, k.n), k.inside) << k.from << "+" << k.n;

    // Column 4 is empty, so the first text from there on is column 5's.
    EXPECT_EQ(m.rowTexts(1, 4).bytes(), "f");
    EXPECT_EQ(m.rowTexts(1, 0).bytes(), "t0abcdef");
    EXPECT_TRUE(m.rowTexts(2, 1).bytes().empty()); // a row without texts
    EXPECT_TRUE(m.rowTexts(7, 1).bytes().empty()); // outside the grid
    EXPECT_FALSE(m.rowTexts(2, 1).insideOneCell(0, 1));
}

// With titles in row 0 the header data of a column is its title, and a cell is read with
// it; without (a plain list) row 0 is data like any other.
TEST(GridModel, TitlesInRowZeroAreTheHeaderAndNameTheCells) {
    GridModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setCols(3);
    m.setRows(3);
    m.setCell(1, 0, "Maa");
    m.setCell(1, 1, "Suomi");
    m.setCell(2, 1, "1952");
    // Takes column before row like cell(), whereas index() wants the row first.
    auto spoken = [&](int c, int r) {
        return m.data(m.index(r, c), Qt::AccessibleTextRole).toString().toStdString();
    };
    EXPECT_EQ(spoken(1, 1), "Suomi") << "a plain list reads its texts";
    // Without titles columns are numbered from 1, so column 1 reads "2".
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString().toStdString(), "2");

    QSignalSpy headers(&m, &QAbstractItemModel::headerDataChanged);
    m.setTitleRow(true);
    EXPECT_FALSE(headers.isEmpty());
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString().toStdString(), "Maa");
    EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::AccessibleTextRole).toString().toStdString(),
              "Maa");
    // With titles the title row counts as 0, so row 2 is the second row of data and reads "2".
    EXPECT_EQ(m.headerData(2, Qt::Vertical).toString().toStdString(), "2");
    EXPECT_EQ(spoken(1, 1), "Maa: Suomi");
    // Column 2 has no title yet, so the text is read alone, without a colon before it.
    EXPECT_EQ(spoken(2, 1), "1952");
    EXPECT_EQ(spoken(1, 2), "Maa: tyhjä");
    EXPECT_EQ(spoken(1, 0), "Maa");

    // A title written is a header changed; a cell below it is not.
    headers.clear();
    m.setCell(2, 0, "Vuosi");
    ASSERT_EQ(headers.size(), 1);
    // The signal's arguments are the orientation and the first and last section: just column 2 is
    // announced.
    EXPECT_EQ(headers[0][0].value<Qt::Orientation>(), Qt::Horizontal);
    EXPECT_EQ(headers[0][1].toInt(), 2);
    EXPECT_EQ(headers[0][2].toInt(), 2);
    EXPECT_EQ(spoken(2, 1), "Vuosi: 1952");
    headers.clear();
    m.setCell(2, 2, "1953");
    EXPECT_TRUE(headers.isEmpty());
    m.moveColumn(1, 2);
    EXPECT_FALSE(headers.isEmpty()) << "moving a column moves its title";
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString().toStdString(), "Maa");
}

TEST(GridModel, TheOwnerMayReadCellsItsOwnWay) {
    GridModel m;
    m.setCols(2);
    m.setRows(2);
    m.setTitleRow(true);
    m.setCell(1, 1, "#sum#");
    // The function is given the column first, then the row. It supplies the accessible text, while
    // the display role keeps giving the stored one.
    m.setAccessibleText([](int c, int r) { return QString("solu %1,%2").arg(c).arg(r); });
    EXPECT_EQ(m.data(m.index(1, 1), Qt::AccessibleTextRole).toString().toStdString(), "solu 1,1");
    EXPECT_EQ(m.data(m.index(1, 1), Qt::DisplayRole).toString().toStdString(), "#sum#");
}
