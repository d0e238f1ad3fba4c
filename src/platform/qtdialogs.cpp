#include "platform/qtdialogs.h"

#include "platform/convert.h"
#include "platform/xiwidgets.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>
#include <array>

namespace {

// The order of this array is the order on screen, since buttonOrder walks it from front to back. A
// button left out of it would not be shown even when its flag is set.
constexpr std::array AllButtons{
    MsgButton::Yes,     MsgButton::No,       MsgButton::OK,     MsgButton::Cancel,
    MsgButton::Abort,   MsgButton::Retry,    MsgButton::Ignore, MsgButton::All,
    MsgButton::NoToAll, MsgButton::YesToAll, MsgButton::Help,
};

constexpr int TextColour = 11753728; // the Sky scheme's dark colour
constexpr int InputMaxLength = 255;

// One hook serves the whole process. It is a static inside a function, so it exists from the first
// call on, and it is returned by reference so that setShowHook can assign to it.
QtDialogs::ShowHook& showHook() {
    static QtDialogs::ShowHook hook;
    return hook;
}

// Runs `dialog` modally, handing it to the test hook once it is on screen.
int execDialog(QDialog& dialog) {
    // The timer can fire only when an event loop runs, which is inside exec() below. The lambda
    // holds its own copy of the hook, so setting another one meanwhile does not disturb this call.
    if (const QtDialogs::ShowHook& hook = showHook()) {
        QPointer<QDialog> shown(&dialog);
        QTimer::singleShot(0, &dialog, [shown, hook] {
            if (shown)
                hook(shown);
        });
    }
    return dialog.exec();
}

// The text width limit and the centring both ask here, so a dialog is measured for the same screen
// it is placed on. Without a parent window that is the primary screen.
QScreen* screenFor(QWidget* parent) {
    if (parent && parent->screen())
        return parent->screen();
    return QGuiApplication::primaryScreen();
}

// The message text, word-wrapped to a width limit. It measures and paints with the same
// layout, so the dialog is always exactly as large as its text; a word longer than the
// limit is broken rather than cut.
class WrappedText : public QLabel {
public:
    WrappedText(const QString& text, int maxWidth, QWidget* parent)
        : QLabel(parent)
        , m_maxWidth(maxWidth) {
        setTextFormat(Qt::PlainText);
        setText(text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // With no painter the layout only measures. The Fixed size policy makes the surrounding layout
    // give the label exactly this size.
    QSize sizeHint() const override { return layoutText(nullptr); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        layoutText(&p);
    }

private:
    QSize layoutText(QPainter* painter) const {
        QString shown = text();
        // The pair goes first: if the lone carriage return were replaced before it, each "\r\n"
        // would become two line breaks.
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        // The program's messages break their lines with a line feed; a system's reason
        // may bring a carriage return of its own.
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // QTextLayout does not start a new line at a line feed; it does at a line separator.
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(shown, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        qreal height = 0;
        qreal width = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set before the height and the natural width are read, because it
            // decides where the line breaks.
            line.setLineWidth(m_maxWidth);
            line.setPosition(QPointF(0, height));
            height += line.height();
            width = std::max(width, line.naturalTextWidth());
        }
        layout.endLayout();
        if (painter)
            layout.draw(painter, QPointF(0, 0));
        // Rounded up, as a fraction cut off would clip the last pixel column or row.
        return {qCeil(width), qCeil(height)};
    }

    int m_maxWidth;
};

// The frameless Kokoelmo dialog: a Sky gradient panel holding the content and a centred
// row of gradient buttons. The answer is the button pressed.
class KokoelmoDialog : public QDialog {
public:
    explicit KokoelmoDialog(QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint) {
        setModal(true);
        QFont f(QStringLiteral("Tahoma"));
        f.setPointSize(10);
        f.setBold(true);
        setFont(f);

        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        // Keeps the dialog at the size its content asks for, so the user cannot resize it.
        outer->setSizeConstraint(QLayout::SetFixedSize);
        m_panel = new TXiPanel(XiScheme::Sky, this);
        outer->addWidget(m_panel);

        m_content = new QVBoxLayout(m_panel);
        m_content->setContentsMargins(14, 14, 14, 12);
        m_content->setSpacing(16);
        // The row has no owner until addButtons puts it into m_content. The stretch here and the
        // one added after the last button centre the buttons between them.
        m_buttonRow = new QHBoxLayout;
        m_buttonRow->setSpacing(8);
        m_buttonRow->addStretch(1);
    }

    TXiPanel* panel() const { return m_panel; }
    QVBoxLayout* content() const { return m_content; }
    // Half the screen: on a screen 1920 wide the text wraps at 960.
    int maxTextWidth() const { return screenFor(parentWidget())->geometry().width() / 2; }

    // The label belongs to the panel, but the caller still has to put it into a layout.
    WrappedText* addText(const QString& text) {
        auto* label = new WrappedText(text, maxTextWidth(), m_panel);
        label->setObjectName(QStringLiteral("messageText"));
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, colourFromRef(TextColour));
        label->setPalette(pal);
        return label;
    }

    // Adds the buttons in their fixed order and picks the default and cancel buttons.
    void addButtons(MsgButtons buttons) {
        // To be called once, after the content has been added, because the row goes to the bottom
        // of m_content.
        for (MsgButton b : buttonOrder(buttons)) {
            auto* button = new TXiButton(finnishCaption(b), XiScheme::Sky, m_panel);
            button->setMinimumSize(button->sizeHint());
            // Mouse clicks, Enter and Esc all end up in this signal, so finish() is the one way an
            // answer is recorded.
            QObject::connect(button, &QAbstractButton::clicked, this, [this, b] { finish(b); });
            m_buttonRow->addWidget(button);
            // One button can have both roles: with OK alone, Enter and Esc both press it.
            if (b == defaultButton(buttons))
                m_default = button;
            if (b == cancelButton(buttons))
                m_cancel = button;
            if (!m_first)
                m_first = button;
        }
        m_buttonRow->addStretch(1);
        m_content->addLayout(m_buttonRow);
    }

    // Sets such as Abort, Retry and Ignore have no default, so their first button takes the focus.
    // The result is null until addButtons has added a button.
    TXiButton* firstFocus() const { return m_default ? m_default : m_first; }
    MsgButton answer() const { return m_answer; }

    // Sized to its content and centred on the screen.
    void place() {
        // The size must be final before it is halved. On a 1920 by 1080 screen at the origin the
        // centre is (959, 539), so a dialog of 400 by 200 goes to (759, 439).
        adjustSize();
        const QRect screen = screenFor(parentWidget())->geometry();
        move(screen.center() - QPoint(width() / 2, height() / 2));
    }

    // Esc, and any request to close the dialog, press the cancel button; without one
    // the dialog stays until a button is chosen.
    void reject() override {
        // Clicking the button instead of calling QDialog::reject() records its answer through
        // finish() before the dialog closes.
        if (m_cancel)
            m_cancel->click();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Enter on the numeric keypad carries the keypad modifier; without this mask it would not
        // count as a plain Enter.
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier) {
            if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
                // A focused button answers Enter itself; from anywhere else Enter
                // presses the default button.
                if (m_default)
                    m_default->click();
                // Accepted even when there is no default button, so QDialog's own handling of
                // Enter does not run.
                event->accept();
                return;
            }
            if (event->key() == Qt::Key_Escape) {
                reject();
                event->accept();
                return;
            }
        }
        QDialog::keyPressEvent(event);
    }

private:
    void finish(MsgButton b) {
        // The answer is stored before accept() ends the event loop. Every button closes with
        // accept(), No and Cancel included, so callers must read answer() and not the result of
        // exec().
        m_answer = b;
        accept();
    }

