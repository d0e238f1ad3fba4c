// The rules that tell a catalogue's format and title by its name.

#include "files/catalogueformat.h"

#include <gtest/gtest.h>

namespace {

TEST(CatalogueFormatNames, EachCheckComparesTheEndingAsItsRuleSays) {
    // One path with the answer expected from each check: num and worksheet from the two exact name
    // checks, dropped from isCatalogueName, then the formats for opening and saving.
    struct Case {
        const char* path;
        bool num;
        bool worksheet;
        bool dropped;
        CatalogueFormat opened;
        CatalogueFormat saved;
    };
    using F = CatalogueFormat;
    // The .num and worksheet checks mind the case of the ending, but isCatalogueName accepts .XLS
    // and not .NUM. Only the last ending counts, so kirjat.num.xls is a worksheet, and an unknown
    // ending opens and saves as one too.
    const Case cases[] = {
        {"/data/kirjat.num", true, false, true, F::Num, F::Worksheet},
        {".num", true, false, true, F::Num, F::Worksheet},
        {"/data/kirjat.NUM", false, false, false, F::Worksheet, F::Worksheet},
        {"/data/kirjat.Num", false, false, false, F::Worksheet, F::Worksheet},
        {"/data/kirjat.num.xls", false, true, true, F::Worksheet, F::Worksheet},
        {"num", false, false, false, F::Worksheet, F::Worksheet},
        {"/data/kirjat.xls", false, true, true, F::Worksheet, F::Worksheet},
        {"/data/kirjat.XLS", false, false, true, F::Worksheet, F::Worksheet},
        {"/data/kirjat.xlsx", false, false, true, F::Xlsx, F::Xlsx},
        {"/data/kirjat.XLSX", false, false, true, F::Xlsx, F::Xlsx},
        {"/data/kirjat.ods", false, false, true, F::Ods, F::Ods},
        {"/data/kirjat.csv", false, false, true, F::Csv, F::Csv},
        {"/data/kirjat.txt", false, false, false, F::Worksheet, F::Worksheet},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(isNumName(path), c.num) << c.path;
        EXPECT_EQ(isWorksheetName(path), c.worksheet) << c.path;
        EXPECT_EQ(isCatalogueName(path), c.dropped) << c.path;
        EXPECT_EQ(formatForOpening(path), c.opened) << c.path;
        // Differs from opening only for .num names, which are read as Num but saved as Worksheet.
        EXPECT_EQ(formatForSaving(path), c.saved) << c.path;
    }
}

TEST(CatalogueFormatNames, TheTitleDropsTheFolderAndTheExtension) {
    // A name without an extension gives an empty title, not the name itself, and the dot in the
    // folder data.d is not taken for the start of an extension.
    const std::pair<const char*, const char*> cases[] = {
        {"/data/kirjat.xls", "kirjat"},
        {"/data/kirjat.num", "kirjat"},
        {"/data/kirjat.xlsx", "kirjat"},
        {"/data/kirjat.ods", "kirjat"},
        {"/data/abc", ""},
        {"", ""},
        {"/data.d/\u00E4\u00F6.xls", "\u00E4\u00F6"},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(titleFromPath(QString::fromUtf8(path)), QString::fromUtf8(title)) << path;
}

} // namespace
