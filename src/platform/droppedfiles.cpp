/*
 * Collects the local paths among a drag's addresses; under RefuseTheDrag one other address
 * discards even the paths already gathered.
 */
#include "platform/droppedfiles.h"

#include <QMimeData>
#include <QUrl>

QStringList droppedFiles(const QMimeData* mime, OtherAddresses others) {
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
        else if (others == OtherAddresses::RefuseTheDrag)
            return {};
    }
    return files;
}
