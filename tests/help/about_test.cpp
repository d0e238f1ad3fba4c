#include "help/about.h"
#include "settings/appfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(About, ShowsVersionAnEmptyLineAndTheEmailLine) {
    const QStringList lines = aboutText().split(u'\n');
    EXPECT_EQ(lines, (QStringList{"Versio 2.2", "", "Email: kokoelmo@example.org"}));
}

// The quick guide is looked for beside the program, whatever the current folder is, and
// the current folder stays where it was.
TEST(QuickGuide, FoundBesideTheProgramOnlyWhenItExists) {
    QTemporaryDir program;
    QTemporaryDir started; // the folder the program was started in
    setProgramFolderOverride(program.path() + "/");
    const QString before = QDir::currentPath();
    QDir::setCurrent(started.path());
    const QString guide = programFolder() + "lueminut.txt";
    {
        // A guide in the current folder is not the program's.
        QFile elsewhere(started.filePath("lueminut.txt"));
        ASSERT_TRUE(elsewhere.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(readmeToOpen().has_value());
    {
        QFile f(guide);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const auto found = readmeToOpen();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(QFileInfo(*found).absoluteFilePath(), QFileInfo(guide).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(*found).isAbsolute());
    EXPECT_EQ(QDir::currentPath(), QDir(started.path()).absolutePath())
        << "the current folder stays the one the program was started in";
    QDir::setCurrent(before);
    setProgramFolderOverride(QString());
}

} // namespace
