#pragma once
// The catalogue being edited, without any window: its cells (the grid model), the
// history of its changes, the file it came from and the format of that file, its title
// and font size, whether it has unsaved changes, the reading and writing of its files,
// and the recovery copy that keeps unsaved changes safe from a crash.
//
// Unsaved changes (Modified) follow the history: the catalogue is modified when the
// history is not at the state last read or saved. Undo or redo back to that state
// clears it, unless a character key was typed since (a key typed and then cancelled
// with Esc counts as a change, and stays one). A change made outside the history (the
// import, a restored copy) marks the catalogue modified until it is saved.

#include "document/append.h"
#include "document/replace.h"
#include "files/catalogueformat.h"
#include "files/csvfile.h"
#include "platform/handler.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CatalogueHistory;
class GridModel;
class LeftCopy;
class QFileSystemWatcher;
class QTimer;
class ReadControl;
class RecoveryCopy;

// What a read found, for the window to show.
struct CatalogueRead {
    // A worksheet's positional reading found text cells (always true for a .num file).
    bool cellsLoaded = false;
    // The font size the file holds, when it holds one.
    std::optional<int> fontSize;
    // The file ended inside a record: what came before it was read.
    bool cutShort = false;
    // Finnish sentences about what the reading of a spreadsheet or a .num file changed
    // (cut rows, columns or texts, characters the catalogue cannot hold); empty when it
    // came over whole.
    QStringList notes;
};

// The error of a file that ended inside a record.
PlatformError cutShortError(const QString& path);

// A file read into cells of their own, beside the catalogue: the catalogue stays as it
// is until it takes them (CatalogueDocument::take).
struct ReadAside {
    ReadAside();
    ReadAside(ReadAside&&) noexcept;
    ReadAside& operator=(ReadAside&&) noexcept;
    ~ReadAside();

    // What was read; null when the reading failed before it touched anything (the file
    // could not be opened), so that the catalogue's cells stay.
    std::unique_ptr<GridModel> cells;
    CatalogueRead found;
    CsvDialect csvDialect;
    // The reading failed part way: cells hold what was read up to there.
    std::exception_ptr failure;
};

// Runs a read's work and returns when it has ended. The window runs it on a thread of
// its own and shows how far it has got by control, whose stop "Peruuta" asks for; the
// document's own runner runs it at once, on the calling thread. A runner that runs the
// work on another thread handles the calling thread's events meanwhile: the warning
// before a search is shown there while the reading waits.
using ReadRunner = std::function<void(ReadControl& control, const std::function<void()>& work)>;

// A file's size and last change, to tell whether it changed since it was read or saved.
struct FileStamp {
    qint64 size = -1;
    QDateTime modified;

    static FileStamp of(const QString& path);
    bool operator==(const FileStamp&) const = default;
};

class CatalogueDocument : public QObject {
    Q_OBJECT
public:
    // The recovery copy is kept in recoveryFolder (empty: the program's state folder).
    explicit CatalogueDocument(QObject* parent = nullptr, const QString& recoveryFolder = {});
    ~CatalogueDocument() override;

    GridModel& model() const { return *model_; }
    CatalogueHistory& history() const { return *history_; }

    // ---- the file, the title, the font size ------------------------------------------
    QString fileName() const { return fileName_; }
    void setFileName(const QString& path);
    // The format the file was read in (the worksheet for a new catalogue).
    CatalogueFormat format() const { return format_; }
    QString title() const { return title_; }
    void setTitle(const QString& title);
    int fontSize() const { return fontSize_; }
    // The separator and encoding of the CSV file the catalogue came from, which Save
    // keeps; the default for any other catalogue.
    const CsvDialect& csvDialect() const { return csvDialect_; }
    // Emits fontSizeChanged also when the size stays, so that every view shows it.
    void setFontSize(int points);
    // A cell's new text (Windows-1252 bytes) as one step of the history named stepName,
    // when it differs from what the cell holds.
    void editCell(int c, int r, std::string bytes, const QString& stepName);

    // ---- changes of many cells, each one step of the history (document/replace.h) -------
    // Every match in scope replaced ("Korvaa kaikki"); what was replaced and what was
    // left. No step when nothing changes.
    ReplaceCounts replaceAll(const CellReplacer& replacer, const CellScope& scope);
    // The matches of cell (c, r) replaced ("Korvaa"), when it is in scope and holds one.
    CellReplacer::Outcome replaceAt(const CellReplacer& replacer, const CellScope& scope, int c,
                                    int r);
    // Every cell of scope gets text (Ctrl+Enter in the editor); the cells changed.
    int fillCells(const CellScope& scope, std::string_view text);
    // The first cell of each column of scope copied into the column's other cells of the
    // scope (Ctrl+D); the cells changed.
    int fillDown(const CellScope& scope);
    // The rows and columns of an append plan (document/append.h) made one step of the
    // history ("Liitä luettelosta"): new columns before the picture column with their
    // titles, the filled cells, the new rows after the last row or above a last sum row.
    // No step when the plan changes nothing. Returns the sentences naming what the
    // limits left out (appendLeftOutText).
    QStringList append(const AppendPlan& plan);

