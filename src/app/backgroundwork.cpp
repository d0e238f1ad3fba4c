#include "app/backgroundwork.h"

#include "files/readcontrol.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <memory>
#include <utility>

namespace {

// How far the work has got (done of total), as the window reads it.
using ProgressReading = std::function<std::pair<qint64, qint64>()>;

// Runs work on a new thread while the window shows how far it has got by `reading`;
// "Peruuta" calls cancel.
void runWatched(QWidget* parent, const QString& title, const QString& label, int delayMs,
                const ProgressReading& reading, const std::function<void()>& cancel,
                const std::function<void()>& work) {
    std::atomic<bool> finished{false};
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));

    // The bar counts thousandths, since the work's units (bytes) outgrow an int.
    QProgressDialog dialog(label, QStringLiteral("Peruuta"), 0, 1000, parent);
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    // Shown by the poll below, not by the dialog's own timer: never over a message that
    // the work waits on (the warning before a worksheet's search), where a key meant for
    // the message would press "Peruuta".
    dialog.setMinimumDuration(std::numeric_limits<int>::max());
    QObject::connect(&dialog, &QProgressDialog::canceled, cancel);
    QElapsedTimer running;
    running.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (dialog.wasCanceled())
            return;
        const auto [done, total] = reading();
        if (total > 0)
            dialog.setValue(int(std::min<qint64>(1000, done * 1000 / total)));
        QWidget* modal = QApplication::activeModalWidget();
        if (!dialog.isVisible() && running.elapsed() >= delayMs &&
            (modal == nullptr || modal == &dialog))
            dialog.show();
    });
    poll.start(50);
    // Wakes the loop below at once when the work ends.
    QObject::connect(thread.get(), &QThread::finished, &dialog, [&] { finished.store(true); });

    thread->start();
    while (!finished.load()) {
        const QEventLoop::ProcessEventsFlags flags =
            dialog.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
        QApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
    }
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

void runInBackground(QWidget* parent, const QString& title, const QString& label, int delayMs,
                     const std::function<void(const BackgroundProgress&)>& work) {
    // What the two threads share: the work writes how far it is, the window reads it.
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> cancelled{false};
    const BackgroundProgress progress = [&](qint64 d, qint64 t) {
        total.store(t);
        done.store(d);
        return !cancelled.load();
    };
    runWatched(
        parent, title, label, delayMs, [&] { return std::pair(done.load(), total.load()); },
        [&] { cancelled.store(true); }, [&] { work(progress); });
}

void runInBackground(QWidget* parent, const QString& title, const QString& label, int delayMs,
                     ReadControl& control, const std::function<void()>& work) {
    runWatched(
        parent, title, label, delayMs,
        [&] { return std::pair<qint64, qint64>(control.done(), control.total()); },
        [&] { control.requestStop(); }, work);
}
