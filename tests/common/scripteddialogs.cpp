/*
 * Keeps a queue of expected dialogs and plays the user's part from it. The expect functions append
 * entries at the back, so an entry has to be queued before the program asks for its dialog. When a
 * dialog is asked for, the override records it in m_shown, puts it into words and calls take(),
 * which hands over the front entry if its kind fits. The override then checks the details and
 * returns the scripted answer, or reports the difference through mismatch() and answers as a user
 * who cancels. The failures are non-fatal, so the program gets an answer and runs on, and the
 * destructor reports the entries still queued.
 */
#include "common/scripteddialogs.h"

#include "platform/qtdialogs.h"

#include <gtest/gtest.h>
#include <utility>

namespace {

// The quotes make an empty text or blanks at either end visible in a failure message. Quotes
// inside the text are not escaped.
std::string quoted(const QString& text) {
    return "\"" + text.toStdString() + "\"";
}

// Gives "#rrggbb", without the alpha, which pickColour() leaves out of its comparison too.
std::string colourName(const QColor& c) {
    return c.name().toStdString();
}

// The answer a user gets by pressing Esc, for a dialog the script did not allow for.
MsgButton safeAnswer(MsgButtons buttons) {
    // A None from cancelButton() becomes Cancel, so the program is handed a real button even when
    // Cancel is not in the set it offered.
    const MsgButton b = cancelButton(buttons);
    return b == MsgButton::None ? MsgButton::Cancel : b;
}

// Compares the same four fields that describe(const FileDialogSetup&) prints, so a "set-up"
// failure shows the field that differs. A field added to one of the two belongs in the other as
// well.
bool sameSetup(const FileDialogSetup& a, const FileDialogSetup& b) {
    return a.filter == b.filter && a.initialFolder == b.initialFolder && a.fileName == b.fileName &&
           a.defaultSuffix == b.defaultSuffix;
}

} // namespace

// ---- ExpectedText ----

ExpectedText::ExpectedText(std::function<bool(const QString&)> test, QString description)
    : m_test(std::move(test))
    , m_description(std::move(description)) {}

// The lambda captures its own copy of the text, because the expectation is stored in the script
// and used after the caller's string may be gone. The comparison is exact, case and blanks
// included.
ExpectedText::ExpectedText(const QString& exact)
    : ExpectedText([exact](const QString& t) { return t == exact; },
                   QString::fromStdString(quoted(exact))) {}

// Lets a test pass a plain literal where an ExpectedText is wanted: C++ allows one user-defined
// conversion, and going through QString would take two. The bytes are read as UTF-8.
ExpectedText::ExpectedText(const char* exact)
    : ExpectedText(QString::fromUtf8(exact)) {}

// The search minds case, and an empty part is contained in any text.
ExpectedText ExpectedText::containing(const QString& part) {
    return ExpectedText([part](const QString& t) { return t.contains(part); },
                        QStringLiteral("text containing ") + QString::fromStdString(quoted(part)));
}

// The pattern may match anywhere in the text; anchor it with ^ and $ to cover the whole. An
// invalid pattern matches nothing, so the dialog is then reported as differing.
ExpectedText ExpectedText::matching(const QRegularExpression& pattern) {
    return ExpectedText([pattern](const QString& t) { return pattern.match(t).hasMatch(); },
                        QStringLiteral("text matching /") + pattern.pattern() + QLatin1Char('/'));
}

// ---- descriptions ----

std::string describe(ScriptedDialogs::Kind kind) {
    // There is no default branch, so a compiler that checks enum switches can point out a kind
    // added later. The return after the switch serves a value outside the enum.
    switch (kind) {
    case ScriptedDialogs::Kind::Message:
        return "message";
    case ScriptedDialogs::Kind::Input:
        return "input dialog";
    case ScriptedDialogs::Kind::Error:
        return "error box";
    case ScriptedDialogs::Kind::PlatformQuestion:
        return "platform question";
    case ScriptedDialogs::Kind::OpenFile:
        return "open dialog";
    case ScriptedDialogs::Kind::OpenFiles:
        return "open dialog of several files";
    case ScriptedDialogs::Kind::SaveFile:
        return "save dialog";
    case ScriptedDialogs::Kind::Colour:
        return "colour dialog";
    }
    return "dialog";
}

std::string describe(MsgType type) {
    switch (type) {
    case MsgType::Warning:
        return "Warning";
    case MsgType::Error:
        return "Error";
    case MsgType::Information:
        return "Information";
    case MsgType::Confirmation:
        return "Confirmation";
    case MsgType::None:
        return "no type";
    }
    return "?";
}

