#pragma once
// "Liitä toisesta luettelosta…": the incoming file's columns beside the catalogue's, the
// key columns and what a duplicate does, a preview of the first rows as they will land and
// a line saying what will happen. "Liitä" (Enter) accepts, Esc cancels; the plan is the
// document's to apply (document/append.h).

#include "document/append.h"

#include <QDialog>

class GridModel;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

class AppendDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPreviewRows = 20;

    AppendDialog(const GridModel& catalogue, const GridModel& incoming, QWidget* parent);

    // One row per incoming column: its title, the combo box of its target ("Uusi sarake",
    // "Ohita" or a catalogue column), and whether it is a key column (checkable).
    QTableWidget* columns = nullptr;
    QComboBox* duplicates = nullptr; // "Ohita", "Täydennä tyhjät", "Lisää silti"
    QTableWidget* preview = nullptr;
    QLabel* summary = nullptr;
    QPushButton* appendButton = nullptr; // "Liitä"

    // The combo box of incoming column c (1 ..).
    QComboBox* targetBox(int c) const;
    void setKey(int c, bool key);

    AppendOptions options() const;
    const AppendPlan& plan() const { return plan_; }

private:
    void update();

    const GridModel& catalogue_;
    const GridModel& incoming_;
    AppendPlan plan_;
};

// "Etsi kaksoiskappaleet…": the catalogue's columns to check as the key; "Etsi" (Enter)
// accepts, Esc cancels.
class KeyColumnsDialog : public QDialog {
    Q_OBJECT
public:
    KeyColumnsDialog(const GridModel& catalogue, QWidget* parent);

    QTableWidget* list = nullptr; // one checkable row per data column
    void setKey(int c, bool key);
    std::vector<int> keys() const;
};
