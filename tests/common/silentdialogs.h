#pragma once
// Dialogs that answer at once without showing anything, for benchmarks that drive the
// real main window.

#include "platform/dialogs.h"

class SilentDialogs : public Dialogs {
public:
    MsgButton message(const QString&, MsgType, MsgButtons) override { return MsgButton::OK; }
    bool input(const QString&, const QString&, QString&) override { return false; }
    void error(const QString&) override {}
    MsgButton platformQuestion(const QString&) override { return MsgButton::No; }
    std::optional<QString> openFile(const FileDialogSetup&) override { return {}; }
    QStringList openFiles(const FileDialogSetup&) override { return {}; }
    std::optional<QString> saveFile(const FileDialogSetup&) override { return {}; }
    std::optional<QColor> pickColour(const QColor&) override { return {}; }
};
