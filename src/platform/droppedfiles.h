#pragma once
// The files a drag from a file manager carries (text/uri-list).

#include <QStringList>

class QMimeData;

// What becomes of a drag that carries other addresses besides local files (a web
// address): the drag is no drag of files and gives none, or its local files are taken
// and the rest passed over.
enum class OtherAddresses { RefuseTheDrag, PassOver };

// The local files of a drag, in its order; none when it carries no addresses.
QStringList droppedFiles(const QMimeData* mime, OtherAddresses others);
