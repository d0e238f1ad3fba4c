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
        // only when it is a number. A damaged value is skipped, so that it cannot keep
        // the rest of the file, the file list and the folder fallback from loading; the
        // first such error is reported once the start-up steps are done.
        QLineEdit* field = panel_.colourField(colour);
        field->setText(text);
        try {
            colourState(look_, colour) = colourValue(field->text());
        } catch (const ConversionError& e) {
            note(QString::fromStdString(e.what()));
        }
    }
    void refuseTooLong(SettingKey key) override { note(tooLongSettingText(key)); }

    std::optional<QString> firstError;

private:
    void note(const QString& error) {
        if (!firstError)
            firstError = error;
    }

    QString& pictureFolder_;
    SettingsPanel& panel_;
    CellLook& look_;
};

} // namespace

void TRahat::connectSettings() {
    bind(settingsAction, &TRahat::asetuksiin);
    connect(asetukset->XiButton5, &QAbstractButton::clicked, this,
            [this] { command([this] { XiButton5Click(); }); });
    connect(asetukset->XiButton6, &QAbstractButton::clicked, this,
            [this] { command([this] { XiButton6Click(); }); });
    connect(asetukset->XiButton7, &QAbstractButton::clicked, this,
            [this] { command([this] { XiButton7Click(); }); });
    connect(asetukset, &SettingsPanel::colourFieldClicked, this,
            [this](QLineEdit* field) { command([this, field] { muutavari(field); }); });
}

std::optional<QString> TRahat::readSettings() {
    std::optional<QByteArray> bytes;
    try {
        bytes = readFileIfExists(settingsFilePath(), kMostSettingsFileBytes);
    } catch (const PlatformError& e) {
        return e.text(); // the start-up values stay
    }
    if (!bytes)
        return std::nullopt; // the first run: the start-up values stay
    WindowSettings sink(PictureFolder, *asetukset, look);
    applySettingsFile(*bytes, sink);
    return sink.firstError;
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
    // The dialog opens on the clicked field's colour: a colour is most often changed a
    // little, and the field's is the one the user sees.
    std::optional<QColor> chosen = dialogs_.pickColour(SettingsPanel::currentColour(field));
    if (!chosen)
        return;
    SettingsPanel::showColour(field, colourRef(*chosen));
}

void TRahat::XiButton5Click() {
    // A colour that is no number would be refused at every later start: it is refused
    // here with the same message, and nothing is written.
    const SettingsTexts texts = asetukset->checkedTexts();
    PictureFolder = texts.pictureFolder;
    writeWholeFile(settingsFilePath(), settingsFileBytes(texts));
    asetukset->hide();
    // The colours take their new values by reading the file back, as at the start.
    runShowSequence();
}

void TRahat::XiButton6Click() {
    for (SettingKey key : kColourKeys)
        SettingsPanel::showColour(asetukset->colourField(key), defaultColour(key));
}

void TRahat::XiButton7Click() {
    asetukset->hide();
}
