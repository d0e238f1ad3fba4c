#include "document/cataloguedocument.h"

#include "catalogue/history.h"
#include "catalogue/steps/cellsstep.h"
#include "catalogue/steps/cellstep.h"
#include "catalogue/steps/columnsteps.h"
#include "catalogue/steps/rangesteps.h"
#include "catalogue/steps/rowsteps.h"
#include "files/catalogueio.h"
#include "files/filebytes.h"
#include "files/readcontrol.h"
#include "files/tsvfile.h"
#include "files/worksheet.h"
#include "files/worksheetreader.h"
#include "platform/gridmodel.h"
#include "platform/handler.h"
#include "settings/recovery.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <vector>

PlatformError cutShortError(const QString& path) {
    return PlatformError(
        QStringLiteral("Tiedosto \"%1\" loppui kesken: se on vahingoittunut tai katkennut.")
            .arg(path));
}

FileStamp FileStamp::of(const QString& path) {
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile())
        return {};
    return {file.size(), file.lastModified().toUTC()};
}

CatalogueDocument::CatalogueDocument(QObject* parent, const QString& recoveryFolder)
    : QObject(parent)
    , model_(new GridModel(this))
    , history_(new CatalogueHistory(this))
    , recovery_(recoveryFolder.isEmpty() ? std::make_unique<RecoveryCopy>()
                                         : std::make_unique<RecoveryCopy>(recoveryFolder))
    , recoveryTimer_(new QTimer(this)) {
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { checkDisk(); });
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { checkDisk(); });
    recoveryTimer_->setSingleShot(true);
    connect(recoveryTimer_, &QTimer::timeout, this, [this] { writeRecoveryCopy(); });
    GridModel* m = model_;
    connect(m, &QAbstractItemModel::modelReset, this, [this] { noteChange(); });
    connect(m, &QAbstractItemModel::layoutChanged, this, [this] { noteChange(); });
    connect(m, &QAbstractItemModel::dataChanged, this, [this] { noteChange(); });
    connect(m, &QAbstractItemModel::rowsInserted, this, [this] { noteChange(); });
    connect(m, &QAbstractItemModel::rowsRemoved, this, [this] { noteChange(); });
    connect(m, &QAbstractItemModel::columnsInserted, this, [this] { noteChange(); });
    connect(m, &QAbstractItemModel::columnsRemoved, this, [this] { noteChange(); });
    connect(m, &GridModel::columnWidthChanged, this, [this] { noteChange(); });
    connect(m, &GridModel::columnWidthsReset, this, [this] { noteChange(); });
    connect(history_, &CatalogueHistory::changed, this, [this] {
        updateModified();
        noteChange();
    });
}

CatalogueDocument::~CatalogueDocument() {
    // The model and the history go with this object; their last signals must not come
    // back here.
    model_->disconnect(this);
    history_->disconnect(this);
    // A copy of unsaved changes stays for the next start; any other goes.
    if (!isModified())
        recovery_->remove();
}

// ---- the file, the title, the font size --------------------------------------------

void CatalogueDocument::setFileName(const QString& path) {
    if (path == fileName_)
        return;
    fileName_ = path;
    watchFile();
    emit fileNameChanged(fileName_);
}

void CatalogueDocument::watchFile() {
    if (const QStringList watched = watcher_->files() + watcher_->directories(); !watched.isEmpty())
        watcher_->removePaths(watched);
    if (fileName_.isEmpty())
        return;
    const QFileInfo file(fileName_);
    watcher_->addPath(file.absolutePath());
    if (file.exists())
        watcher_->addPath(file.absoluteFilePath());
}

void CatalogueDocument::checkDisk() {
    // A file replaced by a new one (a save by renaming) is watched anew.
    const QFileInfo file(fileName_);
    if (file.exists() && !watcher_->files().contains(file.absoluteFilePath()))
        watcher_->addPath(file.absoluteFilePath());
    if (fileName_.isEmpty() || stamp_.size < 0)
        return; // nothing read from this file or saved to it yet
    const FileStamp now = FileStamp::of(fileName_);
    if (now == stamp_)
        return;
    changedOnDisk_ = true;
    if (changeTold_)
        return;
    changeTold_ = true;
    emit fileChangedOutside(now.size < 0);
}

