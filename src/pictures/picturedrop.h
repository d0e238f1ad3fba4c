#pragma once
// Photos dropped from a file manager onto a row of the catalogue: a row of the grid, or
// a tile of the gallery.

#include <QObject>
#include <QStringList>
#include <functional>

class QPoint;
class QWidget;
class StringGrid;

// Takes drags of files that bring pictures over the grid's data rows (its viewport), and
// hands a drop (the row and the local files) to `drop` once the drop is over, so that no
// message box opens inside the drag. Any other drag of files (a catalogue to open) is
// left to the window. Lives as long as the grid's viewport.
class PictureDropTarget : public QObject {
public:
    PictureDropTarget(StringGrid* grid, std::function<void(int, QStringList)> drop);
    // Over any view of the rows: `rowAt` tells the grid row under a point of `viewport`
    // (0 the title row, -1 none).
    PictureDropTarget(QWidget* viewport, std::function<int(QPoint)> rowAt,
                      std::function<void(int, QStringList)> drop);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<int(QPoint)> rowAt_;
    std::function<void(int, QStringList)> drop_;
};
