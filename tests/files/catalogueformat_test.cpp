// The rules that tell a catalogue's format and title by its name.

#include "files/catalogueformat.h"

#include <gtest/gtest.h>

namespace {

TEST(CatalogueFormatNames, EachCheckComparesTheEndingAsItsRuleSays) {
    struct Case {
        const char* path;
        bool num;
        bool worksheet;
        bool dropped;
    };
    const Case cases[] = {
        {"/data/kirjat.num", true, false, true},     {".num", true, false, true},
        {"/data/kirjat.NUM", false, false, false},   {"/data/kirjat.Num", false, false, false},
        {"/data/kirjat.num.xls", false, true, true}, {"num", false, false, false},
        {"/data/kirjat.xls", false, true, true},     {"/data/kirjat.XLS", false, false, true},
        {"/data/kirjat.xlsx", false, false, false},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(isNumName(path), c.num) << c.path;
        EXPECT_EQ(isWorksheetName(path), c.worksheet) << c.path;
        EXPECT_EQ(isCatalogueName(path), c.dropped) << c.path;
        EXPECT_EQ(formatForOpening(path), c.num ? CatalogueFormat::Num : CatalogueFormat::Worksheet)
            << c.path;
        EXPECT_EQ(formatForSaving(path), CatalogueFormat::Worksheet) << c.path;
    }
}

TEST(CatalogueFormatNames, TheTitleDropsTheFolderAndTheLastFourCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"/data/kirjat.xls", "kirjat"},
        {"/data/kirjat.num", "kirjat"},
        {"/data/kirjat.xlsx", "kirjat."},
        {"/data/abc", ""},
        {"", ""},
        {"/data.d/\u00E4\u00F6.xls", "\u00E4\u00F6"},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(titleFromPath(QString::fromUtf8(path)), QString::fromUtf8(title)) << path;
}

} // namespace
