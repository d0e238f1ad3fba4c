// The file list of the main window: favourite catalogue files added through the open
// dialog, removed by row, opened by a double-click through the open road, and kept in
// their file, which is rewritten after every change.

#include "settings/filelist.h"
#include "app/trahat.h"
#include "document/cataloguedocument.h"
#include "files/catalogueformat.h"
#include "files/textfile.h"
#include "platform/eventhook.h"
#include "platform/xiwidgets.h"

#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>

void TRahat::connectFileList() {
    connect(XiButton2, &QAbstractButton::clicked, this,
            [this] { command([this] { lisaalistaan(); }); });
    connect(XiButton3, &QAbstractButton::clicked, this,
            [this] { command([this] { poistalistasta(); }); });
    const QList<QAction*> items = pop2->actions(); // "Lisää listaan", separator, "Poista listasta"
    bind(items.at(0), &TRahat::lisaalistaan);
    bind(items.at(2), &TRahat::poistalistasta);
    connect(lista->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    aseta2(current.column(), current.row());
            });
    // A double-click anywhere on the list opens the entry of the current row, as the
    // list's own double-click does. The press before it has made the row under the
    // pointer current; a double-click that comes alone does the same.
    onEvent(lista->viewport(), QEvent::MouseButtonDblClick, [this](QEvent* event) {
        QModelIndex under = lista->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (under.isValid())
            lista->setCurrentIndex(under);
        command([this] { avaalista(); });
    });
}

void TRahat::aseta2(int, int r) {
    ListRow = r;
}

void TRahat::readFileList() {
    std::optional<QByteArray> bytes = readFileIfExists(fileListPath());
    if (!bytes || !loadFileList(*bytes, *listaModel))
        return;
    // The list was cut to one row before its first line: its cursor is back on top.
    lista->setCurrentIndex(listaModel->index(0, 0));
    ListRow = 0;
}

void TRahat::lisaalistaan() {
    avaaFileName.clear();
    std::optional<QString> path = dialogs_.openFile(avaaSetup());
    if (!path)
        return;
    avaaFileName = *path;
    if (isNumName(*path)) {
        dialogs_.information(QStringLiteral("Lisää listaan ainoastaan .xls päätteisiä!"));
        return;
    }
    if (!listCanHoldPath(*path)) {
        dialogs_.information(QStringLiteral("Tiedostoa ei voi lisätä listaan, koska sen nimessä on "
                                            "rivinvaihto tai muu ohjausmerkki."));
        return;
    }
    if (listHasPath(*listaModel, *path)) {
        dialogs_.information(QStringLiteral("Tiedosto on jo listassa"));
        return;
    }
    addToFileList(*listaModel, *path);
    avaaFileName.clear();
    writeWholeFile(fileListPath(), fileListBytes(*listaModel, ListRows::All));
}

void TRahat::poistalistasta() {
    clearListRow(*listaModel, ListRow);
    const QByteArray written = fileListBytes(*listaModel, ListRows::NonEmpty);
    // A failed write ends here: the emptied row stays where it was.
    writeWholeFile(fileListPath(), written);
    reloadAfterRemove(*listaModel, written);
}

void TRahat::avaalista() {
    const int row = ListRow;
    const QString path = listPath(*listaModel, row);
    // An empty row, or an entry whose file has gone: nothing to open, nothing to say.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    avaaFileName = path;
    OpenOutcome outcome = avaamista(avaaFileName);
    if (outcome == OpenOutcome::Stopped)
        return;
    // The title comes from the list, whatever the file held.
    setTitle(listaModel->text(0, row));
    doc_->setFileName(outcome == OpenOutcome::Read ? path : QString());
}
