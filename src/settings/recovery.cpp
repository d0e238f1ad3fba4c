/*
 * Keeps a locked copy of unsaved work on disk and, at a later start, finds the copies whose owner
 * has ended. The files of one copy share a base name and differ in their suffix; the lock decides
 * who may touch them. RecoveryCopy takes its lock before its first write and holds it from then
 * on, so findLeftCopies and removeCrashLeftovers, which try the same lock, pass over a live
 * program's files. A found copy carries its lock along in a LeftCopy until it is discarded, moved
 * aside or destroyed.
 */
#include "settings/recovery.h"

#include "files/filebytes.h"
#include "files/textfile.h"
#include "files/worksheet.h"
#include "files/worksheetreader.h"
#include "platform/gridmodel.h"
#include "platform/handler.h"
#include "platform/safefiles.h"
#include "settings/appfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <algorithm>

namespace {

// A static inside a function is built at its first use, so the override works even when asked for
// while other statics are being set up.
QString& folderOverride() {
    static QString folder;
    return folder;
}

const QString kWorksheet = QStringLiteral(".xls");
const QString kInfo = QStringLiteral(".tiedot");
const QString kLock = QStringLiteral(".lukko");
const QString kAside = QStringLiteral(".vahingoittunut");

// A side file is a few short lines; a larger one is no side file of ours.
constexpr qint64 kMostInfoBytes = 16 << 10;

void makeFolder(const QString& folder) {
    if (!makePrivateFolder(folder))
        throw fileError(FileStep::CreateFolder, folder);
}

} // namespace

QString recoveryFolder() {
    if (!folderOverride().isEmpty())
        return folderOverride();
    // The copies hold the user's work: a folder that another user could write to, or a
    // link that leads elsewhere, is passed over for the next one, made where missing.
    const QString home = QDir::homePath();
    const QString candidates[] = {
        desktopFolder("XDG_STATE_HOME", QStringLiteral("/.local/state")) +
            QStringLiteral("/kokoelmo"),
        home + QStringLiteral("/.local/state/kokoelmo"),
        desktopFolder("XDG_DATA_HOME", QStringLiteral("/.local/share")) +
            QStringLiteral("/kokoelmo/palautus"),
    };
    for (const QString& folder : candidates) {
        const QFileInfo info(folder);
        // The link test matters for a dangling link: exists() follows it and reports false, which
        // alone would make it pass for a missing folder.
        if (isPrivateFolder(folder) || (!info.exists() && !info.isSymLink()))
            return folder + u'/';
    }
    // With every candidate refused, the first is still named. Nothing is written there unchecked:
    // RecoveryCopy::write goes through makeFolder, which throws when makePrivateFolder reports
    // failure.
    return candidates[0] + u'/';
}

void setRecoveryFolderOverride(const QString& folder) {
    folderOverride() = folder;
}

// ---- the side file -----------------------------------------------------------------

namespace {

// The encodings' names in the side file.
struct EncodingName {
    CsvDialect::Encoding encoding;
    const char* name;
};
constexpr EncodingName kEncodingNames[] = {
    {CsvDialect::Encoding::Utf8WithMark, "utf-8-bom"},
    {CsvDialect::Encoding::Utf8, "utf-8"},
    {CsvDialect::Encoding::Windows1252, "windows-1252"},
    {CsvDialect::Encoding::Utf16LE, "utf-16le"},
    {CsvDialect::Encoding::Utf16BE, "utf-16be"},
    {CsvDialect::Encoding::Utf32LE, "utf-32le"},
    {CsvDialect::Encoding::Utf32BE, "utf-32be"},
};

QString encodingName(CsvDialect::Encoding encoding) {
    for (const EncodingName& e : kEncodingNames) {
        if (e.encoding == encoding)
            return QString::fromLatin1(e.name);
    }
    // An encoding outside the table gives an empty value, which matches no name on reading, so the
    // default encoding stays.
    return {};
}

// The separators a .csv file is read with; anything else is no dialect of ours.
bool isCsvSeparator(int byte) {
    return byte == ';' || byte == ',' || byte == '\t';
}

} // namespace

QByteArray recoveryInfoBytes(const RecoveryInfo& info) {
    // Values are percent-encoded: a file name may hold a line break.
    auto line = [](const char* key, const QString& value) {
        // Encoding also covers "=" and "%": the title "a=b" is written as "otsikko=a%3Db", so the
        // first "=" of a line is the one that ends the key.
        return QByteArray(key) + '=' + value.toUtf8().toPercentEncoding() + '\n';
    };
    return line("tiedosto", info.fileName) + line("otsikko", info.title) +
           line("fontti", QString::number(info.fontSize)) +
           line("aika", info.time.toString(Qt::ISODateWithMs)) +
           line("koko", QString::number(info.fileSize)) +
           line("muutettu", info.fileModified.toString(Qt::ISODateWithMs)) +
           line("erotin", QString::number(int(info.csvDialect.separator))) +
           line("merkisto", encodingName(info.csvDialect.encoding));
}

