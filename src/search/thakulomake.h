#pragma once
// The search results window "Haku": the rows the all-at-once search found, in a grid
// of their own (`hakulista`) that the user may look at, edit, rearrange and save as a
// tab-separated catalogue file. It is created hidden with the main window, lives as
// long as it does, and is shown by the search; "Sulje" and the close box only hide it.
// The cells are copies: nothing done here changes the catalogue.

#include "platform/stringgrid.h"

#include <QMainWindow>

class Dialogs;
class QAction;
class QMenuBar;

class Thakulomake : public QMainWindow {
    Q_OBJECT
public:
    // The outer size of the window, frame included.
    static constexpr int kOuterWidth = 763;
    static constexpr int kOuterHeight = 368;

    explicit Thakulomake(Dialogs& dialogs, QWidget* parent = nullptr);

    StringGrid* hakulista = nullptr;
    QMenuBar* valikko = nullptr;
    QAction* saveAction = nullptr;  // "Tallenna nimellä.."
    QAction* closeAction = nullptr; // "Sulje"

    // What the search does with the window once the grid is emptied: shows it (and
    // brings it to the front) and gives the grid the font size s with the row height
    // that goes with it.
    void showResults(int fontSize);

    // "Tallenna nimellä..": the results as a tab-separated catalogue file.
    void tallennahaku();
    // "Sulje": hides the window; the results stay in the grid.
    void hakupois();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Dialogs& dialogs_;
    bool shownOnce_ = false;
};
