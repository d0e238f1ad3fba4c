#include "pictures/picturecopy.h"

#include "catalogue/sums.h"
#include "files/filebytes.h"
#include "pictures/picturenames.h"
#include "platform/convert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

namespace {

// Whether a picture of that name is in the folder (lowerNames: its entries in lower
// case), as the panel would find it: NAME.jpg or NAME.jpeg in any case. Case is ignored
// in the name too, so that a copy never sits beside a name that differs only in case.
bool taken(const QString& dir, const QSet<QString>& lowerNames, const QString& prefix,
           const QString& name) {
    const QString file = (prefix + name).toLower();
    return lowerNames.contains(file + QStringLiteral(".jpg")) ||
           lowerNames.contains(file + QStringLiteral(".jpeg")) ||
           QFileInfo::exists(dir + prefix + name + QStringLiteral(".jpg"));
}

QString cannotCopy(const QString& file) {
    return QStringLiteral("Kuvaa \"%1\" ei voi kopioida kuvakansioon.")
        .arg(QDir::toNativeSeparators(file));
}

enum class CopyEnd { Copied, Failed, Stopped };

// Copies the file at `from` whole into `to`, a new temporary file, a piece at a time,
// adding each piece to done and telling progress. A file that grows past the size a
// picture may have while it is read is not copied.
CopyEnd copyToTemporary(const QString& from, QTemporaryFile& to, qint64& done, qint64 total,
                        const PictureCopyProgress& progress) {
    constexpr qint64 kPieceBytes = qint64{1} << 20;
    QFile in(from);
    try {
        openForReading(in);
    } catch (const PlatformError&) {
        return CopyEnd::Failed;
    }
    if (!to.open())
        return CopyEnd::Failed;
    QByteArray piece(kPieceBytes, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const qint64 n = in.read(piece.data(), piece.size());
        if (n < 0 || (copied += n) > kMostPictureBytes)
            return CopyEnd::Failed;
        if (n == 0)
            break;
        if (to.write(piece.constData(), n) != n)
            return CopyEnd::Failed;
        done += n;
        if (progress && !progress(done, total))
            return CopyEnd::Stopped;
    }
    // The copy keeps the original's permissions, as a file manager's copy does.
    if (!to.flush() || !to.setPermissions(in.permissions()))
        return CopyEnd::Failed;
    return CopyEnd::Copied;
}

} // namespace

bool isJpegFile(const QString& path) {
    QFile file(path);
    try {
        openForReading(file);
    } catch (const PlatformError&) {
        return false;
    }
    const QByteArray start = file.read(3);
    return start == QByteArrayLiteral("\xFF\xD8\xFF");
}

QString pictureNameFor(const QString& path) {
    const QString fileName = QFileInfo(path).fileName();
    const qsizetype dot = fileName.lastIndexOf(u'.');
    QString name = dot > 0 ? fileName.left(dot) : fileName;
    for (QChar& ch : name) {
        const QString one(ch);
        // "?" separates the names in a cell; a control character (a TAB, a line break)
        // would break the cell's text in a copy or a file; "~" is kept from names that
        // read as backups.
        if (ch == u'?' || ch == u'~' || ch.category() == QChar::Other_Control || ch.isSurrogate() ||
            fromCp1252(toCp1252(one)) != one)
            ch = u'_';
    }
    if (name.isEmpty())
        name = QStringLiteral("kuva");
    // A cell holding a marker alone is read as the marker, not as a picture's name.
    const std::string bytes = toCp1252(name);
    if (bytes == kSumMarker || bytes == kLineMarker)
        name[0] = u'_';
    return name;
}

PictureCopies copyPictures(const QStringList& files, const QString& folder,
                           const PictureCopyProgress& progress) {
    PictureCopies result;
    QStringList pictures;
    for (const QString& file : files) {
        if (QFileInfo(file).size() > kMostPictureBytes)
            result.tooLarge.append(file);
        else
            (isJpegFile(file) ? pictures : result.refused).append(file);
    }
    if (pictures.isEmpty())
        return result;

    // The folder the copies go into, and what their names start with there: a plain
    // prefix ("/home/u/kuvat" + "auto") puts them into its parent folder, named as the
    // panel looks for them.
    const QString path = pictureFolderPrefix(folder);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString dir = slash >= 0 ? path.left(slash + 1) : QStringLiteral("./");
    const QString prefix = path.mid(slash + 1);
    if (!QFileInfo(dir).isDir()) {
        result.error =
            QStringLiteral("Kuvakansiota \"%1\" ei ole.").arg(QDir::toNativeSeparators(dir));
        return result;
    }
    {
        // Whether the folder can be written shows only by writing: permissions tell
        // nothing of a read-only disk, nor of root.
        QTemporaryFile probe(dir + QStringLiteral(".kokoelmo-XXXXXX"));
        if (!probe.open()) {
            result.error = QStringLiteral("Kuvakansioon \"%1\" ei voi kirjoittaa: %2")
                               .arg(QDir::toNativeSeparators(dir), probe.errorString());
            return result;
        }
    }

    QSet<QString> lowerNames;
    for (const QString& name : QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System))
        lowerNames.insert(name.toLower());
    const QString canonicalDir = QFileInfo(dir).canonicalFilePath() + u'/';
    qint64 total = 0;
    for (const QString& file : pictures)
        total += QFileInfo(file).size();
    qint64 done = 0;
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const QString& file = pictures[i];
        // A picture already in the folder under a name the panel finds is named as it is,
        // not copied beside itself.
        const QFileInfo info(file);
        const QString suffix = info.suffix().toLower();
        if (info.canonicalPath() + u'/' == canonicalDir && info.fileName().startsWith(prefix) &&
            (suffix == u"jpg" || suffix == u"jpeg") &&
            info.completeBaseName().size() > prefix.size() &&
            pictureNameFor(file) == info.completeBaseName()) {
            result.names.append(info.completeBaseName().mid(prefix.size()));
            done += info.size();
            continue;
        }
        QTemporaryFile copy(dir + QStringLiteral(".kokoelmo-XXXXXX"));
        const CopyEnd end = (progress && !progress(done, total))
                                ? CopyEnd::Stopped
                                : copyToTemporary(file, copy, done, total, progress);
        if (end != CopyEnd::Copied) {
            if (end == CopyEnd::Stopped)
                result.cancelled = true;
            else
                result.error = cannotCopy(file);
            result.notCopied = pictures.mid(i);
            return result;
        }
        const QString base = pictureNameFor(file);
        QString name = base;
        for (int n = 2;; ++n) {
            if (!taken(dir, lowerNames, prefix, name)) {
                // Renaming never replaces a file: one that appeared meanwhile only moves
                // the copy on to the next name.
                const QString target = dir + prefix + name + QStringLiteral(".jpg");
                if (copy.rename(target)) {
                    // Renamed, the copy is no temporary file any more.
                    copy.setAutoRemove(false);
                    break;
                }
                if (!QFileInfo::exists(target)) {
                    result.error = cannotCopy(file);
                    result.notCopied = pictures.mid(i);
                    return result;
                }
            }
            name = QStringLiteral("%1 (%2)").arg(base).arg(n);
        }
        lowerNames.insert((prefix + name + QStringLiteral(".jpg")).toLower());
        result.names.append(name);
    }
    return result;
}