    // ---- unsaved changes ----------------------------------------------------------------
    bool isModified() const;
    // A change that is no step of the history.
    void markModified();
    // A character key typed into the catalogue.
    void noteTypedKey();
    // The present state is the one on disk (or given up): nothing is unsaved.
    void markUnmodified();

    // ---- reading and writing --------------------------------------------------------------
    // Reads the file at path in `format` into the cells; throws when it cannot (a file
    // cut short is read as far as it goes, and says so in the result). A worksheet
    // whose positional reading fails calls beforeSearch before its records are searched.
    // The file name, title and history are the caller's: a failed read leaves them.
    // read() is readAside() and take() in one.
    CatalogueRead read(const QString& path, CatalogueFormat format,
                       const std::function<void()>& beforeSearch = {});
    // Reads the file through the read runner into cells of their own; the catalogue
    // stays as it is. beforeSearch is called on this object's thread. Throws
    // ReadCancelled when the user stopped the reading; any other failure comes in the
    // result, with what was read before it.
    ReadAside readAside(const QString& path, CatalogueFormat format,
                        const std::function<void()>& beforeSearch = {});
    // The cells read become the catalogue's (a read that failed part way too: the grid
    // keeps what was read), and the CSV dialect found; then a failure of the reading is
    // thrown.
    CatalogueRead take(ReadAside&& read);
    // Where reads run (empty: at once, on the calling thread).
    void setReadRunner(ReadRunner runner) { readRunner_ = std::move(runner); }
    const ReadRunner& readRunner() const { return readRunner_; }
    // Writes the cells to path in `format`; throws when it cannot. Returns Finnish
    // sentences about what the format could not hold (empty when it held everything).
    QStringList write(const QString& path, CatalogueFormat format) const;
    // Save: writes the catalogue to path in the format its name saves in, which becomes
    // the file name; then nothing is unsaved, and the recovery copy goes.
    // Returns what write() said.
    QStringList save(const QString& path);
    // The catalogue read from path is the one on disk: the history starts again.
    void markOpened(const QString& path);
    // Empties every cell and forgets the file: no title, no file name, no changes.
    void clear();
    // Whether the file changed on disk since it was read or saved here: another program
    // changed or removed it while it was open (the file and its folder are watched), or
    // it changed after a restored copy was made. Save then must not write over it unasked.
    // The program's own saves are no change.
    bool fileChangedOnDisk() const;
    // The user keeps the catalogue as it is here: the change stays known (Save asks
    // first), and nothing more is said of it.
    void keepThisVersion() { changeTold_ = true; }

    // ---- the recovery copy ----------------------------------------------------------------
    // How long after a change the copy is written (tests shorten it).
    void setRecoveryDelays(int afterLastChangeMs, int atTheLatestMs);
    // Writes the copy now, when there are unsaved changes; false when it could not be
    // written (recoveryCopyFailed says why, once).
    bool writeRecoveryCopy();
    void discardRecoveryCopy();
    bool hasRecoveryCopy() const;
    // Where this program's copy is written.
    QString recoveryCopyPath() const;
    // Brings a copy left by a program that ended without saving back as this catalogue,
    // unsaved and under its own file name. The copy left behind is removed only once this
    // program's own copy of it is on disk; until then it stays for the next start.
    void restore(LeftCopy& copy);

signals:
    // The cells, the counts or the widths changed.
    void changed();
    void modifiedChanged(bool modified);
    void titleChanged(const QString& title);
    void fileNameChanged(const QString& fileName);
    void fontSizeChanged(int points);
    // The recovery copy could not be written: said once, until a copy is written again.
    void recoveryCopyFailed(const QString& reason);
    // A copy was written again after a failure.
    void recoveryCopyWritten();
    // Another program changed the open catalogue's file, or removed it: said once for each
    // such change until the file is read or saved again.
    void fileChangedOutside(bool removed);

private:
    void noteChange();
    void updateModified();
    // The file and its folder watched, from the file name on (a save by another program
    // may replace the file with a new one: the folder tells of that).
    void watchFile();
    void checkDisk();

    GridModel* model_;
    CatalogueHistory* history_;
    QString fileName_;
    CatalogueFormat format_ = CatalogueFormat::Worksheet;
    QString title_;
    int fontSize_ = 10;
    CsvDialect csvDialect_;
    // Set by a change outside the history and by a typed key; cleared by a save or open.
    bool dirty_ = false;
    bool modified_ = false;
    // The file as it was when read or saved.
    FileStamp stamp_;
    // The file changed on disk since it was read or saved (or since a restored copy was
    // made), and whether the window was told.
    bool changedOnDisk_ = false;
    bool changeTold_ = false;
    QFileSystemWatcher* watcher_ = nullptr;

    ReadRunner readRunner_;
    std::unique_ptr<RecoveryCopy> recovery_;
    QTimer* recoveryTimer_;
    QElapsedTimer changeSince_; // the first change not yet in the copy
    // The copy is written this long after the last change, and at the latest this long
    // after the first change not yet in it.
    int recoveryDelay_ = 3000;
    int recoveryLatest_ = 30000;
    bool copyFailing_ = false;
};
