#include "pictures/picturecopy.h"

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
        if (ch == u'?' || ch.isSurrogate() || fromCp1252(toCp1252(one)) != one)
            ch = u'_';
    }
    if (name.isEmpty())
        name = QStringLiteral("kuva");
    return name;
}

PictureCopies copyPictures(const QStringList& files, const QString& folder) {
    PictureCopies result;
    QStringList pictures;
    for (const QString& file : files)
        (isJpegFile(file) ? pictures : result.refused).append(file);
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
    for (const QString& file : pictures) {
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
