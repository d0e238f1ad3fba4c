/*
 * Turns typing into one delayed textChanged and passes the bar's other actions on as signals. Each
 * edit by the user restarts the single-shot timer pause_; its timeout, or flush(), sends the text
 * that stands in the line edit at that moment. An event filter on the line edit picks out Esc and
 * Down before the edit sees them. The bar does no filtering itself, and the labels are left empty
 * for the owner to fill.
 */
#include "app/panels/filterbar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

FilterBar::FilterBar(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("filterBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 8, 3);
    auto* label = new QLabel(QStringLiteral("Suodata:"), this);
    edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("filterEdit"));
    edit->setAccessibleName(QStringLiteral("Suodatin"));
    edit->setAccessibleDescription(
        QStringLiteral("Näytä vain rivit, joilla on kaikki sanat; Maa=Suomi tai Vuosi>1950 "
                       "rajaa sarakkeeseen"));
    edit->setPlaceholderText(QStringLiteral("sanat, \"Vanha Helsinki\", Maa=Suomi, Vuosi>1950"));
    label->setBuddy(edit);
    clearButton = new QToolButton(this);
    clearButton->setText(QStringLiteral("Tyhjennä"));
    clearButton->setAccessibleName(QStringLiteral("Tyhjennä suodatin"));
    valuesButton = new QToolButton(this);
    valuesButton->setText(QStringLiteral("Arvot…"));
    valuesButton->setAccessibleName(QStringLiteral("Sarakkeen arvot"));
    message = new QLabel(this);
    message->setObjectName(QStringLiteral("filterMessage"));
    count = new QLabel(this);
    count->setObjectName(QStringLiteral("filterCount"));
    values = new QLabel(this);
    values->setObjectName(QStringLiteral("filterValues"));
    values->setToolTip(QStringLiteral("Sarakkeiden arvoluettelot, joilla rivejä suodatetaan"));
    // The count and the message beside the text, where the eye is while typing.
    layout->addWidget(label);
    layout->addWidget(edit, 1);
    layout->addWidget(count);
    layout->addWidget(values);
    layout->addWidget(message);
    layout->addWidget(clearButton);
    layout->addWidget(valuesButton);

    pause_ = new QTimer(this);
    pause_->setSingleShot(true);
    pause_->setInterval(kPauseMs);
    // textEdited comes only from the user's typing, so setting the text from code starts no pause.
    // Starting a running timer begins it anew: keys at 0, 100 and 200 ms give one signal, at about
    // 350 ms.
    connect(edit, &QLineEdit::textEdited, pause_, qOverload<>(&QTimer::start));
    connect(pause_, &QTimer::timeout, this, [this] { emit textChanged(text()); });
    // The button only asks; the text is not emptied here.
    connect(clearButton, &QToolButton::clicked, this, &FilterBar::closeRequested);
    connect(valuesButton, &QToolButton::clicked, this, &FilterBar::valuesRequested);
    edit->installEventFilter(this);
}

QString FilterBar::text() const {
    return edit->text();
}

void FilterBar::flush() {
    // Stopped first, or the pending timeout would tell the same text a second time.
    pause_->stop();
    emit textChanged(text());
}

bool FilterBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            emit closeRequested();
            // Returning true consumes the key, so neither the line edit nor a parent widget acts
            // on it as well.
            return true;
        }
        if (key == Qt::Key_Down) {
            emit downRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