// Undoes recoveryInfoBytes line by line, in any order of keys. Lines without "=" and unknown keys
// are skipped, and a missing key leaves its field at the default. A separator written as
// "erotin=59" comes back as ";", while a number that is no accepted separator is ignored.
RecoveryInfo parseRecoveryInfo(const QByteArray& bytes) {
    RecoveryInfo info;
    for (const QByteArray& line : readTextLines(bytes)) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq);
        const QString value = QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(eq + 1)));
        if (key == "tiedosto")
            info.fileName = value;
        else if (key == "otsikko")
            info.title = value;
        else if (key == "fontti")
            info.fontSize = value.toInt();
        else if (key == "aika")
            info.time = QDateTime::fromString(value, Qt::ISODateWithMs);
        else if (key == "koko")
            info.fileSize = value.toLongLong();
        else if (key == "muutettu")
            info.fileModified = QDateTime::fromString(value, Qt::ISODateWithMs);
        else if (key == "erotin" && isCsvSeparator(value.toInt()))
            info.csvDialect.separator = char(value.toInt());
        else if (key == "merkisto") {
            for (const EncodingName& e : kEncodingNames) {
                if (value == QLatin1String(e.name))
                    info.csvDialect.encoding = e.encoding;
            }
        }
    }
    return info;
}

// ---- this program's copy -----------------------------------------------------------

RecoveryCopy::RecoveryCopy(const QString& folder)
    : folder_(folder)
    , base_(folder + QString::number(QCoreApplication::applicationPid()) + '-' +
            QString::number(QDateTime::currentMSecsSinceEpoch())) {}

// Defined here, where QLockFile is a complete type, as the unique_ptr must delete it. Deleting a
// held QLockFile also releases it.
RecoveryCopy::~RecoveryCopy() = default;

QString RecoveryCopy::worksheetPath() const {
    return base_ + kWorksheet;
}

bool RecoveryCopy::exists() const {
    return QFileInfo::exists(worksheetPath());
}

// The lock comes before the files, so no other program can find this copy unowned while it is
// being written. The worksheet goes first: if the first write is interrupted after it, the copy
// lacks only its side file and findLeftCopies can still offer it.
void RecoveryCopy::write(const GridModel& grid, const RecoveryInfo& info) {
    makeFolder(folder_);
    if (!lock_) {
        // Taken at the first write: a program that never had unsaved changes leaves no
        // trace in the folder.
        auto lock = std::make_unique<QLockFile>(base_ + kLock);
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            throw fileError(FileStep::Lock, base_ + kLock);
        lock_ = std::move(lock);
    }
    saveWorksheetFile(grid, info.fontSize, worksheetPath(), FileAccess::UserOnly);
    writeWholeFile(base_ + kInfo, recoveryInfoBytes(info), FileAccess::UserOnly);
}

// The worksheet goes first, since a copy counts as present by its worksheet alone, both in
// exists() and in findLeftCopies. As lock_ is kept, a later write() reuses the same base name and
// lock.
void RecoveryCopy::remove() {
    QFile::remove(worksheetPath());
    QFile::remove(base_ + kInfo);
}

