// The file commands of the main window: New, Open, Save, Save as and Exit, the
// save-changes prompt and the open road that Open, the file list and the import share.

#include "app/editing.h"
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

namespace {

const QString kWorksheetFilter = QStringLiteral("Excel 4.0 Worksheet [*.xls]|*.xls");
// The spreadsheet formats, after the filters of the worksheet and the .num file.
const QString kSpreadsheetFilters =
    QStringLiteral("|Excel-työkirja [*.xlsx]|*.xlsx|OpenDocument-laskentataulukko [*.ods]|*.ods"
                   "|CSV-tiedosto [*.csv]|*.csv");

} // namespace

void TRahat::connectFiles() {
    bind(newAction, &TRahat::uusitie);
    bind(openAction, &TRahat::auki);
    bind(saveAction, &TRahat::suoratallennus);
    bind(saveAsAction, &TRahat::tallenna1Click);
    bind(exitAction, &TRahat::lopeta1Click);
    connect(uusi->XiButton4, &QAbstractButton::clicked, this,
            [this] { command([this] { XiButton4Click(); }); });
    connect(doc_, &CatalogueDocument::titleChanged, Label10, &QLabel::setText);
}

QString TRahat::title() const {
    return doc_->title();
}

void TRahat::setTitle(const QString& title) {
    doc_->setTitle(title);
}

FileDialogSetup TRahat::avaaSetup() const {
    return {kWorksheetFilter + QStringLiteral("|Tiedosto [*.num]|*.num") +
                QStringLiteral("|Kaikki luettelot|*.xls;*.num;*.xlsx;*.ods;*.csv") +
                kSpreadsheetFilters,
            QStringLiteral("."), avaaFileName, QString()};
}

FileDialogSetup TRahat::tallennaSetup() const {
    return {kWorksheetFilter + kSpreadsheetFilters, QStringLiteral("."), tallennaFileName,
            QStringLiteral("*.xls")};
}

bool TRahat::tallennetaanko(bool modified) {
    if (!modified)
        return false;
    QString question =
        QStringLiteral("Tiedostoa ") + title() + QStringLiteral(" muokattu, tallennetaanko? ");
    MsgButton answer = dialogs_.message(question, MsgType::Confirmation,
                                        MsgButton::Yes | MsgButton::No | MsgButton::Cancel);
    if (answer == MsgButton::Cancel)
        return true;
    if (answer != MsgButton::Yes) {
        doc_->discardRecoveryCopy(); // the user gave the changes up
        return false;
    }
    // A failed write raises and ends the caller's command, and a declined replacement
    // stops it: either way nothing is lost.
    if (!doc_->fileName().isEmpty() && !doc_->fileChangedOnDisk())
        return !tallennaxls();
    // The user asked to save: when no file gets written (the save dialog cancelled, an
    // overwrite declined), the caller stops too, so the unsaved catalogue stays.
    return !saveAs();
}

TRahat::OpenOutcome TRahat::avaamista(const QString& path) {
    if (tallennetaanko(Modified()))
        return OpenOutcome::Stopped;
    doc_->markUnmodified();
    doc_->discardRecoveryCopy();
    closeFilter(); // a filter is no part of a catalogue
    // Another catalogue takes this one's place, also when the reading fails halfway:
    // the steps of this one cannot be undone in it.
    struct MarkOpened {
        CatalogueDocument* doc;
        QString path;
        ~MarkOpened() { doc->markOpened(path); }
    } markOpened{doc_, path};
    const CatalogueFormat format = formatForOpening(path);
    if (format == CatalogueFormat::Xlsx || format == CatalogueFormat::Ods ||
        format == CatalogueFormat::Csv) {
        try {
            avaaTaulukko(format, path);
        } catch (...) {
            // A later Save must not write the partly read grid over the previous file.
            doc_->setFileName(QString());
            setTitle(QString());
            throw;
        }
    } else if (format == CatalogueFormat::Num) {
        try {
            doc_->read(path, CatalogueFormat::Num);
        } catch (...) {
            // A later Save must not write the partly read grid over the previous file.
            doc_->setFileName(QString());
            setTitle(QString());
            throw;
        }
    } else {
        try {
            avaaxls(path);
            vaihdafontti();
        } catch (const std::exception&) {
            dialogs_.information(QStringLiteral("Tiedostoa ei voinut avata!"));
            avaaFileName.clear();
            tallennaFileName.clear();
            return OpenOutcome::Failed;
        }
    }
    vaihdakoko();
    return OpenOutcome::Read;
}