std::string describe(MsgButtons buttons) {
    // The table sets the order of the names, whatever order the caller combined the flags in:
    // Cancel and Yes together read "Yes|Cancel". A new button needs a row here to appear in
    // failure messages.
    static const std::pair<MsgButton, const char*> names[] = {
        {MsgButton::Yes, "Yes"},         {MsgButton::No, "No"},
        {MsgButton::OK, "OK"},           {MsgButton::Cancel, "Cancel"},
        {MsgButton::Abort, "Abort"},     {MsgButton::Retry, "Retry"},
        {MsgButton::Ignore, "Ignore"},   {MsgButton::All, "All"},
        {MsgButton::NoToAll, "NoToAll"}, {MsgButton::YesToAll, "YesToAll"},
        {MsgButton::Help, "Help"},
    };
    std::string out;
    for (const auto& [b, name] : names) {
        if (!buttons.testFlag(b))
            continue;
        if (!out.empty())
            out += "|";
        out += name;
    }
    return out.empty() ? "no buttons" : out;
}

std::string describe(const FileDialogSetup& setup) {
    return "filter " + quoted(setup.filter) + ", folder " + quoted(setup.initialFolder) +
           ", file name " + quoted(setup.fileName) + ", extension " + quoted(setup.defaultSuffix);
}

namespace {

// Takes the text ready-made, because the asked side passes a quoted text and the expected side a
// description such as: text containing "x". Both lines of a mismatch thus have the same layout.
std::string describeMessage(const std::string& text, MsgType type, MsgButtons buttons) {
    return "message " + text + " (" + describe(type) + ", " + describe(buttons) + ")";
}

std::string describeInput(const QString& title, const QString& prompt, const QString& initial) {
    return "input dialog titled " + quoted(title) + ", prompt " + quoted(prompt) +
           ", initial text " + quoted(initial);
}

} // namespace

// ---- ScriptedDialogs ----

ScriptedDialogs::~ScriptedDialogs() {
    // Goes through the leftovers in script order. After a dialog of the wrong kind the entry it
    // was held against is still here, so one skipped dialog can show up as several failures; the
    // first one reported is the place to look.
    for (const Expected& e : m_expected) {
        std::string what = describe(e.kind);
        // Input entries have no text, so the title, prompt and initial text identify them;
        // describeInput() begins with the kind's name and therefore replaces it instead of being
        // appended. File and colour entries are reported by kind alone, as in "An expected save
        // dialog was never shown".
        if (e.text)
            what += " " + e.text->describe().toStdString();
        else if (e.kind == Kind::Input)
            what = describeInput(e.title, e.prompt, e.initialText);
        ADD_FAILURE() << "An expected " << what << " was never shown";
    }
}

