#include "app/panels/newpanel.h"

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
