#pragma once
// Whole files in and out.
//
// The readers take a file whole into memory before they change anything: a file that
// cannot be opened or read leaves the grid as it was.
//
// Every file the program writes (a catalogue, search results, the settings, the file
// list) goes through saveFile: the bytes go to a temporary file beside the target,
// which replaces the target only once all of them are on disk, so a save that fails or
// is cut off leaves the previous file as it was. Its failures read the same for every
// file.

#include "platform/handler.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstddef>
#include <functional>
#include <string_view>

class QFile;

// The step on a file or folder that failed.
enum class FileStep { Open, Create, Read, Write, Lock, CreateFolder };

// The error that ends a command when a file step fails, in the program's words with the
// system's reason after them: Tiedostoa "PATH" ei voinut avata. REASON (PATH in the
// system's separators; without a reason the sentence ends the text).
PlatformError fileError(FileStep step, const QString& path, const QString& reason = {});

// Writes all of data to out; false when the device fails. A file may take part of a
// write without an error (a full disk takes the bytes that fit); the rest is offered
// again, so that the failure comes with the system's reason in out.errorString()
// ("No space left on device") rather than none.
bool writeAll(QIODevice& out, const char* data, size_t length);

// writeAll, raising PlatformError with out.errorString() when the device fails: the
// way a writer given to saveFile reports a refused write.
void writeAllOrThrow(QIODevice& out, const char* data, size_t length);

// Writes the file at path: `write` hands the file's bytes to out (in as many writes as
// it likes, so that a large catalogue is never built whole in memory) and raises
// PlatformError with the device's reason when out refuses them. On any failure the
// temporary file goes and the old file stays; the PlatformError is fileError's
//   FileStep::Create   when the temporary file cannot be made (the folder is missing or
//                      read-only, PATH is a folder), or when PATH is another user's
//                      symbolic link in a folder open to all (isUntrustedLink in
//                      platform/safefiles.h): the save would go wherever it points,
//   FileStep::Write    when the bytes or the replacing fail (a full disk).
//
// UserOnly is for the files kept in the desktop's shared folders (the recovery copies,
// the thumbnails): the temporary file is made new (O_EXCL) and readable by the user
// alone from its first byte, and it is renamed over a symbolic link at PATH rather than
// written through it (platform/safefiles.h).
enum class FileAccess { AsTheFolderGives, UserOnly };
void saveFile(const QString& path, const std::function<void(QIODevice& out)>& write,
              FileAccess access = FileAccess::AsTheFolderGives);

// saveFile for a library that writes a file only by a name it opens itself
// (libxlsxwriter): `write` is given a name of saveFile's temporary file beside the
// target, opened anew, and writes the whole file under it. The rest is saveFile's: the
// target is replaced only once the file is whole, and a PlatformError raised by `write`
// becomes fileError's FileStep::Write with its text as the reason.
void saveFileByName(const QString& path, const std::function<void(const QByteArray& name)>& write);

// Makes the renames in the folder of path durable (fsync of the folder): a file that
// was put in place survives a power cut before anything that relied on it is removed.
// Best effort: a folder that cannot be synced is passed over.
void syncFolderOf(const QString& path);
// Told the folder after each sync of syncFolderOf (nothing: no one is told), so that a
// test can see where the sync falls among a save's other steps.
void setFolderSyncWatch(std::function<void(const QString& folder)> watch);

// Opens `file` (a QFile named with its path) for reading, as every reader of the program
// opens a file: only a regular file is read, a link to one included; a FIFO, a device or
// a folder is refused at once, without waiting on it (openRegularFile in
// platform/safefiles.h). Throws fileError(FileStep::Open, ...) with the reason:
//   Tiedostoa "PATH" ei voinut avata. Se ei ole tavallinen tiedosto vaan nimetty putki.
void openForReading(QFile& file, QIODevice::OpenMode mode = QIODevice::ReadOnly);

// The bytes of one file, read once. The buffer is asked for in huge pages: a large
// catalogue is tens of megabytes, and touching it 4 KB page by page costs more than
// reading it.
class FileBytes {
public:
    // Reads the file at path, by openForReading. Throws PlatformError when it cannot be
    // opened or read.
    explicit FileBytes(const QString& path);
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::string_view view() const { return {buffer_.data, buffer_.size}; }

private:
    struct Buffer {
        char* data = nullptr;
        size_t size = 0;
        size_t capacity = 0;
        ~Buffer();
    };
    Buffer buffer_;
};
