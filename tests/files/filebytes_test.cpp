#include "common/filebytes.h"
#include "files/filebytes.h"
#include "platform/handler.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FileBytes, ReadsFilesOfEverySizeWhole) {
    QTemporaryDir dir;
    for (size_t size :
         {size_t{0}, size_t{1}, size_t{2} << 20, (size_t{2} << 20) - 1, (size_t{5} << 20) + 123}) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131) >> 3);
        const QString path = dir.filePath(QString::number(size));
        writeBytes(path, bytes);
        FileBytes file(path);
        EXPECT_EQ(file.view().size(), size);
        EXPECT_TRUE(file.view() == bytes) << size << " bytes";
    }
}

TEST(FileBytes, ReadsOnPastASizeOfZero) {
    // Files in /proc tell no size but have contents.
    FileBytes status(QStringLiteral("/proc/self/status"));
    EXPECT_EQ(status.view().substr(0, 5), "Name:");
}

TEST(FileBytes, FileThatCannotBeOpenedRaisesThePlatformMessage) {
    QTemporaryDir dir;
    try {
        FileBytes missing(dir.filePath("puuttuu.xls"));
        ADD_FAILURE() << "opened";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Cannot open file \"%1\". No such file or directory")
                                .arg(dir.filePath("puuttuu.xls")));
    }
    EXPECT_THROW(FileBytes{dir.path()}, PlatformError) << "a folder is not a file";
}