    TXiPanel* m_panel = nullptr;
    QVBoxLayout* m_content = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    TXiButton* m_default = nullptr;
    TXiButton* m_cancel = nullptr;
    TXiButton* m_first = nullptr;
    // Stays None if the dialog ends without a button having been pressed.
    MsgButton m_answer = MsgButton::None;
};

QStyle::StandardPixmap iconFor(MsgType type) {
    switch (type) {
    case MsgType::Warning:
        return QStyle::SP_MessageBoxWarning;
    case MsgType::Error:
        return QStyle::SP_MessageBoxCritical;
    case MsgType::Information:
        return QStyle::SP_MessageBoxInformation;
    case MsgType::Confirmation:
        return QStyle::SP_MessageBoxQuestion;
    case MsgType::None:
        break;
    }
    // Reached for None, for which message() does not ask for an icon.
    return QStyle::SP_CustomBase;
}

// The file dialog. A name in the name box that is a pattern ("*.xls") is never a
// file to return: accepting it shows the files it matches instead.
class FileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        // The name box is found by the object name it has in Qt's widget dialog. If it is not
        // found, the typed text counts as empty and the dialog accepts as usual.
        auto* nameBox = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString typed = nameBox ? nameBox->text().trimmed() : QString();
        if (typed.contains(QLatin1Char('*')) || typed.contains(QLatin1Char('?'))) {
            showMatching(typed);
            // Returning without the base class's accept() keeps the dialog open.
            return;
        }
        QFileDialog::accept();
    }

