#include "pictures/pictureloader.h"

#include "platform/handler.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Decodings that the test drives: each runs until its request's stop flag is set (or
// at once when told to), counting how many run at the same time. Nothing depends on
// how long anything takes.
struct Work {
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<int> stopped{0};

    PictureLoader::Decode picture(QSize size, bool untilStopped = false) {
        return [this, size, untilStopped](const JpegLimits& limits) {
            const int now = ++running;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            while (untilStopped && !limits.stop->load())
                QThread::yieldCurrentThread();
            --running;
            if (limits.stop->load()) {
                ++stopped;
                throw PlatformError(jpegStoppedText());
            }
            JpegPicture p;
            p.size = size;
            p.image = QImage(size, QImage::Format_RGB32);
            return p;
        };
    }
};

} // namespace

TEST(PictureLoader, OnlyTheLatestRequestIsAnsweredAndOneDecodesAtATime) {
    Work work;
    PictureLoader loader;
    QSignalSpy loaded(&loader, &PictureLoader::loaded);
    QSignalSpy failed(&loader, &PictureLoader::failed);
    // The first never ends by itself: only the next request's stop ends it.
    loader.load("a.jpg", work.picture({10, 10}, /*untilStopped=*/true));
    loader.load("b.jpg", work.picture({20, 20}));
    loader.load("c.jpg", work.picture({30, 30}));
    EXPECT_TRUE(loader.busy());
    EXPECT_EQ(loader.path(), "c.jpg");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loader.busy(); }, 60000));
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded.at(0).at(0).toString(), "c.jpg");
    EXPECT_EQ(loaded.at(0).at(1).value<JpegPicture>().size, QSize(30, 30));
    EXPECT_TRUE(failed.isEmpty()) << "the stopped one reports nothing";
    EXPECT_EQ(work.stopped.load(), 1);
    EXPECT_EQ(work.most.load(), 1) << "never two at once";
}

TEST(PictureLoader, AFailureIsReportedWithItsMessageAndCancelDeliversNothing) {
    Work work;
    PictureLoader loader;
    QSignalSpy loaded(&loader, &PictureLoader::loaded);
    QSignalSpy failed(&loader, &PictureLoader::failed);
    loader.load("rikki.jpg",
                [](const JpegLimits&) -> JpegPicture { throw PlatformError(jpegErrorText(42)); });
    ASSERT_TRUE(failed.wait(60000));
    EXPECT_EQ(failed.at(0).at(0).toString(), "rikki.jpg");
    EXPECT_EQ(failed.at(0).at(1).toString(), jpegErrorText(42));

    loader.load("a.jpg", work.picture({10, 10}, /*untilStopped=*/true));
    loader.cancel();
    EXPECT_FALSE(loader.busy());
    // A request after it is answered as ever, once the cancelled one has ended.
    loader.load("b.jpg", work.picture({20, 20}));
    ASSERT_TRUE(loaded.wait(60000));
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded.at(0).at(0).toString(), "b.jpg");
    EXPECT_EQ(failed.size(), 1);
}

TEST(PictureLoader, GoingAwayStopsTheDecodingUnderWay) {
    Work work;
    {
        PictureLoader loader;
        loader.load("a.jpg", work.picture({10, 10}, /*untilStopped=*/true));
    } // would wait forever if the decoding were not told to stop
    EXPECT_EQ(work.stopped.load(), 1);
    EXPECT_EQ(work.running.load(), 0);
    QCoreApplication::processEvents(); // its answer, still queued, went with the loader
}
