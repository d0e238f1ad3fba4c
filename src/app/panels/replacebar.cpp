/*
 * Builds a two-row strip of search fields, options and buttons and turns what the user does there
 * into signals. It neither searches nor replaces: a listener takes searchChanged or one of the
 * request signals and reads the state back through options() and chosenScope(). Typing in either
 * field is gathered by one single-shot timer, while a checkbox or the scope tells its change at
 * once. The widgets themselves hold the state, so both readers give what stands in the bar at that
 * moment.
 */
#include "app/panels/replacebar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

ReplaceBar::ReplaceBar(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("replaceBar"));
    setAccessibleName(QStringLiteral("Etsi ja korvaa"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->setVerticalSpacing(2);

    auto* findLabel = new QLabel(QStringLiteral("Etsi:"), this);
    find = new QLineEdit(this);
    find->setObjectName(QStringLiteral("replaceFind"));
    find->setAccessibleName(QStringLiteral("Etsi"));
    findLabel->setBuddy(find);
    auto* replaceLabel = new QLabel(QStringLiteral("Korvaa:"), this);
    replacement = new QLineEdit(this);
    replacement->setObjectName(QStringLiteral("replaceWith"));
    replacement->setAccessibleName(QStringLiteral("Korvaa"));
    replaceLabel->setBuddy(replacement);
    scope = new QComboBox(this);
    // The items stand in the order of Scope's numbers, because chosenScope() and setScope() cast
    // between the index and the enum: "Valinta" has index 2, which is Scope::Selection. An item
    // put in between needs the enum renumbered with it.
    scope->addItems({QStringLiteral("Koko luettelo"), QStringLiteral("Valittu sarake"),
                     QStringLiteral("Valinta")});
    scope->setAccessibleName(QStringLiteral("Mistä etsitään"));
    matchCase = new QCheckBox(QStringLiteral("Sama kirjainkoko"), this);
    wholeCell = new QCheckBox(QStringLiteral("Koko solu"), this);
    regex = new QCheckBox(QStringLiteral("Säännöllinen lauseke"), this);
    regex->setToolTip(QStringLiteral("Etsi-teksti on säännöllinen lauseke; korvaavassa tekstissä "
                                     "\\1 tai $1 on lausekkeen ensimmäinen ryhmä"));
    wholeCell->setToolTip(QStringLiteral("Vain solut, joiden koko teksti on etsitty; tyhjä "
                                         "Etsi-kenttä löytää tyhjät solut"));
    findNextButton = new QPushButton(QStringLiteral("Etsi seuraava"), this);
    replaceButton = new QPushButton(QStringLiteral("Korvaa"), this);
    replaceAllButton = new QPushButton(QStringLiteral("Korvaa kaikki"), this);
    // The keys work from every field of the bar; they are shortcuts of its own rather
    // than the buttons' mnemonics, which not every platform gives.
    const std::pair<QPushButton*, QKeySequence> keys[] = {
        {findNextButton, QKeySequence(Qt::ALT | Qt::Key_E)},
        {replaceButton, QKeySequence(Qt::ALT | Qt::Key_K)},
        {replaceAllButton, QKeySequence(Qt::ALT | Qt::Key_A)},
    };
    // A key clicks its button instead of emitting the request itself, so key and mouse share one
    // path and a disabled button ignores its key too.
    for (const auto& [button, key] : keys) {
        button->setAutoDefault(false);
        button->setToolTip(key.toString(QKeySequence::NativeText));
        auto* shortcut = new QShortcut(key, this);
        // Limits the key to times when the focus is in the bar; elsewhere in the window the same
        // Alt combination stays free for others.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    }
    status = new QLabel(this);
    status->setObjectName(QStringLiteral("replaceStatus"));
    shownRowsOnly = new QLabel(QStringLiteral("vain näkyvät rivit"), this);
    shownRowsOnly->hide();

    layout->addWidget(findLabel, 0, 0);
    layout->addWidget(find, 0, 1);
    layout->addWidget(scope, 0, 2, Qt::AlignLeft);
    layout->addWidget(findNextButton, 0, 3);
    // Spans columns 4 and 5, so that a long message can run on over the stretching last column.
    layout->addWidget(status, 0, 4, 1, 2);
    layout->addWidget(replaceLabel, 1, 0);
    layout->addWidget(replacement, 1, 1);
    auto* options = new QHBoxLayout;
    options->addWidget(matchCase);
    options->addWidget(wholeCell);
    options->addWidget(regex);
    layout->addLayout(options, 1, 2);
    layout->addWidget(replaceButton, 1, 3);
    layout->addWidget(replaceAllButton, 1, 4);
    layout->addWidget(shownRowsOnly, 1, 5);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(5, 1);
    setTabOrder(find, replacement);

    pause_ = new QTimer(this);
    pause_->setSingleShot(true);
    pause_->setInterval(kPauseMs);
    connect(pause_, &QTimer::timeout, this, &ReplaceBar::searchChanged);
    // Starting a running timer begins its wait anew: keys at 0, 100 and 200 ms give one
    // searchChanged, at about 350 ms.
    connect(find, &QLineEdit::textChanged, pause_, qOverload<>(&QTimer::start));
    connect(replacement, &QLineEdit::textChanged, pause_, qOverload<>(&QTimer::start));
    // These do not stop a pause already running, so a box ticked just after a key gives two
    // signals; a listener has to bear the repeat.
    for (QCheckBox* box : {matchCase, wholeCell, regex})
        connect(box, &QCheckBox::toggled, this, &ReplaceBar::searchChanged);
    // Connected after addItems, whose first item moves the index from -1 to 0 and would otherwise
    // count as a change.
    connect(scope, &QComboBox::currentIndexChanged, this, &ReplaceBar::searchChanged);
    connect(find, &QLineEdit::returnPressed, this, &ReplaceBar::findNextRequested);
    connect(findNextButton, &QPushButton::clicked, this, &ReplaceBar::findNextRequested);
    connect(replaceButton, &QPushButton::clicked, this, &ReplaceBar::replaceRequested);
    connect(replaceAllButton, &QPushButton::clicked, this, &ReplaceBar::replaceAllRequested);
}

// Copies the fields as they stand, without waiting for the pause or checking them: with regex on,
// a half-typed expression is handed over as it is.
FindOptions ReplaceBar::options() const {
    FindOptions o;
    o.find = find->text();
    o.replacement = replacement->text();
    o.matchCase = matchCase->isChecked();
    o.wholeCell = wholeCell->isChecked();
    o.regex = regex->isChecked();
    return o;
}

ReplaceBar::Scope ReplaceBar::chosenScope() const {
    return static_cast<Scope>(scope->currentIndex());
}

// A scope other than the current one also emits searchChanged, through the combo box; setting the
// same one again emits nothing.
void ReplaceBar::setScope(Scope chosen) {
    scope->setCurrentIndex(static_cast<int>(chosen));
}

// Gets the keys that the focused child leaves unhandled. Esc ends here and does not travel on to
// the window around the bar.
void ReplaceBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}
