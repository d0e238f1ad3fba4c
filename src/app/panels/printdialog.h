#pragma once
// "Tulosta luettelo": the kind of report, the columns, the paper, its orientation and
// margins, the title and the label grid, with a live preview of the first pages. The
// preview is painted by the same code as the printout and the PDF, on a PDF printer
// set up as the PDF will be.
//
// The dialog only gathers the choices: "Tulosta" and "Tallenna PDF" close it with the
// output chosen, and the window's command produces it. Return takes the dialog's
// default, which is the output its menu item named.

#include "reports/report.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QSpinBox;
class QTimer;

// Paints the report on a printer as its job. When progress stops it, the job is aborted
// before the painter ends, so that the pages painted so far are not printed. (A print
// engine that refuses to abort still sends them when its painter ends: Qt 6.4's CUPS
// engine, which spools a PDF, is one.) False when progress stopped it.
bool printReport(QPrinter& printer, const ReportInput& input, const ReportOptions& options,
                 const ReportProgress& progress);

class PrintDialog : public QDialog {
    Q_OBJECT
public:
    enum class Output { None, Printer, Pdf };

    // The report of `input` (its columns are offered in grid order, those given checked),
    // starting from `choices`; `preferred` is the output Return gives.
    PrintDialog(const ReportInput& input, const ReportOptions& choices, Output preferred,
                QWidget* parent = nullptr);
    ~PrintDialog() override;

    // What the dialog holds now.
    ReportOptions options() const;
    ReportInput input() const;
    // The output the user chose; None after "Peruuta" or Esc.
    Output chosen() const { return chosen_; }
    // How many pages the preview shows at most: the first pages of a long report.
    static constexpr int kPreviewPages = 6;
    // Pages in the report as the preview last laid it out, and how they meet the page.
    int previewPageCount() const { return previewPageCount_; }
    ReportFit previewFit() const { return previewFit_; }

    QComboBox* kind = nullptr;
    QListWidget* columns = nullptr;
    QComboBox* paper = nullptr;
    QComboBox* orientation = nullptr;
    QDoubleSpinBox* margins[4] = {}; // left, top, right, bottom
    QLineEdit* title = nullptr;
    QDoubleSpinBox* fontSize = nullptr; // the list's text, in points
    QCheckBox* fieldTitles = nullptr;   // labels and item pages: "Hinta: 31.63"
    QSpinBox* labelColumns = nullptr;
    QSpinBox* labelRows = nullptr;
    QDoubleSpinBox* labelWidth = nullptr;
    QDoubleSpinBox* labelHeight = nullptr;
    QLabel* labelSummary = nullptr;   // "3 × 8 tarraa, 70 × 37 mm"
    QLabel* pages = nullptr;          // how many pages wide and long the report is
    QPushButton* fitButton = nullptr; // what to try when a list's columns do not fit
    QPrintPreviewWidget* preview = nullptr;
    QPushButton* printButton = nullptr;
    QPushButton* pdfButton = nullptr;

    // Lays the preview out again at once (it otherwise follows a change after a pause).
    void refreshPreview();

private:
    void choose(Output output);
    void changed();
    void paintPreview(QPrinter* printer);
    void showLabelSummary();
    void showFit();
    void takeFitAdvice();

    ReportInput input_;
    std::unique_ptr<QPrinter> previewPrinter_;
    QTimer* refresh_ = nullptr;
    Output chosen_ = Output::None;
    int previewPageCount_ = 0;
    ReportFit previewFit_;
};
