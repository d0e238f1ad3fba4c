// The settings of the main window: the panel that sets the picture folder and the four
// colours, and the settings step of the show sequence that reads them from their file.

#include "app/panels/settingspanel.h"
#include "app/trahat.h"
#include "files/textfile.h"
#include "platform/convert.h"
#include "platform/xiwidgets.h"
#include "settings/appfolder.h"
#include "settings/settingsfile.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <array>

namespace {

// The state of a colour setting.
int& colourState(CellLook& look, SettingKey colour) {
    const std::array<int*, kColourKeys.size()> states{&look.BackColor1, &look.BackColor2,
                                                      &look.CursorColor1, &look.CursorColor2};
    return *states.at(colourIndex(colour));
}

// What reading the settings file changes in the window.
class WindowSettings : public SettingsSink {
public:
    WindowSettings(QString& pictureFolder, SettingsPanel& panel, CellLook& look)
        : pictureFolder_(pictureFolder)
        , panel_(panel)
        , look_(look) {}
    void setPictureFolder(const QString& folder) override { pictureFolder_ = folder; }
    void setColourText(SettingKey colour, const QString& text) override {
        // The field shows the text as read (its background stays); the colour takes it
        // only when it is a number, else the error ends the reading here.
        QLineEdit* field = panel_.colourField(colour);
        field->setText(text);
        colourState(look_, colour) = colourValue(field->text());
    }

private:
    QString& pictureFolder_;
    SettingsPanel& panel_;
    CellLook& look_;
};

} // namespace

void TRahat::connectSettings() {
    bind(asetuksetAction, &TRahat::asetuksiin);
    connect(asetukset->XiButton5, &QAbstractButton::clicked, this,
            [this] { command([this] { XiButton5Click(); }); });
    connect(asetukset->XiButton6, &QAbstractButton::clicked, this,
            [this] { command([this] { XiButton6Click(); }); });
    connect(asetukset->XiButton7, &QAbstractButton::clicked, this,
            [this] { command([this] { XiButton7Click(); }); });
    connect(asetukset, &SettingsPanel::colourFieldClicked, this,
            [this](QLineEdit* field) { command([this, field] { muutavari(field); }); });
}

void TRahat::readSettings() {
    std::optional<QByteArray> bytes = readFileIfExists(settingsFilePath());
    if (!bytes)
        return; // the first run: the start-up values stay
    WindowSettings sink(PictureFolder, *asetukset, look);
    applySettingsFile(*bytes, sink);
}

void TRahat::applyPictureFolderFallback() {
    if (PictureFolder.isEmpty() || !QDir(PictureFolder).exists())
        PictureFolder = pictureFallbackFolder();
}

void TRahat::asetuksiin() {
    asetukset->Edit1->setText(PictureFolder);
    for (SettingKey key : kColourKeys)
        SettingsPanel::showColour(asetukset->colourField(key), colourState(look, key));
    showCentred(asetukset);
}

void TRahat::muutavari(QLineEdit* field) {
    // The dialog opens with the colour chosen in it last, not the field's.
    std::optional<QColor> chosen = dialogs_.pickColor(lastPickedColour_);
    if (!chosen)
        return;
    lastPickedColour_ = *chosen;
    SettingsPanel::showColour(field, colorRef(*chosen));
}

void TRahat::XiButton5Click() {
    PictureFolder = asetukset->Edit1->text();
    writeWholeFile(settingsFilePath(), settingsFileBytes(asetukset->texts()));
    asetukset->hide();
    // The colours take their new values by reading the file back.
    lataa();
}

void TRahat::XiButton6Click() {
    for (SettingKey key : kColourKeys)
        SettingsPanel::showColour(asetukset->colourField(key), defaultColour(key));
}

void TRahat::XiButton7Click() {
    asetukset->hide();
}
