/*
 * Gathers the choices for a report in widgets and shows their effect in a preview painted on a
 * printer of the dialog's own. The widgets hold the state: options() and input() read them afresh
 * whenever a layout or a painting needs them. A change restarts the timer refresh_, whose timeout
 * sets the page layout and has the preview ask for a new painting. That painting also brings the
 * page count and the fit advice, which the button under the choices can then apply. Accepting only
 * records which output was chosen; printReport() does the real printing.
 */
#include "app/panels/printdialog.h"

#include "reports/printchoices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The range and the decimals come before the value, because setValue() clamps and rounds by those
// in force: 12.34 is held as 12.3, and a value above most becomes most.
QDoubleSpinBox* millimetres(QWidget* parent, double value, double most) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(0, most);
    box->setDecimals(1);
    box->setSingleStep(1);
    box->setSuffix(QStringLiteral(" mm"));
    box->setValue(value);
    return box;
}

} // namespace

// Unlike the preview, this passes the caller's progress on and gives paintReport() a way to abort
// the printer. The callback holds the printer by reference, so it is good only while this call
// runs.
bool printReport(QPrinter& printer, const ReportInput& input, const ReportOptions& options,
                 const ReportProgress& progress) {
    return paintReport(printer, input, options, progress, -1, [&printer] { printer.abort(); });
}