ScriptedDialogs& ScriptedDialogs::expectMessage(const ExpectedText& text, MsgType type,
                                                MsgButtons buttons, MsgButton answer) {
    // Catches a script in which the user presses a button that is not there. None is tested
    // separately because it stands for no button, whatever testFlag() makes of it. The entry is
    // queued even so, which keeps the dialogs after it lined up.
    if (!buttons.testFlag(answer) || answer == MsgButton::None)
        ADD_FAILURE() << "Script error: the answer " << describe(MsgButtons(answer))
                      << " is not among the buttons " << describe(buttons) << " of message "
                      << text.describe().toStdString();
    Expected e{Kind::Message};
    e.text = text;
    e.type = type;
    e.buttons = buttons;
    e.button = answer;
    m_expected.push_back(std::move(e));
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectInformation(const ExpectedText& text) {
    return expectMessage(text, MsgType::Information, MsgButton::OK, MsgButton::OK);
}

ScriptedDialogs& ScriptedDialogs::meanwhile(std::function<void()> action) {
    // The action is tied to the entry at the back, so this call must come straight after
    // expectMessage() or expectInformation(). A second call for the same message replaces the
    // first action.
    if (m_expected.empty() || m_expected.back().kind != Kind::Message)
        ADD_FAILURE() << "Script error: meanwhile() follows an expected message";
    else
        m_expected.back().meanwhile = std::move(action);
    return *this;
}

// An empty string and no answer are different here: an empty string is "OK" pressed on an empty
// box, std::nullopt is a cancel.
ScriptedDialogs& ScriptedDialogs::expectInput(const QString& title, const QString& prompt,
                                              const QString& initialText,
                                              std::optional<QString> answer) {
    Expected e{Kind::Input};
    e.title = title;
    e.prompt = prompt;
    e.initialText = initialText;
    e.textAnswer = std::move(answer);
    m_expected.push_back(std::move(e));
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectError(const ExpectedText& text) {
    Expected e{Kind::Error};
    e.text = text;
    m_expected.push_back(std::move(e));
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectPlatformQuestion(const ExpectedText& text,
                                                         MsgButton answer) {
    // These are the three buttons platformQuestion() puts in its record; the two places must
    // agree.
    if (answer != MsgButton::Yes && answer != MsgButton::No && answer != MsgButton::Cancel)
        ADD_FAILURE() << "Script error: the platform question has only Yes, No and Cancel, not "
                      << describe(MsgButtons(answer));
    Expected e{Kind::PlatformQuestion};
    e.text = text;
    e.button = answer;
    m_expected.push_back(std::move(e));
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectOpen(std::optional<QString> answer,
                                             std::optional<FileDialogSetup> setup) {
    // Input, open and save entries share textAnswer. The kind keeps them apart, so a path scripted
    // for an open dialog is not handed to a save dialog.
    Expected e{Kind::OpenFile};
    e.textAnswer = std::move(answer);
    e.setup = std::move(setup);
    m_expected.push_back(std::move(e));
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectOpenFiles(QStringList answer,
                                                  std::optional<FileDialogSetup> setup) {
    Expected e{Kind::OpenFiles};
    e.filesAnswer = std::move(answer);
    e.setup = std::move(setup);
    m_expected.push_back(std::move(e));
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectSave(std::optional<QString> answer,
                                             std::optional<FileDialogSetup> setup) {
    Expected e{Kind::SaveFile};
    e.textAnswer = std::move(answer);
    e.setup = std::move(setup);
    m_expected.push_back(std::move(e));
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectColour(std::optional<QColor> answer,
                                               std::optional<QColor> initial) {
    Expected e{Kind::Colour};
    e.colourAnswer = std::move(answer);
    e.initialColour = std::move(initial);
    m_expected.push_back(std::move(e));
    return *this;
}

std::optional<ScriptedDialogs::Expected> ScriptedDialogs::take(Kind kind,
                                                               const std::string& asked) {
    // Both early returns leave the queue untouched. With a message and then a save dialog
    // scripted, a program that skips the message and asks to save gets a failure here, and the
    // destructor then reports both entries: three failures from one skipped dialog.
    if (m_expected.empty()) {
        ADD_FAILURE() << "Unexpected dialog: " << asked << "\n  (no more dialogs were expected)";
        return std::nullopt;
    }
    if (m_expected.front().kind != kind) {
        ADD_FAILURE() << "Unexpected dialog: " << asked << "\n  the next expected dialog is a "
                      << describe(m_expected.front().kind);
        return std::nullopt;
    }
    // The entry leaves the queue before its details are checked, so a dialog that differs is
    // reported once as a mismatch and not again as never shown. It is moved out first because
    // pop_front() destroys the element.
    Expected e = std::move(m_expected.front());
    m_expected.pop_front();
    return e;
}

// `what` names the first difference the caller found. The two descriptions are printed in full
// below each other, so further differences can be read from them.
void ScriptedDialogs::mismatch(const std::string& asked, const std::string& expected,
                               const char* what) {
    ADD_FAILURE() << "Dialog differs from the script (" << what << "):\n  asked:    " << asked
                  << "\n  expected: " << expected;
}

MsgButton ScriptedDialogs::message(const QString& text, MsgType type, MsgButtons buttons) {
    // Recorded before the script is consulted, so shown() also holds dialogs that turn out to be
    // unexpected or different.
    m_shown.push_back({Kind::Message, text, type, buttons, {}});
    const std::string asked = describeMessage(quoted(text), type, buttons);
    const std::optional<Expected> e = take(Kind::Message, asked);
    if (!e)
        return safeAnswer(buttons);
    const std::string expected =
        describeMessage(e->text->describe().toStdString(), e->type, e->buttons);
    if (!e->text->matches(text)) {
        mismatch(asked, expected, "text");
        return safeAnswer(buttons);
    }
    // The text has been compared by now, and the type is named ahead of the buttons when both
    // differ. The button sets must be equal: an extra button fails as a missing one does.
    if (e->type != type || e->buttons != buttons) {
        mismatch(asked, expected, e->type != type ? "type" : "buttons");
        return safeAnswer(buttons);
    }
    // Runs while the program is still waiting inside message(), and only once the dialog has
    // matched. The entry is already off the queue and held in a local, so the action may itself
    // bring up dialogs, which take the entries that follow.
    if (e->meanwhile)
        e->meanwhile();
    return e->button;
}

// `value` goes both ways: on entry it is the box's initial text, which is checked against the
// script, and it is overwritten only when the user accepts. On a cancel or a mismatch it keeps
// what the program put there.
bool ScriptedDialogs::input(const QString& title, const QString& prompt, QString& value) {
    m_shown.push_back({Kind::Input, prompt, MsgType::None, {}, title});
    const std::string asked = describeInput(title, prompt, value);
    const std::optional<Expected> e = take(Kind::Input, asked);
    if (!e)
        return false;
    if (e->title != title || e->prompt != prompt || e->initialText != value) {
        mismatch(asked, describeInput(e->title, e->prompt, e->initialText),
                 e->title != title     ? "title"
                 : e->prompt != prompt ? "prompt"
                                       : "initial text");
        return false;
    }
    if (!e->textAnswer)
        return false;
    value = *e->textAnswer;
    return true;
}

void ScriptedDialogs::error(const QString& text) {
    m_shown.push_back({Kind::Error, text, MsgType::Error, MsgButton::OK, {}});
    const std::string asked = "error box " + quoted(text);
    const std::optional<Expected> e = take(Kind::Error, asked);
    // There is no answer to give back, so an unexpected or different error box is reported and the
    // program simply continues.
    if (e && !e->text->matches(text))
        mismatch(asked, "error box " + e->text->describe().toStdString(), "text");
}

MsgButton ScriptedDialogs::platformQuestion(const QString& text) {
    // The caller passes no buttons, so the set is made up here for the record in shown().
    const MsgButtons buttons = MsgButton::Yes | MsgButton::No | MsgButton::Cancel;
    m_shown.push_back({Kind::PlatformQuestion, text, MsgType::Confirmation, buttons, {}});
    const std::string asked = "platform question " + quoted(text);
    const std::optional<Expected> e = take(Kind::PlatformQuestion, asked);
    if (!e)
        return MsgButton::Cancel;
    if (!e->text->matches(text)) {
        mismatch(asked, "platform question " + e->text->describe().toStdString(), "text");
        return MsgButton::Cancel;
    }
    return e->button;
}

std::optional<QString> ScriptedDialogs::openFile(const FileDialogSetup& setup) {
    m_shown.push_back({Kind::OpenFile, setup.fileName, MsgType::None, {}, {}});
    const std::string asked = "open dialog with " + describe(setup);
    const std::optional<Expected> e = take(Kind::OpenFile, asked);
    if (!e)
        return std::nullopt;
    // An entry without a set-up accepts the dialog however it is set up. To the program a mismatch
    // looks like a cancel, so what follows in a failed test is its cancel path.
    if (e->setup && !sameSetup(*e->setup, setup)) {
        mismatch(asked, "open dialog with " + describe(*e->setup), "set-up");
        return std::nullopt;
    }
    return e->textAnswer;
}

QStringList ScriptedDialogs::openFiles(const FileDialogSetup& setup) {
    m_shown.push_back({Kind::OpenFiles, setup.fileName, MsgType::None, {}, {}});
    const std::string asked = "open dialog of several files with " + describe(setup);
    const std::optional<Expected> e = take(Kind::OpenFiles, asked);
    if (!e)
        return {};
    if (e->setup && !sameSetup(*e->setup, setup)) {
        mismatch(asked, "open dialog of several files with " + describe(*e->setup), "set-up");
        return {};
    }
    // The list is returned as scripted; an empty one is how the program sees a cancel.
    return e->filesAnswer;
}

std::optional<QString> ScriptedDialogs::saveFile(const FileDialogSetup& setup) {
    m_shown.push_back({Kind::SaveFile, setup.fileName, MsgType::None, {}, {}});
    const std::string asked = "save dialog with " + describe(setup);
    const std::optional<Expected> e = take(Kind::SaveFile, asked);
    if (!e)
        return std::nullopt;
    if (e->setup && !sameSetup(*e->setup, setup)) {
        mismatch(asked, "save dialog with " + describe(*e->setup), "set-up");
        return std::nullopt;
    }
    // The path comes back exactly as scripted: defaultSuffix is compared but not added to it, so a
    // test writes the extension it wants the program to receive.
    return e->textAnswer;
}

std::optional<QColor> ScriptedDialogs::pickColour(const QColor& initial) {
    m_shown.push_back({Kind::Colour, initial.name(), MsgType::None, {}, {}});
    const std::string asked = "colour dialog opened with " + colourName(initial);
    const std::optional<Expected> e = take(Kind::Colour, asked);
    if (!e)
        return std::nullopt;
    // rgb() is compared instead of the QColor objects, whose == also tells apart the same colour
    // held in different colour models, such as RGB and HSV. Alpha plays no part.
    if (e->initialColour && e->initialColour->rgb() != initial.rgb()) {
        mismatch(asked, "colour dialog opened with " + colourName(*e->initialColour),
                 "initial colour");
        return std::nullopt;
    }
    return e->colourAnswer;
}
