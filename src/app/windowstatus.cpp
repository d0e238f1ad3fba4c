// What the window says it holds: its title after the desktop's convention
// ("kokoelma.xls – Kokoelmo", with "*" while changes are unsaved), and the status bar
// under the picture panel with the count of rows, the current cell's column and a short
// notice after a save, an export or a failed command.

#include "app/trahat.h"
#include "document/filter.h"
#include "platform/convert.h"

#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

namespace {
// How long a notice stays in the status bar.
constexpr int kNoticeMs = 8000;
} // namespace

void TRahat::connectStatus() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("tila"));
    bar->setSizeGripEnabled(true);
    columnLabel = new QLabel(bar);
    columnLabel->setObjectName(QStringLiteral("sarake"));
    columnLabel->setToolTip(QStringLiteral("Valitun solun sarake"));
    rowCountLabel = new QLabel(bar);
    rowCountLabel->setObjectName(QStringLiteral("rivimaara"));
    rowCountLabel->setToolTip(QStringLiteral("Luettelon rivit (suodattimen näyttämät / kaikki)"));
    for (QLabel* label : {columnLabel, rowCountLabel})
        label->setContentsMargins(8, 0, 8, 0);
    bar->addPermanentWidget(columnLabel);
    bar->addPermanentWidget(rowCountLabel);

    connect(doc_, &CatalogueDocument::fileNameChanged, this, &TRahat::showWindowTitle);
    connect(doc_, &CatalogueDocument::modifiedChanged, this, &TRahat::showWindowTitle);
    // A change of many cells comes as many signals: the count is made once they are in.
    statusTimer_ = new QTimer(this);
    statusTimer_->setSingleShot(true);
    statusTimer_->setInterval(0);
    connect(statusTimer_, &QTimer::timeout, this, &TRahat::showCounts);
    connect(doc_, &CatalogueDocument::changed, statusTimer_, qOverload<>(&QTimer::start));
    connect(st->model(), &QAbstractItemModel::dataChanged, statusTimer_,
            qOverload<>(&QTimer::start));
    connect(doc_, &CatalogueDocument::titleChanged, this, &TRahat::showWindowTitle);
    showWindowTitle();
    showCounts();
}

void TRahat::showWindowTitle() {
    const QString path = doc_->fileName();
    setWindowFilePath(path);
    QString title = path.isEmpty() ? QStringLiteral("Kokoelmo[*]")
                                   : QFileInfo(path).fileName() + QStringLiteral("[*] – Kokoelmo");
    // A recovery copy that cannot be written is said where the user looks for the file's
    // state, until a copy is written again.
    if (!recoveryProblem_.isEmpty())
        title += QStringLiteral(" – varmuuskopiota ei voitu tallentaa: ") + recoveryProblem_;
    setWindowTitle(title);
    setWindowModified(doc_->isModified());
}

void TRahat::showCounts() {
    if (!rowCountLabel)
        return; // the filter is set up before the status bar
    const GridModel& model = *st->model();
    if (filterOn()) {
        const RowCounts counts =
            rowMap_.counts() ? *rowMap_.counts() : countRows(model, rowMap_.flags());
        rowCountLabel->setText(rowCountText(counts, true));
    } else {
        int data = 0;
        for (int r = 1; r < model.rows(); ++r)
            data += isDataRow(model, r) ? 1 : 0;
        rowCountLabel->setText(rowCountText({data, data}, false));
    }
    showColumnTitle();
}

void TRahat::showColumnTitle() {
    const GridModel& model = *st->model();
    const int c = st->col();
    columnLabel->setText(c >= 1 && c < model.cols() ? fromCp1252(model.cell(c, 0)) : QString());
}

void TRahat::showNotice(const QString& text) {
    statusBar()->showMessage(text, kNoticeMs);
}