// input.grid must point to a grid, as its titles are read at once. The widgets get their first
// values before their signals are connected, so filling them in starts no refresh.
PrintDialog::PrintDialog(const ReportInput& input, const ReportOptions& choices, Output preferred,
                         QWidget* parent)
    : QDialog(parent)
    , input_(input) {
    setWindowTitle(QStringLiteral("Tulosta luettelo"));
    setObjectName(QStringLiteral("printDialog"));
    const GridModel& grid = *input.grid;

    auto* form = new QFormLayout;
    kind = new QComboBox(this);
    // The enum value travels as the item's data, so options() does not depend on the order of the
    // entries.
    for (ReportKind k : kReportKinds)
        kind->addItem(reportKindName(k), int(k));
    kind->setCurrentIndex(kind->findData(int(choices.kind)));
    form->addRow(QStringLiteral("Raportti:"), kind);

    title = new QLineEdit(choices.title, this);
    form->addRow(QStringLiteral("Otsikko:"), title);

    fontSize = new QDoubleSpinBox(this);
    fontSize->setRange(kLeastFontPoints, kMostFontPoints);
    fontSize->setDecimals(1);
    fontSize->setSingleStep(0.5);
    fontSize->setSuffix(QStringLiteral(" pt"));
    fontSize->setValue(choices.fontPoints);
    form->addRow(QStringLiteral("Luettelon kirjasin:"), fontSize);

    fieldTitles = new QCheckBox(QStringLiteral("Sarakkeiden nimet arvojen edessä"), this);
    fieldTitles->setToolTip(QStringLiteral("Tarrat ja tuotesivut: \"Hinta: 31.63\""));
    fieldTitles->setChecked(choices.fieldTitles);
    form->addRow(QString(), fieldTitles);

    columns = new QListWidget(this);
    // Column 0 is not offered. Row 0 holds the titles, and a column without one is listed by its
    // number, such as "Sarake 3".
    for (int c = 1; c < grid.cols(); ++c) {
        QString name = grid.text(c, 0);
        if (name.isEmpty())
            name = QStringLiteral("Sarake %1").arg(c);
        auto* item = new QListWidgetItem(name, columns);
        // The grid's column number is kept with the item, since list row 0 stands for column 1.
        item->setData(Qt::UserRole, c);
        // Without the selectable flag a row can be ticked but not highlighted, so the tick is the
        // only mark a row carries.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        const bool chosen =
            std::find(input.columns.begin(), input.columns.end(), c) != input.columns.end();
        item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
    }
    columns->setMaximumHeight(140);
    form->addRow(QStringLiteral("Sarakkeet:"), columns);

    paper = new QComboBox(this);
    for (const PaperChoice& p : kPapers)
        paper->addItem(QLatin1String(p.name), int(p.id));
    // findData() gives -1 for a paper that is not in the list; the first paper is then taken, so
    // that options() always has an entry to read.
    paper->setCurrentIndex(std::max(0, paper->findData(int(choices.paper))));
    form->addRow(QStringLiteral("Paperi:"), paper);

    orientation = new QComboBox(this);
    orientation->addItem(QStringLiteral("Pysty"), int(QPageLayout::Portrait));
    orientation->addItem(QStringLiteral("Vaaka"), int(QPageLayout::Landscape));
    orientation->setCurrentIndex(choices.orientation == QPageLayout::Landscape ? 1 : 0);
    form->addRow(QStringLiteral("Suunta:"), orientation);

    auto* marginRow = new QGridLayout;
    const QString sides[] = {QStringLiteral("Vasen"), QStringLiteral("Ylä"),
                             QStringLiteral("Oikea"), QStringLiteral("Ala")};
    // Left, top, right, bottom: the order of QMarginsF, on which options() relies when it reads
    // margins[0] to margins[3] back.
    const double given[] = {choices.marginsMm.left(), choices.marginsMm.top(),
                            choices.marginsMm.right(), choices.marginsMm.bottom()};
    for (int i = 0; i < 4; ++i) {
        margins[i] = millimetres(this, given[i], kMaxMarginMm);
        // Two margins to a row, each a label and its box: i = 3 lands in row 1, with the label in
        // column 2 and the box in column 3.
        marginRow->addWidget(new QLabel(sides[i], this), i / 2, (i % 2) * 2);
        marginRow->addWidget(margins[i], i / 2, (i % 2) * 2 + 1);
    }
    form->addRow(QStringLiteral("Reunat:"), marginRow);

    auto* labels = new QGroupBox(QStringLiteral("Tarrat"), this);
    auto* labelForm = new QFormLayout(labels);
    auto* grid1 = new QHBoxLayout;
    labelColumns = new QSpinBox(labels);
    labelColumns->setRange(1, kMaxLabelsAcross);
    labelColumns->setValue(choices.labelColumns);
    labelRows = new QSpinBox(labels);
    labelRows->setRange(1, kMaxLabelsAcross);
    labelRows->setValue(choices.labelRows);
    grid1->addWidget(labelColumns);
    grid1->addWidget(new QLabel(QStringLiteral("×"), labels));
    grid1->addWidget(labelRows);
    labelForm->addRow(QStringLiteral("Sarakkeet × rivit:"), grid1);
    auto* size = new QHBoxLayout;
    labelWidth = millimetres(labels, choices.labelWidthMm, 1000);
    labelHeight = millimetres(labels, choices.labelHeightMm, 1000);
    size->addWidget(labelWidth);
    size->addWidget(new QLabel(QStringLiteral("×"), labels));
    size->addWidget(labelHeight);
    labelForm->addRow(QStringLiteral("Tarran koko:"), size);
    labelSummary = new QLabel(labels);
    labelSummary->setObjectName(QStringLiteral("labelSummary"));
    labelForm->addRow(labelSummary);

    pages = new QLabel(this);
    pages->setWordWrap(true);
    fitButton = new QPushButton(this);
    // Hidden until a painting of the preview has found advice to give; see showFit().
    fitButton->setVisible(false);
    connect(fitButton, &QPushButton::clicked, this, &PrintDialog::takeFitAdvice);

    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addWidget(labels);
    left->addWidget(pages);
    left->addWidget(fitButton);
    left->addStretch(1);

    // PDF output lets the preview work without an installed printer. The preview widget only
    // borrows this printer; previewPrinter_ owns it.
    previewPrinter_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    previewPrinter_->setOutputFormat(QPrinter::PdfFormat);
    previewPrinter_->setResolution(kReportDpi);
    preview = new QPrintPreviewWidget(previewPrinter_.get(), this);
    preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    preview->setZoomMode(QPrintPreviewWidget::FitInView);
    preview->setMinimumSize(360, 440);
    connect(preview, &QPrintPreviewWidget::paintRequested, this, &PrintDialog::paintPreview);

    // Alt+T and Alt+P reach the two outputs whichever is the default.
    printButton = new QPushButton(QStringLiteral("&Tulosta"), this);
    pdfButton = new QPushButton(QStringLiteral("Tallenna &PDF"), this);
    auto* cancel = new QPushButton(QStringLiteral("Peruuta"), this);
    (preferred == Output::Pdf ? pdfButton : printButton)->setDefault(true);
    connect(printButton, &QPushButton::clicked, this, [this] { choose(Output::Printer); });
    connect(pdfButton, &QPushButton::clicked, this, [this] { choose(Output::Pdf); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(printButton);
    buttons->addWidget(pdfButton);
    buttons->addWidget(cancel);

    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(preview, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addLayout(buttons);

    // A change is shown after a short pause, so that typing a title or stepping a margin
    // does not lay a long report out at every key.
    refresh_ = new QTimer(this);
    // Each change starts the pause again, so a run of quick changes gives one refresh, 250 ms
    // after the last.
    refresh_->setSingleShot(true);
    refresh_->setInterval(250);
    connect(refresh_, &QTimer::timeout, this, &PrintDialog::refreshPreview);
    connect(kind, &QComboBox::currentIndexChanged, this, &PrintDialog::changed);
    connect(paper, &QComboBox::currentIndexChanged, this, &PrintDialog::changed);
    connect(orientation, &QComboBox::currentIndexChanged, this, &PrintDialog::changed);
    connect(title, &QLineEdit::textChanged, this, &PrintDialog::changed);
    connect(fieldTitles, &QCheckBox::toggled, this, &PrintDialog::changed);
    connect(columns, &QListWidget::itemChanged, this, &PrintDialog::changed);
    for (QDoubleSpinBox* box :
         {margins[0], margins[1], margins[2], margins[3], labelWidth, labelHeight, fontSize})
        connect(box, &QDoubleSpinBox::valueChanged, this, &PrintDialog::changed);
    for (QSpinBox* box : {labelColumns, labelRows})
        connect(box, &QSpinBox::valueChanged, this, &PrintDialog::changed);
    // The label's size follows every change at once: it is only arithmetic.
    connect(paper, &QComboBox::currentIndexChanged, this, &PrintDialog::showLabelSummary);
    connect(orientation, &QComboBox::currentIndexChanged, this, &PrintDialog::showLabelSummary);
    for (QDoubleSpinBox* box :
         {margins[0], margins[1], margins[2], margins[3], labelWidth, labelHeight})
        connect(box, &QDoubleSpinBox::valueChanged, this, &PrintDialog::showLabelSummary);
    for (QSpinBox* box : {labelColumns, labelRows})
        connect(box, &QSpinBox::valueChanged, this, &PrintDialog::showLabelSummary);
    showLabelSummary();
    // The choice of kind was set before this connection exists, so the first state has to be set
    // by hand.
    labels->setEnabled(choices.kind == ReportKind::Labels);
    connect(kind, &QComboBox::currentIndexChanged, labels,
            [this, labels] { labels->setEnabled(options().kind == ReportKind::Labels); });
    resize(900, 620);
    // The preview's first painting does not come through refreshPreview(), so the paper and
    // margins must be on the printer already.
    applyPageLayout(*previewPrinter_, options());
}

// Defined here, where QPrinter is a complete type, as deleting previewPrinter_ requires.
PrintDialog::~PrintDialog() = default;

// The reverse of the constructor: the numbers stored as item data are cast back to their enums. It
// has no side effects and may be called at any time once the widgets exist.
ReportOptions PrintDialog::options() const {
    ReportOptions o;
    o.kind = ReportKind(kind->currentData().toInt());
    o.paper = QPageSize::PageSizeId(paper->currentData().toInt());
    o.orientation = QPageLayout::Orientation(orientation->currentData().toInt());
    o.marginsMm = QMarginsF(margins[0]->value(), margins[1]->value(), margins[2]->value(),
                            margins[3]->value());
    o.title = title->text();
    o.fontPoints = fontSize->value();
    o.fieldTitles = fieldTitles->isChecked();
    o.labelColumns = labelColumns->value();
    o.labelRows = labelRows->value();
    o.labelWidthMm = labelWidth->value();
    o.labelHeightMm = labelHeight->value();
    return o;
}

// Starts from the input the dialog was given and replaces only its columns. They come out in the
// grid's order, whatever order they were given in: 5, 2 becomes 2, 5. With nothing ticked the list
// is empty.
ReportInput PrintDialog::input() const {
    ReportInput in = input_;
    in.columns.clear();
    for (int i = 0; i < columns->count(); ++i)
        if (columns->item(i)->checkState() == Qt::Checked)
            in.columns.push_back(columns->item(i)->data(Qt::UserRole).toInt());
    return in;
}

void PrintDialog::refreshPreview() {
    // A direct call, as from takeFitAdvice(), may find a pause pending; left running, it would lay
    // the report out twice.
    refresh_->stop();
    // The layout must be on the printer before updatePreview(), which asks for the painting that
    // uses it.
    applyPageLayout(*previewPrinter_, options());
    preview->updatePreview();
}

void PrintDialog::changed() {
    refresh_->start();
}

// Runs whenever the preview widget asks for its pages. One reading of the widgets serves both the
// measuring and the painting, so the page count and the advice belong to the pages shown. The
// count comes from the Report and not from the painting, which is given kPreviewPages.
void PrintDialog::paintPreview(QPrinter* printer) {
    const ReportInput in = input();
    const ReportOptions o = options();
    Report report(in, o, *printer);
    previewPageCount_ = report.pageCount();
    previewFit_ = report.fit();
    showFit();
    paintReport(*printer, in, o, {}, kPreviewPages);
}

namespace {

// A length in mm as the dialog writes it: a decimal comma, no ",0".
QString millimetreText(double mm) {
    // Rounded to one decimal first, so 69.96 becomes "70.0" and then "70", while 63.5 becomes
    // "63,5". The ".0" is cut before the point turns into a comma, as the test looks for a point.
    QString text = QString::number(mm, 'f', 1);
    if (text.endsWith(QStringLiteral(".0")))
        text.chop(2);
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

void PrintDialog::showLabelSummary() {
    // The size is taken from labelSizeMm(), not straight from the two size boxes, which is why a
    // change of paper, orientation or margin also leads here.
    const ReportOptions o = options();
    const QSizeF size = labelSizeMm(o);
    labelSummary->setText(QStringLiteral("%1 × %2 tarraa, %3 × %4 mm")
                              .arg(o.labelColumns)
                              .arg(o.labelRows)
                              .arg(millimetreText(size.width()), millimetreText(size.height())));
}

void PrintDialog::showFit() {
    const ReportFit& fit = previewFit_;
    // The width and length are told only when the columns need more than one page across: 6 pages,
    // 2 across and 3 down, read "6 sivua: 2 sivua leveä ja 3 sivua pitkä."
    pages->setText(fit.across > 1 ? QStringLiteral("%1 sivua: %2 sivua leveä ja %3 sivua pitkä.")
                                        .arg(previewPageCount_)
                                        .arg(fit.across)
                                        .arg(fit.down)
                   : previewPageCount_ == 1 ? QStringLiteral("1 sivu.")
                                            : QStringLiteral("%1 sivua.").arg(previewPageCount_));
    // Without advice the button keeps its old text, unseen; each of the two kinds of advice sets
    // its own text below.
    fitButton->setVisible(fit.advice != FitAdvice::None);
    if (fit.advice == FitAdvice::Landscape)
        fitButton->setText(QStringLiteral("Sarakkeet eivät mahdu: käännä vaakaan"));
    else if (fit.advice == FitAdvice::SmallerFont)
        fitButton->setText(QStringLiteral("Sarakkeet eivät mahdu: pienennä kirjasin (%1 pt)")
                               .arg(kLeastFontPoints));
}

// Acts on the fit found by the latest painting. It changes the widget itself, so the user sees the
// new choice and options() picks it up.
void PrintDialog::takeFitAdvice() {
    if (previewFit_.advice == FitAdvice::Landscape)
        orientation->setCurrentIndex(orientation->findData(int(QPageLayout::Landscape)));
    else if (previewFit_.advice == FitAdvice::SmallerFont)
        fontSize->setValue(kLeastFontPoints);
    // The changed widget has already started the pause; this drops it and shows the result at
    // once.
    refreshPreview();
}

void PrintDialog::choose(Output output) {
    // Set before accept(), so that whoever reacts to the dialog's closing finds the output already
    // recorded.
    chosen_ = output;
    accept();
}
