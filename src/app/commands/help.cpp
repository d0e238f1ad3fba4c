// The "Ohje" menu of the main window: the quick guide and the about box.

#include "app/panels/guidewindow.h"
#include "app/trahat.h"
#include "files/textfile.h"
#include "help/about.h"
#include "platform/shell.h"

#include <QAction>

void TRahat::connectHelp() {
    bind(guideAction, &TRahat::lyhyesti);
    bind(aboutAction, &TRahat::about);
}

void TRahat::lyhyesti() {
    const std::optional<QString> guide = readmeToOpen();
    if (!guide) {
        dialogs_.information(QString::fromUtf16(kReadmeMissingMessage));
        return;
    }
    if (shell().open(*guide))
        return;
    // No program of the desktop takes a text file: the program shows the guide itself.
    const std::optional<QByteArray> text = readFileIfExists(*guide);
    if (!text) {
        dialogs_.information(QString::fromUtf16(kReadmeMissingMessage));
        return;
    }
    if (!guideWindow)
        guideWindow = new GuideWindow(this);
    guideWindow->showGuide(*text);
}

void TRahat::about() {
    dialogs_.message(aboutText(), MsgType::None, MsgButton::OK);
}
