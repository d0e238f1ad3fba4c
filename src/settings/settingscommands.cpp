// The settings of the main window: the panel that sets the picture folder and the four
// colours, and the settings step of the show sequence that reads them from their file.

#include "app/trahat.h"
#include "platform/convert.h"
#include "platform/xiwidgets.h"
#include "settings/appfolder.h"
#include "settings/settingsfile.h"
#include "settings/textfile.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>

namespace {

constexpr SettingKey kColourKeys[] = {SettingKey::BackColor1, SettingKey::BackColor2,
                                      SettingKey::CursorColor1, SettingKey::CursorColor2};

// What reading the settings file changes in the window.
class WindowSettings : public SettingsSink {
public:
    explicit WindowSettings(TRahat& window)
        : w_(window) {}
    void setPictureFolder(const QString& folder) override { w_.PictureFolder = folder; }
    void setColourText(SettingKey colour, const QString& text) override {
        // The field shows the text as read (its background stays); the colour takes it
        // only when it is a number, else the error ends the reading here.
        QLineEdit* field = w_.colourField(colour);
        field->setText(text);
        w_.colourState(colour) = colourValue(field->text());
    }

private:
    TRahat& w_;
};

} // namespace

void TRahat::connectSettings() {
    bind(asetuksetAction, &TRahat::asetuksiin);
    connect(XiButton5, &QAbstractButton::clicked, this,
            [this] { command([this] { XiButton5Click(); }); });
    connect(XiButton6, &QAbstractButton::clicked, this,
            [this] { command([this] { XiButton6Click(); }); });
    connect(XiButton7, &QAbstractButton::clicked, this,
            [this] { command([this] { XiButton7Click(); }); });
    // A click on a colour field picks its colour (see eventFilter).
    for (SettingKey key : kColourKeys)
        colourField(key)->installEventFilter(this);
}

QLineEdit* TRahat::colourField(SettingKey colour) const {
    switch (colour) {
    case SettingKey::BackColor1:
        return vari1;
    case SettingKey::BackColor2:
        return vari2;
    case SettingKey::CursorColor1:
        return kursori1;
    case SettingKey::CursorColor2:
        return Kursori2;
    case SettingKey::PictureFolder:
        break;
    }
    return nullptr;
}

int& TRahat::colourState(SettingKey colour) {
    switch (colour) {
    case SettingKey::BackColor1:
        return BackColor1;
    case SettingKey::BackColor2:
        return BackColor2;
    case SettingKey::CursorColor1:
        return CursorColor1;
    case SettingKey::CursorColor2:
    case SettingKey::PictureFolder:
        break;
    }
    return CursorColor2;
}

void TRahat::showColour(QLineEdit* field, int colour) {
    field->setText(colourText(colour));
    QPalette p = field->palette();
    p.setColor(QPalette::Base, colorFromRef(colour));
    field->setPalette(p);
}

void TRahat::readSettings() {
    std::optional<QByteArray> bytes = readFileIfExists(settingsFilePath());
    if (!bytes)
        return; // the first run: the start-up values stay
    WindowSettings sink(*this);
    applySettingsFile(*bytes, sink);
}

void TRahat::applyPictureFolderFallback() {
    if (PictureFolder.isEmpty() || !QDir(PictureFolder).exists())
        PictureFolder = pictureFallbackFolder();
}

void TRahat::asetuksiin() {
    Edit1->setText(PictureFolder);
    for (SettingKey key : kColourKeys)
        showColour(colourField(key), colourState(key));
    showCentred(asetukset);
}

void TRahat::muutavari(QLineEdit* field) {
    // The dialog opens with the colour chosen in it last, not the field's.
    std::optional<QColor> chosen = dialogs_.pickColor(lastPickedColour_);
    if (!chosen)
        return;
    lastPickedColour_ = *chosen;
    showColour(field, colorRef(*chosen));
}

void TRahat::XiButton5Click() {
    PictureFolder = Edit1->text();
    writeWholeFile(settingsFilePath(),
                   settingsFileBytes({Edit1->text(), vari1->text(), vari2->text(), kursori1->text(),
                                      Kursori2->text()}));
    asetukset->hide();
    // The colours take their new values by reading the file back.
    lataa();
}

void TRahat::XiButton6Click() {
    for (SettingKey key : kColourKeys)
        showColour(colourField(key), defaultColour(key));
}

void TRahat::XiButton7Click() {
    asetukset->hide();
}
