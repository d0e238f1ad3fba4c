#include "pictures/pictureloader.h"

#include <QMetaObject>
#include <exception>
#include <new>
#include <utility>

PictureLoader::PictureLoader(QObject* parent)
    : QObject(parent) {}

PictureLoader::~PictureLoader() {
    // The decoding posts its answer to this object: it must have ended before the
    // object goes. Its answer, still queued, goes with the object.
    waiting_.reset();
    if (stop_)
        stop_->store(true);
    if (running_.valid())
        running_.wait();
}

void PictureLoader::load(const QString& path, Decode decode) {
    wanted_ = ++last_;
    path_ = path;
    Request request{wanted_, path, std::move(decode)};
    if (running_.valid()) {
        // One decoding at a time: a hostile picture's work ends at its next row of
        // blocks, and the memory of two large pictures is never held at once.
        stop_->store(true);
        waiting_ = std::move(request);
        return;
    }
    start(std::move(request));
}

void PictureLoader::cancel() {
    wanted_ = 0;
    waiting_.reset();
    if (stop_)
        stop_->store(true);
}

void PictureLoader::start(Request request) {
    stop_ = std::make_shared<std::atomic<bool>>(false);
    running_ = std::async(std::launch::async, [this, stop = stop_, r = std::move(request)] {
        JpegPicture picture;
        QString error;
        try {
            JpegLimits limits;
            limits.stop = stop.get();
            picture = r.decode(limits);
        } catch (const std::bad_alloc&) {
            error = outOfMemoryText();
        } catch (const std::exception& e) {
            error = QString::fromStdString(e.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, id = r.id, path = r.path, picture = std::move(picture), error] {
                finished(id, path, picture, error);
            },
            Qt::QueuedConnection);
    });
}

void PictureLoader::finished(quint64 id, const QString& path, const JpegPicture& picture,
                             const QString& error) {
    running_.get();
    stop_.reset();
    if (waiting_) {
        Request next = std::move(*waiting_);
        waiting_.reset();
        start(std::move(next));
    }
    if (id != wanted_)
        return;
    wanted_ = 0;
    if (error.isEmpty())
        emit loaded(path, picture);
    else
        emit failed(path, error);
}