void CatalogueDocument::setTitle(const QString& title) {
    if (title == title_)
        return;
    title_ = title;
    emit titleChanged(title_);
}

void CatalogueDocument::setFontSize(int points) {
    const bool changed = points != fontSize_;
    fontSize_ = points;
    emit fontSizeChanged(points);
    if (changed)
        noteChange();
}

void CatalogueDocument::editCell(int c, int r, std::string bytes, const QString& stepName) {
    if (model_->cell(c, r) != bytes)
        history_->push(new CellStep(*model_, c, r, std::move(bytes), stepName));
}

// ---- changes of many cells --------------------------------------------------------------

namespace {
// Calls f(c, r) for each cell of scope in reading order.
template <class F> void forEachInScope(const GridModel& grid, const CellScope& scope, F&& f) {
    const int right = std::min(scope.right, grid.cols() - 1);
    const int bottom = std::min(scope.bottom, grid.rows() - 1);
    for (int r = std::max(scope.top, 1); r <= bottom; ++r) {
        for (int c = std::max(scope.left, 1); c <= right; ++c) {
            if (scope.holds(grid, c, r))
                f(c, r);
        }
    }
}
} // namespace

ReplaceCounts CatalogueDocument::replaceAll(const CellReplacer& replacer, const CellScope& scope) {
    ReplaceCounts counts;
    CellsStep::Cells cells;
    std::string replaced;
    replacer.forEachMatchingCell(*model_, scope, [&](int c, int r, int matches) {
        const std::string_view text = model_->cell(c, r);
        switch (replacer.replace(text, replaced)) {
        case CellReplacer::Outcome::NoMatch:
            return;
        case CellReplacer::Outcome::TooLong:
            ++counts.tooLong;
            return;
        case CellReplacer::Outcome::NotCp1252:
            ++counts.notCp1252;
            return;
        case CellReplacer::Outcome::Replaced:
            break;
        }
        // A match that gives the text it had ("Suomi" for "suomi" in "Suomi") changes nothing.
        if (replaced == text)
            return;
        counts.matches += matches;
        cells.add(c, r, replaced);
    });
    counts.cells = cells.count();
    counts.rows = cells.rows();
    if (!cells.empty())
        history_->push(new CellsStep(*model_, std::move(cells), QStringLiteral("Korvaa kaikki")));
    return counts;
}

CellReplacer::Outcome CatalogueDocument::replaceAt(const CellReplacer& replacer,
                                                   const CellScope& scope, int c, int r) {
    if (!scope.holds(*model_, c, r))
        return CellReplacer::Outcome::NoMatch;
    std::string replaced;
    const CellReplacer::Outcome outcome = replacer.replace(model_->cell(c, r), replaced);
    if (outcome == CellReplacer::Outcome::Replaced)
        editCell(c, r, std::move(replaced), QStringLiteral("Korvaa"));
    return outcome;
}

int CatalogueDocument::fillCells(const CellScope& scope, std::string_view text) {
    CellsStep::Cells cells;
    forEachInScope(*model_, scope, [&](int c, int r) {
        if (model_->cell(c, r) != text)
            cells.add(c, r, text);
    });
    const int changed = cells.count();
    if (!cells.empty())
        history_->push(new CellsStep(*model_, std::move(cells), QStringLiteral("Täytä valinta")));
    return changed;
}

int CatalogueDocument::fillDown(const CellScope& scope) {
    // The first text of each column, met row by row.
    std::vector<std::optional<std::string>> top(static_cast<size_t>(std::max(model_->cols(), 1)));
    CellsStep::Cells cells;
    forEachInScope(*model_, scope, [&](int c, int r) {
        std::optional<std::string>& first = top[static_cast<size_t>(c)];
        const std::string_view text = model_->cell(c, r);
        if (!first)
            first = std::string(text);
        else if (text != *first)
            cells.add(c, r, *first);
    });
    const int changed = cells.count();
    if (!cells.empty())
        history_->push(new CellsStep(*model_, std::move(cells), QStringLiteral("Täytä alas")));
    return changed;
}

