// Many cells changed at once through the document, without a window: find and replace,
// fill a selection, fill down. Every case is one step of the history, and undo gives
// the grid back byte for byte, redo the change again.

#include "catalogue/history.h"
#include "common/grids.h"
#include "document/cataloguedocument.h"
#include "document/replace.h"
#include "files/worksheet.h"
#include "platform/convert.h"

#include <QRect>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Windows-1252 bytes of a UTF-8 literal.
std::string cp(const char* utf8) {
    // The model is filled and compared in single-byte text, so every literal with a letter such as
    // "Ä" has to pass through here first: it is two bytes in UTF-8 and one in Windows-1252.
    return toCp1252(QString::fromUtf8(utf8));
}

// The catalogue every case starts from (titles in row 0); row 3 is a separator, whose
// other cells no change writes into.
//        1          2          3
// 1   Äyri       öljy       Åbo
// 2   a.b(c)     12-34      Émile
// 3   #line#
// 4   Suomi      suomi      SUOMI
// 5              x          #sum#
// 6   Kruunu     1952       Suomi
const std::vector<std::vector<const char*>> kRows = {
    {"Nimi", "Tieto", "Maa"},    {"Äyri", "öljy", "Åbo"}, {"a.b(c)", "12-34", "Émile"}, {"#line#"},
    {"Suomi", "suomi", "SUOMI"}, {"", "x", "#sum#"},      {"Kruunu", "1952", "Suomi"},
};

// One row of the replace-all table. The list of changes has to be complete, because the whole grid
// is compared: a cell that changes without being listed fails the case. An empty list also says
// that no history step is made.
struct Case {
    const char* name;
    FindOptions options;
    // The scope: the whole catalogue unless a rectangle is given; hidden rows (0) when
    // a filter is on.
    std::optional<QRect> rect;
    // Indexed by row with the titles as row 0. Left empty, it means no filter at all, not that
    // every row is hidden.
    RowFlags shown;
    // An empty text here means that the cell is expected to be gone from the grid's cells
    // afterwards, not to hold an empty string.
    std::vector<std::tuple<int, int, const char*>> changes; // (c, r, new text)
    int matches;
};

FindOptions find(const char* f, const char* r, bool matchCase = false, bool wholeCell = false,
                 bool regex = false) {
    return {QString::fromUtf8(f), QString::fromUtf8(r), matchCase, wholeCell, regex};
}

class Replace : public testing::Test {
protected:
    // The framework runs this before each test, and the tests call it again wherever they need the
    // starting grid back. Column 0 stays blank: the texts go to columns 1 to 3, which is why the
    // grid has four columns.
    void SetUp() override {
        doc = std::make_unique<CatalogueDocument>(nullptr, state.path() + "/tila/");
        GridModel& g = doc->model();
        g.setCols(4);
        g.setRows(static_cast<int>(kRows.size()));
        for (size_t r = 0; r < kRows.size(); ++r)
            for (size_t c = 0; c < kRows[r].size(); ++c)
                g.setCell(static_cast<int>(c) + 1, static_cast<int>(r), cp(kRows[r][c]));
    }
    // The flags are handed on by address, so the caller's row flags must outlive the scope. The
    // loops below pass flags that live in their tables of cases.
    CellScope scopeOf(const std::optional<QRect>& rect, const RowFlags& shown) {
        const RowFlags* flags = shown.empty() ? nullptr : &shown;
        if (!rect)
            return CellScope::catalogue(doc->model(), flags);
        // Both corners belong to the scope. A QRect built from two points gives those same points
        // back, so (3, 1) and (3, 6) become columns 3 to 3 and rows 1 to 6.
        return {rect->left(), rect->top(), rect->right(), rect->bottom(), flags};
    }
    // Makes the change, checks the grid, then undo and redo byte for byte.
    void expectOneStep(const std::function<void()>& change,
                       const std::vector<std::tuple<int, int, const char*>>& changes) {
        // The expected grid is built from a snapshot taken before the change, so whatever a test
        // wrote into the model beforehand counts as the state that undo must restore.
        const Cells before = cellsOf(doc->model());
        Cells after = before;
        for (const auto& [c, r, text] : changes) {
            if (*text == 0)
                after.erase({c, r});
            else
                after[{c, r}] = cp(text);
        }
        const int steps = doc->history().count();
        change();
        EXPECT_EQ(cellsOf(doc->model()), after);
        // However many cells change, the history grows by exactly one step, and a change that
        // alters nothing must not leave an empty step behind.
        EXPECT_EQ(doc->history().count(), steps + (changes.empty() ? 0 : 1));
        // Without a step of its own there is nothing to undo here; undo could only act on
        // something done earlier.
        if (changes.empty())
            return;
        doc->history().undo();
        EXPECT_EQ(cellsOf(doc->model()), before) << "undo gives every cell back";
        doc->history().redo();
        EXPECT_EQ(cellsOf(doc->model()), after) << "redo makes the change again";
    }

