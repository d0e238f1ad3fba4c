// Pictures are read only from regular files: a FIFO or a device where a picture's name
// points (a planted name in the picture folder, a dropped link) is refused at once, not
// waited on or read without end.
#include "common/nonregular.h"
#include "pictures/jpegimage.h"
#include "pictures/picturecopy.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(PictureFiles, EveryReadOfAPictureRefusesWhatIsNoRegularFileAtOnce) {
    QTemporaryDir dir;
    const std::pair<const char*, std::function<void(const QString&)>> reads[] = {
        {"decoding", [](const QString& p) { decodeJpeg(p, QSize(100, 100)); }},
        {"the size", [](const QString& p) { jpegSize(p); }},
        {"the header", [](const QString& p) { readJpegHeader(p); }},
    };
    for (const auto& [what, read] : reads) {
        for (const NonRegularName& name :
             nonRegularNames(dir.path(), QString::fromLatin1(what).replace(' ', '_') + ".jpg")) {
            SCOPED_TRACE(std::string(what) + ", " + name.kind);
            EXPECT_EQ(refusalOf([&] { read(name.path); }, name.path), notOpened(name));
        }
    }
    // A photo dropped on a row is taken only from a regular file.
    for (const NonRegularName& name : nonRegularNames(dir.path(), "pudotettu.jpg")) {
        SCOPED_TRACE(name.kind);
        bool isJpeg = true;
        EXPECT_EQ(refusalOf([&] { isJpeg = isJpegFile(name.path); }, name.path), "read");
        EXPECT_FALSE(isJpeg);
    }
}

} // namespace
