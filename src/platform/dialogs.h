#pragma once
// Every message, question, input, file and colour dialog of the program goes through
// this interface, so that tests can answer them (ScriptedDialogs) and the program
// shows them the Kokoelmo way (QtDialogs): Finnish wording, no frame, a gradient.

#include <QColor>
#include <QFlags>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

enum class MsgType { Warning, Error, Information, Confirmation, None };

enum class MsgButton {
    None = 0,
    Yes = 0x1,
    No = 0x2,
    OK = 0x4,
    Cancel = 0x8,
    Abort = 0x10,
    Retry = 0x20,
    Ignore = 0x40,
    All = 0x80,
    NoToAll = 0x100,
    YesToAll = 0x200,
    Help = 0x400,
};
Q_DECLARE_FLAGS(MsgButtons, MsgButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(MsgButtons)

// An open or save dialog as the program sets it up. The filter is written the way the
// program's dialogs name their file types: "Excel 4.0 Worksheet [*.xls]|*.xls|..."
// (pairs of caption and pattern separated by "|").
struct FileDialogSetup {
    QString filter;
    QString initialFolder; // empty: the dialog's own choice
    QString fileName;      // proposed file name ("*.xls" or a name)
    QString defaultSuffix; // added to a name typed without one; empty: nothing added
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A message with a type and a set of buttons; returns the button pressed (Esc gives
    // the cancel button: Cancel if present, else No, else OK).
    virtual MsgButton message(const QString& text, MsgType type, MsgButtons buttons) = 0;
    // Information message with the single button "OK".
    void information(const QString& text) { message(text, MsgType::Information, MsgButton::OK); }
    // One-line input: true and the entered text for "OK", false for "Peruuta" or Esc
    // (then `value` is left as it was).
    virtual bool input(const QString& title, const QString& prompt, QString& value) = 0;

    // The application's standard error box: an error that ended a command.
    virtual void error(const QString& text) = 0;
    // The platform's own, untranslated Yes / No / Cancel question.
    virtual MsgButton platformQuestion(const QString& text) = 0;

    // File dialogs: the chosen path, or nothing when cancelled.
    virtual std::optional<QString> openFile(const FileDialogSetup& setup) = 0;
    virtual std::optional<QString> saveFile(const FileDialogSetup& setup) = 0;
    // An open dialog in which several files may be chosen: the chosen paths, or none
    // when cancelled.
    virtual QStringList openFiles(const FileDialogSetup& setup) = 0;
    // The colour dialog, opened with `initial`; nothing when cancelled.
    virtual std::optional<QColor> pickColour(const QColor& initial) = 0;
};

// Which dialog a question is asked in: the program's own, or the platform's untranslated
// Yes / No / Cancel question.
enum class Asked { InProgramDialog, InPlatformDialog };

// Before a file is written over: "Tiedosto on jo olemassa, korvataanko PATH" with Yes, No
// and Cancel; true only for Yes.
bool replaceConfirmed(Dialogs& dialogs, const QString& path, Asked how);

// Button captions of the Finnish wording.
QString finnishCaption(MsgButton button);