bool isWholeCopy(const QString& worksheetPath) {
    using namespace worksheet;
    try {
        FileBytes file(worksheetPath);
        const std::string_view bytes = file.view();
        QByteArray ownHead;
        // The 10 is only a filler: the two bytes of font height it sets are left out of the
        // comparison below, so a copy saved with another font size still matches.
        appendHead(ownHead, 10);
        const std::string_view head(ownHead.constData(), static_cast<size_t>(ownHead.size()));
        // The head is fixed but for the font height.
        const size_t afterFont = kFontHeightOffset + 2;
        // The length is tested first, so a file shorter than the fixed parts is turned down before
        // its head is compared.
        if (bytes.size() < static_cast<size_t>(kFixedSize) ||
            bytes.substr(0, kFontHeightOffset) != head.substr(0, kFontHeightOffset) ||
            bytes.substr(afterFont, kHeadSize - afterFont) != head.substr(afterFont))
            return false;
        GridModel grid;
        // The grid is thrown away; reading into it serves to walk the records to the end of the
        // file.
        return !readWorksheet(bytes, grid).cutShort;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- copies left behind ------------------------------------------------------------

LeftCopy::LeftCopy(QString base, std::unique_ptr<QLockFile> lock, RecoveryInfo info)
    : base_(std::move(base))
    , lock_(std::move(lock))
    , info_(std::move(info)) {}

LeftCopy::~LeftCopy() = default;
// Moving hands the lock over and leaves the source's lock_ null, which is why discard() and
// moveAside() test it before unlocking.
LeftCopy::LeftCopy(LeftCopy&&) noexcept = default;
LeftCopy& LeftCopy::operator=(LeftCopy&&) noexcept = default;

QString LeftCopy::worksheetPath() const {
    return base_ + kWorksheet;
}

// The lock is given up last, so no other program can take up the copy while its files are being
// removed.
void LeftCopy::discard() {
    QFile::remove(base_ + kWorksheet);
    QFile::remove(base_ + kInfo);
    if (lock_)
        lock_->unlock(); // removes the lock file
}

QString LeftCopy::moveAside() {
    // The suffix goes into the base, giving "<id>.vahingoittunut.xls". That name still matches the
    // "*.xls" search, so findLeftCopies has to skip bases with this ending.
    const QString aside = base_ + kAside;
    QFile::rename(base_ + kWorksheet, aside + kWorksheet);
    QFile::rename(base_ + kInfo, aside + kInfo);
    if (lock_)
        lock_->unlock();
    return aside + kWorksheet;
}

void removeCrashLeftovers(const QString& folder) {
    const QDir dir(folder);
    // "<id>.xls.XXXXXX", "<id>.tiedot.XXXXXX": the temporary files of a write.
    const QStringList temporary =
        dir.entryList({QStringLiteral("*") + kWorksheet + QStringLiteral(".*"),
                       QStringLiteral("*") + kInfo + QStringLiteral(".*")},
                      QDir::Files | QDir::Hidden);
    const QStringList locks = dir.entryList({QStringLiteral("*") + kLock}, QDir::Files);
    // Getting the lock proves that no running program holds it. Unlocking then deletes the lock
    // file, which does no harm to a copy that still has its worksheet: findLeftCopies simply
    // creates the lock anew.
    auto ownerEnded = [&](const QString& base) {
        QLockFile lock(folder + base + kLock);
        // Zero switches off staleness by age, so a program that has run for hours keeps its lock;
        // an owner process that is gone still makes it stale.
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            return false;
        lock.unlock();
        return true;
    };
    for (const QString& name : temporary) {
        // Ids are digits and a hyphen, so the first dot ends them: "123-456.xls.Ab12" gives
        // "123-456". A name that starts with a dot gives an empty id and is left alone.
        const QString base = name.left(name.indexOf(u'.'));
        if (base.isEmpty() || !ownerEnded(base))
            continue;
        QFile::remove(folder + name);
    }
    for (const QString& name : locks) {
        const QString base = name.chopped(kLock.size());
        // A lock with its copy is the copy's, offered by findLeftCopies.
        if (QFileInfo::exists(folder + base + kWorksheet))
            continue;
        QLockFile lock(folder + name);
        lock.setStaleLockTime(0);
        if (lock.tryLock(0))
            lock.unlock(); // a stale lock is taken over and removed with its unlock
    }
}

std::vector<LeftCopy> findLeftCopies(const QString& folder) {
    std::vector<LeftCopy> found;
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("*") + kWorksheet}, QDir::Files | QDir::NoSymLinks, QDir::Time);
    for (const QFileInfo& file : files) {
        const QString path = file.absoluteFilePath();
        const QString base = path.chopped(kWorksheet.size());
        if (base.endsWith(kAside))
            continue;
        auto lock = std::make_unique<QLockFile>(base + kLock);
        // A lock whose owner is gone is stale at once; a running owner keeps its copy.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue;
        RecoveryInfo info;
        // A side file that is absent or beyond the size limit leaves the defaults in place, and
        // the copy is offered all the same.
        if (const auto side = readRegularFile(base + kInfo, kMostInfoBytes))
            info = parseRecoveryInfo(*side);
        if (!info.time.isValid())
            info.time = file.lastModified();
        // The lock moves into the result, so the copy stays reserved while the caller decides. A
        // LeftCopy destroyed without discard() or moveAside() frees the lock but leaves the files,
        // to be found again by a later search.
        found.emplace_back(base, std::move(lock), std::move(info));
    }
    std::reverse(found.begin(), found.end()); // QDir::Time lists the newest first
    return found;
}
