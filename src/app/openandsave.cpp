// The steps that several commands share on the way in and out of a catalogue: the
// save-changes prompt (New, Open, Exit, the import, closing the window), the open road
// (Open, the file list, a dropped file, a file named at start), which reads beside the
// window and can be stopped, and writing the catalogue (Save, Save as, the prompt).

#include "app/trahat.h"
#include "document/cataloguedocument.h"
#include "files/catalogueformat.h"
#include "files/catalogueio.h"
#include "files/readcontrol.h"
#include "files/worksheet.h"
#include "platform/dialogs.h"

#include <QFileInfo>
#include <QLineEdit>

namespace {

const QString kWorksheetFilter = QStringLiteral("Excel 4.0 Worksheet [*.xls]|*.xls");
// The spreadsheet formats, after the filters of the worksheet and the .num file.
const QString kSpreadsheetFilters =
    QStringLiteral("|Excel-työkirja [*.xlsx]|*.xlsx|OpenDocument-laskentataulukko [*.ods]|*.ods"
                   "|CSV-tiedosto [*.csv]|*.csv");

} // namespace

FileDialogSetup TRahat::openDialogSetup() const {
    return {kWorksheetFilter + QStringLiteral("|Tiedosto [*.num]|*.num") +
                QStringLiteral("|Kaikki luettelot|*.xls;*.num;*.xlsx;*.ods;*.csv") +
                kSpreadsheetFilters,
            QStringLiteral("."), openDialogName, QString()};
}

FileDialogSetup TRahat::saveDialogSetup() const {
    return {kWorksheetFilter + kSpreadsheetFilters, QStringLiteral("."), saveDialogName,
            QStringLiteral("*.xls")};
}

QString TRahat::title() const {
    return doc_->title();
}

void TRahat::setTitle(const QString& title) {
    doc_->setTitle(title);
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
    const CatalogueFormat format = formatForOpening(path);
    // The file is read beside the catalogue, which stays as it was when the user stops
    // the reading: the grid, the title, the file and the unsaved changes.
    std::function<void()> warn;
    if (format == CatalogueFormat::Worksheet) {
        warn = [this] {
            dialogs_.information(
                QStringLiteral("Tämä tiedosto on tallennettu aikaisemmalla versiolla tai on väärän "
                               "tyyppinen!\n\nJos ei näy oikein, niin valitse muuta/Tuo Excel "
                               "dokumentti.. (Vaatii Excelin tai Open Officen)"));
        };
    }
    ReadAside read;
    try {
        read = doc_->readAside(path, format, warn);
    } catch (const ReadCancelled&) {
        // Changes the user gave up at the prompt are still on screen: the recovery copy
        // keeps them again.
        if (doc_->isModified())
            doc_->writeRecoveryCopy();
        return OpenOutcome::Stopped;
    }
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
    if (format == CatalogueFormat::Xlsx || format == CatalogueFormat::Ods ||
        format == CatalogueFormat::Csv) {
        try {
            avaaTaulukko(std::move(read));
        } catch (...) {
            // A later Save must not write the partly read grid over the previous file.
            doc_->setFileName(QString());
            setTitle(QString());
            throw;
        }
    } else if (format == CatalogueFormat::Num) {
        CatalogueRead found;
        try {
            found = doc_->take(std::move(read));
        } catch (...) {
            // A later Save must not write the partly read grid over the previous file.
            doc_->setFileName(QString());
            setTitle(QString());
            throw;
        }
        if (!found.notes.isEmpty())
            dialogs_.information(found.notes.join(QLatin1Char('\n')));
    } else {
        try {
            avaaxls(path, std::move(read));
            vaihdafontti();
        } catch (const std::exception&) {
            dialogs_.information(QStringLiteral("Tiedostoa ei voinut avata!"));
            openDialogName.clear();
            saveDialogName.clear();
            return OpenOutcome::Failed;
        }
    }
    vaihdakoko();
    return OpenOutcome::Read;
}

void TRahat::avaaxls(const QString& path, ReadAside&& read) {
    CellsLoaded = false;
    const CatalogueRead found = doc_->take(std::move(read));
    CellsLoaded = found.cellsLoaded;
    if (found.cutShort)
        throw cutShortError(path);
    if (found.fontSize) {
        fontti->setText(QString::number(*found.fontSize));
        vaihdafontti();
    }
    doc_->markUnmodified();
}

void TRahat::avaaTaulukko(ReadAside&& read) {
    CellsLoaded = false;
    const CatalogueRead found = doc_->take(std::move(read));
    CellsLoaded = found.cellsLoaded;
    if (found.fontSize) {
        fontti->setText(QString::number(*found.fontSize));
        vaihdafontti();
    }
    doc_->markUnmodified();
    if (!found.notes.isEmpty())
        dialogs_.information(found.notes.join(QLatin1Char('\n')));
}

bool TRahat::openCatalogue(const QString& path, const std::optional<QString>& title) {
    openDialogName = path;
    const OpenOutcome outcome = avaamista(path);
    // The cursor may stay on the same cell of other cells: the panel shows its row anew.
    showRowPictures();
    if (outcome == OpenOutcome::Stopped)
        return false;
    // A failed read has emptied the open dialog's name, and FileName with it.
    doc_->setFileName(outcome == OpenOutcome::Read ? path : QString());
    if (outcome == OpenOutcome::Read)
        rememberRecent();
    if (title)
        setTitle(*title);
    else if (isNumName(path) || CellsLoaded)
        setTitle(titleFromPath(doc_->fileName()));
    return true;
}

void TRahat::openPath(const QString& path) {
    if (openCatalogue(path, std::nullopt))
        openDialogName.clear();
}

void TRahat::emptyCatalogue() {
    closeFilter();
    doc_->clear();
    showRowPictures();
}

bool TRahat::replaceConfirmed(const QString& path) {
    return ::replaceConfirmed(dialogs_, path, Asked::InProgramDialog);
}

bool TRahat::saveAs() {
    if (!title().isEmpty())
        saveDialogName = title() + QStringLiteral(".xls");
    std::optional<QString> path = dialogs_.saveFile(saveDialogSetup());
    if (!path) {
        saveDialogName.clear();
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
    saveDialogName.clear();
    return true;
}

bool TRahat::tallennaxls() {
    const CatalogueFormat format = formatForSaving(doc_->fileName());
    if (format != CatalogueFormat::Worksheet) {
        // Saved, and told what the format could not hold, as a reading tells its notes.
        const QStringList notes = doc_->save(doc_->fileName());
        savedNotice();
        if (!notes.isEmpty())
            dialogs_.information(notes.join(QLatin1Char('\n')));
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
    savedNotice();
    return true;
}

void TRahat::savedNotice() {
    rememberRecent();
    showNotice(QStringLiteral("Tallennettu: ") + QFileInfo(doc_->fileName()).fileName());
}
