// "Tulosta…" and "Vie PDF-tiedostoksi…": one dialog for both, then the report to the
// printer or to a PDF file, page by page behind a progress dialog that can stop it.

#include "app/panels/printdialog.h"
#include "app/trahat.h"
#include "platform/handler.h"
#include "reports/printchoices.h"
#include "reports/report.h"
#include "settings/appfolder.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>

void TRahat::connectPrint() {
    bind(printAction, &TRahat::tulosta);
    bind(pdfAction, &TRahat::viePdf);
}

void TRahat::tulosta() {
    printCatalogue(true);
}

void TRahat::viePdf() {
    printCatalogue(false);
}

namespace {

// A progress dialog that shows itself only when a report takes longer than half a
// second, and whose "Peruuta" stops the report after the page being painted. It is made
// just before the first page: made earlier, its timer would show it over the file or
// printer dialog.
class ReportProgressDialog {
public:
    ReportProgressDialog(QWidget* parent, int delayMs)
        : dialog_(QStringLiteral("Tehdään raporttia…"), QStringLiteral("Peruuta"), 0, 0, parent) {
        dialog_.setWindowTitle(QStringLiteral("Tulosta luettelo"));
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        dialog_.setMinimumDuration(delayMs);
    }
    // The pages of the report, once it has been painted.
    int pages() const { return dialog_.maximum(); }
    ReportProgress progress() {
        return [this](int done, int total) {
            dialog_.setMaximum(total);
            dialog_.setValue(done);
            return !dialog_.wasCanceled();
        };
    }

private:
    QProgressDialog dialog_;
};

} // namespace

void TRahat::printCatalogue(bool toPrinter) {
    const GridModel& grid = *st->model();
    ReportInput input;
    input.grid = &grid;
    input.columns = defaultColumns(grid);
    input.rows = rowsWithText(grid);
    if (filterOn()) {
        // Only the rows the filter shows are printed, and the first page says so.
        std::erase_if(input.rows, [this](int r) { return !rowMap().shown(r); });
        input.filtered = true;
        input.shownRows = &rowMap().flags();
    }
    input.pictureFolder = PictureFolder;
    ReportOptions choices = loadPrintChoices();
    // The catalogue's title as the window shows it, or the report's own name.
    choices.title = title().isEmpty() ? QStringLiteral("Luettelo") : title();
    PrintDialog dialog(input, choices,
                       toPrinter ? PrintDialog::Output::Printer : PrintDialog::Output::Pdf, this);
    if (dialog.exec() != QDialog::Accepted || dialog.chosen() == PrintDialog::Output::None)
        return;
    const ReportInput chosenInput = dialog.input();
    const ReportOptions options = dialog.options();
    try {
        savePrintChoices(options);
    } catch (const PlatformError&) {
        // Choices that cannot be kept are asked again next time; the printout goes on.
    }
    if (dialog.chosen() == PrintDialog::Output::Printer) {
        if (QPrinterInfo::availablePrinters().isEmpty()) {
            dialogs_.message(QStringLiteral("Tulostinta ei löydy. Luettelon voi viedä "
                                            "PDF-tiedostoksi ja tulostaa sen myöhemmin."),
                             MsgType::Warning, MsgButton::OK);
            return;
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setResolution(kReportDpi);
        printer.setDocName(options.title);
        if (!applyPageLayout(printer, options)) {
            // The printer keeps its own smallest margins; the paper and orientation stay.
            printer.setPageSize(QPageSize(options.paper));
            printer.setPageOrientation(options.orientation);
        }
        QPrintDialog ask(&printer, this);
        if (ask.exec() != QDialog::Accepted)
            return;
        ReportProgressDialog progress(this, reportProgressDelayMs);
        printReport(printer, chosenInput, options, progress.progress());
        return;
    }

    FileDialogSetup setup;
    setup.filter = QStringLiteral("PDF-tiedosto [*.pdf]|*.pdf");
    setup.fileName = (options.title.isEmpty() ? QStringLiteral("luettelo") : options.title) +
                     QStringLiteral(".pdf");
    setup.defaultSuffix = QStringLiteral("pdf");
    const std::optional<QString> path = dialogs_.saveFile(setup);
    if (!path)
        return;
    try {
        ReportProgressDialog progress(this, reportProgressDelayMs);
        saveReportPdf(*path, chosenInput, options, progress.progress());
        const int pages = progress.pages();
        showNotice(QStringLiteral("PDF valmis: %1, %2 %3")
                       .arg(QFileInfo(*path).fileName())
                       .arg(pages)
                       .arg(pages == 1 ? QStringLiteral("sivu") : QStringLiteral("sivua")));
    } catch (const ReportCancelled&) {
        // Stopped by the user: nothing was written, and nothing needs saying.
    } catch (const PlatformError& e) {
        dialogs_.message(
            QStringLiteral("PDF-tiedostoa %1 ei voitu tallentaa. Kansio puuttuu, siihen ei "
                           "voi kirjoittaa tai levy on täynnä.\n\n%2")
                .arg(QDir::toNativeSeparators(*path), e.text()),
            MsgType::Error, MsgButton::OK);
    }
}
