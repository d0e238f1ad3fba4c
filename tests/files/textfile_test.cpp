/*
 * Checks two layers of plain file handling: splitting bytes into lines, and reading or replacing a
 * file whole. The line rules run as one table of byte strings through readTextLines, while
 * LineReader is stepped by hand to see which lines point into the caller's text. The whole-file
 * tests write with writeWholeFile into a temporary folder and read back with readFileIfExists,
 * which has three outcomes: the bytes, no value, or a PlatformError.
 */
#include "files/textfile.h"
#include "platform/handler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The name also becomes part of the test's name, so two cases must still differ once their
// punctuation and spaces are turned into underscores.
struct LinesCase {
    const char* name;
    QByteArray bytes;
    std::vector<QByteArray> lines;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LinesCase; without it a failure would print the case in a generic form instead of its name.
void PrintTo(const LinesCase& c, std::ostream* os) {
    *os << c.name;
}

// A line end closes a line and does not open the next: "a\n" is one line, but in "a\n\r" the CR
// left over counts as a second line, empty once the CR is dropped. Literals are broken after \x1A
// where a hexadecimal digit follows, since "\x1Ac" would be read as one longer escape.
const LinesCase kLineCases[] = {
    {"empty file has no lines", "", {}},
    {"last line without line end", "a", {"a"}},
    {"CR LF ends a line", "a\r\nb\r\n", {"a", "b"}},
    {"LF alone ends a line", "a\nb\n", {"a", "b"}},
    {"mixed line ends", "a\r\nb\nc", {"a", "b", "c"}},
    {"an empty line in between", "a\r\n\r\nb\r\n", {"a", "", "b"}},
    {"a trailing empty line", "a\r\n\r\n", {"a", ""}},
    {"lone CR is dropped", "a\rb\r\n", {"ab"}},
    {"CR CR LF is one line end", "a\r\r\nb", {"a", "b"}},
    {"a CR after the last line end leaves one more, empty line", "a\n\r", {"a", ""}},
    {"0x1A ends the file",
     "a\r\nb\x1A"
     "c\r\nd\r\n",
     {"a", "b"}},
    {"0x1A at the start of a line", "a\r\n\x1A\r\nb", {"a"}},
    {"0x1A first",
     "\x1A"
     "a",
     {}},
    {"NUL bytes are text", QByteArray("a\0b\n", 4), {QByteArray("a\0b", 3)}},
    {"single LF is one empty line", "\n", {""}},
    {"lone CRs in lines one after another", "a\rb\r\nc\rd\ne", {"ab", "cd", "e"}},
    {"a line of a lone CR is empty", "a\n\r\nb", {"a", "", "b"}},
};

class LineTable : public testing::TestWithParam<LinesCase> {};

TEST_P(LineTable, SplitsByTheReadingRules) {
    EXPECT_EQ(readTextLines(GetParam().bytes), GetParam().lines);
}

// GoogleTest takes only letters, digits and underscores in a parameter's name, so "CR LF ends a
// line" becomes CR_LF_ends_a_line.
INSTANTIATE_TEST_SUITE_P(TextLines, LineTable, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LinesCase>& info) {
                             std::string s;
                             // The cast keeps a negative char out of isalnum, whose behaviour is
                             // undefined for it.
                             for (const char* p = info.param.name; *p; ++p)
                                 s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return s;
                         });

TEST(TextLines, LinesHaveNoLengthLimit) {
    const QByteArray longLine(300000, 'x');
    const auto lines = readTextLines(longLine + "\r\nend");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], longLine);
    EXPECT_EQ(lines[1], "end");
}

TEST(TextLines, ALineWithoutALoneCrIsAViewIntoTheTextAndTheEndStays) {
    const std::string text = "eka\r\ntoka\nko\rlmas\r\nviimeinen";
    // A copied line lies outside the text, and the built-in <= promises no order between pointers
    // into different objects; std::less_equal does.
    const std::less_equal<const char*> notAfter;
    LineReader reader(text);
    std::vector<std::string> lines;
    std::vector<bool> inText;
    for (std::string_view line; reader.next(line);) {
        // Copied at once, so that the comparison after the loop does not depend on how long a view
        // stays valid.
        lines.emplace_back(line);
        inText.push_back(notAfter(text.data(), line.data()) &&
                         notAfter(line.data() + line.size(), text.data() + text.size()));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"eka", "toka", "kolmas", "viimeinen"}));
    // "ko\rlmas" must come out as "kolmas", which stands nowhere in the text in one piece, so no
    // view into it could serve.
    EXPECT_EQ(inText, (std::vector<bool>{true, true, false, true}))
        << "only the line with a lone CR is copied";
    std::string_view after;
    EXPECT_FALSE(reader.next(after));
    EXPECT_FALSE(reader.next(after));
}