private:
    void showMatching(const QString& pattern) {
        const QString asFilter = pattern + QLatin1String(" (") + pattern + QLatin1Char(')');
        QStringList filters = nameFilters();
        for (const QString& f : filters) {
            // An existing filter of exactly this pattern is chosen as it is.
            if (f.endsWith(QLatin1Char('(') + pattern + QLatin1Char(')'))) {
                // "*.xls" matches "Excel (*.xls)" but not "Excel (*.xls *.ods)". It also matches
                // the "*.xls (*.xls)" added by an earlier attempt, so repeating a pattern does not
                // lengthen the list.
                selectNameFilter(f);
                return;
            }
        }
        filters.append(asFilter);
        setNameFilters(filters);
        selectNameFilter(asFilter);
    }
};

} // namespace

QList<MsgButton> buttonOrder(MsgButtons buttons) {
    // The result does not depend on how the flags were combined: Cancel, No and Yes come out as
    // Yes, No, Cancel.
    QList<MsgButton> order;
    for (MsgButton b : AllButtons)
        if (buttons.testFlag(b))
            order.append(b);
    return order;
}

MsgButton defaultButton(MsgButtons buttons) {
    if (buttons.testFlag(MsgButton::OK))
        return MsgButton::OK;
    if (buttons.testFlag(MsgButton::Yes))
        return MsgButton::Yes;
    return MsgButton::None;
}

MsgButton cancelButton(MsgButtons buttons) {
    // The list is in order of precedence: OK with Cancel gives Cancel, Yes with No gives No.
    for (MsgButton b : {MsgButton::Cancel, MsgButton::No, MsgButton::OK})
        if (buttons.testFlag(b))
            return b;
    return MsgButton::None;
}

QString dialogTitle(MsgType type) {
    switch (type) {
    case MsgType::Warning:
        return QStringLiteral("Varoitus");
    case MsgType::Error:
        return QStringLiteral("Virhe");
    case MsgType::Information:
        return QStringLiteral("Tiedote");
    case MsgType::Confirmation:
        return QStringLiteral("Varmistus");
    case MsgType::None:
        break;
    }
    return QGuiApplication::applicationDisplayName();
}

QString qtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Captions and patterns come in pairs; a last part without a partner is ignored.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString caption = parts[i].trimmed();
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';')))
            if (!p.trimmed().isEmpty())
                patterns.append(p.trimmed());
        if (patterns.isEmpty())
            continue;
        const QString joined = patterns.join(QLatin1Char(' '));
        // A pair without a caption is named by its patterns: "|*.c" becomes "*.c (*.c)".
        filters.append((caption.isEmpty() ? joined : caption) + QLatin1String(" (") + joined +
                       QLatin1Char(')'));
    }
    return filters.join(QLatin1String(";;"));
}

QString qtDefaultSuffix(const QString& extension) {
    // The star has to go before the dot: "*.xls" becomes ".xls", then "xls". At most one of each
    // is removed, so "*.tar.gz" gives "tar.gz".
    QString suffix = extension.trimmed();
    if (suffix.startsWith(QLatin1Char('*')))
        suffix.remove(0, 1);
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    return suffix;
}

void QtDialogs::setShowHook(ShowHook hook) {
    showHook() = std::move(hook);
}

MsgButton QtDialogs::message(const QString& text, MsgType type, MsgButtons buttons) {
    // This also guarantees that firstFocus() below has a button to return.
    if (buttonOrder(buttons).isEmpty())
        buttons = MsgButton::OK;
    KokoelmoDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(dialogTitle(type));

    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    if (type != MsgType::None) {
        auto* icon = new QLabel(dialog.panel());
        icon->setObjectName(QStringLiteral("icon"));
        // The style decides the icon size, and the pixel ratio keeps the icon sharp on a scaled
        // screen: 48 at ratio 2 is drawn from 96 pixels.
        const int size =
            dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
        icon->setPixmap(dialog.style()
                            ->standardIcon(iconFor(type), nullptr, &dialog)
                            .pixmap(QSize(size, size), dialog.devicePixelRatio()));
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    row->addWidget(dialog.addText(text), 0, Qt::AlignVCenter);
    // Keeps icon and text to the left when the button row is wider than they are.
    row->addStretch(1);
    dialog.content()->addLayout(row);
    dialog.addButtons(buttons);
    dialog.firstFocus()->setFocus();
    dialog.place();

    execDialog(dialog);
    return dialog.answer();
}

bool QtDialogs::input(const QString& title, const QString& prompt, QString& value) {
    KokoelmoDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title);
    // Prompt and edit box sit closer together than the content of a message; the extra spacing
    // after the edit box widens the gap before the buttons again.
    dialog.content()->setSpacing(8);
    dialog.content()->addWidget(dialog.addText(prompt));

    auto* edit = new QLineEdit(dialog.panel());
    edit->setObjectName(QStringLiteral("inputEdit"));
    // The limit is for typing: a longer text given to edit is kept whole, so that "OK"
    // without a change never shortens it.
    edit->setMaxLength(std::max<qsizetype>(InputMaxLength, value.size()));
    edit->setText(value);
    edit->selectAll();
    edit->setMinimumWidth(QFontMetrics(dialog.font()).averageCharWidth() * 40);
    dialog.content()->addWidget(edit);
    dialog.content()->addSpacing(8);
    dialog.addButtons(MsgButton::OK | MsgButton::Cancel);
    // The line edit leaves Enter to the dialog, whose keyPressEvent then presses OK.
    edit->setFocus();
    dialog.place();

    execDialog(dialog);
    // Any other ending leaves value untouched.
    if (dialog.answer() != MsgButton::OK)
        return false;
    value = edit->text();
    return true;
}

