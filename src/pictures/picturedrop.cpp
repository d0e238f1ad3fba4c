/*
 * Watches a viewport's drag events through an event filter and turns a drop of pictures into a
 * call with a row and its files. Enter, move and drop go through the same test, so the cursor's
 * answer matches what a drop would do.
 */
#include "pictures/picturedrop.h"

#include "pictures/picturenames.h"
#include "platform/droppedfiles.h"
#include "platform/stringgrid.h"

#include <QDropEvent>
#include <algorithm>

namespace {
// The grid row under a point of the grid's viewport; 0 is the title row, -1 none.
int gridRowAt(const StringGrid* grid, QPoint viewportPos) {
    int c = 0;
    int r = 0;
    // mouseToCell is given the grid's own coordinates, not the viewport's.
    const QPoint pos = grid->viewport()->mapTo(grid, viewportPos);
    if (!grid->mouseToCell(pos, c, r) || r >= grid->rowCount())
        return -1;
    return r;
}
} // namespace

PictureDropTarget::PictureDropTarget(StringGrid* grid, std::function<void(int, QStringList)> drop)
    : PictureDropTarget(
          grid->viewport(), [grid](QPoint pos) { return gridRowAt(grid, pos); }, std::move(drop)) {}

// As a child of the viewport, the target is deleted with it.
PictureDropTarget::PictureDropTarget(QWidget* viewport, std::function<int(QPoint)> rowAt,
                                     std::function<void(int, QStringList)> drop)
    : QObject(viewport)
    , rowAt_(std::move(rowAt))
    , drop_(std::move(drop)) {
    viewport->setAcceptDrops(true);
    viewport->installEventFilter(this);
}

bool PictureDropTarget::eventFilter(QObject*, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    // Qt's drag enter and move events derive from QDropEvent, so one cast serves the three types.
    auto* drag = static_cast<QDropEvent*>(event);
    const QStringList files = droppedFiles(drag->mimeData(), OtherAddresses::PassOver);
    const int r = rowAt_(drag->position().toPoint());
    // A row takes a drag that brings pictures; any other drag of files is the window's.
    const bool bringsPictures = std::any_of(files.begin(), files.end(), isPictureFileName);
    // One picture name is enough, and the whole list is then passed on, other files included.
    if (!bringsPictures || r < 1) {
        drag->ignore();
        return false;
    }
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
    // The lambda holds its own copy of files, as the event is gone when the queued call runs.
    if (type == QEvent::Drop)
        QMetaObject::invokeMethod(
            this, [this, r, files] { drop_(r, files); }, Qt::QueuedConnection);
    return true;
}