    // Declared before the document so that it is destroyed after it: the folder the document was
    // given is still there while the document is torn down.
    QTemporaryDir state;
    std::unique_ptr<CatalogueDocument> doc;
};

} // namespace

TEST_F(Replace, ReplaceAllTableOfCasesEachOneStepUndoneExactly) {
    // Row 4, which holds three of the four cells with "suomi", is hidden, so only the one at
    // column 3, row 6 can change.
    const RowFlags filterShowsRows1And6 = {1, 1, 0, 0, 0, 0, 1};
    // Matches already equal to their replacement are not counted: "suomi" to "Suomi" finds four
    // cells, but two hold "Suomi" already, so both counts are 2. The blank fill reaches only
    // column 1, row 5, as the other blanks lie in column 0 or on the separator row. In the
    // expression case "12-34" gives the groups 12 and 34, and the replacement, which mixes the $2
    // and \1 forms, turns them into "34–12".
    const Case cases[] = {
        {"ä finds Ä", find("äyri", "Öre"), {}, {}, {{1, 1, "Öre"}}, 1},
        {"ö finds Ö, å finds Å", find("ÖLJY", "olja"), {}, {}, {{2, 1, "olja"}}, 1},
        {"Å found by å", find("åbo", "Turku"), {}, {}, {{3, 1, "Turku"}}, 1},
        {"é found by É", find("ÉMILE", "Emil"), {}, {}, {{3, 2, "Emil"}}, 1},
        {"the case kept when asked",
         find("suomi", "Finland", true),
         {},
         {},
         {{2, 4, "Finland"}},
         1},
        {"every case of a word",
         find("suomi", "Suomi"),
         {},
         {},
         {{2, 4, "Suomi"}, {3, 4, "Suomi"}},
         2},
        {"a literal dot and bracket", find(".b(", "-"), {}, {}, {{1, 2, "a-c)"}}, 1},
        {"a dot is no wildcard", find("a.b", "X"), {}, {}, {{1, 2, "X(c)"}}, 1},
        {"groups with the expression",
         find("(\\d+)-(\\d+)", "$2–\\1", false, false, true),
         {},
         {},
         {{2, 2, "34–12"}},
         1},
        {"an expression matching every cell of a column",
         find("^(\\d+)$", "vuosi \\1", false, false, true),
         {},
         {},
         {{2, 6, "vuosi 1952"}},
         1},
        {"whole cell",
         find("suomi", "FI", false, true),
         {},
         {},
         {{1, 4, "FI"}, {2, 4, "FI"}, {3, 4, "FI"}, {3, 6, "FI"}},
         4},
        {"whole cell leaves longer texts", find("a.b", "X", false, true), {}, {}, {}, 0},
        {"an empty search with whole cell fills the blanks",
         find("", "–", false, true),
         {},
         {},
         {{1, 5, "–"}},
         1},
        {"the selected column",
         find("suomi", "FI"),
         QRect(QPoint(3, 1), QPoint(3, 6)),
         {},
         {{3, 4, "FI"}, {3, 6, "FI"}},
         2},
        {"the selected range",
         find("suomi", "FI"),
         QRect(QPoint(1, 4), QPoint(2, 4)),
         {},
         {{1, 4, "FI"}, {2, 4, "FI"}},
         2},
        {"only the rows a filter shows",
         find("suomi", "FI"),
         {},
         filterShowsRows1And6,
         {{3, 6, "FI"}},
         1},
        {"titles and markers untouched", find("#", "%"), {}, {}, {}, 0},
        {"titles untouched", find("Maa", "Land"), {}, {}, {}, 0},
        {"a replacement outside Windows-1252 leaves the cells",
         find("suomi", "Суоми"),
         {},
         {},
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh document, or the replacements of one case would be in the grid
        // that the next one searches.
        SetUp();
        const CellReplacer replacer(c.options);
        ASSERT_TRUE(replacer.valid()) << replacer.error().toStdString();
        ReplaceCounts counts;
        // The replacement itself runs once; the redo inside expectOneStep goes through the
        // history, so the counts read afterwards are those of that single run.
        expectOneStep([&] { counts = doc->replaceAll(replacer, scopeOf(c.rect, c.shown)); },
                      c.changes);
        EXPECT_EQ(counts.matches, c.matches);
        EXPECT_EQ(counts.cells, static_cast<int>(c.changes.size()));
    }
}

TEST_F(Replace, ACellThatWouldGrowPastTheLimitOrLoseACharacterIsLeftAndCounted) {
    // With "bb" added the cell is exactly at the limit. Each "b" turned into "ccc" adds two bytes,
    // so even one replacement would pass it and the cell has to stay whole.
    const std::string near(worksheet::kMaxTextBytes - 2, 'a');
    doc->model().setCell(2, 6, near + "bb");
    const CellReplacer longer(find("b", "ccc"));
    ReplaceCounts counts;
    expectOneStep(
        [&] { counts = doc->replaceAll(longer, CellScope::catalogue(doc->model(), nullptr)); },
        {{3, 1, "Åccco"}, {1, 2, "a.ccc(c)"}});
    // The long cell alone is left.
    EXPECT_EQ(counts.tooLong, 1);
    EXPECT_EQ(doc->model().cell(2, 6), near + "bb") << "nothing half-replaced";
    EXPECT_NE(
        replacedText(counts).indexOf("1 solu jätettiin ennalleen: teksti olisi ollut liian pitkä"),
        -1);

    // Starts again without the long cell, and with a history that knows nothing of the first
    // replacement.
    SetUp();
    const CellReplacer foreign(find("(o)", "\\1ő", false, false, true));
    counts = doc->replaceAll(foreign, CellScope::catalogue(doc->model(), nullptr));
    EXPECT_EQ(counts.cells, 0);
    // These are "Åbo", the three cells of row 4 and "Suomi" in row 6. "Tieto" has an o too but is
    // a title, and the "ö" of "öljy" is another letter.
    EXPECT_EQ(counts.notCp1252, 5) << "every cell holding an o";
}

TEST_F(Replace, AnExpressionThatDoesNotCompileSaysWhy) {
    const CellReplacer bad(find("(", "x", false, false, true));
    EXPECT_FALSE(bad.valid());
    EXPECT_TRUE(bad.error().startsWith("Säännöllinen lauseke ei kelpaa"));
    // A replacer that failed to compile may still be passed on: it changes no cell.
    EXPECT_EQ(doc->replaceAll(bad, CellScope::catalogue(doc->model(), nullptr)).cells, 0);
}

TEST_F(Replace, TheCountAndTheNextMatchFollowTheScope) {
    const CellReplacer suomi(find("suomi", ""));
    const CellScope all = CellScope::catalogue(doc->model(), nullptr);
    // Unlike a replacement, the count takes in every match, whatever its text: three in row 4 and
    // one in row 6, hence four matches on two rows.
    const ReplaceCounts counts = countMatches(doc->model(), suomi, all);
    EXPECT_EQ(counts.matches, 4);
    EXPECT_EQ(counts.rows, 2);
    EXPECT_EQ(matchCountText(counts), "4 osumaa 2 rivillä");
    EXPECT_EQ(nextMatch(doc->model(), suomi, all, 1, 1), std::make_pair(1, 4));
    // The search begins after the given cell, not at it: column 3, row 4 is itself a match, yet
    // the answer is the one in row 6. Positions are given and returned as column, then row.
    EXPECT_EQ(nextMatch(doc->model(), suomi, all, 3, 4), std::make_pair(3, 6));
    EXPECT_EQ(nextMatch(doc->model(), suomi, all, 3, 6), std::make_pair(1, 4)) << "wraps round";
    const CellScope column{3, 1, 3, 6, nullptr};
    // Wrapping stays inside the scope, so the search comes back to row 4 of column 3 and not to
    // column 1, where the whole catalogue would continue.
    EXPECT_EQ(nextMatch(doc->model(), suomi, column, 3, 6), std::make_pair(3, 4));
    const CellReplacer none(find("zzz", ""));
    EXPECT_EQ(nextMatch(doc->model(), none, all, 1, 1), std::nullopt);
    EXPECT_EQ(matchCountText(countMatches(doc->model(), CellReplacer(find("1952", "")), all)),
              "1 osuma 1 rivillä");
}

TEST_F(Replace, FillingTheSelectionAndFillingDownKeepToShownRowsAndMarkers) {
    // Row 4 is the hidden one; the flag of the separator row is set, so that row is skipped for
    // what it is and not because of the filter.
    const RowFlags hidesRow4 = {1, 1, 1, 1, 0, 1, 1};
    struct Fill {
        const char* name;
        bool down;
        QRect rect;
        RowFlags shown;
        std::vector<std::tuple<int, int, const char*>> changes;
    };
    // The rectangle from column 2, row 3 to column 3, row 5 has six cells, but only three are
    // filled: row 3 is the separator and "#sum#" is kept. Filling down takes the top cell of each
    // column as its source and overwrites filled and blank cells alike. It passes over the
    // separator and hidden rows and goes on below them, so "12-34" from row 2 lands in rows 5 and
    // 6.
    const Fill fills[] = {
        {"the selection filled",
         false,
         QRect(QPoint(2, 3), QPoint(3, 5)),
         {},
         {{2, 4, "uusi"}, {3, 4, "uusi"}, {2, 5, "uusi"}}},
        {"the selection filled under a filter",
         false,
         QRect(QPoint(2, 3), QPoint(3, 5)),
         hidesRow4,
         {{2, 5, "uusi"}}},
        {"down from the top of each column",
         true,
         QRect(QPoint(1, 1), QPoint(2, 6)),
         {},
         {{1, 2, "Äyri"},
          {1, 4, "Äyri"},
          {1, 5, "Äyri"},
          {1, 6, "Äyri"},
          {2, 2, "öljy"},
          {2, 4, "öljy"},
          {2, 5, "öljy"},
          {2, 6, "öljy"}}},
        {"down under a filter",
         true,
         QRect(QPoint(2, 2), QPoint(2, 6)),
         hidesRow4,
         {{2, 5, "12-34"}, {2, 6, "12-34"}}},
    };
    for (const Fill& f : fills) {
        SCOPED_TRACE(f.name);
        SetUp();
        const CellScope scope = scopeOf(f.rect, f.shown);
        expectOneStep(
            [&] {
                if (f.down)
                    doc->fillDown(scope);
                else
                    doc->fillCells(scope, "uusi");
            },
            f.changes);
    }
}