QStringList CatalogueDocument::append(const AppendPlan& plan) {
    if (plan.changesNothing())
        return appendLeftOutText(plan);
    history_->beginGroup(QStringLiteral("Liitä luettelosta"));
    struct EndGroup {
        CatalogueHistory* history;
        ~EndGroup() { history->endGroup(); }
    } endGroup{history_};
    const int newCount = static_cast<int>(plan.newTitles.size());
    for (int i = 0; i < newCount; ++i)
        history_->push(
            new InsertColumnStep(*model_, plan.newColumnAt + i, model_->defaultColWidth()));
    // The titles and the filled cells, in rising (row, column) order.
    CellsStep::Cells cells;
    for (int i = 0; i < newCount; ++i)
        cells.add(plan.newColumnAt + i, 0, plan.newTitles[size_t(i)]);
    for (const auto& [r, row] : plan.fills) {
        for (const auto& [c, text] : row)
            cells.add(c, r, text);
    }
    if (!cells.empty())
        history_->push(
            new CellsStep(*model_, std::move(cells), QStringLiteral("Liitä luettelosta")));
    if (!plan.rows.empty()) {
        CellBlock block;
        for (const std::vector<std::string>& row : plan.rows) {
            block.addRow();
            for (const std::string& text : row)
                block.addCell(text);
        }
        const int n = static_cast<int>(plan.rows.size());
        // Above a sum row: written below it, which then moves below them.
        const int first = plan.aboveSum ? plan.firstNewRow + 1 : plan.firstNewRow;
        history_->push(new PasteStep(*model_, 1, first, std::move(block)));
        if (plan.aboveSum)
            history_->push(new MoveRowStep(*model_, plan.firstNewRow, plan.firstNewRow + n));
    }
    return appendLeftOutText(plan);
}

// ---- unsaved changes ------------------------------------------------------------------

bool CatalogueDocument::isModified() const {
    return modified_;
}

void CatalogueDocument::updateModified() {
    const bool now = dirty_ || !history_->isClean();
    if (now == modified_)
        return;
    modified_ = now;
    emit modifiedChanged(modified_);
}

void CatalogueDocument::markModified() {
    dirty_ = true;
    updateModified();
    noteChange();
}

void CatalogueDocument::noteTypedKey() {
    // A key typed and cancelled changes nothing the history holds: it stays a change
    // until the catalogue is saved.
    dirty_ = true;
    updateModified();
}

void CatalogueDocument::markUnmodified() {
    dirty_ = false;
    history_->setClean();
    updateModified();
}

// ---- reading and writing ----------------------------------------------------------------

namespace {

// The counts and widths a reader starts from: the catalogue's own (a worksheet's column 1
// keeps its width when the file names none), without its cells.
struct GridShape {
    int rows = 1;
    int cols = 1;
    int defaultColWidth = GridModel::kDefaultColWidth;
    std::vector<int> widths;
};

GridShape shapeOf(const GridModel& grid) {
    GridShape shape{grid.rows(), grid.cols(), grid.defaultColWidth(), {}};
    shape.widths.reserve(static_cast<size_t>(grid.cols()));
    for (int c = 0; c < grid.cols(); ++c)
        shape.widths.push_back(grid.colWidth(c));
    return shape;
}

void giveShape(GridModel& grid, const GridShape& shape) {
    GridModel::BulkUpdate bulk(grid);
    grid.setDefaultColWidth(shape.defaultColWidth);
    grid.setCols(shape.cols);
    grid.setRows(shape.rows);
    for (int c = 0; c < shape.cols; ++c)
        grid.setColWidth(c, shape.widths[static_cast<size_t>(c)]);
}

CatalogueRead readInto(GridModel& grid, const QString& path, CatalogueFormat format,
                       CsvDialect& csvDialect, const std::function<void()>& beforeSearch) {
    CatalogueRead found;
    switch (format) {
    case CatalogueFormat::Xlsx:
    case CatalogueFormat::Ods:
    case CatalogueFormat::Csv: {
        const SheetReadResult result = readSpreadsheetFile(format, path, grid, csvDialect);
        found.cellsLoaded = true;
        found.fontSize = result.fontSize;
        found.notes = result.notes;
        break;
    }
    case CatalogueFormat::Num:
        found.notes = readNumFile(path, grid);
        found.cellsLoaded = true;
        break;
    case CatalogueFormat::Worksheet: {
        const WorksheetReadResult result = readWorksheetFile(path, grid, beforeSearch);
        found.cellsLoaded = result.cellsLoaded;
        found.cutShort = result.cutShort;
        if (result.fontHeight)
            found.fontSize = fontSizeFromHeight(*result.fontHeight);
        break;
    }
    }
    return found;
}

} // namespace

