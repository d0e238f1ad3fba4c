/*
 * Lays out a message and two buttons in one row, with the message taking the spare width. The
 * caller fills the bar in and shows it through tell(), which may be called again while the bar is
 * up. Nothing here connects the buttons, so what a press does, hiding the bar included, is decided
 * outside this class.
 */
#include "app/panels/diskchangebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

DiskChangeBar::DiskChangeBar(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("diskChangeBar"));
    setAccessibleName(QStringLiteral("Tiedosto muuttui"));
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 8, 3);
    message = new QLabel(this);
    message->setObjectName(QStringLiteral("diskChangeMessage"));
    reloadButton = new QPushButton(QStringLiteral("Lataa uudelleen"), this);
    keepButton = new QPushButton(QStringLiteral("Pidä tämä versio"), this);
    for (QPushButton* button : {reloadButton, keepButton})
        button->setAutoDefault(false);
    layout->addWidget(message, 1);
    layout->addWidget(reloadButton);
    layout->addWidget(keepButton);
}

void DiskChangeBar::tell(const QString& fileName, bool removed) {
    message->setText(
        removed ? QStringLiteral("Toinen ohjelma on poistanut tiedoston %1. "
                                 "Tallenna luettelo, jottei se katoa.")
                      .arg(fileName)
                : QStringLiteral("Toinen ohjelma on muuttanut tiedostoa %1.").arg(fileName));
    // Set in both directions on each call, so that a change told after a removal brings the button
    // back.
    reloadButton->setVisible(!removed);
    show();
}
