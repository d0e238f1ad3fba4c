/*
 * Checks the list of file paths that lives in a grid and in a text file: loading, adding, looking
 * up, removing and writing back. Column 0 of a row shows the short name and column 1 holds the
 * path as UTF-8 bytes, and the tests look at both because they have to agree. Most tests start
 * from ListFixture's grid and read the result back through paths() or fileListBytes(). Removal is
 * a sequence: clear the row, write the non-empty rows, then reload the grid from those bytes.
 */
#include "files/catalogueformat.h"
#include "platform/gridmodel.h"
#include "settings/appfolder.h"
#include "settings/filelist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The list as a user sees it: the path of every row ("" for an empty row).
std::vector<QString> paths(const GridModel& lista) {
    std::vector<QString> out;
    for (int r = 0; r < lista.rows(); ++r)
        out.push_back(listPath(lista, r));
    return out;
}

// The list grid as the main window creates it: two columns, one empty row.
struct ListFixture : testing::Test {
    GridModel lista;
    void SetUp() override { lista.setCols(2); }
    // Fills both columns directly instead of through loadFileList, so a test can start from known
    // rows, even an empty one in the middle, without relying on the loader.
    void load(const std::vector<QString>& rows) {
        lista.setRows(int(rows.size()));
        for (int r = 0; r < int(rows.size()); ++r) {
            const QString& path = rows[size_t(r)];
            lista.setText(0, r, displayName(path));
            lista.setCell(1, r, path.toUtf8().toStdString());
        }
    }
};