ReadAside::ReadAside() = default;
ReadAside::ReadAside(ReadAside&&) noexcept = default;
ReadAside& ReadAside::operator=(ReadAside&&) noexcept = default;
ReadAside::~ReadAside() = default;

CatalogueRead CatalogueDocument::read(const QString& path, CatalogueFormat format,
                                      const std::function<void()>& beforeSearch) {
    return take(readAside(path, format, beforeSearch));
}

ReadAside CatalogueDocument::readAside(const QString& path, CatalogueFormat format,
                                       const std::function<void()>& beforeSearch) {
    const GridShape shape = shapeOf(*model_);
    QThread* home = thread();
    // The warning before a search is the window's: the reading waits while it is shown
    // on the window's thread. What it throws goes back to the reading.
    std::function<void()> warn;
    if (beforeSearch) {
        warn = [this, home, &beforeSearch] {
            if (QThread::currentThread() == home) {
                beforeSearch();
                return;
            }
            std::exception_ptr thrown;
            QMetaObject::invokeMethod(
                this,
                [&] {
                    try {
                        beforeSearch();
                    } catch (...) {
                        thrown = std::current_exception();
                    }
                },
                Qt::BlockingQueuedConnection);
            if (thrown)
                std::rethrow_exception(thrown);
        };
    }

    ReadControl control;
    control.setTotal(QFileInfo(path).size());
    ReadAside aside;
    bool cancelled = false;
    auto work = [&] {
        ReadControlScope scope(&control);
        // Made on the reading thread and handed to this object's thread when filled.
        auto cells = std::make_unique<GridModel>();
        giveShape(*cells, shape);
        const uint64_t untouched = cells->stamp();
        try {
            aside.found = readInto(*cells, path, format, aside.csvDialect, warn);
        } catch (const ReadCancelled&) {
            cancelled = true;
            return;
        } catch (...) {
            aside.failure = std::current_exception();
        }
        if (!aside.failure || cells->stamp() != untouched) {
            cells->moveToThread(home);
            aside.cells = std::move(cells);
        }
    };
    if (readRunner_)
        readRunner_(control, work);
    else
        work();
    // A stop asked for as the reading ended is a stop all the same: the user sees the
    // catalogue that was open, as asked.
    if (cancelled || control.stopRequested())
        throw ReadCancelled();
    return aside;
}

CatalogueRead CatalogueDocument::take(ReadAside&& read) {
    if (read.cells) {
        model_->exchangeCells(*read.cells);
        read.cells.reset(); // the cells that were the catalogue's
    }
    csvDialect_ = read.csvDialect;
    if (read.failure)
        std::rethrow_exception(read.failure);
    return read.found;
}

QStringList CatalogueDocument::write(const QString& path, CatalogueFormat format) const {
    switch (format) {
    case CatalogueFormat::Worksheet:
        saveWorksheetFile(*model_, fontSize_, path);
        return {};
    case CatalogueFormat::Xlsx:
    case CatalogueFormat::Ods:
    case CatalogueFormat::Csv:
        return saveCatalogueFile(format, *model_, fontSize_, csvDialect_, path);
    case CatalogueFormat::Num:
        // Never a save format: Save writes a .num catalogue as the worksheet beside it.
        throw PlatformError(QStringLiteral("Luetteloa ei tallenneta .num-muodossa."));
    }
    return {};
}

