#pragma once
// The application's standard error report: an error raised while a command runs ends
// that command and is shown in the error box, with the message the failing operation
// gave: Finnish, with the system's reason after it ('Tiedostoa "x" ei voinut avata. ...').

#include "platform/dialogs.h"

#include <QString>
#include <new>
#include <stdexcept>
#include <utility>

class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// What the error box says when a command runs out of memory: the library's own text
// ("std::bad_alloc") would tell the user nothing, and in English.
inline QString outOfMemoryMessage() {
    return QStringLiteral("Muisti ei riittänyt, ja toiminto keskeytettiin.");
}

// Runs one command handler; an error it raises is shown and the command ends there.
// Returns false when the command ended by an error.
template <class F> bool runCommand(Dialogs& dialogs, F&& handler) {
    try {
        std::forward<F>(handler)();
        return true;
    } catch (const std::bad_alloc&) {
        dialogs.error(outOfMemoryMessage());
        return false;
    } catch (const std::length_error&) {
        // A container asked to grow past what it can hold: memory, as far as the user
        // can tell.
        dialogs.error(outOfMemoryMessage());
        return false;
    } catch (const std::exception& e) {
        dialogs.error(QString::fromStdString(e.what()));
        return false;
    }
}