TEST(WholeFiles, AMissingFileOrAFolderIsNoFile) {
    QTemporaryDir dir;
    EXPECT_FALSE(readFileIfExists(dir.filePath("none.txt"), 1 << 10).has_value());
    // A folder by the file's name gives no value, just as a missing file does, and not an error.
    QDir(dir.path()).mkdir("asetukset.txt");
    EXPECT_FALSE(readFileIfExists(dir.filePath("asetukset.txt"), 1 << 10).has_value());
}

// The program's own small files have a bound; a larger file is refused unread, with the
// bound in the sentence, and so is one that grows past it while it is read.
TEST(WholeFiles, AFileLargerThanItsBoundIsRefusedUnread) {
    QTemporaryDir dir;
    const QString path = dir.filePath("asetukset.txt");
    writeWholeFile(path, QByteArray(2048, 'x'));
    // The bound is inclusive: 2048 bytes pass a bound of 2048, and one less refuses them. The
    // message counts whole units of 1024 bytes, rounded down, so 2047 is told as 1 kt.
    EXPECT_EQ(readFileIfExists(path, 2048), QByteArray(2048, 'x')) << "at the bound";
    try {
        readFileIfExists(path, 2047);
        ADD_FAILURE() << "read";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Tiedostoa \"%1\" ei voinut lukea. Se on suurempi "
                                           "kuin 1 kt, eikä se siksi voi olla ohjelman oma "
                                           "tiedosto.")
                                .arg(path));
    }
    // /proc tells a size of 0 whatever it holds: the bound is kept by what is read.
    EXPECT_THROW(readFileIfExists(QStringLiteral("/proc/self/maps"), 16), PlatformError);
}

TEST(WholeFiles, WrittenBytesComeBackUnchanged) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    // The length is given because the NUL would end the literal early. CR LF, 0x1A and NUL mean
    // nothing to a whole-file read, unlike in the line rules.
    const QByteArray bytes("x\r\n\x1A\xE4\0y", 7);
    writeWholeFile(path, bytes);
    EXPECT_EQ(readFileIfExists(path, 1 << 10), bytes);
    // Five bytes over seven: the new content replaces the old, with no tail of it left.
    writeWholeFile(path, "short");
    EXPECT_EQ(readFileIfExists(path, 1 << 10), QByteArray("short"));
}

TEST(WholeFiles, AFailedWriteRaisesCannotCreateFileAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    writeWholeFile(path, "old");
    // Gives the error's text, or "written" when nothing was raised, so that an unexpected success
    // fails the comparison.
    const auto failure = [](const QString& target) {
        try {
            writeWholeFile(target, "new");
        } catch (const PlatformError& e) {
            return e.text();
        }
        return QStringLiteral("written");
    };
    // A folder standing where the file should go: the new file cannot replace it.
    const QString blocked = dir.filePath("blocked");
    QDir(dir.path()).mkdir("blocked");
    // With a file inside, the folder could not be removed as an empty one to make way either.
    QFile(dir.filePath("blocked/inner")).open(QIODevice::WriteOnly);
    EXPECT_EQ(failure(blocked),
              QStringLiteral("Tiedostoa \"%1\" ei voinut luoda. Filename refers to a directory")
                  .arg(QDir::toNativeSeparators(blocked)));
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    // A file standing where a folder should be.
    const QString inFile = dir.filePath("a.txt/b.txt");
    EXPECT_EQ(failure(inFile), QStringLiteral("Tiedostoa \"%1\" ei voinut luoda. Not a directory")
                                   .arg(QDir::toNativeSeparators(inFile)));
    // Here a.txt was used as a folder in the path, and its own bytes must have survived that.
    EXPECT_EQ(readFileIfExists(path, 1 << 10), QByteArray("old"));
}

} // namespace
