// The file list of the main window: favourite catalogue files added through the open
// dialog, removed by row, and opened by a double-click through the open road. The list
// and its file are the panel's (panels/filelistpanel.h).

#include "app/panels/filelistpanel.h"
#include "app/trahat.h"

#include <QFileInfo>

void TRahat::connectFileList() {
    connect(fileList, &FileListPanel::addRequested, this,
            [this] { command([this] { lisaalistaan(); }); });
    connect(fileList, &FileListPanel::removeRequested, this,
            [this] { command([this] { poistalistasta(); }); });
    connect(fileList, &FileListPanel::openRequested, this,
            [this] { command([this] { avaalista(); }); });
}

void TRahat::lisaalistaan() {
    openDialogName.clear();
    std::optional<QString> path = dialogs_.openFile(openDialogSetup());
    if (!path)
        return;
    openDialogName = *path;
    if (std::optional<QString> refusal = fileList->refusal(*path)) {
        dialogs_.information(*refusal);
        return;
    }
    openDialogName.clear();
    fileList->add(*path);
}

void TRahat::poistalistasta() {
    fileList->removeCurrent();
}

void TRahat::avaalista() {
    const QString path = fileList->currentPath();
    // An empty row, or an entry whose file has gone: nothing to open, nothing to say.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // The title comes from the list, whatever the file held.
    openCatalogue(path, fileList->currentTitle());
}
