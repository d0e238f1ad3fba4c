/*
 * Lays out the settings form at fixed pixel positions and converts between its text fields and
 * colours. A colour goes in through showColour, which sets text and background together, and comes
 * out through currentColour, or as text through checkedTexts. An event filter on the four colour
 * fields turns a press and release into colourFieldClicked; saving and picking a colour are left
 * to the listeners.
 */
#include "app/panels/settingspanel.h"

#include "platform/convert.h"
#include "platform/formparts.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <array>

QString SettingsPanel::pictureFolderExample() {
    return QStringLiteral("Esim. ") + QDir::homePath() + QStringLiteral("/kokoelmo/kuvat/");
}

SettingsPanel::SettingsPanel(QWidget* parent)
    : TXiPanel(XiScheme::Desert, parent) {
    setObjectName(QStringLiteral("asetukset"));
    resize(385, 177);
    // The last number is the label's width, the room up to its field less a gap of 4: 128 - 16 - 4
    // = 108.
    QLabel* l6 = addLabel(QStringLiteral("Kuvien kansio:"), this, 16, 16, 16, 128 - 16 - 4);
    l6->setToolTip(pictureFolderExample());
    Edit1 = addEdit(this, {128, 16, 185, 21});
    Edit1->setToolTip(pictureFolderExample());
    addLabel(QStringLiteral("Tausta1:"), this, 16, 56, 16, 88 - 16 - 4);
    vari1 = addEdit(this, {88, 56, 89, 21});
    addLabel(QStringLiteral("Tausta2:"), this, 200, 56, 16, 272 - 200 - 4);
    vari2 = addEdit(this, {272, 56, 89, 21});
    addLabel(QStringLiteral("Kursori1:"), this, 16, 96, 16, 88 - 16 - 4);
    kursori1 = addEdit(this, {88, 96, 89, 21});
    addLabel(QStringLiteral("Kursori2:"), this, 200, 96, 16, 272 - 200 - 4);
    Kursori2 = addEdit(this, {272, 96, 89, 21});
    XiButton5 = addButton(QStringLiteral("Tallenna"), XiScheme::NeoRose, this, {32, 136, 75, 25});
    XiButton6 =
        addButton(QStringLiteral("Palauta oletukset"), XiScheme::Grass, this, {136, 136, 105, 25});
    XiButton7 = addButton(QStringLiteral("Poistu"), XiScheme::NeoSilver, this, {272, 136, 75, 25});
    // Only these four are watched. eventFilter casts what it watches to QLineEdit, so no other
    // kind of widget may be added here.
    for (QLineEdit* field : {vari1, vari2, kursori1, Kursori2})
        field->installEventFilter(this);
    Edit1->setAccessibleName(QStringLiteral("Kuvien kansio"));
    vari1->setAccessibleName(QStringLiteral("Tausta1, parillisten rivien väri"));
    vari2->setAccessibleName(QStringLiteral("Tausta2, parittomien rivien väri"));
    kursori1->setAccessibleName(QStringLiteral("Kursori1, valitun solun tekstin väri"));
    Kursori2->setAccessibleName(QStringLiteral("Kursori2, valitun solun taustaväri"));
}

// The array must keep the order that colourIndex gives the keys; an index past its end makes at()
// throw std::out_of_range.
QLineEdit* SettingsPanel::colourField(SettingKey colour) const {
    const std::array<QLineEdit*, kColourKeys.size()> fields{vari1, vari2, kursori1, Kursori2};
    return fields.at(colourIndex(colour));
}

// The background is more than decoration: typing changes the text alone, so currentColour can fall
// back on the colour last shown here.
void SettingsPanel::showColour(QLineEdit* field, int colour) {
    field->setText(colourText(colour));
    QPalette p = field->palette();
    p.setColor(QPalette::Base, colourFromRef(colour));
    field->setPalette(p);
}

QColor SettingsPanel::currentColour(const QLineEdit* field) {
    try {
        return colourFromRef(colourValue(field->text()));
    } catch (const ConversionError&) {
        return field->palette().color(QPalette::Base);
    }
}

// The loop wants only the exception: the first field that does not convert ends the call before
// any text is returned. The picture folder is not checked.
SettingsTexts SettingsPanel::checkedTexts() const {
    for (SettingKey key : kColourKeys)
        colourValue(colourField(key)->text());
    return {Edit1->text(), vari1->text(), vari2->text(), kursori1->text(), Kursori2->text()};
}

// A left press is remembered and its release compared with it. The second press of a double click
// comes as another event type, so a double click gives one signal, not two.
bool SettingsPanel::eventFilter(QObject* watched, QEvent* event) {
    // The field still gets the click itself (the caret, the focus).
    const bool press = event->type() == QEvent::MouseButtonPress;
    if (!press && event->type() != QEvent::MouseButtonRelease)
        return TXiPanel::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* field = static_cast<QLineEdit*>(watched);
    if (mouse->button() == Qt::LeftButton) {
        if (press) {
            pressedColourField_ = watched;
        } else if (pressedColourField_ == watched) {
            pressedColourField_ = nullptr;
            // The pressed field also receives a release made outside it; on a field 89 wide,
            // letting go at x = 100 cancels the click.
            if (field->rect().contains(mouse->position().toPoint()))
                emit colourFieldClicked(field);
        }
    }
    return TXiPanel::eventFilter(watched, event);
}
