/*
 * Runs the work on a second thread while the calling thread processes events until that thread's
 * finished signal arrives. The two sides meet in local atomics: the work's progress calls write
 * done and total and read the cancel flag, and a timer turns the counts into the bar's value.
 * These locals are captured by reference, so the function joins the thread before it returns or
 * rethrows.
 */
#include "app/backgroundwork.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <exception>
#include <memory>

void runInBackground(QWidget* parent, const QString& title, const QString& label, int delayMs,
                     const std::function<void(const BackgroundProgress&)>& work) {
    // What the two threads share: the work writes how far it is, the window reads it.
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    // Not atomic: the work's thread writes it, and it is read only after wait() has joined that
    // thread.
    std::exception_ptr failure;

    const BackgroundProgress progress = [&](qint64 d, qint64 t) {
        total.store(t);
        done.store(d);
        return !cancelled.load();
    };
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
    }));

    // The bar counts thousandths, since the work's units (bytes) outgrow an int.
    QProgressDialog dialog(label, QStringLiteral("Peruuta"), 0, 1000, parent);
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::WindowModal);
    // Reaching 1000 must neither hide nor reset the dialog, as the work may still be running.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(delayMs);
    QObject::connect(&dialog, &QProgressDialog::canceled, [&] { cancelled.store(true); });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const qint64 t = total.load();
        // A total of 0 leaves the bar alone and avoids dividing by zero; 3 of 12 gives 250.
        if (t > 0 && !dialog.wasCanceled())
            dialog.setValue(int(std::min<qint64>(1000, done.load() * 1000 / t)));
    });
    poll.start(50);
    // Wakes the loop below at once when the work ends.
    QObject::connect(thread.get(), &QThread::finished, &dialog, [&] { finished.store(true); });

    thread->start();
    while (!finished.load()) {
        // Chosen anew on each pass; the 50 ms timer ends the wait, so input is let in soon after
        // the dialog appears.
        const QEventLoop::ProcessEventsFlags flags =
            dialog.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
        QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
    }
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
}
