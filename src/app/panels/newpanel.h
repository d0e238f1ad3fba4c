#pragma once
// The New panel (uusi): the size of the new catalogue, asked after "Uusi" has emptied
// it. "Ok" (XiButton4) runs the window's XiButton4Click, which takes the
// checked size.

#include "platform/xiwidgets.h"

#include <optional>

class QLineEdit;

// The size of a new catalogue, in data rows and data columns.
struct NewCatalogueSize {
    int rows = 0;
    int cols = 0;
};

class NewPanel : public TXiPanel {
    Q_OBJECT
public:
    explicit NewPanel(QWidget* parent);

    QLineEdit* le1 = nullptr; // rows
    QLineEdit* le2 = nullptr; // columns
    TXiButton* XiButton4 = nullptr;

    // The size typed, when both are whole numbers within what a new catalogue may have
    // (5 to 16380 rows, 5 to 254 columns); nothing otherwise.
    std::optional<NewCatalogueSize> checkedSize() const;
};
