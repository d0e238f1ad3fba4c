/*
 * Filters the viewport's drag events, judging each afresh by its file names and the row under the
 * pointer. A refused event is ignored and passed on; an accepted one becomes a copy, and a drop
 * also queues the callback.
 */
#include "pictures/picturedrop.h"

#include "pictures/picturenames.h"
#include "platform/droppedfiles.h"
#include "platform/stringgrid.h"

#include <QDropEvent>
#include <algorithm>

PictureDropTarget::PictureDropTarget(StringGrid* grid, std::function<void(int, QStringList)> drop)
    : QObject(grid->viewport())
    , grid_(grid)
    , drop_(std::move(drop)) {
    grid->viewport()->setAcceptDrops(true);
    grid->viewport()->installEventFilter(this);
}

bool PictureDropTarget::eventFilter(QObject*, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    // Enter and move events derive from QDropEvent, so one cast serves all three types.
    auto* drag = static_cast<QDropEvent*>(event);
    const QStringList files = droppedFiles(drag->mimeData(), OtherAddresses::PassOver);
    const int r = rowAt(drag->position().toPoint());
    // A row takes a drag that brings pictures; any other drag of files is the window's.
    const bool bringsPictures = std::any_of(files.begin(), files.end(), isPictureFileName);
    if (!bringsPictures || r < 1) {
        drag->ignore();
        return false;
    }
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
    // The lambda copies the row and the whole list, non-pictures included, because it runs after
    // this event has ended.
    if (type == QEvent::Drop)
        QMetaObject::invokeMethod(
            this, [this, r, files] { drop_(r, files); }, Qt::QueuedConnection);
    return true;
}

int PictureDropTarget::rowAt(QPoint viewportPos) const {
    int c = 0;
    int r = 0;
    // The event's position is relative to the viewport, while mouseToCell is asked in the grid's
    // coordinates.
    const QPoint pos = grid_->viewport()->mapTo(grid_, viewportPos);
    if (!grid_->mouseToCell(pos, c, r) || r >= grid_->rowCount())
        return -1;
    return r;
}
