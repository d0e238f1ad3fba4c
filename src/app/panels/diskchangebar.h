#pragma once
// The bar above the grid that tells that another program changed (or removed) the open
// catalogue's file: "Lataa uudelleen" reads the file again, "Pidä tämä versio" keeps the
// catalogue as it is here (Save then asks before it writes over the other version).

#include <QWidget>

class QLabel;
class QPushButton;

class DiskChangeBar : public QWidget {
    Q_OBJECT
public:
    explicit DiskChangeBar(QWidget* parent);

    // Shows the bar for the file named (its name alone), changed or removed.
    void tell(const QString& fileName, bool removed);

    QLabel* message = nullptr;
    QPushButton* reloadButton = nullptr; // "Lataa uudelleen": not for a removed file
    QPushButton* keepButton = nullptr;   // "Pidä tämä versio"
};
