#pragma once
// The value list of one column: its distinct texts, each with a checkbox and the number
// of rows holding it, "(Kaikki)" over them all, "(Tyhjät)" for the empty cells, and a
// box that narrows the list. "OK" tells the texts left checked.

#include <QWidget>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class ValueList : public QWidget {
    Q_OBJECT
public:
    explicit ValueList(QWidget* parent);

    QLineEdit* search = nullptr;
    QListWidget* list = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

    // The column's values with their counts (Windows-1252, "" the empty cells), and
    // those checked now (all of them when the column has no filter).
    void setValues(int col, const QString& title,
                   const std::vector<std::pair<std::string, int>>& values,
                   const std::set<std::string>* checked);
    int column() const { return col_; }
    // The values checked; every value when all are.
    std::set<std::string> checkedValues() const;
    bool allChecked() const;

signals:
    void accepted();

private:
    void itemChanged(QListWidgetItem* item);
    void narrow(const QString& text);

    int col_ = 0;
    bool updating_ = false;
};
