// The file commands of the main window: New, Open, Save, Save as and Exit, the
// save-changes prompt and the open road that Open, the file list and the import share.

#include "app/panels/newpanel.h"
#include "app/trahat.h"
#include "catalogue/history.h"
#include "files/catalogueio.h"
#include "files/tsvfile.h"
#include "files/worksheet.h"
#include "files/worksheetreader.h"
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

// A catalogue's title: its file name without the folder and the last four characters
// (the whole extension of a spreadsheet format: ".xlsx" is five).
QString titleOf(const QString& path) {
    QString name = path.mid(path.lastIndexOf('/') + 1);
    const CatalogueFormat format = spreadsheetFormatOf(name);
    const qsizetype extension =
        format == CatalogueFormat::Worksheet ? 4 : extensionOf(format).size();
    return name.left(std::max<qsizetype>(0, name.size() - extension));
}

} // namespace

void TRahat::connectFiles() {
    bind(newAction, &TRahat::uusitie);
    bind(openAction, &TRahat::auki);
    bind(saveAction, &TRahat::suoratallennus);
    bind(saveAsAction, &TRahat::tallenna1Click);
    bind(exitAction, &TRahat::lopeta1Click);
    connect(uusi->XiButton4, &QAbstractButton::clicked, this,
            [this] { command([this] { XiButton4Click(); }); });
}

QString TRahat::title() const {
    return Label10->text();
}

void TRahat::setTitle(const QString& title) {
    Label10->setText(title);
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
        discardRecoveryCopy(); // the user gave the changes up
        return false;
    }
    // A failed write raises and ends the caller's command, and a declined replacement
    // stops it: either way nothing is lost.
    if (!FileName.isEmpty())
        return !tallennaxls();
    // The user asked to save: when no file gets written (the save dialog cancelled, an
    // overwrite declined), the caller stops too, so the unsaved catalogue stays.
    return !saveAs();
}

TRahat::OpenOutcome TRahat::avaamista(const QString& path) {
    if (tallennetaanko(Modified))
        return OpenOutcome::Stopped;
    Modified = false;
    discardRecoveryCopy();
    // Another catalogue takes this one's place, also when the reading fails halfway:
    // the steps of this one cannot be undone in it.
    struct ClearHistory {
        CatalogueHistory* history;
        ~ClearHistory() { history->clear(); }
    } clearHistory{history};
    csvDialect = CsvDialect();
    const CatalogueFormat format = formatForOpening(path);
    if (format == CatalogueFormat::Xlsx || format == CatalogueFormat::Ods ||
        format == CatalogueFormat::Csv) {
        try {
            avaaTaulukko(format, path);
        } catch (...) {
            // A later Save must not write the partly read grid over the previous file.
            FileName.clear();
            setTitle(QString());
            throw;
        }
    } else if (format == CatalogueFormat::Num) {
        try {
            readNumFile(path, *st->model());
        } catch (...) {
            // A later Save must not write the partly read grid over the previous file.
            FileName.clear();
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
                           "tyyppinen!\r\rJos ei näy oikein, niin valitse muuta/Tuo Excel "
                           "dokumentti.. (Vaatii Excelin tai Open Officen)"));
    };
    WorksheetReadResult result = readWorksheetFile(path, *st->model(), warn);
    CellsLoaded = result.cellsLoaded;
    if (result.cutShort)
        throw PlatformError(QStringLiteral("Read beyond end of file"));
    if (result.fontHeight) {
        fontti->setText(QString::number(fontSizeFromHeight(*result.fontHeight)));
        vaihdafontti();
    }
    Modified = false;
}

void TRahat::avaaTaulukko(CatalogueFormat format, const QString& path) {
    CellsLoaded = false;
    const SheetReadResult result = readSpreadsheetFile(format, path, *st->model(), csvDialect);
    CellsLoaded = true;
    if (result.fontSize) {
        fontti->setText(QString::number(*result.fontSize));
        vaihdafontti();
    }
    Modified = false;
    if (!result.notes.isEmpty())
        dialogs_.information(result.notes.join(QLatin1Char('\r')));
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
    FileName = avaaFileName;
    if (isNumName(path) || CellsLoaded)
        setTitle(titleOf(FileName));
    avaaFileName.clear();
}

void TRahat::emptyCatalogue() {
    Modified = false;
    discardRecoveryCopy();
    history->clear();
    st->model()->clearCells();
    setTitle(QString());
    FileName.clear();
    csvDialect = CsvDialect();
}

void TRahat::uusitie() {
    if (tallennetaanko(Modified))
        return;
    emptyCatalogue();
    st->viewport()->update();
    showCentred(uusi);
}

void TRahat::XiButton4Click() {
    std::optional<int> cols = strToInt(uusi->le2->text());
    std::optional<int> rows = strToInt(uusi->le1->text());
    if (!cols || !rows || *cols < 5 || *cols > 254 || *rows < 5 || *rows > 16380) {
        dialogs_.information(QStringLiteral("rivejä (5-16380)\rSarakkeita (5-254)"));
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
    if (!FileName.isEmpty() && QFileInfo::exists(FileName))
        tallennaxls();
    else
        saveAs();
}

void TRahat::tallenna1Click() {
    st->commitEditing();
    saveAs();
}

bool TRahat::replaceConfirmed(const QString& path) {
    MsgButton answer =
        dialogs_.message(QStringLiteral("Tiedosto on jo olemassa, korvataanko %1").arg(path),
                         MsgType::Confirmation, MsgButton::Yes | MsgButton::No | MsgButton::Cancel);
    return answer == MsgButton::Yes;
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
    const QString previous = FileName;
    FileName = *path;
    if (!tallennaxls()) {
        FileName = previous;
        return false;
    }
    setTitle(titleOf(*path));
    tallennaFileName.clear();
    return true;
}

bool TRahat::tallennaxls() {
    // The font-size rule keeps the box a whole number; should it not be one, the grid's
    // own size is what the catalogue shows.
    const int size = strToInt(fontti->text()).value_or(st->fontSize());
    const CatalogueFormat format = formatForSaving(FileName);
    if (format != CatalogueFormat::Worksheet) {
        saveCatalogueFile(format, *st->model(), size, csvDialect, FileName);
        Modified = false;
        discardRecoveryCopy();
        return true;
    }
    const QString target = worksheetPathFor(FileName);
    // A catalogue from "x.num" is saved as "x.xls": a file of that name is another file
    // than the one the catalogue came from, and is replaced only when the user agrees.
    // The catalogue's own worksheet is written over without a question.
    if (target != FileName && QFileInfo::exists(target) && !replaceConfirmed(target))
        return false;
    FileName = target;
    saveWorksheetFile(*st->model(), size, FileName);
    Modified = false;
    discardRecoveryCopy();
    return true;
}

void TRahat::lopeta1Click() {
    if (tallennetaanko(Modified))
        return;
    Modified = false;
    closing_ = true;
    close();
}

void TRahat::closeEvent(QCloseEvent* event) {
    // Closing by the frame asks as Exit does: closing silently would lose the work.
    if (!closing_ && Modified) {
        bool stop = true;
        runCommand(dialogs_, [&] { stop = tallennetaanko(Modified); });
        if (stop) {
            event->ignore();
            return;
        }
    }
    closing_ = false;
    Modified = false;
    QMainWindow::closeEvent(event);
}
