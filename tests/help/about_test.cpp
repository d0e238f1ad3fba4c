#include "help/about.h"
#include "settings/appfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(About, TextIsVersionTwoCarriageReturnsAndTheAddress) {
    EXPECT_EQ(aboutText(), QStringLiteral("Versio 2.2\r\rEmail: kokoelmo@example.org"));
}

TEST(About, ShowsVersionAnEmptyLineAndTheEmailLine) {
    const QStringList lines = dialogText(aboutText()).split(u'\n');
    EXPECT_EQ(lines, (QStringList{"Versio 2.2", "", "Email: kokoelmo@example.org"}));
}

TEST(About, DialogTextBreaksAtEveryKindOfLineEnd) {
    EXPECT_EQ(dialogText("a\r\nb\rc\nd"), "a\nb\nc\nd");
    EXPECT_EQ(dialogText("Poista sarake? \r\r\"Nimi\""), "Poista sarake? \n\n\"Nimi\"");
    EXPECT_EQ(dialogText("ei rivinvaihtoa"), "ei rivinvaihtoa");
}

// The quick guide is looked for beside the program, whatever the current folder was.
TEST(QuickGuide, FoundBesideTheProgramOnlyWhenItExists) {
    QTemporaryDir program;
    setProgramFolderOverride(program.path() + "/");
    const QString before = QDir::currentPath();
    QDir::setCurrent(QDir::tempPath());
    const QString guide = programFolder() + "lueminut.txt";
    const bool existed = QFileInfo::exists(guide);
    if (!existed) {
        EXPECT_FALSE(readmeToOpen().has_value());
        QFile f(guide);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const auto found = readmeToOpen();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(QFileInfo(*found).absoluteFilePath(), QFileInfo(guide).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(*found).isAbsolute());
    if (!existed)
        QFile::remove(guide);
    EXPECT_EQ(QDir::currentPath() + "/", programFolder()) << "the program's folder stays current";
    QDir::setCurrent(before);
    setProgramFolderOverride(QString());
}

} // namespace
