/*
 * Checks how the settings file is parsed, applied to a sink and written, how colours turn into
 * text and back, and which folder the files live in. FakeWindow stands for the main window and
 * records what applySettingsFile hands it, so the tests can see which lines took effect before a
 * conversion error. The later tests point the settings folder at a temporary one through
 * SettingsFolder, write the settings file and the file list there, and compare the error texts or
 * the bytes read back.
 */
#include "common/qstringprint.h"
#include "files/textfile.h"
#include "platform/convert.h"
#include "platform/gridmodel.h"
#include "platform/handler.h"
#include "settings/appfolder.h"
#include "settings/filelist.h"
#include "settings/settingsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the main window does with the file: the folder into PictureFolder; a colour
// text into its panel field, then the field's text converted into the colour.
struct FakeWindow : SettingsSink {
    // A start value that no case writes, so an untouched folder can be told from one set to empty.
    QString pictureFolder = QStringLiteral("/before/");
    // Four different small numbers, so a colour that was not set, or was set under the wrong key,
    // shows in the comparison.
    std::map<SettingKey, int> colours{{SettingKey::BackColor1, 1},
                                      {SettingKey::BackColor2, 2},
                                      {SettingKey::CursorColor1, 3},
                                      {SettingKey::CursorColor2, 4}};
    std::map<SettingKey, QString> fields;

    void setPictureFolder(const QString& folder) override { pictureFolder = folder; }
    // The text is stored before it is converted. When colourValue throws, the field already holds
    // the bad text while the colour keeps its old number, and the exception goes on through
    // applySettingsFile and ends the run.
    void setColourText(SettingKey colour, const QString& text) override {
        EXPECT_NE(colour, SettingKey::PictureFolder);
        fields[colour] = text;
        colours[colour] = colourValue(fields[colour]);
    }
    // A refused value is only noted; nothing is thrown, so the lines after it are still applied.
    void refuseTooLong(SettingKey key) override { refused.push_back(key); }
    std::vector<SettingKey> refused;
};

