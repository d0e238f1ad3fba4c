/*
 * Turns grid rows into gallery tiles and feeds them to a list view, with pictures loaded in the
 * background. A view asking the model for a picture either gets it from the cache or starts a job
 * on the thread pool; the job's result is queued back to the object's own thread, recorded there
 * and announced, and the model then marks the tiles using that file as changed. Because the
 * pending, failed and cached records are touched only on that thread, they need no lock; a shared
 * atomic flag is the one thing a worker and the owner both use.
 */
#include "pictures/gallery.h"

#include "catalogue/sums.h"
#include "pictures/picturenames.h"
#include "pictures/thumbnails.h"
#include "platform/convert.h"
#include "platform/gridmodel.h"
#include "platform/handler.h"

#include <QRunnable>
#include <QThread>
#include <algorithm>

// Rows are visited in ascending order, so the tiles come out sorted by row, which the binary
// search in indexOfRow depends on.
std::vector<GalleryTile> galleryTiles(const GridModel& grid, const std::function<bool(int)>& shown,
                                      const std::vector<int>& captionCols, const QString& folder,
                                      const std::vector<unsigned char>* kinds) {
    std::vector<GalleryTile> tiles;
    PictureFinder finder;
    const int pictureCol = grid.cols() - 1;
    for (int r = 1; r < grid.rows(); ++r) {
        if (shown && !shown(r))
            continue;
        GalleryTile tile;
        tile.row = r;
        // A kinds vector shorter than the grid is allowed: rows past its end are judged from their
        // cells.
        const bool known = kinds && size_t(r) < kinds->size();
        if (known ? ((*kinds)[size_t(r)] & 1) != 0 : isSeparatorRow(grid, r)) {
            tile.heading = true;
            for (int c = 2; c < grid.cols() && tile.caption.isEmpty(); ++c) {
                const std::string_view cell = grid.cell(c, r);
                if (!cell.empty() && cell != kSumMarker)
                    tile.caption = fromCp1252(cell);
            }
            tiles.push_back(std::move(tile));
            continue;
        }
        if (known ? ((*kinds)[size_t(r)] & 2) != 0 : holdsSum(grid, r))
            continue;
        QStringList lines;
        for (int c : captionCols) {
            const QString text = c >= 1 && c < grid.cols() ? grid.text(c, r) : QString();
            if (!text.isEmpty())
                lines.append(text);
        }
        tile.caption = lines.join(u'\n');
        const std::string_view names =
            pictureCol >= 1 ? grid.cell(pictureCol, r) : std::string_view();
        if (!names.empty()) {
            finder.beginRow();
            const QStringList paths = finder.findAll(folder, names);
            tile.pictures = int(paths.size());
            // The count covers the paths found by name, while the picture is the first whose file
            // exists: with three paths and the first file missing, the tile shows the second and
            // still counts 3.
            const auto found = std::find_if(paths.begin(), paths.end(), pictureFileExists);
            if (found != paths.end())
                tile.picture = *found;
        }
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

// The loader runs on pool threads, several at a time, so a Load passed in must bear concurrent
// calls.
GalleryPictures::GalleryPictures(qint64 cacheBytes, Load load, QObject* parent)
    : QObject(parent)
    , load_(std::move(load)) {
    if (!load_)
        load_ = [](const QString& path, int side, const JpegLimits& limits) {
            return loadTileThumbnail(path, side, limits);
        };
    cache_.setMaxCost(cacheBytes);
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

// Waiting comes last because running jobs still hold this object's address; the flags are set
// first to keep that wait short.
GalleryPictures::~GalleryPictures() {
    pool_.clear();
    for (const auto& stop : std::as_const(pending_))
        stop->store(true);
    pool_.waitForDone();
}

// Sizes that share a thumbnail side keep their pictures. Otherwise the new generation also turns
// away results already queued for delivery, which a stop flag can no longer reach.
void GalleryPictures::setSide(int side) {
    if (tileThumbnailSide(side) != tileThumbnailSide(side_)) {
        keepOnly({});
        cache_.clear();
        failed_.clear();
        ++generation_;
    }
    side_ = side;
}

// The cache owns the returned image and may delete it at a later insert or clear, so use or copy
// it at once.
const QImage* GalleryPictures::picture(const QString& path) {
    if (path.isEmpty() || failed_.contains(path))
        return nullptr;
    if (const QImage* image = cache_.object(path))
        return image;
    if (pending_.contains(path))
        return nullptr;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    pending_.insert(path, stop);
    // The job gets copies, so it never reads members that may change while it runs.
    const quint64 generation = generation_;
    const int side = side_;
    Load load = load_;
    pool_.start([this, stop, generation, side, path, load] {
        if (stop->load())
            return; // dropped: counted where it was dropped
        QImage image;
        bool ok = true;
        try {
            JpegLimits limits;
            limits.stop = stop.get();
            image = load(path, side, limits);
            ok = !image.isNull();
        } catch (const PlatformError&) {
            ok = false;
        }
        // A load cut short may come back null or throw; leaving here keeps it from being recorded
        // as a failure.
        if (stop->load())
            return;
        QMetaObject::invokeMethod(
            this, [this, generation, path, image, ok] { finished(generation, path, image, ok); },
            Qt::QueuedConnection);
    });
    return nullptr;
}

void GalleryPictures::keepOnly(const QSet<QString>& wanted) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        // The job itself stays in the pool and returns at its next look at the flag; with the
        // entry gone, the path can be asked for afresh.
        it.value()->store(true);
        ++dropped_;
        it = pending_.erase(it);
    }
}

void GalleryPictures::finished(quint64 generation, const QString& path, const QImage& image,
                               bool ok) {
    if (generation != generation_ || !pending_.contains(path))
        return;
    // The records are updated before the signal, so a slot calling picture() already finds the
    // outcome.
    pending_.remove(path);
    ++made_;
    if (!ok)
        failed_.insert(path);
    else
        cache_.insert(path, new QImage(image), std::max<qint64>(1, image.sizeInBytes()));
    emit ready(path);
}

GalleryModel::GalleryModel(GalleryPictures* pictures, QObject* parent)
    : QAbstractListModel(parent)
    , pictures_(pictures) {
    connect(pictures_, &GalleryPictures::ready, this, &GalleryModel::pictureReady);
}

void GalleryModel::setTiles(std::vector<GalleryTile> tiles) {
    beginResetModel();
    tiles_ = std::move(tiles);
    byPicture_.clear();
    headings_ = false;
    for (int i = 0; i < int(tiles_.size()); ++i) {
        headings_ = headings_ || tiles_[size_t(i)].heading;
        // Several rows may name the same file, so each path keeps a list of tile indexes.
        if (!tiles_[size_t(i)].picture.isEmpty())
            byPicture_[tiles_[size_t(i)].picture].push_back(i);
    }
    endResetModel();
}

// With a heading at row 1 and items at rows 2 and 5, asking for 3 gives the tile of row 5, and
// asking for 6 gives that of row 2. Without any item the index is invalid.
QModelIndex GalleryModel::indexOfRow(int r) const {
    const auto after = std::lower_bound(tiles_.begin(), tiles_.end(), r,
                                        [](const GalleryTile& t, int row) { return t.row < row; });
    auto usable = [](const GalleryTile& t) { return !t.heading; };
    auto found = std::find_if(after, tiles_.end(), usable);
    if (found == tiles_.end()) {
        const auto back = std::find_if(std::make_reverse_iterator(after), tiles_.rend(), usable);
        if (back == tiles_.rend())
            return {};
        // A reverse iterator's base lies one past the element it refers to, hence the step back.
        found = std::prev(back.base());
    }
    return index(int(found - tiles_.begin()));
}

int GalleryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(tiles_.size());
}

QVariant GalleryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(tiles_.size()))
        return {};
    const GalleryTile& tile = tiles_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return tile.caption;
    case RowRole:
        return tile.row;
    case HeadingRole:
        return tile.heading;
    case HasPictureRole:
        return !tile.picture.isEmpty();
    case CountRole:
        return tile.pictures;
    case FailedRole:
        return pictures_->failed(tile.picture);
    case PictureRole:
        // Reading this role is what starts a load; the other roles only report.
        if (const QImage* image = pictures_->picture(tile.picture))
            return *image;
        return QImage();
    default:
        return {};
    }
}

Qt::ItemFlags GalleryModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || tiles_[size_t(index.row())].heading)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
}

void GalleryModel::pictureReady(const QString& path) {
    // The list is a copy, so a slot that resets the tiles does not upset the loop.
    for (int i : byPicture_.value(path)) {
        const QModelIndex at = index(i);
        emit dataChanged(at, at, {PictureRole, FailedRole});
    }
}
