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
    // The guide is a few pages; a file of megabytes beside the program is no guide.
    constexpr qint64 kMostGuideBytes = qint64{1} << 20;
    const std::optional<QByteArray> text = readFileIfExists(*guide, kMostGuideBytes);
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
