#pragma once
// The test double of the program's dialogs. A test scripts the dialogs it expects, in
// order, with the user's answer to each. Every dialog the program asks for is checked
// against the next expected one (its kind and everything the user would see). A dialog
// nobody expected, or one that differs from the next expected, fails the test with a
// description of both, and is answered safely: the cancel button, "Peruuta", or no
// file or colour. Expected dialogs that never came fail the test when the double is
// destroyed.

#include "platform/dialogs.h"

#include <QColor>
#include <QRegularExpression>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The text a scripted dialog must show: exactly this text (the usual case), or any text
// that contains a part or matches a pattern.
class ExpectedText {
public:
    ExpectedText(const QString& exact);
    ExpectedText(const char* exact);
    static ExpectedText containing(const QString& part);
    static ExpectedText matching(const QRegularExpression& pattern);

    bool matches(const QString& text) const { return m_test(text); }
    QString describe() const { return m_description; }

private:
    ExpectedText(std::function<bool(const QString&)> test, QString description);
    std::function<bool(const QString&)> m_test;
    QString m_description;
};

class ScriptedDialogs : public Dialogs {
public:
    enum class Kind {
        Message,
        Input,
        Error,
        PlatformQuestion,
        OpenFile,
        OpenFiles,
        SaveFile,
        Colour
    };

    // One dialog the program asked for, as the user would have seen it.
    struct Shown {
        Kind kind;
        QString text; // message / error / question text, the input prompt, or the
                      // file dialog's proposed file name
        MsgType type = MsgType::None;
        MsgButtons buttons;
        QString title; // input dialogs
    };

    ScriptedDialogs() = default;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;
    // Fails the test for every expected dialog that never came.
    ~ScriptedDialogs() override;

    // A message with exactly this type and set of buttons, answered with `answer` (which
    // must be one of the buttons).
    ScriptedDialogs& expectMessage(const ExpectedText& text, MsgType type, MsgButtons buttons,
                                   MsgButton answer);
    // An information message ("OK" only).
    ScriptedDialogs& expectInformation(const ExpectedText& text);
    // What the user does while the message expected last is shown, before answering it
    // (a window behind a message stays live: "Peruuta" in a progress dialog).
    ScriptedDialogs& meanwhile(std::function<void()> action);
    // An input dialog; `answer` is the text the user leaves in the box and presses "OK"
    // with, or nothing for "Peruuta".
    ScriptedDialogs& expectInput(const QString& title, const QString& prompt,
                                 const QString& initialText, std::optional<QString> answer);
    ScriptedDialogs& expectError(const ExpectedText& text);
    ScriptedDialogs& expectPlatformQuestion(const ExpectedText& text, MsgButton answer);
    // File dialogs answered with a path, or nothing for a cancel. When `setup` is given,
    // the dialog must be set up exactly so (filter, folder, file name, extension).
    ScriptedDialogs& expectOpen(std::optional<QString> answer,
                                std::optional<FileDialogSetup> setup = std::nullopt);
    // The open dialog of several files, answered with the files chosen (none: cancelled).
    ScriptedDialogs& expectOpenFiles(QStringList answer,
                                     std::optional<FileDialogSetup> setup = std::nullopt);
    ScriptedDialogs& expectSave(std::optional<QString> answer,
                                std::optional<FileDialogSetup> setup = std::nullopt);
    // The colour dialog, answered with a colour or nothing for a cancel. When `initial`
    // is given, the dialog must open with it.
    ScriptedDialogs& expectColour(std::optional<QColor> answer,
                                  std::optional<QColor> initial = std::nullopt);

    // Whether every expected dialog has come (reports nothing).
    bool allConsumed() const { return m_expected.empty(); }
    // Every dialog asked for so far, expected or not, in order.
    const std::vector<Shown>& shown() const { return m_shown; }

    MsgButton message(const QString& text, MsgType type, MsgButtons buttons) override;
    bool input(const QString& title, const QString& prompt, QString& value) override;
    void error(const QString& text) override;
    MsgButton platformQuestion(const QString& text) override;
    std::optional<QString> openFile(const FileDialogSetup& setup) override;
    QStringList openFiles(const FileDialogSetup& setup) override;
    std::optional<QString> saveFile(const FileDialogSetup& setup) override;
    std::optional<QColor> pickColour(const QColor& initial) override;

private:
    struct Expected {
        Kind kind;
        std::optional<ExpectedText> text;
        MsgType type = MsgType::None;
        MsgButtons buttons;
        QString title, prompt, initialText;
        std::optional<FileDialogSetup> setup;
        std::optional<QColor> initialColour;
        // answers
        MsgButton button = MsgButton::None;
        std::optional<QString> textAnswer;
        std::optional<QColor> colourAnswer;
        QStringList filesAnswer;
        std::function<void()> meanwhile;
    };

    // Takes the next expected dialog if it is of `kind`; otherwise reports the dialog as
    // unexpected and leaves the script as it is, so that the dialogs after it still line
    // up. The caller checks the details and reports a difference with mismatch().
    std::optional<Expected> take(Kind kind, const std::string& asked);
    void mismatch(const std::string& asked, const std::string& expected, const char* what);

    std::deque<Expected> m_expected;
    std::vector<Shown> m_shown;
};

// Readable names for failure messages.
std::string describe(ScriptedDialogs::Kind kind);
std::string describe(MsgType type);
std::string describe(MsgButtons buttons);
std::string describe(const FileDialogSetup& setup);