void QtDialogs::error(const QString& text) {
    message(text, MsgType::Error, MsgButton::OK);
}

MsgButton QtDialogs::platformQuestion(const QString& text) {
    QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    execDialog(box);
    // The clicked button is compared, not the result of exec(); whatever is neither Yes nor No
    // counts as Cancel.
    if (box.clickedButton() == box.button(QMessageBox::Yes))
        return MsgButton::Yes;
    if (box.clickedButton() == box.button(QMessageBox::No))
        return MsgButton::No;
    return MsgButton::Cancel;
}

std::optional<QString> QtDialogs::fileDialog(const FileDialogSetup& setup, bool save,
                                             QStringList* many) {
    FileDialog dialog(QApplication::activeWindow());
    // Qt's own dialog on every desktop, so that it behaves the same everywhere and
    // tests can reach its widgets.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Each caption names its pattern already ("Excel 4.0 Worksheet [*.xls]"): the
    // pattern that Qt would add in parentheses would show it twice.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save   ? QFileDialog::AnyFile
                       : many ? QFileDialog::ExistingFiles
                              : QFileDialog::ExistingFile);
    if (save)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QString filters = qtNameFilters(setup.filter);
    if (!filters.isEmpty())
        dialog.setNameFilter(filters);
    if (!setup.initialFolder.isEmpty())
        dialog.setDirectory(QDir(setup.initialFolder).absolutePath());
    dialog.setDefaultSuffix(qtDefaultSuffix(setup.defaultSuffix));
    if (save && !setup.defaultSuffix.isEmpty()) {
        // A name typed without an extension takes the chosen filter's ("*.ods": ".ods").
        QObject::connect(
            &dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
                const qsizetype open = f.lastIndexOf(QLatin1Char('('));
                const QString first =
                    f.mid(open + 1).section(QLatin1Char(' '), 0, 0).remove(QLatin1Char(')'));
                if (open >= 0 && first.startsWith(QLatin1String("*.")) &&
                    first.indexOf(u'*', 1) < 0)
                    dialog.setDefaultSuffix(qtDefaultSuffix(first));
            });
    }
    if (!setup.fileName.isEmpty())
        dialog.selectFile(setup.fileName);

    if (execDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (many)
        *many = files;
    if (files.isEmpty())
        return std::nullopt;
    return files.first();
}

std::optional<QString> QtDialogs::openFile(const FileDialogSetup& setup) {
    return fileDialog(setup, false);
}

QStringList QtDialogs::openFiles(const FileDialogSetup& setup) {
    QStringList files;
    fileDialog(setup, false, &files);
    return files;
}

std::optional<QString> QtDialogs::saveFile(const FileDialogSetup& setup) {
    return fileDialog(setup, true);
}

bool installQtFinnish() {
    // Made once and kept by the application: a translator must outlive every dialog.
    static QTranslator* finnish = nullptr;
    if (finnish)
        return true;
    auto* translator = new QTranslator(qApp);
    // Finnish by name, not by the system's locale: the program speaks Finnish whatever
    // language the session is set to (LANG=C included).
    if (!translator->load(QLocale(QLocale::Finnish, QLocale::Finland), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    finnish = translator;
    return true;
}

std::optional<QColor> QtDialogs::pickColour(const QColor& initial) {
    QColorDialog dialog(initial, QApplication::activeWindow());
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // An empty result tells a cancelled dialog from one where the initial colour was chosen again.
    if (execDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedColor();
}