void TRahat::avaaxls(const QString& path) {
    CellsLoaded = false;
    auto warn = [this] {
        dialogs_.information(
            QStringLiteral("Tämä tiedosto on tallennettu aikaisemmalla versiolla tai on väärän "
                           "tyyppinen!\n\nJos ei näy oikein, niin valitse muuta/Tuo Excel "
                           "dokumentti.. (Vaatii Excelin tai Open Officen)"));
    };
    const CatalogueRead found = doc_->read(path, CatalogueFormat::Worksheet, warn);
    CellsLoaded = found.cellsLoaded;
    if (found.cutShort)
        throw cutShortError(path);
    if (found.fontSize) {
        fontti->setText(QString::number(*found.fontSize));
        vaihdafontti();
    }
    doc_->markUnmodified();
}

void TRahat::avaaTaulukko(CatalogueFormat format, const QString& path) {
    CellsLoaded = false;
    const CatalogueRead found = doc_->read(path, format);
    CellsLoaded = found.cellsLoaded;
    if (found.fontSize) {
        fontti->setText(QString::number(*found.fontSize));
        vaihdafontti();
    }
    doc_->markUnmodified();
    if (!found.notes.isEmpty())
        dialogs_.information(found.notes.join(QLatin1Char('\r')));
}

void TRahat::auki() {
    avaaFileName.clear();
    std::optional<QString> path = dialogs_.openFile(avaaSetup());
    if (!path)
        return;
    avaaPolusta(*path);
}

void TRahat::avaaPolusta(const QString& path) {
    avaaFileName = path;
    if (avaamista(avaaFileName) == OpenOutcome::Stopped)
        return;
    doc_->setFileName(avaaFileName);
    if (isNumName(path) || CellsLoaded)
        setTitle(titleFromPath(avaaFileName));
    avaaFileName.clear();
}

void TRahat::emptyCatalogue() {
    closeFilter();
    doc_->clear();
}

void TRahat::uusitie() {
    if (tallennetaanko(Modified()))
        return;
    emptyCatalogue();
    st->viewport()->update();
    showCentred(uusi);
}

void TRahat::XiButton4Click() {
    std::optional<int> cols = strToInt(uusi->le2->text());
    std::optional<int> rows = strToInt(uusi->le1->text());
    if (!cols || !rows || *cols < kLeastNewSize || *cols > kMostNewCols || *rows < kLeastNewSize ||
        *rows > kMostNewRows) {
        dialogs_.information(QStringLiteral("rivejä (%1-%2)\nSarakkeita (%1-%3)")
                                 .arg(kLeastNewSize)
                                 .arg(kMostNewRows)
                                 .arg(kMostNewCols));
        return;
    }
    st->setColCount(*cols + 1);
    st->setRowCount(*rows + 1);
    for (int c = 1; c <= *cols; ++c)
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

bool TRahat::replaceConfirmed(const QString& path) {
    return ::replaceConfirmed(dialogs_, path, Asked::InProgramDialog);
}

bool TRahat::saveAs() {
    if (!title().isEmpty())
        tallennaFileName = title() + QStringLiteral(".xls");
    std::optional<QString> path = dialogs_.saveFile(tallennaSetup());
    if (!path) {
        tallennaFileName.clear();
        return false;
    }
    if (QFileInfo::exists(*path) && !replaceConfirmed(*path))
        return false;
    const QString previous = doc_->fileName();
    doc_->setFileName(*path);
    if (!tallennaxls()) {
        doc_->setFileName(previous);
        return false;
    }
    setTitle(titleFromPath(*path));
    tallennaFileName.clear();
    return true;
}

bool TRahat::tallennaxls() {
    const CatalogueFormat format = formatForSaving(doc_->fileName());
    if (format != CatalogueFormat::Worksheet) {
        doc_->save(doc_->fileName());
        return true;
    }
    const QString target = worksheetPathFor(doc_->fileName());
    // A catalogue from "x.num" is saved as "x.xls": a file of that name is another file
    // than the one the catalogue came from, and is replaced only when the user agrees.
    // The catalogue's own worksheet is written over without a question.
    if (target != doc_->fileName() && QFileInfo::exists(target) && !replaceConfirmed(target))
        return false;
    // Should the write fail, the name is the one Save went for, as the worksheet writer
    // leaves it.
    doc_->setFileName(target);
    doc_->save(target);
    return true;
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
    QMainWindow::closeEvent(event);
}
