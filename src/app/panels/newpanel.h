#pragma once
// The New panel (uusi): the size of the new catalogue, asked after "Uusi" has emptied
// it. "Ok" (XiButton4) runs the window's XiButton4Click.

#include "platform/xiwidgets.h"

class QLineEdit;

class NewPanel : public TXiPanel {
    Q_OBJECT
public:
    explicit NewPanel(QWidget* parent);

    QLineEdit* le1 = nullptr; // rows
    QLineEdit* le2 = nullptr; // columns
    TXiButton* XiButton4 = nullptr;
};