struct ReadCase {
    const char* name;
    QByteArray file;
    int back1, back2, cursor1, cursor2; // expected colours; 1..4 are the ones before
    QString folder;
    // Empty when the run is expected to reach the end of the file.
    std::optional<QString> error; // the conversion error that stopped the run
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

// Must equal FakeWindow's initial pictureFolder. It is defined ahead of the table because
// kReadCases copies it while the statics of this file are initialised in order.
const QString kBefore = QStringLiteral("/before/");

// Keys match exactly from the first character of the line, and a colour may be decimal or '$' with
// hexadecimal digits: 16711422 and $FEFEFE are the same number. A blank before the number is
// accepted but one after it is an error. In "$0000", CR, "10" the lone CR disappears, leaving
// $000010, which is 16. After an error, the lines above it stay applied and those below are not
// reached.
const ReadCase kReadCases[] = {
    {"only Vari2 sets the second band colour", "Vari2:$00FF00\r\n", 1, 0x00FF00, 3, 4, kBefore, {}},
    {"decimal colour", "Vari1:16711422\r\n", 16711422, 2, 3, 4, kBefore, {}},
    {"hexadecimal colour gives the same value",
     "Vari1:$FEFEFE\r\n",
     16711422,
     2,
     3,
     4,
     kBefore,
     {}},
    {"all five keys",
     "Kuvienpolku:/kuvat/\r\nVari1:$000010\r\nVari2:$000020\r\n"
     "Kursori1:$000030\r\nKursori2:$000040\r\n",
     0x10,
     0x20,
     0x30,
     0x40,
     "/kuvat/",
     {}},
    {"lines in any order",
     "Kursori2:$000040\r\nKuvienpolku:/k/\r\nVari1:$000010\r\n",
     0x10,
     2,
     3,
     0x40,
     "/k/",
     {}},
    {"lower-case key is ignored", "vari1:$FEFEFE\r\n", 1, 2, 3, 4, kBefore, {}},
    {"a leading blank is ignored", " Vari1:$FEFEFE\r\n", 1, 2, 3, 4, kBefore, {}},
    {"other lines are ignored",
     "# kommentti\r\nVari:$000001\r\n\r\nVari2:$000022",
     1,
     0x22,
     3,
     4,
     kBefore,
     {}},
    {"leading blanks in a value convert", "Vari1: $000010\r\n", 0x10, 2, 3, 4, kBefore, {}},
    {"a trailing blank is a conversion error that stops the run",
     "Vari1:$000010\r\nVari2:$FEFEFE \r\nKursori1:$000030\r\nKuvienpolku:/later/\r\n", 0x10, 2, 3,
     4, kBefore, QStringLiteral("Arvo \"$FEFEFE \" ei ole kelvollinen kokonaisluku.")},
    {"an empty value is a conversion error", "Kursori1:\r\nVari1:$000010\r\n", 1, 2, 3, 4, kBefore,
     QStringLiteral("Arvo \"\" ei ole kelvollinen kokonaisluku.")},
    {"a key twice: the last wins",
     "Vari1:$000010\r\nVari1:$000011\r\n",
     0x11,
     2,
     3,
     4,
     kBefore,
     {}},
    {"picture folder taken unchanged", "Kuvienpolku: /kuvat x \r\n", 1, 2, 3, 4, " /kuvat x ", {}},
    {"empty picture folder", "Kuvienpolku:\r\n", 1, 2, 3, 4, "", {}},
    {"picture folder in UTF-8",
     "Kuvienpolku:/home/\xC3\xA4iti/kuvat/\n",
     1,
     2,
     3,
     4,
     QStringLiteral("/home/\u00E4iti/kuvat/"),
     {}},
    {"LF line ends", "Vari1:$000010\nVari2:$000020\n", 0x10, 0x20, 3, 4, kBefore, {}},
    {"lone CR is dropped from a value", "Vari1:$0000\r10\r\n", 0x10, 2, 3, 4, kBefore, {}},
    {"0x1A ends the file", "Vari1:$000010\r\n\x1AVari2:$000020\r\n", 0x10, 2, 3, 4, kBefore, {}},
    {"empty file changes nothing", "", 1, 2, 3, 4, kBefore, {}},
};

class ReadTable : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadTable, AppliesTheLinesInOrder) {
    const ReadCase& rc = GetParam();
    FakeWindow w;
    std::optional<QString> error;
    // The exception is caught here rather than expected, because the state of the window after a
    // stopped run is part of what each case checks.
    try {
        applySettingsFile(rc.file, w);
    } catch (const ConversionError& e) {
        error = QString::fromStdString(e.what());
    }
    EXPECT_EQ(error, rc.error);
    EXPECT_EQ(w.colours[SettingKey::BackColor1], rc.back1);
    EXPECT_EQ(w.colours[SettingKey::BackColor2], rc.back2);
    EXPECT_EQ(w.colours[SettingKey::CursorColor1], rc.cursor1);
    EXPECT_EQ(w.colours[SettingKey::CursorColor2], rc.cursor2);
    EXPECT_EQ(w.pictureFolder, rc.folder);
}

INSTANTIATE_TEST_SUITE_P(SettingsFile, ReadTable, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) {
                             std::string s;
                             for (const char* p = info.param.name; *p; ++p)
                                 s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return s;
                         });

TEST(SettingsFile, TheFailingValueStaysInItsFieldAndTheColourKeepsItsValue) {
    FakeWindow w;
    EXPECT_THROW(applySettingsFile("Vari2:$12 34\r\n", w), ConversionError);
    // The blank inside the number stays in the field, so the user finds the text exactly as it was
    // in the file.
    EXPECT_EQ(w.fields[SettingKey::BackColor2], "$12 34");
    EXPECT_EQ(w.colours[SettingKey::BackColor2], 2);
}

