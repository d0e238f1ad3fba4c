#pragma once
// Files in the folders that the program shares with the desktop, the thumbnail cache and
// the state folder of recovery copies. Another program, or another user where a folder
// is open to others, can put things there: a symbolic link where a file is written
// would make the program overwrite the link's target, and a FIFO where a file is read
// would hang it. These are the only ways the program touches such folders:
// - a folder is used only when it is the user's own (isPrivateFolder), and a missing one
//   is made so (makePrivateFolder);
// - a file is read only when it is a regular file, opened without following a link and
//   without waiting, and only up to a stated size (readRegularFile);
// - a file is written whole into a new temporary file (O_EXCL, 0600 from its first
//   byte) that rename(2) puts in place: a link at the target is replaced, never
//   followed (UserOnlySaveFile).

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

// Whether path is a folder itself (not a symbolic link to one), owned by this user, and
// not writable by its group or others.
bool isPrivateFolder(const QString& path);

// Makes the folder at path where it is missing, with any missing parent, each readable
// by the user alone (0700); returns whether path is then a private folder.
bool makePrivateFolder(const QString& path);

// The bytes of the regular file at path when it holds at most `most`; nothing when it
// is missing, a symbolic link, a FIFO, a device or a folder, larger, or unreadable.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 most);

// A file written whole, readable by the user alone: the bytes go to a temporary file
// beside path, made with O_EXCL and mode 0600, which commit() renames over path. Until
// commit() succeeds, path stays as it was; the temporary file goes with the object.
class UserOnlySaveFile {
public:
    explicit UserOnlySaveFile(QString path);
    ~UserOnlySaveFile();
    UserOnlySaveFile(const UserOnlySaveFile&) = delete;
    UserOnlySaveFile& operator=(const UserOnlySaveFile&) = delete;

    // Makes the temporary file; false with the system's reason in errorString().
    bool open();
    // Where the bytes go, once open.
    QIODevice& device() { return file_; }
    // Puts the whole file on disk and in place of path; false with the reason.
    bool commit();
    QString errorString() const { return error_; }

private:
    QString path_;
    QByteArray temporary_;
    QFile file_;
    QString error_;
};
