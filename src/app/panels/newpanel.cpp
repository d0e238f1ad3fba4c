/*
 * Builds a small form with two number fields and an Ok button, and turns the typed text into a
 * size on request. The panel does not act on the button itself.
 */
#include "app/panels/newpanel.h"

#include "app/editing.h"

#include "platform/convert.h"
#include "platform/formparts.h"

#include <QLineEdit>

NewPanel::NewPanel(QWidget* parent)
    : TXiPanel(XiScheme::Silver, parent) {
    setObjectName(QStringLiteral("uusi"));
    resize(225, 113);
    addLabel(QStringLiteral("Rivejä:"), this, 16, 10, 13);
    le1 = addEdit(this, {16, 28, 89, 21}, QStringLiteral("30"));
    addLabel(QStringLiteral("Sarakkeita:"), this, 120, 10, 13);
    le2 = addEdit(this, {120, 28, 89, 21}, QStringLiteral("10"));
    XiButton4 = addButton(QStringLiteral("Ok"), XiScheme::NeoRose, this, {75, 72, 75, 25});
    le1->setAccessibleName(QStringLiteral("Rivejä"));
    le2->setAccessibleName(QStringLiteral("Sarakkeita"));
}

std::optional<NewCatalogueSize> NewPanel::checkedSize() const {
    const std::optional<int> cols = strToInt(le2->text());
    const std::optional<int> rows = strToInt(le1->text());
    // Both values are tested before they are dereferenced. The limits themselves are accepted: 5
    // rows and 5 columns pass, 4 in either field gives nothing.
    if (!cols || !rows || *cols < kLeastNewSize || *cols > kMostNewCols || *rows < kLeastNewSize ||
        *rows > kMostNewRows)
        return std::nullopt;
    return NewCatalogueSize{*rows, *cols};
}