// A value no longer than a path is applied; a longer one is no value the program wrote:
// it is not applied, the sink is told, and the lines after it still are. A colour of many
// characters is quoted in its message by its start only.
TEST(SettingsFile, AValueLongerThanAPathIsNotAppliedAndTheLinesAfterItAre) {
    const QByteArray longest(kMostPathBytes, 'k');
    FakeWindow w;
    applySettingsFile("Kuvienpolku:" + longest + "\r\nVari1:$10\r\n", w);
    EXPECT_EQ(w.pictureFolder, QString::fromLatin1(longest));
    EXPECT_TRUE(w.refused.empty());

    FakeWindow cut;
    // Both values are one character over the limit, while $10 on the last line is applied as 16.
    // The refusals are recorded in file order.
    applySettingsFile("Kuvienpolku:" + longest + "k\r\nVari2:" + longest + "0\r\nVari1:$10\r\n",
                      cut);
    EXPECT_EQ(cut.pictureFolder, kBefore);
    EXPECT_EQ(cut.colours[SettingKey::BackColor2], 2);
    EXPECT_EQ(cut.colours[SettingKey::BackColor1], 0x10) << "the line after is applied";
    EXPECT_EQ(cut.refused,
              (std::vector<SettingKey>{SettingKey::PictureFolder, SettingKey::BackColor2}));
    EXPECT_EQ(tooLongSettingText(SettingKey::PictureFolder),
              "Asetustiedoston asetus \"Kuvienpolku:\" on yli 4096 merkkiä pitkä, eikä sitä "
              "otettu käyttöön.");

    FakeWindow bad;
    try {
        // 200 characters are well below the length limit, so this value goes on to the conversion
        // and fails there. The message quotes its first 40 characters followed by an ellipsis.
        applySettingsFile("Vari1:" + QByteArray(200, 'z') + "\r\n", bad);
        // Reached only when nothing was thrown; without it the test would pass silently in that
        // case.
        ADD_FAILURE() << "converted";
    } catch (const ConversionError& e) {
        EXPECT_EQ(QString::fromStdString(e.what()),
                  "Arvo \"" + QString(40, u'z') + "…\" ei ole kelvollinen kokonaisluku.");
    }
}

// The value is what follows the key's own colon, so later colons belong to it: "Kuvienpolku:a:b"
// gives "a:b". Unknown lines such as "foo" leave no entry, while repeated keys and empty values
// do, since the last one wins only when they are applied.
TEST(SettingsFile, ParseGivesKeysAndValuesInFileOrder) {
    const auto lines = parseSettings("Vari2:x\r\nfoo\r\nKuvienpolku:a:b\r\nVari2:\r\n");
    const std::vector<SettingLine> expected{{SettingKey::BackColor2, "x"},
                                            {SettingKey::PictureFolder, "a:b"},
                                            {SettingKey::BackColor2, ""}};
    EXPECT_EQ(lines, expected);
}

TEST(SettingsFile, WritesExactlyFiveLinesWithCrLf) {
    // The members are given in the order of the lines in the file: folder, two background colours,
    // two cursor colours.
    SettingsTexts t{QStringLiteral("/home/\u00E4iti/kuvat/"), "$FEFEFE", "$FFF4EC", "$0000FF",
                    "$FF0000"};
    EXPECT_EQ(settingsFileBytes(t), QByteArray("Kuvienpolku:/home/\xC3\xA4iti/kuvat/\r\n"
                                               "Vari1:$FEFEFE\r\n"
                                               "Vari2:$FFF4EC\r\n"
                                               "Kursori1:$0000FF\r\n"
                                               "Kursori2:$FF0000\r\n"));
}

// The writer does not judge the texts. A field such as " 12 " is stored as typed, and its trailing
// blank raises the conversion error only when the file is next read.
TEST(SettingsFile, WritesFieldsAsTypedEvenWhenTheyWillNotConvert) {
    SettingsTexts t{"", " 12 ", "", "x", "$1"};
    EXPECT_EQ(settingsFileBytes(t), QByteArray("Kuvienpolku:\r\nVari1: 12 \r\nVari2:\r\n"
                                               "Kursori1:x\r\nKursori2:$1\r\n"));
}

TEST(SettingsFile, ALineBreakInAValueCannotAddALine) {
    SettingsTexts t{"/a\nVari1:$000000\r\n/b", "$1", "$2", "$3", "$4"};
    const QByteArray bytes = settingsFileBytes(t);
    // Kept in place, the two line breaks in the folder would give seven lines, one of them a Vari1
    // line the user never entered. They are dropped and the text around them is joined.
    EXPECT_EQ(readTextLines(bytes).size(), 5u);
    EXPECT_TRUE(bytes.startsWith("Kuvienpolku:/aVari1:$000000/b\r\nVari1:$1\r\n"));
}

