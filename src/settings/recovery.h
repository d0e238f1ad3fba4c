#pragma once
// Recovery copies: while a catalogue has unsaved changes, the program keeps a copy of it
// in the state folder ($XDG_STATE_HOME/kokoelmo/, by default ~/.local/state/kokoelmo/),
// so that a crash or a power cut does not lose the work. Each running program owns its
// copy through a lock file; a copy whose lock is stale belongs to a program that ended
// without saving, and the next start offers to bring it back.
//
//   FILE            CONTENT
//   <id>.xls        the catalogue, in the program's own worksheet format
//   <id>.tiedot     UTF-8 lines "key=value": tiedosto (the catalogue's file name),
//                   otsikko (its title), fontti (the font size), aika (when written,
//                   ISO 8601), koko and muutettu (the size and last change of the
//                   catalogue's file as it was read or saved, ISO 8601), erotin and
//                   merkisto (a .csv catalogue's separator, as its byte's number, and
//                   its encoding: "utf-8-bom", "utf-8" or "windows-1252"), so that
//                   the restored catalogue is saved as the file it came from
//   <id>.lukko      the owner's lock (QLockFile)
// Every file is readable by the user alone, the folder too.

#include "files/csvfile.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

class GridModel;
class QLockFile;

// The state folder of recovery copies, ending in "/" (not created here): the first of
// $XDG_STATE_HOME/kokoelmo, ~/.local/state/kokoelmo and $XDG_DATA_HOME/kokoelmo/palautus
// that is the user's own (a folder, not a link, owned by the user and writable by no
// one else) or missing.
QString recoveryFolder();
// Tests keep their copies in a folder of their own (ending in "/"); empty: the real one.
void setRecoveryFolderOverride(const QString& folder);

struct RecoveryInfo {
    QString fileName;
    QString title;
    int fontSize = 10;
    QDateTime time;
    // The catalogue's file as it was read or saved (-1 and invalid: none): Save after a
    // restore must not write over a file that changed since.
    qint64 fileSize = -1;
    QDateTime fileModified;
    // How a .csv catalogue's file is written (the default for any other).
    CsvDialect csvDialect;
};

// This program's own copy, locked for as long as the object lives.
class RecoveryCopy {
public:
    explicit RecoveryCopy(const QString& folder = recoveryFolder());
    ~RecoveryCopy();
    RecoveryCopy(const RecoveryCopy&) = delete;
    RecoveryCopy& operator=(const RecoveryCopy&) = delete;

    // Writes the catalogue and its side file, each through a temporary file. Throws
    // PlatformError (or WorksheetLimitError) when it cannot.
    void write(const GridModel& grid, const RecoveryInfo& info);
    // Removes the copy (the changes were saved or given up); the lock stays.
    void remove();
    bool exists() const;
    QString worksheetPath() const;

private:
    QString folder_;
    QString base_;
    std::unique_ptr<QLockFile> lock_;
};

// A copy left by a program that ended without saving, locked by this program while it
// is decided on. Its worksheet is at worksheetPath().
class LeftCopy {
public:
    LeftCopy(QString base, std::unique_ptr<QLockFile> lock, RecoveryInfo info);
    ~LeftCopy();
    LeftCopy(LeftCopy&&) noexcept;
    LeftCopy& operator=(LeftCopy&&) noexcept;

    const RecoveryInfo& info() const { return info_; }
    QString worksheetPath() const;
    // Removes the copy's files.
    void discard();
    // Renames the copy's files aside ("<id>.vahingoittunut.xls", …) so that they are
    // neither offered again nor lost; returns the worksheet's new path.
    QString moveAside();

private:
    QString base_;
    std::unique_ptr<QLockFile> lock_;
    RecoveryInfo info_;
};

// Removes what a program that ended by a crash left half done in `folder`: temporary
// files of a write that never finished ("<id>.xls.XXXXXX") and lock files without a
// copy. A running program's files are left alone.
void removeCrashLeftovers(const QString& folder = recoveryFolder());

// The copies in `folder` whose owner has ended, oldest first; each is locked for the
// caller. A copy that another running program owns is left alone; one without a
// readable side file is offered with what is known (its time from the file).
std::vector<LeftCopy> findLeftCopies(const QString& folder = recoveryFolder());

// Whether the worksheet at path is a whole copy in the program's own format (its fixed
// head, and every record within the file): a copy cut short by the crash, or damaged
// since, is not.
bool isWholeCopy(const QString& worksheetPath);

// The side file's bytes, and back (for the tests of the format).
QByteArray recoveryInfoBytes(const RecoveryInfo& info);
RecoveryInfo parseRecoveryInfo(const QByteArray& bytes);
