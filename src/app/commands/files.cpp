// The file commands of the main window: New, Open, Save, Save as and Exit. The
// save-changes prompt, the open road and the writing they share with other commands are
// in app/openandsave.cpp.

#include "app/editing.h"
#include "app/panels/diskchangebar.h"
#include "app/panels/newpanel.h"
#include "app/trahat.h"
#include "catalogue/history.h"
#include "document/cataloguedocument.h"
#include "files/catalogueformat.h"
#include "files/catalogueio.h"
#include "files/worksheet.h"
#include "platform/convert.h"
#include "platform/handler.h"
#include "platform/xiwidgets.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

void TRahat::connectFiles() {
    bind(newAction, &TRahat::uusitie);
    bind(openAction, &TRahat::auki);
    bind(saveAction, &TRahat::suoratallennus);
    bind(saveAsAction, &TRahat::tallenna1Click);
    bind(exitAction, &TRahat::lopeta1Click);
    connect(uusi->XiButton4, &QAbstractButton::clicked, this,
            [this] { command([this] { XiButton4Click(); }); });
    connect(doc_, &CatalogueDocument::titleChanged, Label10, &QLabel::setText);
    connectDiskChanges();
}

void TRahat::connectDiskChanges() {
    diskChangeBar = new DiskChangeBar(centralWidget());
    diskChangeBar->hide();
    // Above the grid, where the eye is.
    auto* layout = static_cast<QVBoxLayout*>(centralWidget()->layout());
    layout->insertWidget(layout->indexOf(st), diskChangeBar);
    connect(doc_, &CatalogueDocument::fileChangedOutside, this, [this](bool removed) {
        diskChangeBar->tell(QFileInfo(doc_->fileName()).fileName(), removed);
    });
    connect(diskChangeBar->keepButton, &QPushButton::clicked, this, [this] {
        doc_->keepThisVersion();
        diskChangeBar->hide();
        st->setFocus(Qt::OtherFocusReason);
    });
    connect(diskChangeBar->reloadButton, &QPushButton::clicked, this,
            [this] { command([this] { lataauudelleen(); }); });
    // Whatever comes next (another catalogue, a save) is no longer about that change.
    connect(doc_, &CatalogueDocument::fileNameChanged, diskChangeBar, &QWidget::hide);
}

void TRahat::lataauudelleen() {
    diskChangeBar->hide();
    // The open road: unsaved changes are asked about first, as for any other catalogue.
    openPath(doc_->fileName());
}

void TRahat::auki() {
    openDialogName.clear();
    std::optional<QString> path = dialogs_.openFile(openDialogSetup());
    if (!path)
        return;
    openPath(*path);
}

void TRahat::uusitie() {
    if (tallennetaanko(Modified()))
        return;
    emptyCatalogue();
    st->viewport()->update();
    showCentred(uusi);
}

void TRahat::XiButton4Click() {
    const std::optional<NewCatalogueSize> size = uusi->checkedSize();
    if (!size) {
        dialogs_.information(QStringLiteral("rivejä (%1-%2)\nSarakkeita (%1-%3)")
                                 .arg(kLeastNewSize)
                                 .arg(kMostNewRows)
                                 .arg(kMostNewCols));
        return;
    }
    st->setColCount(size->cols + 1);
    st->setRowCount(size->rows + 1);
    for (int c = 1; c <= size->cols; ++c)
        st->setColWidth(c, 100);
    uusi->hide();
    history->clear();
    vaihdakoko();
}

void TRahat::suoratallennus() {
    st->commitEditing();
    // A file that changed on disk since this catalogue was read (by another program, or
    // after a restored copy was made) is not written over unasked.
    if (!doc_->fileName().isEmpty() && QFileInfo::exists(doc_->fileName()) &&
        !doc_->fileChangedOnDisk())
        tallennaxls();
    else
        saveAs();
}

void TRahat::tallenna1Click() {
    st->commitEditing();
    saveAs();
}

void TRahat::lopeta1Click() {
    if (tallennetaanko(Modified()))
        return;
    doc_->markUnmodified();
    closing_ = true;
    close();
}

void TRahat::closeEvent(QCloseEvent* event) {
    // Closing by the frame asks as Exit does: closing silently would lose the work.
    if (!closing_ && Modified()) {
        bool stop = true;
        runCommand(dialogs_, [&] { stop = tallennetaanko(Modified()); });
        if (stop) {
            event->ignore();
            return;
        }
    }
    closing_ = false;
    doc_->markUnmodified();
    storeWindowPlace();
    QMainWindow::closeEvent(event);
}