// Ties the writer to the reader: the colours go out as hexadecimal text and must come back as the
// same numbers, including 7, which is padded to $000007.
TEST(SettingsFile, WhatIsWrittenReadsBackTheSame) {
    SettingsTexts t{"/k/", colourText(0x123456), colourText(7), colourText(255),
                    colourText(16711680)};
    FakeWindow w;
    applySettingsFile(settingsFileBytes(t), w);
    EXPECT_EQ(w.pictureFolder, "/k/");
    EXPECT_EQ(w.colours[SettingKey::BackColor1], 0x123456);
    EXPECT_EQ(w.colours[SettingKey::BackColor2], 7);
    EXPECT_EQ(w.colours[SettingKey::CursorColor1], 255);
    EXPECT_EQ(w.colours[SettingKey::CursorColor2], 16711680);
}

// Six digits are a minimum, not a fixed width: 0xABCDE gains a leading zero and 0x1000000 keeps
// its seven digits. A negative number is written as its 32-bit pattern, so -1 gives eight F's.
TEST(ColourText, DollarAndAtLeastSixUpperCaseDigits) {
    EXPECT_EQ(colourText(16711422), "$FEFEFE");
    EXPECT_EQ(colourText(255), "$0000FF");
    EXPECT_EQ(colourText(0), "$000000");
    EXPECT_EQ(colourText(0xABCDE), "$0ABCDE");
    EXPECT_EQ(colourText(0x1000000), "$1000000");
    EXPECT_EQ(colourText(-1), "$FFFFFFFF");
}

// Red sits in the lowest byte: red 0x12, green 0x34 and blue 0x56 make 0x563412. Reading the text
// as red-green-blue would swap red and blue.
TEST(ColourText, APickedColourIsBlueGreenRed) {
    EXPECT_EQ(colourText(QColor(0x12, 0x34, 0x56)), "$563412");
    EXPECT_EQ(colourText(QColor(Qt::red)), "$0000FF");
}

TEST(ColourText, DefaultsAreTheStartUpColours) {
    EXPECT_EQ(colourText(defaultColour(SettingKey::BackColor1)), "$FEFEFE");
    EXPECT_EQ(colourText(defaultColour(SettingKey::BackColor2)), "$FFF4EC");
    EXPECT_EQ(colourText(defaultColour(SettingKey::CursorColor1)), "$0000FF");
    EXPECT_EQ(colourText(defaultColour(SettingKey::CursorColor2)), "$FF0000");
    // The same value in decimal: 0xFFF4EC is 255 * 65536 + 244 * 256 + 236.
    EXPECT_EQ(defaultColour(SettingKey::BackColor2), 16774380);
}

// The colon is part of the key text, so a line is the key text with the value directly behind it.
TEST(ColourText, KeyTexts) {
    EXPECT_EQ(settingKeyText(SettingKey::PictureFolder), "Kuvienpolku:");
    EXPECT_EQ(settingKeyText(SettingKey::CursorColor2), "Kursori2:");
}

// ---- where the files live ---------------------------------------------------------

TEST(AppFolder, ProgramFolderEndsInASlash) {
    // applicationDirPath() ends without a slash, and file names are appended to the folder as they
    // are, so the slash has to be added once, here.
    EXPECT_EQ(programFolder(), QCoreApplication::applicationDirPath() + "/");
}

TEST(AppFolder, AWritableProgramFolderIsPortable) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    EXPECT_EQ(settingsFolderFor(folder), folder);
}

TEST(AppFolder, AnUnwritableProgramFolderUsesTheConfigurationFolder) {
    const QString config =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/";
    // A folder that does not exist counts as unwritable, which gives this result without changing
    // permissions on a real one.
    const QString chosen = settingsFolderFor("/nonexistent-kokoelmo-folder/");
    EXPECT_EQ(chosen, config);
    // Choosing the folder also creates it, so a first write does not fail for want of a directory.
    EXPECT_TRUE(QFileInfo(chosen).isDir()) << "the configuration folder is created";
    EXPECT_TRUE(QFileInfo(chosen).isWritable());
}

TEST(AppFolder, FilesAndFallbackFollowTheSettingsFolder) {
    EXPECT_EQ(settingsFilePath(), settingsFolder() + "asetukset.txt");
    EXPECT_EQ(pictureFallbackFolder(), settingsFolder() + "kuvat/");
}

