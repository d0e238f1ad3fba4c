#pragma once
// Pictures decoded beside the window: a picture of many scans or megapixels takes its
// time, and the window keeps answering meanwhile. One loader serves one place that shows
// pictures (the panel, the viewer) and decodes one picture at a time: a request made
// while one is being decoded asks that one to stop and waits its turn, and a newer
// request replaces a waiting one. Only the answer to the latest request is delivered.

#include "pictures/jpegimage.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>

class PictureLoader : public QObject {
    Q_OBJECT
public:
    // Decodes on another thread; the limits carry the stop flag of the request.
    using Decode = std::function<JpegPicture(const JpegLimits&)>;

    explicit PictureLoader(QObject* parent = nullptr);
    // Stops the decoding under way and waits for it to end.
    ~PictureLoader() override;

    // Asks for the picture at path; loaded or failed follows on this object's thread.
    void load(const QString& path, Decode decode);
    // Forgets the latest request: nothing more is delivered until the next one.
    void cancel();

    // Whether a request waits for its answer.
    bool busy() const { return wanted_ != 0; }
    // The path of the latest request.
    const QString& path() const { return path_; }

signals:
    void loaded(const QString& path, const JpegPicture& picture);
    void failed(const QString& path, const QString& message);

private:
    struct Request {
        quint64 id;
        QString path;
        Decode decode;
    };
    void start(Request request);
    void finished(quint64 id, const QString& path, const JpegPicture& picture,
                  const QString& error);

    quint64 last_ = 0;   // the id of the latest request
    quint64 wanted_ = 0; // the request whose answer is delivered; 0: none
    QString path_;
    std::optional<Request> waiting_;
    std::shared_ptr<std::atomic<bool>> stop_; // of the decoding under way
    std::future<void> running_;
};
