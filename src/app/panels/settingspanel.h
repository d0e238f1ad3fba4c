#pragma once
// The settings panel (asetukset): the picture folder and the four colours, each colour
// field showing its colour as text and as its background. A click on a colour field
// (the left button pressed and released on it) is told by colourFieldClicked; the
// window's handlers run "Tallenna" (XiButton5), "Palauta oletukset" (XiButton6) and
// "Poistu" (XiButton7).

#include "platform/xiwidgets.h"
#include "settings/settingsfile.h"

class QLineEdit;

class SettingsPanel : public TXiPanel {
    Q_OBJECT
public:
    explicit SettingsPanel(QWidget* parent);

    QLineEdit* Edit1 = nullptr; // picture folder
    QLineEdit* vari1 = nullptr;
    QLineEdit* vari2 = nullptr;
    QLineEdit* kursori1 = nullptr;
    QLineEdit* Kursori2 = nullptr;
    TXiButton* XiButton5 = nullptr; // "Tallenna"
    TXiButton* XiButton6 = nullptr; // "Palauta oletukset"
    TXiButton* XiButton7 = nullptr; // "Poistu"

    // The hint of the picture folder: an example folder in the user's home folder, with
    // the slash at the end that the folder needs.
    static QString pictureFolderExample();
    // The field of a colour setting (never SettingKey::PictureFolder).
    QLineEdit* colourField(SettingKey colour) const;
    // Shows a colour in its field as text and as the field's background.
    static void showColour(QLineEdit* field, int colour);
    // The colour a field stands for: the one its text names, or, while the text names
    // none (a value half typed), the one its background shows.
    static QColor currentColour(const QLineEdit* field);
    // The texts of the fields, as they are written to the settings file, once every
    // colour field holds a number; a colour that is no number raises the conversion's
    // ConversionError, as it would at every later start.
    SettingsTexts checkedTexts() const;

signals:
    void colourFieldClicked(QLineEdit* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* pressedColourField_ = nullptr; // a click is a press and a release on it
};
