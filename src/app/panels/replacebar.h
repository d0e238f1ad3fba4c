#pragma once
// The find-and-replace bar above the catalogue grid ("Muokkaa" > "Etsi ja korvaa…",
// Ctrl+H): "Etsi:" and "Korvaa:", where to look, three options, the three buttons
// ("Etsi seuraava" Alt+E or Enter in "Etsi:", "Korvaa" Alt+K, "Korvaa kaikki" Alt+A)
// and a line that counts the matches while the user types and says what a
// replacement did. Esc closes it. It is no dialog: the grid beside it stays in reach.

#include "document/replace.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class ReplaceBar : public QWidget {
    Q_OBJECT
public:
    enum class Scope { Catalogue = 0, Column = 1, Selection = 2 };
    // How long after the last key the count is made.
    static constexpr int kPauseMs = 150;

    explicit ReplaceBar(QWidget* parent);

    QLineEdit* find = nullptr;
    QLineEdit* replacement = nullptr;
    QComboBox* scope = nullptr; // "Koko luettelo", "Valittu sarake", "Valinta"
    QCheckBox* matchCase = nullptr;
    QCheckBox* wholeCell = nullptr;
    QCheckBox* regex = nullptr;
    QPushButton* findNextButton = nullptr;
    QPushButton* replaceButton = nullptr;
    QPushButton* replaceAllButton = nullptr;
    QLabel* status = nullptr;        // the count, or what was replaced
    QLabel* shownRowsOnly = nullptr; // "vain näkyvät rivit" while a filter is on

    FindOptions options() const;
    Scope chosenScope() const;
    void setScope(Scope scope);

signals:
    // The search, the options or the scope changed (after a pause in the typing).
    void searchChanged();
    void findNextRequested();
    void replaceRequested();
    void replaceAllRequested();
    // Esc: the bar goes, and the grid gets the keyboard.
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTimer* pause_ = nullptr;
};
