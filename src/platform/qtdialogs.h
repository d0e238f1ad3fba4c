#pragma once
// The program's dialogs on Qt. Messages, questions and the input dialog have the
// Kokoelmo look: Finnish wording, no frame (so the titles are never on screen, though
// each dialog carries one), a Sky gradient panel with gradient buttons, "Tahoma" 10 pt
// bold, the text in dark blue, centred on the screen. Enter presses the default
// button (or the focused one), Esc the cancel button.
//
// The file dialogs are Qt's own widget dialogs, the colour dialog Qt's colour dialog.
// Every dialog is modal and parented to the active window.

#include "platform/dialogs.h"

#include <QList>
#include <functional>

class QDialog;

// The buttons of a set in the order a dialog shows them, left to right: Yes, No, OK,
// Cancel, Abort, Retry, Ignore, All, No to all, Yes to all, Help.
QList<MsgButton> buttonOrder(MsgButtons buttons);
// The button Enter presses: OK if present, else Yes, else None.
MsgButton defaultButton(MsgButtons buttons);
// The button Esc presses: Cancel if present, else No, else OK, else None (then Esc
// does nothing and the user must pick a button).
MsgButton cancelButton(MsgButtons buttons);
// "Varoitus", "Virhe", "Tiedote", "Varmistus"; a message without a type takes the
// application's name.
QString dialogTitle(MsgType type);

// A filter as the program writes it, "Caption|*.a;*.b|Caption 2|*.c", as Qt's name
// filters: "Caption (*.a *.b);;Caption 2 (*.c)". A caption without a pattern is left out.
QString qtNameFilters(const QString& filter);
// A default extension as the program writes it ("*.xls", ".xls" or "xls") as Qt's
// default suffix ("xls").
QString qtDefaultSuffix(const QString& extension);

// Installs Qt's own texts in Finnish (the file and colour dialogs' buttons, labels and
// menus) for the rest of the application's life, from the translations that Qt installs
// (Debian's qt6-translations-l10n), whatever language the system is set to. False when
// they are not installed: the dialogs then speak English.
bool installQtFinnish();

class QtDialogs : public Dialogs {
public:
    // Called with each dialog once it is on screen and waiting for its answer (from
    // inside the dialog's own event loop), so that a test can look at the real dialog
    // and answer it with keys or clicks. Empty: no hook. Tests only.
    using ShowHook = std::function<void(QDialog*)>;
    static void setShowHook(ShowHook hook);

    // An empty set of buttons shows "OK": a dialog without buttons could not be closed.
    MsgButton message(const QString& text, MsgType type, MsgButtons buttons) override;
    bool input(const QString& title, const QString& prompt, QString& value) override;
    void error(const QString& text) override;
    MsgButton platformQuestion(const QString& text) override;
    // An open dialog returns an existing file only. In the save dialog a name that is a
    // pattern ("*.xls", as proposed at first) is never returned: pressing "Save" with a
    // pattern in the name box shows the files it matches, as the platform's dialogs do.
    // The save dialog asks nothing about overwriting: the program asks for itself.
    std::optional<QString> openFile(const FileDialogSetup& setup) override;
    QStringList openFiles(const FileDialogSetup& setup) override;
    std::optional<QString> saveFile(const FileDialogSetup& setup) override;
    std::optional<QColor> pickColour(const QColor& initial) override;

private:
    std::optional<QString> fileDialog(const FileDialogSetup& setup, bool save,
                                      QStringList* many = nullptr);
};