// ---- writing the files -----------------------------------------------------------

// The settings folder of a test, given back to the rule at the end.
struct SettingsFolder {
    explicit SettingsFolder(const QString& folder) { setSettingsFolderOverride(folder); }
    // An empty name gives the choice back to the normal rule. Doing it in the destructor covers a
    // test that leaves early through a failed ASSERT.
    ~SettingsFolder() { setSettingsFolderOverride(QString()); }
    // A copy would lift the override when it was destroyed, while the original still counted on
    // it.
    SettingsFolder(const SettingsFolder&) = delete;
    SettingsFolder& operator=(const SettingsFolder&) = delete;
};

// What writing the settings file and the file list raises, as the panel's "OK" and the
// list's commands write them; "written" when they were written.
std::vector<QString> writeFailures() {
    GridModel lista;
    lista.setCols(2);
    // Only the path column is filled; the bytes of the file list come from it and not from the
    // shown name.
    lista.setCell(1, 0, "/data/kirjat.xls");
    const std::pair<QString, QByteArray> files[] = {
        {settingsFilePath(), settingsFileBytes({"/kuvat/", "$1", "$2", "$3", "$4"})},
        {fileListPath(), fileListBytes(lista, ListRows::All)},
    };
    std::vector<QString> failures;
    for (const auto& [path, bytes] : files) {
        // Each file has its own try, so a failure on the first does not hide what happens to the
        // second, and the result has one text per file.
        try {
            writeWholeFile(path, bytes);
            failures.push_back(QStringLiteral("written"));
        } catch (const PlatformError& e) {
            failures.push_back(e.text());
        }
    }
    return failures;
}

QString cannotCreate(const QString& path, const char* why) {
    // Both texts go in with one arg() call, so a '%' followed by a digit in the path is not taken
    // for a place marker.
    return QStringLiteral("Tiedostoa \"%1\" ei voinut luoda. %2")
        .arg(QDir::toNativeSeparators(path), QString::fromUtf8(why));
}

TEST(SettingsFiles, AMissingSettingsFolderIsReportedAsCannotCreateFile) {
    QTemporaryDir dir;
    // Only named, not created: writing must report the missing folder rather than make it.
    const QString folder = dir.filePath("puuttuu") + "/";
    // Declared after the temporary folder and so destroyed before it: the override is gone by the
    // time the folder is deleted.
    SettingsFolder settings(folder);
    EXPECT_EQ(writeFailures(),
              (std::vector<QString>{
                  cannotCreate(folder + "asetukset.txt", "No such file or directory"),
                  cannotCreate(folder + "asetukset2.txt", "No such file or directory")}));
}

TEST(SettingsFiles, FoldersInTheWayAreReportedAsCannotCreateFileAndStay) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    SettingsFolder settings(folder);
    ASSERT_TRUE(QDir(folder).mkdir("asetukset.txt"));
    ASSERT_TRUE(QDir(folder).mkdir("asetukset2.txt"));
    EXPECT_EQ(writeFailures(),
              (std::vector<QString>{
                  cannotCreate(folder + "asetukset.txt", "Filename refers to a directory"),
                  cannotCreate(folder + "asetukset2.txt", "Filename refers to a directory")}));
    // A failed write must leave what it found; the folders may not be removed or replaced to make
    // room for the files.
    EXPECT_TRUE(QFileInfo(folder + "asetukset.txt").isDir());
    EXPECT_TRUE(QFileInfo(folder + "asetukset2.txt").isDir());
}

TEST(SettingsFiles, AWritableFolderTakesBothFilesWhole) {
    QTemporaryDir dir;
    SettingsFolder settings(dir.path() + "/");
    EXPECT_EQ(writeFailures(), (std::vector<QString>{"written", "written"}));
    // Reading back takes an upper size for the file. Equality with freshly made bytes shows that
    // nothing was cut off or added.
    EXPECT_EQ(readFileIfExists(settingsFilePath(), kMostSettingsFileBytes),
              settingsFileBytes({"/kuvat/", "$1", "$2", "$3", "$4"}));
    EXPECT_EQ(readFileIfExists(fileListPath(), kMostFileListBytes),
              QByteArray("/data/kirjat.xls\r\n"));
}

} // namespace
