// Bringing another list's rows into the catalogue: the columns matched by title, the
// duplicates found by key before anything is added, the plan applied as one step that
// undo takes back byte for byte, and the catalogue's limits naming what is left out.

#include "catalogue/history.h"
#include "common/grids.h"
#include "common/qstringprint.h"
#include "document/append.h"
#include "document/cataloguedocument.h"
#include "files/sheetcells.h"
#include "files/textfile.h"
#include "platform/convert.h"
#include "platform/gridmodel.h"
#include "platform/handler.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A grid whose row 0 holds the titles given and rows 1.. the texts (UTF-8 in the test,
// Windows-1252 in the grid).
void fill(GridModel& grid, const Rows& rows) {
    // The longest row sets the width, so a table may leave out cells at the end of a row. Those
    // cells are not written below.
    size_t width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.size());
    shape(grid, int(width), int(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        // Grid columns are counted from 1 for the texts, so text c goes to column c + 1, while row
        // r keeps its number.
        for (size_t c = 0; c < rows[r].size(); ++c)
            grid.setCell(int(c) + 1, int(r), toCp1252(QString::fromStdString(rows[r][c])));
    }
}

// The grid's rows as UTF-8, each row to its last non-empty cell.
Rows rowsOf(const GridModel& grid) {
    Rows rows;
    for (int r = 0; r < grid.rows(); ++r) {
        std::vector<std::string> row;
        for (int c = 1; c < grid.cols(); ++c)
            row.push_back(grid.text(c, r).toStdString());
        // Lets an expected table be written short: {"Penni", "", ""} comes back as {"Penni"},
        // while {"", "1"} keeps its leading empty cell. A row with no text stays as {}, so the
        // number of rows in the grid is still compared.
        while (!row.empty() && row.back().empty())
            row.pop_back();
        rows.push_back(row);
    }
    return rows;
}

// googletest builds a new fixture for each test, so the folder, document and options start fresh
// there. Within one test the options persist from one plan() call to the next.
class Append : public testing::Test {
protected:
    void SetUp() override { doc = std::make_unique<CatalogueDocument>(nullptr, disk.path()); }
    GridModel& catalogue() { return doc->model(); }
    AppendPlan plan(DuplicateChoice choice, std::vector<int> targets = {}) {
        // An empty list of targets asks for the proposed matching; a test that wants other columns
        // passes the whole list, one entry for each incoming column with entry 0 for column 0.
        options.targets = targets.empty() ? proposeColumnMatching(catalogue(), incoming) : targets;
        // Proposed keys are written into options and stay there, so a second plan() with other
        // columns would reuse them. Tests reset options in between, or set the keys beforehand to
        // choose their own.
        if (options.keys.empty())
            options.keys = proposeKeyColumns(options.targets);
        options.duplicates = choice;
        return planAppend(catalogue(), incoming, options);
    }

    // Declared before doc, and so destroyed after it: the folder exists for as long as the
    // document does.
    QTemporaryDir disk;
    std::unique_ptr<CatalogueDocument> doc;
    GridModel incoming;
    AppendOptions options;
};

