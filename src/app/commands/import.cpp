// "Muuta" > "Tuo Excel dokumentti..": the catalogue is emptied, a workbook chosen, and
// one of its sheets copied into the grid by the office import, with the progress panel
// showing how far it has come.

#include "app/trahat.h"
#include "document/cataloguedocument.h"
#include "files/catalogueformat.h"
#include "files/filebytes.h"
#include "import/officeimport.h"
#include "platform/convert.h"
#include "platform/xiwidgets.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

void TRahat::avaaexcel() {
    if (tallennetaanko(Modified()))
        return;

    // The catalogue is emptied before the file is asked for: every way out from here on
    // leaves an empty catalogue of 15 rows.
    emptyCatalogue();
    st->setRowCount(15);

    std::optional<QString> chosen = dialogs_.openFile(
        FileDialogSetup{kExcelImportFilter, QStringLiteral("."), QString(), QString()});
    if (!chosen)
        return;
    const QString path = *chosen;
    QFileInfo file(path);
    if (!file.exists() || file.isDir()) {
        dialogs_.information(QStringLiteral("Tiedostoa ei löydy!"));
        return;
    }
    // Only names ending exactly in ".xls" are taken.
    if (!isWorksheetName(path))
        return;
    {
        // The office would wait on a FIFO, or read a device without end: the file is
        // refused as the program's own readers refuse it.
        QFile regular(path);
        openForReading(regular);
    }

    prog->setPosition(0);
    showCentred(progress);
    const ImportProgress moveBar = [this](int percent) { prog->setPosition(percent); };

    if (std::optional<ExcelBook> book = openInExcel(path)) {
        int size = 0;
        try {
            size = copyThroughExcel(*st->model(), *book, moveBar);
        } catch (const std::exception&) {
            progress->hide();
            abandonExcel(*book);
            throw;
        }
        // The title row's font size as it comes, not held to the font box's range.
        doc_->setFontSize(size);
        doc_->markModified();
        progress->hide();
        if (!closeExcel(*book)) {
            dialogs_.information(QStringLiteral("Ei voinut sulkea MS Exceli:ä!"));
            showExcel(*book);
        }
        return;
    }

    OfficeCopied copied{};
    try {
        copied = copyThroughOffice(*st->model(), path, moveBar);
    } catch (const std::exception& e) {
        dialogs_.information(officeFailureMessage(e));
        progress->hide();
        return;
    }
    doc_->markModified();
    progress->hide();
    if (copied.cutCells > 0)
        dialogs_.information(cutCellsMessage(copied.cutCells));
}
