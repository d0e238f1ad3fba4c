#pragma once
// The application's standard error report: an error raised while a command runs ends
// that command and is shown in the error box, with the message the failing operation
// gave: Finnish, with the system's reason after it ('Tiedostoa "x" ei voinut avata. ...').

#include "platform/dialogs.h"

#include <QString>
#include <stdexcept>
#include <utility>

class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// Runs one command handler; an error it raises is shown and the command ends there.
// Returns false when the command ended by an error.
template <class F> bool runCommand(Dialogs& dialogs, F&& handler) {
    try {
        std::forward<F>(handler)();
        return true;
    } catch (const std::exception& e) {
        dialogs.error(QString::fromStdString(e.what()));
        return false;
    }
}
