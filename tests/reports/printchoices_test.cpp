// The print dialog's remembered choices: written and read back whole, and every line
// that is missing or damaged falls back to its default alone.

#include "common/nonregular.h"
#include "reports/printchoices.h"
#include "settings/appfolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks that formatting and parsing the choices are inverses, that parsing survives damaged
// lines, and that loading and saving go through one file in the settings folder. The tests compare
// through this one helper, which looks at the ten remembered fields and leaves the report's title
// out. The file tests point the process-wide settings folder at a temporary one, and must do so
// before the first load or save. They hand the folder back at the end, or later tests in the same
// process would look in a folder already deleted.
bool sameChoices(const ReportOptions& a, const ReportOptions& b) {
    return a.kind == b.kind && a.paper == b.paper && a.orientation == b.orientation &&
           a.marginsMm == b.marginsMm && a.labelColumns == b.labelColumns &&
           a.labelRows == b.labelRows && a.labelWidthMm == b.labelWidthMm &&
           a.labelHeightMm == b.labelHeightMm && a.fontPoints == b.fontPoints &&
           a.fieldTitles == b.fieldTitles;
}

TEST(PrintChoices, AreReadBackAsTheyWereWritten) {
    ReportOptions o;
    // Each field gets a value other than its default, so a field that is dropped on the way shows
    // up. The four margins differ from each other too, which catches a changed order.
    o.kind = ReportKind::Labels;
    o.paper = QPageSize::Letter;
    o.orientation = QPageLayout::Landscape;
    o.marginsMm = QMarginsF(0, 2.5, 7, 100);
    o.labelColumns = 4;
    o.labelRows = 5;
    o.labelWidthMm = 52.5;
    o.labelHeightMm = 29.7;
    o.fontPoints = 7.5;
    o.fieldTitles = false;
    EXPECT_TRUE(sameChoices(parsePrintChoices(formatPrintChoices(o)), o))
        << formatPrintChoices(o).toStdString();
    // The exact text is pinned because files already written must stay readable: a renamed key or
    // word here would turn a user's saved choice into the default.
    EXPECT_EQ(formatPrintChoices(ReportOptions{}),
              "raportti=Luettelo\npaperi=A4\nsuunta=pysty\nreunat=15 15 15 15\ntarrat=3x8\n"
              "tarrakoko=0x0\nkirjasin=8\nkenttanimet=kylla\n");
}

TEST(PrintChoices, ADamagedOrMissingLineFallsBackToItsDefaultAlone) {
    const ReportOptions defaults;
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"empty file", ""},
        {"unknown kind", "raportti=Kalenteri\n"},
        {"unknown paper", "paperi=B5\n"},
        {"orientation in English", "suunta=landscape\n"},
        {"three margins", "reunat=1 2 3\n"},
        {"negative margin", "reunat=1 2 -3 4\n"},
        {"margin in letters", "reunat=1 2 kolme 4\n"},
        {"no labels across", "tarrat=0x8\n"},
        {"half a label", "tarrat=2.5x8\n"},
        {"label grid without x", "tarrat=38\n"},
        {"label size negative", "tarrakoko=-1x20\n"},
        {"font below 7 points", "kirjasin=6.5\n"},
        {"font above 12 points", "kirjasin=13\n"},
        {"field titles in English", "kenttanimet=yes\n"},
        {"no equals sign", "raportti Tarrat\n"},
        {"binary bytes", "\xff\xfe\x00\x01=\x02\n"},
    };
    // Each text is parsed by itself and compared in all fields, so a half-read line fails too:
    // "reunat=1 2 -3 4" must not leave 1 and 2 behind as margins.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameChoices(parsePrintChoices(QByteArray(c.text)), defaults));
    }
    // The good lines around a damaged one are taken, in any order, CR LF ends too.
    const ReportOptions o = parsePrintChoices("tarrat=4x\r\nsuunta=vaaka\r\nraportti=Tarrat\r\n"
                                              "reunat=0 0 0 0\r\npaperi=A3");
    EXPECT_EQ(o.kind, ReportKind::Labels);
    EXPECT_EQ(o.paper, QPageSize::A3);
    EXPECT_EQ(o.orientation, QPageLayout::Landscape);
    EXPECT_EQ(o.marginsMm, QMarginsF(0, 0, 0, 0));
    // "tarrat=4x" has a readable 4, yet neither half is taken: the columns stay 3 and the rows 8.
    EXPECT_EQ(o.labelColumns, defaults.labelColumns);
    EXPECT_EQ(o.labelRows, defaults.labelRows);
}

TEST(PrintChoices, LiveInAFileOfTheirOwnBesideTheSettingsFile) {
    QTemporaryDir dir;
    setSettingsFolderOverride(dir.path() + "/");
    EXPECT_TRUE(sameChoices(loadPrintChoices(), ReportOptions{}));
    ReportOptions o;
    o.kind = ReportKind::ItemPages;
    savePrintChoices(o);
    EXPECT_EQ(printChoicesPath(), dir.path() + "/tulostus.txt");
    EXPECT_EQ(loadPrintChoices().kind, ReportKind::ItemPages);
    EXPECT_FALSE(QFile::exists(dir.path() + "/asetukset.txt"));
    setSettingsFolderOverride({});
}

} // namespace

namespace {

// A choices file that is a FIFO or a device leaves the choices at their defaults at once:
// the print dialog never waits on it.
TEST(PrintChoices, AChoicesFileThatIsNoRegularFileGivesTheDefaultsAtOnce) {
    QTemporaryDir dir;
    setSettingsFolderOverride(dir.path() + "/");
    for (const NonRegularName& name : nonRegularNames(dir.path(), "tulostus.txt")) {
        SCOPED_TRACE(name.kind);
        ASSERT_TRUE(QFile::rename(name.path, printChoicesPath()));
        ReportOptions loaded;
        // Differs from the default, so a load that threw before assigning would be caught by the
        // comparison below.
        loaded.kind = ReportKind::ItemPages;
        EXPECT_EQ(refusalOf([&] { loaded = loadPrintChoices(); }, printChoicesPath()), "read");
        EXPECT_TRUE(sameChoices(loaded, ReportOptions{}));
        // QFile::rename refuses a name that exists, so the next kind can take the name only once
        // this one is gone.
        QFile::remove(printChoicesPath());
    }
    setSettingsFolderOverride({});
}

} // namespace
