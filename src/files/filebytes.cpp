#include "files/filebytes.h"

#include "platform/handler.h"
#include "platform/safefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

PlatformError cannotWrite(const QString& path, const QString& why) {
    return fileError(FileStep::Write, path, why);
}

[[noreturn]] void cannotRead(const QString& path, const QString& why) {
    throw fileError(FileStep::Read, path, why);
}

} // namespace

PlatformError fileError(FileStep step, const QString& path, const QString& reason) {
    // In the order of FileStep.
    static const char16_t* const sentences[] = {
        u"Tiedostoa \"%1\" ei voinut avata.",  u"Tiedostoa \"%1\" ei voinut luoda.",
        u"Tiedostoa \"%1\" ei voinut lukea.",  u"Tiedostoon \"%1\" ei voinut kirjoittaa.",
        u"Tiedostoa \"%1\" ei voinut lukita.", u"Kansiota \"%1\" ei voinut luoda.",
    };
    // Ties the table's length to the last enumerator: a step added at the end of FileStep without
    // a sentence stops the build. It cannot see a changed order.
    static_assert(std::size(sentences) == static_cast<size_t>(FileStep::CreateFolder) + 1);
    const QString sentence =
        QString::fromUtf16(sentences[static_cast<int>(step)]).arg(QDir::toNativeSeparators(path));
    const QString why = reason.trimmed();
    return PlatformError(why.isEmpty() ? sentence : sentence + u' ' + why);
}

void openForReading(QFile& file, QIODevice::OpenMode mode) {
    QString why;
    const int fd = openRegularFile(file.fileName(), why);
    if (fd < 0)
        throw fileError(FileStep::Open, file.fileName(), why);
    if (!file.open(fd, mode | QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw fileError(FileStep::Open, file.fileName(), file.errorString());
    }
}

FileBytes::FileBytes(const QString& path) {
    QFile file(path);
    openForReading(file);
    const int fd = file.handle();
    Buffer& b = buffer_;
    // The size is where the buffer starts; a file that grows while it is read, or that
    // tells no size (/proc), is read on until its end all the same.
    const size_t want = static_cast<size_t>(std::max<qint64>(file.size(), 0)) + 1;
    for (;;) {
        if (b.size == b.capacity) {
            size_t grown = std::max(want, b.capacity * 2);
            grown = (grown + kHugePage - 1) / kHugePage * kHugePage;
            void* p =
                mmap(nullptr, grown, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                cannotRead(path, QString::fromLocal8Bit(std::strerror(errno)));
            madvise(p, grown, MADV_HUGEPAGE);
            if (b.data != nullptr) {
                std::memcpy(p, b.data, b.size);
                munmap(b.data, b.capacity);
            }
            b.data = static_cast<char*>(p);
            b.capacity = grown;
        }
        const ssize_t n = ::read(fd, b.data + b.size, b.capacity - b.size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            cannotRead(path, QString::fromLocal8Bit(std::strerror(errno)));
        if (n == 0)
            break;
        b.size += static_cast<size_t>(n);
    }
}

FileBytes::~FileBytes() = default;

bool writeAll(QIODevice& out, const char* data, size_t length) {
    while (length > 0) {
        const qint64 n = out.write(data, static_cast<qint64>(length));
        // Zero counts as failure too, or a device that takes nothing would keep this loop running
        // forever.
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

void writeAllOrThrow(QIODevice& out, const char* data, size_t length) {
    if (!writeAll(out, data, length))
        throw PlatformError(out.errorString());
}

namespace {

void saveUserOnlyFile(const QString& path, const std::function<void(QIODevice& out)>& write) {
    UserOnlySaveFile file(path);
    if (!file.open())
        throw fileError(FileStep::Create, path, file.errorString());
    try {
        write(file.device());
    } catch (const PlatformError& e) {
        throw cannotWrite(path, e.text());
    }
    if (!file.commit())
        throw cannotWrite(path, file.errorString());
}

} // namespace

void saveFile(const QString& path, const std::function<void(QIODevice& out)>& write,
              FileAccess access) {
    if (access == FileAccess::UserOnly) {
        saveUserOnlyFile(path, write);
        return;
    }
    // QSaveFile writes through a link at path to the file it points at. The link is the
    // user's own choice unless someone else planted it where anyone may write.
    if (isUntrustedLink(path)) {
        throw fileError(FileStep::Create, path,
                        QStringLiteral("Sen paikalla on toisen käyttäjän symbolinen linkki "
                                       "kansiossa, johon kaikki voivat kirjoittaa: tallennus "
                                       "menisi linkin osoittamaan tiedostoon."));
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw fileError(FileStep::Create, path, file.errorString());
    // Leaving by an error leaves the QSaveFile uncommitted: the temporary file goes and
    // the old file stays.
    try {
        write(file);
    } catch (const PlatformError& e) {
        throw cannotWrite(path, e.text());
    }
    errno = 0;
    if (!file.commit()) {
        const int reason = errno;
        // Putting the new file in place of the old one fails without a reason of Qt's own
        // ("Unknown error"); the system's reason is still in errno.
        const bool notPutInPlace = file.error() == QFileDevice::RenameError ||
                                   file.error() == QFileDevice::UnspecifiedError;
        if (notPutInPlace && reason != 0) {
            throw PlatformError(
                QStringLiteral("Tiedostoa \"%1\" ei voitu tallentaa: uutta tiedostoa ei voitu "
                               "siirtää vanhan paikalle. %2")
                    .arg(QDir::toNativeSeparators(path),
                         QString::fromLocal8Bit(std::strerror(reason))));
        }
        throw cannotWrite(path, file.errorString());
    }
}

void saveFileByName(const QString& path, const std::function<void(const QByteArray& name)>& write) {
    saveFile(path, [&](QIODevice& out) {
        // Linux names every open file of the process under /proc/self/fd: opened by that
        // name, it is the same file, even after the folder's entry has moved.
        const int fd = dynamic_cast<QFileDevice&>(out).handle();
        write(QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd));
    });
}

namespace {

std::function<void(const QString&)>& folderSyncWatch() {
    static std::function<void(const QString&)> watch;
    return watch;
}

} // namespace

void setFolderSyncWatch(std::function<void(const QString& folder)> watch) {
    folderSyncWatch() = std::move(watch);
}

void syncFolderOf(const QString& path) {
    const QString folderName = QFileInfo(path).absolutePath();
    const QByteArray folder = QFile::encodeName(folderName);
    // O_DIRECTORY makes the open fail on anything but a folder.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    // The watch is told even when the folder could not be opened; an empty watch is skipped, as
    // calling an empty std::function throws.
    if (folderSyncWatch())
        folderSyncWatch()(folderName);
}

FileBytes::Buffer::~Buffer() {
    // The length is the capacity that was mapped, not the bytes read.
    if (data != nullptr)
        munmap(data, capacity);
}
