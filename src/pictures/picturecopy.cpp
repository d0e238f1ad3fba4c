#include "pictures/picturecopy.h"

#include "catalogue/sums.h"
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

} // namespace

bool isJpegFile(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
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

PictureCopies copyPictures(const QStringList& files, const QString& folder) {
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
    for (const QString& file : pictures) {
        // A picture already in the folder under a name the panel finds is named as it is,
        // not copied beside itself.
        const QFileInfo info(file);
        const QString suffix = info.suffix().toLower();
        if (info.canonicalPath() + u'/' == canonicalDir && info.fileName().startsWith(prefix) &&
            (suffix == u"jpg" || suffix == u"jpeg") &&
            info.completeBaseName().size() > prefix.size() &&
            pictureNameFor(file) == info.completeBaseName()) {
            result.names.append(info.completeBaseName().mid(prefix.size()));
            continue;
        }
        const QString base = pictureNameFor(file);
        QString name = base;
        for (int n = 2;; ++n) {
            if (!taken(dir, lowerNames, prefix, name)) {
                // QFile::copy never replaces a file: one that appeared meanwhile only
                // moves the copy on to the next name.
                if (QFile::copy(file, dir + prefix + name + QStringLiteral(".jpg")))
                    break;
                if (!QFileInfo::exists(dir + prefix + name + QStringLiteral(".jpg"))) {
                    result.error = QStringLiteral("Kuvaa \"%1\" ei voi kopioida kuvakansioon.")
                                       .arg(QDir::toNativeSeparators(file));
                    result.notCopied = pictures.mid(pictures.indexOf(file));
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