// The cut is by count, not by extension: "kirjat.xlsx" loses "xlsx" and keeps its dot. It applies
// to the part after the last '/', '\' or ':', and a part shorter than four characters stays whole,
// so "abc" remains while "abcd" becomes empty.
TEST(DisplayName, FileNameLessItsLastFourCharacters) {
    const std::pair<QString, QString> cases[] = {
        {"/data/kirjat.xls", "kirjat"},
        {"/data/kirjat.NUM", "kirjat"},
        {"a.xls", "a"},
        {"abc", "abc"},
        {"/x/ab", "ab"},
        {"abcd", ""},
        {"/x/.NUM", ""},
        {"/home/u/", ""},
        {"C:\\data\\kirjat.xls", "kirjat"},
        {"D:kirjat.xls", "kirjat"},
        {"/x/a:b.xls", "b"},
        {"/home/\u00E4iti/\u00E4\u00F6\u00E5.xls", "\u00E4\u00F6\u00E5"},
        {"/data/kirjat.xlsx", "kirjat."},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(displayName(path), name) << path.toStdString();
}

TEST(FileListPath, BesideTheSettings) {
    EXPECT_EQ(fileListPath(), settingsFolder() + "asetukset2.txt");
}

struct LoadCase {
    const char* name;
    QByteArray file;
    // The expected return value of loadFileList; where it is false, the old rows must still be
    // there.
    bool read;
    std::vector<QString> rows;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

// Empty lines make no row of their own between entries, but one or more of them after the last
// entry add a single empty row. With nothing but empty lines the list shrinks to one row whose
// cells are not overwritten, which is why "/old/1.xls" is expected there.
const LoadCase kLoadCases[] = {
    {"one path per line",
     "/a/kirjat.xls\r\n/b/levyt.xls\r\n",
     true,
     {"/a/kirjat.xls", "/b/levyt.xls"}},
    {"an empty line between gives consecutive rows",
     "/a/1.xls\r\n\r\n/a/2.xls\r\n",
     true,
     {"/a/1.xls", "/a/2.xls"}},
    {"an empty line at the end gives one more empty row",
     "/a/1.xls\r\n/a/2.xls\r\n\r\n",
     true,
     {"/a/1.xls", "/a/2.xls", ""}},
    {"several empty lines at the end still give one",
     "/a/1.xls\r\n\r\n\r\n\r\n",
     true,
     {"/a/1.xls", ""}},
    {"empty lines first are skipped", "\r\n\r\n/a/1.xls", true, {"/a/1.xls"}},
    {"LF line ends and no final line end", "/a/1.xls\n/a/2.xls", true, {"/a/1.xls", "/a/2.xls"}},
    {"a file without lines leaves the list", "", false, {"/old/1.xls", "/old/2.xls", "/old/3.xls"}},
    {"0x1A at the start leaves the list",
     "\x1A/a/1.xls\r\n",
     false,
     {"/old/1.xls", "/old/2.xls", "/old/3.xls"}},
    {"empty lines only: one row, the first keeps what it held", "\r\n\r\n", true, {"/old/1.xls"}},
    {"a line longer than a path names no file and is skipped",
     "/a/1.xls\r\n/" + QByteArray(kMostPathBytes, 'x') + "\r\n/a/2.xls\r\n",
     true,
     {"/a/1.xls", "/a/2.xls"}},
    {"a path of the longest length is an entry",
     QByteArray(kMostPathBytes, 'y'),
     true,
     {QString(kMostPathBytes, u'y')}},
};

class LoadTable : public ListFixture, public testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTable, RowsTheListEndsWith) {
    // Three old rows are more than most cases load, so a row left over from before would show up
    // in the comparison.
    load({"/old/1.xls", "/old/2.xls", "/old/3.xls"});
    EXPECT_EQ(loadFileList(GetParam().file, lista), GetParam().read);
    EXPECT_EQ(paths(lista), GetParam().rows);
    // Holds for refused files too: the name column must match the path column whether the rows are
    // new or old.
    for (int r = 0; r < lista.rows(); ++r)
        EXPECT_EQ(lista.text(0, r), displayName(listPath(lista, r))) << "row " << r;
}

INSTANTIATE_TEST_SUITE_P(FileList, LoadTable, testing::ValuesIn(kLoadCases),
                         [](const testing::TestParamInfo<LoadCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs unique names, so two case names must still differ once their
                             // other characters have become '_'.
                             std::string s;
                             for (const char* p = info.param.name; *p; ++p)
                                 s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return s;
                         });

// A favourites list is short: a file of more entries is loaded up to the bound, and the
// lines after it are not read into the list (nor any empty row they would add).
TEST_F(ListFixture, AListOfMoreEntriesThanTheBoundLoadsTheFirstOnes) {
    QByteArray file;
    // Runs from 0 to the bound plus 5, which makes six entries too many; the last one kept is
    // therefore number kMostListEntries - 1.
    for (int i = 0; i <= kMostListEntries + 5; ++i)
        file += "/a/" + QByteArray::number(i) + ".xls\r\n";
    file += "\r\n";
    ASSERT_TRUE(loadFileList(file, lista));
    EXPECT_EQ(lista.rows(), kMostListEntries);
    EXPECT_EQ(listPath(lista, 0), "/a/0.xls");
    EXPECT_EQ(listPath(lista, kMostListEntries - 1),
              QStringLiteral("/a/%1.xls").arg(kMostListEntries - 1));
}

TEST_F(ListFixture, PathsOutsideWindows1252SurviveLoadingAndWriting) {
    const QByteArray file = "/home/\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0/\xC3\xA4iti.xls\r\n";
    ASSERT_TRUE(loadFileList(file, lista));
    EXPECT_EQ(listPath(lista, 0), QStringLiteral("/home/\u0410\u043D\u043D\u0430/\u00E4iti.xls"));
    EXPECT_EQ(lista.text(0, 0), QStringLiteral("\u00E4iti"));
    // Byte equality shows that the path is written from its UTF-8 form and has not passed through
    // a narrower character set.
    EXPECT_EQ(fileListBytes(lista, ListRows::All), file);
}

TEST_F(ListFixture, AddingTheFirstFileFillsTheEmptyRow) {
    // A fresh grid already has one empty row, so the first path takes row 0 and the row count
    // stays 1; the second path gets a row of its own.
    EXPECT_EQ(addToFileList(lista, "/data/kirjat.xls"), 0);
    EXPECT_EQ(lista.rows(), 1);
    EXPECT_EQ(lista.text(0, 0), "kirjat");
    EXPECT_EQ(fileListBytes(lista, ListRows::All), QByteArray("/data/kirjat.xls\r\n"));
    EXPECT_EQ(addToFileList(lista, "/data/levyt.xls"), 1);
    EXPECT_EQ(fileListBytes(lista, ListRows::All),
              QByteArray("/data/kirjat.xls\r\n/data/levyt.xls\r\n"));
}

TEST_F(ListFixture, AddingKeepsEmptyRowsAsEmptyLines) {
    ASSERT_TRUE(loadFileList("/a/1.xls\r\n\r\n", lista)); // rows: 1.xls, empty
    // The empty row 1 is not reused here: the new path goes below it, to row 2.
    EXPECT_EQ(addToFileList(lista, "/a/2.xls"), 2);
    EXPECT_EQ(paths(lista), (std::vector<QString>{"/a/1.xls", "", "/a/2.xls"}));
    EXPECT_EQ(fileListBytes(lista, ListRows::All), QByteArray("/a/1.xls\r\n\r\n/a/2.xls\r\n"));
    EXPECT_EQ(fileListBytes(lista, ListRows::NonEmpty), QByteArray("/a/1.xls\r\n/a/2.xls\r\n"));
}

// Case, a missing last letter and a trailing blank each make a different path; nothing is folded
// or trimmed before comparing.
TEST_F(ListFixture, DuplicatesAreTheExactWholePath) {
    addToFileList(lista, "/data/kirjat.xls");
    EXPECT_TRUE(listHasPath(lista, "/data/kirjat.xls"));
    EXPECT_FALSE(listHasPath(lista, "/data/KIRJAT.xls"));
    EXPECT_FALSE(listHasPath(lista, "/data/kirjat.xl"));
    EXPECT_FALSE(listHasPath(lista, "/data/kirjat.xls "));
}

TEST_F(ListFixture, RemovingTheSecondOfThreeMovesTheThirdUp) {
    load({"/a/1.xls", "/a/2.xls", "/a/3.xls"});
    clearListRow(lista, 1);
    const QByteArray written = fileListBytes(lista, ListRows::NonEmpty);
    EXPECT_EQ(written, QByteArray("/a/1.xls\r\n/a/3.xls\r\n"));
    reloadAfterRemove(lista, written);
    EXPECT_EQ(paths(lista), (std::vector<QString>{"/a/1.xls", "/a/3.xls"}));
    EXPECT_EQ(lista.text(0, 1), "3");
}

TEST_F(ListFixture, RemovingTheOnlyEntryLeavesOneEmptyRowAndAnEmptyFile) {
    addToFileList(lista, "/data/kirjat.xls");
    clearListRow(lista, 0);
    const QByteArray written = fileListBytes(lista, ListRows::NonEmpty);
    EXPECT_EQ(written, QByteArray());
    // Empty bytes given to loadFileList would leave the old rows in place, so reloading after a
    // removal has to end with one empty row instead.
    reloadAfterRemove(lista, written);
    EXPECT_EQ(paths(lista), std::vector<QString>{""});
    EXPECT_EQ(lista.text(0, 0), "");
}

// The row count drops by one per removal, whatever the number of lines written: three rows become
// two, though the file holds a single path, and the second row is left empty.
TEST_F(ListFixture, RemovingBeforeAnEmptyRowKeepsTheRowCountRule) {
    load({"/a/1.xls", "", "/a/2.xls"});
    clearListRow(lista, 0);
    const QByteArray written = fileListBytes(lista, ListRows::NonEmpty);
    EXPECT_EQ(written, QByteArray("/a/2.xls\r\n"));
    reloadAfterRemove(lista, written);
    EXPECT_EQ(paths(lista), (std::vector<QString>{"/a/2.xls", ""}));
}

TEST_F(ListFixture, ListPathOutsideTheListIsEmpty) {
    addToFileList(lista, "/a/1.xls");
    EXPECT_EQ(listPath(lista, 5), "");
    EXPECT_EQ(listPath(lista, -1), "");
}

TEST(FileListRule, OnlyPathsWithoutLineBreaksOrEndOfFileFitTheList) {
    EXPECT_TRUE(listCanHoldPath("/a/kirjat 1.xls"));
    EXPECT_TRUE(listCanHoldPath(QString::fromUtf8("/kotona/äänilevyt\t.xls")));
    // Each of these characters would change how the file reads back: CR or LF would break the
    // one-path-per-line form, and 0x1A would end the reading at that point.
    for (const char* bad : {"/a/b\nc.xls", "/a/b\rc.xls", "/a/b\x1A.xls", "\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(listCanHoldPath(QString::fromLatin1(bad)));
    }
}

} // namespace