TEST(TitleMatch, CaseAccentsAndEndBlanksAreIgnored) {
    // The false cases mark where the likeness ends: another letter ("Maat"), a symbol ("€") and a
    // blank inside the title still make two titles different.
    struct Case {
        const char* title;
        const char* same;
        bool equal;
    } cases[] = {
        {"Nimike", "  nimike ", true}, {"Vuosi", "VUOSI", true},     {"Mää", "maa", true},
        {"Köln", "KOLN", true},        {"Åland", "aland", true},     {"Maa", "Maat", false},
        {"Hinta €", "hinta", false},   {"Nimi ke", "Nimike", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(titleMatchKey(QString::fromUtf8(c.title)) ==
                      titleMatchKey(QString::fromUtf8(c.same)),
                  c.equal)
            << c.title << " / " << c.same;
}

TEST_F(Append, ColumnsMatchByTitleThePictureColumnsMeetAndTheRestAreNew) {
    fill(catalogue(), {{"Nimike", "Vuosi", "Maa", "Kuvat"}});
    fill(incoming, {{"Hinta", " vuosi", "MÄÄ", "Nimike", "Kuva"}});
    // The position is the incoming column and the value the catalogue column it goes to. "Hinta"
    // has no match and is new, " vuosi" goes to 2, "MÄÄ" to 3 and "Nimike" to 1; "Kuva" goes to 4,
    // although "Kuvat" is a different title, because both are picture columns.
    EXPECT_EQ(proposeColumnMatching(catalogue(), incoming),
              (std::vector<int>{kSkipColumn, kNewColumn, 2, 3, 1, 4}));
    // A picture column whose title matches another column keeps that match; a catalogue
    // column is taken once.
    fill(incoming, {{"Nimike", "nimike", "Kuvat"}});
    // The first "Nimike" takes column 1, so the second, "nimike", becomes a new column.
    EXPECT_EQ(proposeColumnMatching(catalogue(), incoming),
              (std::vector<int>{kSkipColumn, 1, kNewColumn, 4}));
    // Keys are incoming column numbers, that is, positions in the targets. The first column
    // matched to a catalogue column is proposed, here 3; when none is matched, the first one not
    // skipped, here 1.
    EXPECT_EQ(proposeKeyColumns({kSkipColumn, kNewColumn, kSkipColumn, 3}), std::vector<int>{3});
    EXPECT_EQ(proposeKeyColumns({kSkipColumn, kNewColumn, kSkipColumn}), std::vector<int>{1});
}

// Each case appends `incoming` into `catalogue` with the proposed matching (a column
// titled "Huom" skipped), the key on the first matched column, and the choice given.
TEST_F(Append, PlansAndAppliesTheRowsAsTheChoiceSays) {
    struct Case {
        const char* name;
        Rows catalogue;
        Rows incoming;
        DuplicateChoice choice;
        Rows after;
        const char* summary;
    };
    // "Markka" has no empty cell and "Penni" has two, so the cases that fill empty cells have one
    // row that must stay as it is and one that can take values.
    const Rows catalogueRows = {
        {"Nimike", "Vuosi", "Kuvat"}, {"Markka", "1952", "m1"}, {"Penni", "", ""}};
    // The summary counts rows. In the "Täydennä tyhjät" case both incoming keys are in the
    // catalogue, but only "Penni" has cells to fill: 2 there already, 1 completed. Of four rows in
    // the duplicates case, the first "Äyri" is new and two repeat it, while the row with an empty
    // key counts as new, not as a duplicate: 2 new, 2 repeated. In the sum case the two added rows
    // use up the two empty ones, so the grid stays at five rows with the sum last.
    const Case cases[] = {
        {"a new column before the picture column, a skipped one left out",
         catalogueRows,
         {{"Nimike", "Hinta", "Huom", "Kuvat"}, {"Äyri", "5", "ei", "a1?a2"}},
         DuplicateChoice::Skip,
         {{"Nimike", "Vuosi", "Hinta", "Kuvat"},
          {"Markka", "1952", "", "m1"},
          {"Penni"},
          {"Äyri", "", "5", "a1?a2"}},
         "1 uutta riviä"},
        {"Ohita: a key in the catalogue (case and end blanks ignored) adds nothing",
         catalogueRows,
         {{"Nimike", "Vuosi"}, {" markka ", "1999"}, {"Äyri", "1930"}},
         DuplicateChoice::Skip,
         {{"Nimike", "Vuosi", "Kuvat"}, {"Markka", "1952", "m1"}, {"Penni"}, {"Äyri", "1930"}},
         "1 uutta riviä, 1 on jo luettelossa"},
        {"Täydennä tyhjät: only the empty cells of the row there are filled",
         catalogueRows,
         {{"Nimike", "Vuosi", "Kuvat"}, {"PENNI", "1960", "p1"}, {"Markka", "1999", "x"}},
         DuplicateChoice::FillEmpty,
         {{"Nimike", "Vuosi", "Kuvat"}, {"Markka", "1952", "m1"}, {"Penni", "1960", "p1"}},
         "0 uutta riviä, 2 on jo luettelossa, 1 täydennetään"},
        {"Lisää silti: the duplicate is added",
         catalogueRows,
         {{"Nimike", "Vuosi"}, {"Markka", "1999"}},
         DuplicateChoice::AddAnyway,
         {{"Nimike", "Vuosi", "Kuvat"}, {"Markka", "1952", "m1"}, {"Penni"}, {"Markka", "1999"}},
         "1 uutta riviä, 1 on jo luettelossa"},
        {"duplicates inside the incoming file are found too",
         catalogueRows,
         {{"Nimike", "Vuosi"}, {"Äyri", "1930"}, {"äyri ", "1931"}, {"ÄYRI", ""}, {"", "1"}},
         DuplicateChoice::Skip,
         {{"Nimike", "Vuosi", "Kuvat"},
          {"Markka", "1952", "m1"},
          {"Penni"},
          {"Äyri", "1930"},
          {"", "1"}},
         "2 uutta riviä, 2 toistuu tiedostossa"},
        {"a duplicate inside the file fills the new row's empty cells",
         catalogueRows,
         {{"Nimike", "Vuosi"}, {"Äyri", ""}, {"äyri", "1931"}},
         DuplicateChoice::FillEmpty,
         {{"Nimike", "Vuosi", "Kuvat"}, {"Markka", "1952", "m1"}, {"Penni"}, {"Äyri", "1931"}},
         "1 uutta riviä, 1 toistuu tiedostossa, 1 täydennetään"},
        {"new rows go above a last row holding a sum, past empty rows",
         {{"Nimike", "Vuosi"}, {"Markka", "1952"}, {"Yhteensä", "#sum#"}, {}, {}},
         {{"Nimike", "Vuosi"}, {"Äyri", "1930"}, {"Penni", "1960"}},
         DuplicateChoice::Skip,
         {{"Nimike", "Vuosi"},
          {"Markka", "1952"},
          {"Äyri", "1930"},
          {"Penni", "1960"},
          {"Yhteensä", "#sum#"}},
         "2 uutta riviä"},
        {"new rows go into the empty rows at the end",
         {{"Nimike", "Vuosi"}, {"Markka", "1952"}, {}, {}, {}},
         {{"Nimike", "Vuosi"}, {"Äyri", "1930"}},
         DuplicateChoice::Skip,
         {{"Nimike", "Vuosi"}, {"Markka", "1952"}, {"Äyri", "1930"}, {}, {}},
         "1 uutta riviä"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one document. Without this the step redone at the end of the previous
        // case would still be there, and the check for a single step would fail.
        doc->history().clear();
        fill(catalogue(), c.catalogue);
        fill(incoming, c.incoming);
        // Drops the keys that plan() stored for the previous case, whose columns may have been
        // others.
        options = {};
        std::vector<int> targets = proposeColumnMatching(catalogue(), incoming);
        // An unmatched title is proposed as a new column, so "Huom" would be added. Changing its
        // target stands for the user choosing to leave it out; column 0 is not one of the data
        // columns and is passed over.
        for (int col = 1; col < incoming.cols(); ++col) {
            if (incoming.text(col, 0) == QStringLiteral("Huom"))
                targets[size_t(col)] = kSkipColumn;
        }
        const AppendPlan p = plan(c.choice, targets);
        EXPECT_EQ(appendSummaryText(p, c.choice), QString::fromUtf8(c.summary));
        // Taken just before the append, to be compared after undo. contentsOf() is used because
        // rowsOf() drops empty cells at the end of a row, which could hide an added column that
        // undo left behind.
        const GridContents before = contentsOf(catalogue());
        // The returned notes name what did not fit, so an empty list means that nothing was left
        // out for lack of room.
        EXPECT_TRUE(doc->append(p).isEmpty());
        EXPECT_EQ(rowsOf(catalogue()), c.after);
        if (!p.changesNothing()) {
            EXPECT_EQ(doc->history().undoText(), QStringLiteral("Liitä luettelosta"));
            doc->history().undo();
            // A single undo must empty the history even when the append added a column, filled
            // cells and added rows.
            EXPECT_FALSE(doc->history().canUndo()) << "one step";
            EXPECT_EQ(contentsOf(catalogue()), before) << "undo gives the catalogue back";
            // Redo must give the same rows again from the restored catalogue.
            doc->history().redo();
            EXPECT_EQ(rowsOf(catalogue()), c.after);
        }
    }
}

TEST_F(Append, KeysOnTwoColumnsCompareWholeCells) {
    fill(catalogue(), {{"Nimike", "Vuosi"}, {"Markka", "1952"}});
    fill(incoming,
         {{"Vuosi", "Nimike"}, {"1952", "markka"}, {"1953", "Markka"}, {"195", "Markka"}});
    // Set before plan(), which proposes keys only when there are none. The proposal would have
    // been a single column.
    options.keys = {1, 2};
    const AppendPlan p = plan(DuplicateChoice::Skip);
    // "1952" with "markka" agrees in both cells and is the one duplicate. "1953" differs in the
    // year, and "195" is merely the beginning of "1952", so both rows are added.
    EXPECT_EQ(p.inCatalogue, 1);
    doc->append(p);
    EXPECT_EQ(
        rowsOf(catalogue()),
        (Rows{{"Nimike", "Vuosi"}, {"Markka", "1952"}, {"Markka", "1953"}, {"Markka", "195"}}));
}

TEST_F(Append, TheSummarySpeaksInFinnishDigits) {
    Rows cat = {{"Nimike", "Vuosi"}};
    // The first five of the 37 rows have no year, which is where the 5 completed rows come from.
    // The incoming "K0" to "K36" meet "k0" to "k36" because case is ignored, giving the 37 already
    // in the catalogue.
    for (int i = 0; i < 37; ++i)
        cat.push_back({"k" + std::to_string(i), i < 5 ? "" : "1900"});
    Rows in = {{"Nimike", "Vuosi"}};
    for (int i = 0; i < 37; ++i)
        in.push_back({"K" + std::to_string(i), "2000"});
    // These 1204 keys are not in the catalogue. The count is above a thousand so that the digit
    // grouping shows.
    for (int i = 0; i < 1204; ++i)
        in.push_back({"uusi" + std::to_string(i)});
    fill(catalogue(), cat);
    fill(incoming, in);
    const AppendPlan p = plan(DuplicateChoice::FillEmpty);
    EXPECT_EQ(appendSummaryText(p, DuplicateChoice::FillEmpty),
              QString::fromUtf8("1\u00a0204 uutta riviä, 37 on jo luettelossa, 5 täydennetään"));
}

TEST_F(Append, WhatPassesTheLimitsIsNamedAndTheRestIsAdded) {
    // Rows: three rows' room left, five rows coming.
    shape(catalogue(), 2, sheet::kMaxRows - 3);
    catalogue().setCell(1, 0, "Nimike");
    // Text in the last row means that there are no empty rows at the end to be used first, so the
    // room left is exactly three rows.
    catalogue().setCell(1, sheet::kMaxRows - 4, "viimeinen");
    fill(incoming, {{"Nimike"}, {"a"}, {"b"}, {"c"}, {"d"}, {"e"}});
    AppendPlan p = plan(DuplicateChoice::Skip);
    EXPECT_EQ(appendSummaryText(p, DuplicateChoice::Skip),
              QStringLiteral("3 uutta riviä, 2 ei mahdu luetteloon"));
    const QStringList notes = doc->append(p);
    // File rows are counted from 1 with the titles as row 1, so "a" is row 2 and "d", the first
    // that does not fit, is row 5.
    EXPECT_EQ(notes, QStringList{QString::fromUtf8("Luetteloon mahtuu enintään 16\u00a0381 riviä: "
                                                   "tiedoston rivistä 5 alkaen 2 riviä jäi "
                                                   "liittämättä.")});
    EXPECT_EQ(catalogue().rows(), sheet::kMaxRows);
    // "c" on the very last row shows that the rows were added in file order and filled the room
    // completely.
    EXPECT_EQ(catalogue().text(1, sheet::kMaxRows - 1), QStringLiteral("c"));

    // Columns: one column's room left, three new columns coming.
    doc->history().clear();
    // Shapes the catalogue anew for the second half, one data column short of the limit. The
    // history was cleared first, since its steps belong to the earlier shape.
    shape(catalogue(), sheet::kMaxDataCols - 1, 2);
    catalogue().setCell(1, 0, "Nimike");
    fill(incoming, {{"Nimike", "Hinta", "Kunto", "", "Kuvat"}, {"a", "1", "2", "3", "k"}});
    options = {};
    std::vector<int> targets = proposeColumnMatching(catalogue(), incoming);
    targets[5] = kNewColumn; // the incoming picture column would go to the catalogue's
    p = plan(DuplicateChoice::Skip, targets);
    // "Hinta" takes the free column, and the note names the others in file order. The column
    // without a title is named by its number, "sarake 4".
    EXPECT_EQ(doc->append(p),
              QStringList{QStringLiteral("Luettelossa voi olla enintään 253 saraketta: sarakkeet "
                                         "Kunto, sarake 4, Kuvat jäivät liittämättä.")});
    // cols() counts column 0 as well, hence one more than the number of data columns.
    EXPECT_EQ(catalogue().cols(), sheet::kMaxDataCols + 1);
    // The new column goes in before the picture column, so "Hinta" is next to last and the picture
    // column moves to kMaxDataCols.
    EXPECT_EQ(catalogue().text(sheet::kMaxDataCols - 1, 0), QStringLiteral("Hinta"));
    EXPECT_EQ(catalogue().text(sheet::kMaxDataCols - 1, 1), QStringLiteral("1"));
}

TEST_F(Append, AFileThatFailsToReadLeavesTheCatalogueUntouched) {
    fill(catalogue(), {{"Nimike"}, {"Markka"}});
    const GridContents before = contentsOf(catalogue());
    const QString damaged = disk.path() + "/rikki.xlsx";
    // The file starts with a zip signature, as an .xlsx does, but no archive follows. The other
    // two paths in the loop are never written, so they fail as missing files.
    writeWholeFile(damaged, "PK\x03\x04 ei ole työkirja");
    for (const QString& path : {damaged, disk.path() + "/puuttuu.csv", disk.path() + "/x.num"}) {
        // Reading fills a grid of its own, so a file that fails halfway cannot leave rows in the
        // catalogue: the append is a separate, later call.
        GridModel read;
        EXPECT_THROW(readIncomingFile(path, read), PlatformError) << path.toStdString();
    }
    EXPECT_EQ(contentsOf(catalogue()), before);
    EXPECT_FALSE(doc->history().canUndo());
}

TEST_F(Append, ACsvFileIsReadAsOpenReadsIt) {
    const QString path = disk.path() + "/lista.csv";
    // The quoted cell contains the separator, so a plain split at ";" would give the row three
    // cells. The line end after the last row must not add an empty third row.
    writeWholeFile(path, "Nimike;Vuosi\r\n\"Äyri; pieni\";1930\r\n");
    GridModel read;
    readIncomingFile(path, read);
    EXPECT_EQ(rowsOf(read), (Rows{{"Nimike", "Vuosi"}, {"Äyri; pieni", "1930"}}));
}

TEST(FindDuplicates, ShowsOnlyRowsWhoseKeyOccursMoreThanOnce) {
    GridModel grid;
    fill(grid, {{"Nimike", "Vuosi"},
                {"Markka", "1952"},
                {"Penni", "1960"},
                {" markka", "1952 "},
                {"Markka", "1953"},
                {"", ""},
                {"", ""},
                {"Yhteensä", "#sum#"},
                {"Yhteensä", "#sum#"}});
    // One flag for each grid row. The title row is flagged so that it stays in view, but is not
    // counted in rows. Rows 1 and 3 have the same key once case and end blanks are ignored, making
    // 2 rows in 1 group; row 4 differs in the year. Rows with an empty key and the two sum rows
    // are not flagged, although each pair is alike.
    const DuplicateRows found = findDuplicateRows(grid, {1, 2});
    EXPECT_EQ(found.flags, (std::vector<unsigned char>{1, 1, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(found.rows, 2);
    EXPECT_EQ(found.groups, 1);
    // With the name alone as the key, the "Markka" row of 1953 joins the other two. The sum rows
    // also share a name, but are still not counted.
    EXPECT_EQ(findDuplicateRows(grid, {1}).rows, 3);
}

} // namespace
