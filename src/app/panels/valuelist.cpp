/*
 * Shows a column's values as a popup list of checkboxes. Item 0 is "(Kaikki)" and the values start
 * at item 1, which is why the loops begin there. setValues() fills the list, itemChanged() keeps
 * item 0 and the values in step, and narrow() hides items without touching their checks. The
 * updating_ flag keeps itemChanged() from answering the changes it makes itself.
 */
#include "app/panels/valuelist.h"

#include "platform/convert.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The cell text an item stands for; the "(Kaikki)" item stands for none.
constexpr int kValueRole = Qt::UserRole;
// A flag of its own, because the value of the empty cells is an empty text and could not be told
// from an item without a value.
constexpr int kIsValueRole = Qt::UserRole + 1;

} // namespace

ValueList::ValueList(QWidget* parent)
    : QWidget(parent, Qt::Popup) {
    setObjectName(QStringLiteral("valueList"));
    setAccessibleName(QStringLiteral("Sarakkeen arvot"));
    auto* layout = new QVBoxLayout(this);
    search = new QLineEdit(this);
    search->setPlaceholderText(QStringLiteral("Hae arvoa"));
    search->setAccessibleName(QStringLiteral("Hae arvoa"));
    list = new QListWidget(this);
    list->setAccessibleName(QStringLiteral("Arvot"));
    auto* buttons = new QHBoxLayout;
    okButton = new QPushButton(QStringLiteral("OK"), this);
    cancelButton = new QPushButton(QStringLiteral("Peruuta"), this);
    okButton->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addWidget(search);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    resize(240, 300);
    connect(list, &QListWidget::itemChanged, this, &ValueList::itemChanged);
    connect(search, &QLineEdit::textChanged, this, &ValueList::narrow);
    // The popup is hidden before the signal, so that whatever answers it does not run under an
    // open popup.
    connect(okButton, &QPushButton::clicked, this, [this] {
        hide();
        emit accepted();
    });
    connect(cancelButton, &QPushButton::clicked, this, &QWidget::hide);
}

void ValueList::setValues(int col, const QString& title,
                          const std::vector<std::pair<std::string, int>>& values,
                          const std::set<std::string>* checked) {
    col_ = col;
    // Creating items and setting their checks and data emits itemChanged, which must not be taken
    // for a click while the list is being filled.
    updating_ = true;
    search->clear();
    list->clear();
    setAccessibleDescription(title);
    auto add = [this](const QString& text, bool on) {
        auto* item = new QListWidgetItem(text, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        return item;
    };
    add(QStringLiteral("(Kaikki)"), true);
    for (const auto& [value, count] : values) {
        // A null `checked` means that the column has no filter, so each value starts checked; an
        // empty set checks none.
        const bool on = checked == nullptr || checked->contains(value);
        const QString shown = value.empty() ? QStringLiteral("(Tyhjät)") : fromCp1252(value);
        QListWidgetItem* item = add(QStringLiteral("%1 (%2)").arg(shown).arg(count), on);
        // The raw Windows-1252 bytes are kept beside the shown text, so checkedValues() returns
        // the value itself without the count or a conversion back.
        item->setData(kValueRole, QByteArray::fromStdString(value));
        item->setData(kIsValueRole, true);
    }
    updating_ = false;
    list->item(0)->setCheckState(allChecked() ? Qt::Checked : Qt::Unchecked);
}

// Values hidden by the search count too, as long as they are checked.
std::set<std::string> ValueList::checkedValues() const {
    std::set<std::string> values;
    for (int i = 1; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        if (item->checkState() == Qt::Checked)
            values.insert(item->data(kValueRole).toByteArray().toStdString());
    }
    return values;
}

// True for a list without values, since no unchecked one is found.
bool ValueList::allChecked() const {
    for (int i = 1; i < list->count(); ++i) {
        if (list->item(i)->checkState() != Qt::Checked)
            return false;
    }
    return true;
}

void ValueList::itemChanged(QListWidgetItem* item) {
    if (updating_)
        return;
    updating_ = true;
    if (!item->data(kIsValueRole).toBool()) {
        // "(Kaikki)" checks or clears every value the search leaves in sight.
        for (int i = 1; i < list->count(); ++i) {
            if (!list->item(i)->isHidden())
                list->item(i)->setCheckState(item->checkState());
        }
    } else {
        // Hidden values count here as well: one left unchecked out of sight keeps "(Kaikki)"
        // unchecked.
        list->item(0)->setCheckState(allChecked() ? Qt::Checked : Qt::Unchecked);
    }
    updating_ = false;
}

// The search is matched against the shown text, so "tyhj" finds the empty cells. "(Kaikki)" stays
// in sight, and an empty search brings all the values back.
void ValueList::narrow(const QString& text) {
    for (int i = 1; i < list->count(); ++i)
        list->item(i)->setHidden(!list->item(i)->text().contains(text, Qt::CaseInsensitive));
}
