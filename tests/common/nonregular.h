#pragma once
// Names that stand for no regular file, as an archive unpacked or a planted name gives
// them: a FIFO with no writer (an ordinary open waits on it for ever) and a device that
// reads without end (/dev/zero, reached through a link of a catalogue's name). A read
// of one must be refused at once with the program's sentence.

#include <QDir>
#include <QFile>
#include <QString>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

struct NonRegularName {
    const char* kind;
    QString path;
    QString reason; // the sentence after the program's own
};

// In `folder`, under `fileName` (its extension tells the reader): a FIFO, and a link to
// /dev/zero.
inline std::vector<NonRegularName> nonRegularNames(const QString& folder, const QString& fileName) {
    const QString fifo = folder + QStringLiteral("/putki-") + fileName;
    const QString zero = folder + QStringLiteral("/nolla-") + fileName;
    EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    return {{"a FIFO with no writer", fifo,
             QStringLiteral("Se ei ole tavallinen tiedosto vaan nimetty putki.")},
            {"/dev/zero through a link", zero,
             QStringLiteral("Se ei ole tavallinen tiedosto vaan laite.")}};
}

// The sentence that refuses `path` for opening, as fileError words it.
inline QString notOpened(const NonRegularName& name) {
    return QStringLiteral("Tiedostoa \"%1\" ei voinut avata. %2")
        .arg(QDir::toNativeSeparators(name.path), name.reason);
}

// Lets a read go on that waits on one of these FIFOs for more than a minute, by opening
// each for writing (O_RDWR opens a FIFO without waiting; closed again, it leaves the
// reader at the end of the file). Only a guard for a read on the tests' own thread, so
// that a faulty read fails the test instead of hanging it; the guard ends with the
// object.
class FifoGuard {
public:
    explicit FifoGuard(std::vector<QString> fifos)
        : fifos_(std::move(fifos))
        , thread_([this] {
            if (done_.get_future().wait_for(std::chrono::minutes(1)) == std::future_status::ready)
                return;
            for (const QString& fifo : fifos_) {
                const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        }) {}
    ~FifoGuard() {
        done_.set_value();
        thread_.join();
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

private:
    std::vector<QString> fifos_;
    std::promise<void> done_;
    std::thread thread_;
};

// Runs `read` on a thread of its own and returns the text of the error it raised, or
// "read" when it raised none. The thread is only a guard that keeps a faulty read from
// hanging the tests: should it still be waiting after a minute, a writer opens the FIFO
// at `path` (which lets the read go on) and the result says "blocked".
inline QString refusalOf(const std::function<void()>& read, const QString& path) {
    std::future<QString> done = std::async(std::launch::async, [&read]() -> QString {
        try {
            read();
        } catch (const std::exception& e) {
            return QString::fromStdString(e.what());
        }
        return QStringLiteral("read");
    });
    if (done.wait_for(std::chrono::minutes(1)) == std::future_status::ready)
        return done.get();
    // O_RDWR opens a FIFO without waiting, and lets the reader's open return; closed
    // again, it leaves the reader at the end of the file.
    const int writer = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
    done.wait();
    return QStringLiteral("blocked");
}
