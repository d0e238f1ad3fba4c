// The "Ohje" menu of the main window: the quick guide and the about box.

#include "app/trahat.h"
#include "help/about.h"
#include "platform/shell.h"

#include <QAction>

void TRahat::connectHelp() {
    bind(guideAction, &TRahat::lyhyesti);
    bind(aboutAction, &TRahat::about);
}

void TRahat::lyhyesti() {
    if (std::optional<QString> guide = readmeToOpen())
        shell().open(*guide);
    else
        dialogs_.information(QString::fromUtf16(kReadmeMissingMessage));
}

void TRahat::about() {
    dialogs_.message(aboutText(), MsgType::None, MsgButton::OK);
}
