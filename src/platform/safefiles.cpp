/*
 * Opens, reads and replaces files by judging what stands at a name, not the name itself. Reading
 * goes through openRegularFile, which opens first and then asks the descriptor for its type;
 * readRegularFile adds the refusal of links and a size limit. Writing with UserOnlySaveFile has a
 * fixed order: open(), bytes into device(), then commit().
 */
#include "platform/safefiles.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes the descriptor on every way out of a function; -1 means there is nothing to close.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

bool isPrivateFolder(const QString& path) {
    struct stat st {};
    // Mode 0755 passes, since others may read and enter; 0775 fails on the group's write bit.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool makePrivateFolder(const QString& path) {
    // Without cleanPath, "a/b/" would give "a/b" as its own parent below.
    const QByteArray name = QFile::encodeName(QDir::cleanPath(path));
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 && errno == ENOENT) {
        const QString parent = QFileInfo(QDir::cleanPath(path)).path();
        if (parent != QDir::cleanPath(path) && !QFileInfo::exists(parent))
            makePrivateFolder(parent);
        // mkdir makes nothing where a link or anything else stands since the look.
        ::mkdir(name.constData(), 0700);
    }
    // The answer comes from what stands there now, so a failed mkdir, or a folder another process
    // made first, needs no branch of its own.
    return isPrivateFolder(path);
}

namespace {

// What stands at a name that is no regular file, for the sentence of the refusal.
QString notRegularReason(mode_t mode) {
    const char16_t* what = S_ISDIR(mode)                    ? u"kansio"
                           : S_ISFIFO(mode)                 ? u"nimetty putki"
                           : S_ISCHR(mode) || S_ISBLK(mode) ? u"laite"
                           : S_ISSOCK(mode)                 ? u"pistoke"
                                                            : nullptr;
    if (what == nullptr)
        return QStringLiteral("Se ei ole tavallinen tiedosto.");
    return QStringLiteral("Se ei ole tavallinen tiedosto vaan %1.").arg(QString::fromUtf16(what));
}

} // namespace

int openRegularFile(const QString& path, QString& why, Links links) {
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (links == Links::Refuse)
        flags |= O_NOFOLLOW;
    Descriptor file{::open(QFile::encodeName(path).constData(), flags)};
    if (file.fd < 0) {
        // Kept at once, because the stat below may change errno.
        const int error = errno;
        struct stat st {};
        // O_NOFOLLOW reports a link at the last name as ELOOP; when links are followed, ELOOP
        // means too many links and gets the system's text.
        if (error == ELOOP && links == Links::Refuse)
            why = QStringLiteral("Se on symbolinen linkki.");
        else if ((error == ENXIO || error == ENODEV) &&
                 ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
            why = notRegularReason(st.st_mode); // a socket, a device without its driver
        else
            why = systemReason(error);
        return -1;
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) {
        why = systemReason(errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        why = notRegularReason(st.st_mode);
        return -1;
    }
    // A regular file never waits; the flag goes so that nothing after this sees it.
    ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
    // Leaves -1 behind, so the destructor does not close the descriptor that now belongs to the
    // caller.
    return std::exchange(file.fd, -1);
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 most) {
    QString why;
    const Descriptor file{openRegularFile(path, why, Links::Refuse)};
    const int fd = file.fd;
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size > most)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    // Read to the end, not by the size: a file that grows while it is read is refused
    // once it passes the limit.
    char chunk[16 << 10];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // Checked before the append: with a limit of 10 and 8 bytes held, 3 more are refused and 2
        // are kept.
        if (n < 0 || bytes.size() + n > most)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.append(chunk, n);
    }
}

bool isUntrustedLink(const QString& path, uid_t user) {
    const QByteArray name = QFile::encodeName(path);
    struct stat link {};
    if (::lstat(name.constData(), &link) != 0 || !S_ISLNK(link.st_mode) || link.st_uid == user)
        return false;
    struct stat folder {};
    // The folder that holds the link, not the one it points into. In a /tmp of root's with mode
    // 1777, another user's link gives true and root's own gives false.
    const QByteArray folderName = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::stat(folderName.constData(), &folder) != 0)
        return false;
    const bool sharedSticky = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return sharedSticky && link.st_uid != folder.st_uid;
}

UserOnlySaveFile::UserOnlySaveFile(QString path)
    : path_(std::move(path)) {}

UserOnlySaveFile::~UserOnlySaveFile() {
    // A name here means a temporary file still on disk: commit() clears it only after the rename,
    // so a failed commit is cleaned up too.
    if (!temporary_.isEmpty()) {
        file_.close();
        ::unlink(temporary_.constData());
    }
}

bool UserOnlySaveFile::open() {
    // mkostemp makes the file with O_EXCL and mode 0600, whatever the umask.
    QByteArray name = QFile::encodeName(path_) + ".XXXXXX";
    // mkostemp writes the real name over the X's in `name`. Being beside path_, the file can be
    // renamed without crossing file systems.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error_ = systemReason(errno);
        return false;
    }
    // Noted before file_ opens, so the destructor removes the file even if that fails.
    temporary_ = name;
    if (!file_.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error_ = file_.errorString();
        return false;
    }
    return true;
}

bool UserOnlySaveFile::commit() {
    // No open() succeeded, or an earlier commit() already did.
    if (temporary_.isEmpty()) {
        error_ = systemReason(EBADF);
        return false;
    }
    if (!file_.flush()) {
        error_ = file_.errorString();
        return false;
    }
    // flush() hands Qt's buffer to the kernel and fsync puts it on disk. A rename before that
    // could leave path with a partial file after a crash.
    if (::fsync(file_.handle()) != 0) {
        error_ = systemReason(errno);
        return false;
    }
    file_.close();
    // rename(2) replaces whatever stands at path, a symbolic link included, and never
    // writes through it.
    if (::rename(temporary_.constData(), QFile::encodeName(path_).constData()) != 0) {
        error_ = systemReason(errno);
        return false;
    }
    temporary_.clear();
    return true;
}
