#pragma once
// Photos dropped from a file manager onto a row of the catalogue grid.

#include <QObject>
#include <QStringList>
#include <functional>

class StringGrid;

// Takes drags of files that bring pictures over the grid's data rows (its viewport), and
// hands a drop (the row and the local files) to `drop` once the drop is over, so that no
// message box opens inside the drag. Any other drag of files (a catalogue to open) is
// left to the window. Lives as long as the grid's viewport.
class PictureDropTarget : public QObject {
public:
    PictureDropTarget(StringGrid* grid, std::function<void(int, QStringList)> drop);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The grid row under a point of the viewport; 0 is the title row, -1 none.
    int rowAt(QPoint viewportPos) const;

    StringGrid* grid_;
    std::function<void(int, QStringList)> drop_;
};
