#pragma once
// Long work on files (copying dropped photos, reading a catalogue) runs on a thread of its own
// while the window keeps painting and its timers keep running; when it lasts, a progress dialog
// shows how far it has gone and offers "Peruuta".

#include <QString>
#include <functional>

class QWidget;
class ReadControl;

// Told by the work, on its own thread, how far it has gone (done of total, in any unit);
// returns false once the user has cancelled, and the work then stops as soon as it can.
using BackgroundProgress = std::function<bool(qint64 done, qint64 total)>;

// Runs work on a new thread and returns when it has ended, handling the window's events
// meanwhile. Input to the window waits until the progress dialog (window-modal over
// parent, titled title, saying label) shows, delayMs after the start, so that nothing
// changes under the work. An exception the work throws is thrown here again.
void runInBackground(QWidget* parent, const QString& title, const QString& label, int delayMs,
                     const std::function<void(const BackgroundProgress&)>& work);

// The same for a read that reports to control (files/readcontrol.h): the dialog shows
// control's bytes done of its total, and "Peruuta" asks it to stop. The work puts
// control in place on its thread itself.
void runInBackground(QWidget* parent, const QString& title, const QString& label, int delayMs,
                     ReadControl& control, const std::function<void()>& work);
