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
// Every other file the program reads is opened by openRegularFile too, following links:
// a catalogue, the settings or a picture that is a FIFO or a device is refused at once.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

// Whether path is a folder itself (not a symbolic link to one), owned by this user, and
// not writable by its group or others.
bool isPrivateFolder(const QString& path);

// Makes the folder at path where it is missing, with any missing parent, each readable
// by the user alone (0700); returns whether path is then a private folder.
bool makePrivateFolder(const QString& path);

// Opens the file at path for reading when it is a regular file, and returns its
// descriptor (close-on-exec; the caller closes it). Otherwise returns -1 with the reason
// in `why`: the system's when nothing can be opened, or a sentence naming what stands
// there instead ("Se ei ole tavallinen tiedosto vaan nimetty putki."). Every file the
// program reads is opened here, because the open itself must not wait: a FIFO with no
// writer would block open(2) for ever, and a device (/dev/zero) reads without end.
// O_NONBLOCK makes the open return at once, and the type is taken from the open
// descriptor (fstat), so nothing can be put in the file's place between the look and
// the reading. With Links::Refuse a symbolic link at path is refused too (the folders
// shared with the desktop); with Links::Follow a link to a regular file is read.
enum class Links { Follow, Refuse };
int openRegularFile(const QString& path, QString& why, Links links = Links::Follow);

// The bytes of the regular file at path when it holds at most `most`; nothing when it
// is missing, a symbolic link, a FIFO, a device or a folder, larger, or unreadable.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 most);

// Whether the kernel's protected_symlinks rule would refuse to follow path for `user`:
// path is a symbolic link in a folder that anyone may write to and whose files only
// their owners may remove (sticky, as /tmp), and neither `user` nor the folder's owner
// owns the link. Another user can plant such a link at a name the user is about to
// save to, and a save through it would overwrite whatever file it points at.
bool isUntrustedLink(const QString& path, uid_t user = ::geteuid());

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
