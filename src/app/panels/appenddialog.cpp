/*
 * Lets the user settle how the rows of one grid join another, and which columns count as keys when
 * duplicates are looked for. Both dialogs give each grid column from 1 up a table row of its own,
 * so table row r stands for column r + 1 and column 0 is left out. In AppendDialog a changed
 * choice runs update(), which gathers the choices through options(), plans the append anew and
 * redraws the summary and the preview. Neither dialog changes a grid: the choices are read back
 * through options() and keys().
 */
#include "app/panels/appenddialog.h"

#include "platform/convert.h"
#include "platform/gridmodel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Row 0 holds the titles. One that is blank after trimming is replaced by its number, so an
// untitled column 3 reads "sarake 3" and can still be told from the others.
QString titleOf(const GridModel& grid, int c) {
    const QString title = grid.text(c, 0).trimmed();
    return title.isEmpty() ? QStringLiteral("sarake ") + QString::number(c) : title;
}

// The flags leave out editing and selecting, so ticking is all the user can do with the cell.
QTableWidgetItem* keyItem(bool key) {
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(key ? Qt::Checked : Qt::Unchecked);
    return item;
}

} // namespace

// Each control gets its first values before its signal is connected, so filling the dialog does
// not plan the append again and again; the one call of update() at the end makes the first plan
// and preview.
AppendDialog::AppendDialog(const GridModel& catalogue, const GridModel& incoming, QWidget* parent)
    : QDialog(parent)
    , catalogue_(catalogue)
    , incoming_(incoming) {
    setWindowTitle(QStringLiteral("Liitä toisesta luettelosta"));
    auto* layout = new QVBoxLayout(this);

    const std::vector<int> targets = proposeColumnMatching(catalogue, incoming);
    const std::vector<int> keys = proposeKeyColumns(targets);
    columns = new QTableWidget(std::max(incoming.cols() - 1, 0), 3, this);
    columns->setHorizontalHeaderLabels({QStringLiteral("Tiedoston sarake"),
                                        QStringLiteral("Luettelon sarake"),
                                        QStringLiteral("Avain")});
    columns->verticalHeader()->hide();
    columns->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    for (int c = 1; c < incoming.cols(); ++c) {
        auto* title = new QTableWidgetItem(titleOf(incoming, c));
        title->setFlags(Qt::ItemIsEnabled);
        columns->setItem(c - 1, 0, title);
        auto* box = new QComboBox(columns);
        for (int t = 1; t < catalogue.cols(); ++t)
            box->addItem(titleOf(catalogue, t), t);
        box->addItem(QStringLiteral("Uusi sarake"), kNewColumn);
        box->addItem(QStringLiteral("Ohita"), kSkipColumn);
        // An entry's data is a catalogue column number, kNewColumn or kSkipColumn, so a proposal
        // of either kind is found by its data, whatever its position in the list.
        box->setCurrentIndex(box->findData(targets[size_t(c)]));
        connect(box, &QComboBox::currentIndexChanged, this, &AppendDialog::update);
        columns->setCellWidget(c - 1, 1, box);
        columns->setItem(c - 1, 2, keyItem(std::find(keys.begin(), keys.end(), c) != keys.end()));
    }
    // Connected after the loop because setItem() emits itemChanged as well.
    connect(columns, &QTableWidget::itemChanged, this, &AppendDialog::update);
    layout->addWidget(columns);

    auto* form = new QFormLayout;
    duplicates = new QComboBox(this);
    duplicates->addItem(QStringLiteral("Ohita"), int(DuplicateChoice::Skip));
    duplicates->addItem(QStringLiteral("Täydennä tyhjät"), int(DuplicateChoice::FillEmpty));
    duplicates->addItem(QStringLiteral("Lisää silti"), int(DuplicateChoice::AddAnyway));
    connect(duplicates, &QComboBox::currentIndexChanged, this, &AppendDialog::update);
    form->addRow(QStringLiteral("Jo luettelossa oleva rivi:"), duplicates);
    layout->addLayout(form);

    layout->addWidget(new QLabel(QStringLiteral("Ensimmäiset rivit luettelossa:"), this));
    preview = new QTableWidget(this);
    preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview->verticalHeader()->hide();
    layout->addWidget(preview);

    summary = new QLabel(this);
    layout->addWidget(summary);

    auto* buttons = new QDialogButtonBox(this);
    appendButton = buttons->addButton(QStringLiteral("Liitä"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Peruuta"), QDialogButtonBox::RejectRole);
    appendButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(640, 560);
    update();
}

// Gives null while the row has no box yet, which update() uses to notice a half-filled table.
QComboBox* AppendDialog::targetBox(int c) const {
    return qobject_cast<QComboBox*>(columns->cellWidget(c - 1, 1));
}

// A changed tick emits itemChanged, so the plan and the preview follow as they do for a click.
void AppendDialog::setKey(int c, bool key) {
    columns->item(c - 1, 2)->setCheckState(key ? Qt::Checked : Qt::Unchecked);
}

// Both lists speak of incoming columns: targets is indexed by them, with slot 0 always skipped,
// and keys holds their numbers in ascending order.
AppendOptions AppendDialog::options() const {
    AppendOptions options;
    options.targets.assign(size_t(std::max(incoming_.cols(), 1)), kSkipColumn);
    for (int c = 1; c < incoming_.cols(); ++c) {
        options.targets[size_t(c)] = targetBox(c)->currentData().toInt();
        const QTableWidgetItem* key = columns->item(c - 1, 2);
        // A tick on a skipped column does not count: with columns 1 and 3 ticked and 3 set to
        // "Ohita", keys is {1}.
        if (key != nullptr && key->checkState() == Qt::Checked &&
            options.targets[size_t(c)] != kSkipColumn)
            options.keys.push_back(c);
    }
    options.duplicates = DuplicateChoice(duplicates->currentData().toInt());
    return options;
}

// Hides QWidget::update(): a call on this dialog plans anew and does not merely ask for a repaint.
void AppendDialog::update() {
    // Called while the table is being filled too: only once every row has its widgets.
    for (int c = 1; c < incoming_.cols(); ++c) {
        if (targetBox(c) == nullptr || columns->item(c - 1, 2) == nullptr)
            return;
    }
    if (duplicates == nullptr || summary == nullptr)
        return;
    const AppendOptions chosen = options();
    plan_ = planAppend(catalogue_, incoming_, chosen);
    QStringList text{appendSummaryText(plan_, chosen.duplicates)};
    text.append(appendLeftOutText(plan_));
    summary->setText(text.join(QLatin1Char('\n')));

    // The columns as they will be: the catalogue's with the new ones before its picture
    // column.
    QStringList titles;
    const int newCount = int(plan_.newTitles.size());
    // With 5 catalogue columns, newColumnAt 4 and two new titles, c runs from 1 to 6: 1 to 3 keep
    // their titles, 4 and 5 take the new ones, and 6 shows the title of catalogue column 4.
    for (int c = 1; c < catalogue_.cols() + newCount; ++c) {
        if (c >= plan_.newColumnAt && c < plan_.newColumnAt + newCount)
            titles.append(fromCp1252(plan_.newTitles[size_t(c - plan_.newColumnAt)]));
        else
            titles.append(catalogue_.text(c >= plan_.newColumnAt + newCount ? c - newCount : c, 0));
    }
    const int shown = std::min(int(plan_.rows.size()), kPreviewRows);
    // Empty texts get no item below, so cells of the previous plan would show through without
    // this. The column count must be set before the labels, as labels beyond it are dropped.
    preview->clear();
    preview->setColumnCount(int(titles.size()));
    preview->setRowCount(shown);
    preview->setHorizontalHeaderLabels(titles);
    for (int r = 0; r < shown; ++r) {
        const std::vector<std::string>& row = plan_.rows[size_t(r)];
        for (size_t c = 0; c < row.size() && int(c) < titles.size(); ++c) {
            if (!row[c].empty())
                preview->setItem(r, int(c), new QTableWidgetItem(fromCp1252(row[c])));
        }
    }
}

KeyColumnsDialog::KeyColumnsDialog(const GridModel& catalogue, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Etsi kaksoiskappaleet"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Avainsarakkeet:"), this));
    list = new QTableWidget(std::max(catalogue.cols() - 1, 0), 1, this);
    list->horizontalHeader()->hide();
    list->verticalHeader()->hide();
    list->horizontalHeader()->setStretchLastSection(true);
    for (int c = 1; c < catalogue.cols(); ++c) {
        // Only the first column starts out ticked.
        QTableWidgetItem* item = keyItem(c == 1);
        item->setText(titleOf(catalogue, c));
        list->setItem(c - 1, 0, item);
    }
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* find = buttons->addButton(QStringLiteral("Etsi"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Peruuta"), QDialogButtonBox::RejectRole);
    find->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void KeyColumnsDialog::setKey(int c, bool key) {
    list->item(c - 1, 0)->setCheckState(key ? Qt::Checked : Qt::Unchecked);
}

// The numbers come in ascending order, and the list is empty when nothing is ticked, since "Etsi"
// can be pressed then too.
std::vector<int> KeyColumnsDialog::keys() const {
    std::vector<int> keys;
    for (int r = 0; r < list->rowCount(); ++r) {
        if (list->item(r, 0)->checkState() == Qt::Checked)
            keys.push_back(r + 1);
    }
    return keys;
}