QStringList CatalogueDocument::save(const QString& path) {
    QStringList notes = write(path, formatForSaving(path));
    setFileName(path);
    format_ = formatForSaving(path);
    stamp_ = FileStamp::of(path);
    changedOnDisk_ = false;
    changeTold_ = false;
    markUnmodified();
    // The new file's name must be on disk before the copy that held its changes goes.
    syncFolderOf(path);
    discardRecoveryCopy();
    return notes;
}

void CatalogueDocument::markOpened(const QString& path) {
    format_ = formatForOpening(path);
    stamp_ = FileStamp::of(path);
    changedOnDisk_ = false;
    changeTold_ = false;
    history_->clear();
    markUnmodified();
    discardRecoveryCopy();
}

void CatalogueDocument::clear() {
    history_->clear();
    model_->clearCells();
    setTitle(QString());
    setFileName(QString());
    format_ = CatalogueFormat::Worksheet;
    csvDialect_ = CsvDialect();
    stamp_ = {};
    changedOnDisk_ = false;
    changeTold_ = false;
    markUnmodified();
    discardRecoveryCopy();
}

bool CatalogueDocument::fileChangedOnDisk() const {
    return changedOnDisk_;
}

// ---- the recovery copy --------------------------------------------------------------------

void CatalogueDocument::setRecoveryDelays(int afterLastChangeMs, int atTheLatestMs) {
    recoveryDelay_ = afterLastChangeMs;
    recoveryLatest_ = atTheLatestMs;
}

void CatalogueDocument::noteChange() {
    emit changed();
    // Writing waits until the user pauses, but never longer than the latest time after
    // the first change it would hold.
    if (!changeSince_.isValid())
        changeSince_.start();
    const qint64 left = recoveryLatest_ - changeSince_.elapsed();
    recoveryTimer_->start(static_cast<int>(std::clamp<qint64>(left, 0, recoveryDelay_)));
}

bool CatalogueDocument::writeRecoveryCopy() {
    changeSince_.invalidate();
    if (!isModified())
        return true;
    RecoveryInfo info{fileName_, title_, fontSize_, QDateTime::currentDateTime()};
    info.fileSize = stamp_.size;
    info.fileModified = stamp_.modified;
    info.csvDialect = csvDialect_;
    try {
        recovery_->write(*model_, info);
    } catch (const std::exception& e) {
        // The copy is a safety net: a folder that cannot be written must not interrupt
        // the work, but the user must know that the net is gone. The next change tries
        // again.
        if (!copyFailing_) {
            copyFailing_ = true;
            emit recoveryCopyFailed(QString::fromStdString(e.what()));
        }
        return false;
    }
    if (copyFailing_) {
        copyFailing_ = false;
        emit recoveryCopyWritten();
    }
    return true;
}

void CatalogueDocument::discardRecoveryCopy() {
    recoveryTimer_->stop();
    changeSince_.invalidate();
    recovery_->remove();
    if (copyFailing_) {
        copyFailing_ = false;
        emit recoveryCopyWritten();
    }
}

bool CatalogueDocument::hasRecoveryCopy() const {
    return recovery_->exists();
}

QString CatalogueDocument::recoveryCopyPath() const {
    return recovery_->worksheetPath();
}

void CatalogueDocument::restore(LeftCopy& copy) {
    const RecoveryInfo& info = copy.info();
    const CatalogueRead found = read(copy.worksheetPath(), CatalogueFormat::Worksheet);
    if (found.cutShort)
        throw cutShortError(copy.worksheetPath());
    setFontSize(found.fontSize.value_or(info.fontSize));
    history_->clear();
    setFileName(info.fileName);
    setTitle(info.title);
    format_ = formatForOpening(info.fileName);
    // The copy is a worksheet: the file's own dialect comes from the side file.
    csvDialect_ = info.csvDialect;
    stamp_ = {info.fileSize, info.fileModified};
    // The file changed since the copy was made (or the copy does not know the file as it
    // was): Save goes through Save as, so that neither is lost.
    const FileStamp now = FileStamp::of(info.fileName);
    changedOnDisk_ = now.size >= 0 && (stamp_.size < 0 || now != stamp_);
    // Save asks already; the bar would tell what the restore's question told.
    changeTold_ = changedOnDisk_;
    markModified();
    if (writeRecoveryCopy())
        copy.discard();
}
