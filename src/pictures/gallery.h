#pragma once
// The gallery: one tile for each data row a view shows, in catalogue order, with the
// row's first picture drawn from its desktop thumbnail. Separator rows start a new line
// under a heading; rows holding a sum are no tiles. The pictures are read or made on a
// thread pool and kept in a cache of bounded size; only what the view asks for (what it
// draws) is loaded, and work for tiles no longer drawn is dropped before it starts.

#include "pictures/jpegimage.h"

#include <QAbstractListModel>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class GridModel;

struct GalleryTile {
    int row = 0;          // the grid row
    bool heading = false; // a separator row's heading, not an item
    QString caption;      // the heading, or the texts of the caption columns, one a line
    QString picture;      // the file of the first picture found; empty: a text tile
    int pictures = 0;     // the pictures the row names
};

// The tiles of the rows 1 .. grid.rows()-1 that `shown` lets through (every row when it
// is empty). The caption is made of columns `captionCols` (columns without text left
// out), the pictures are named in the last column and looked up in folder (a picture
// folder prefix, pictures/picturenames.h) as the picture panel looks them up. `kinds`,
// when given, tells each row's kind as the filter keeps it (bit 1 a separator, bit 2 a
// sum) so that the cells need not be read again for the markers.
std::vector<GalleryTile> galleryTiles(const GridModel& grid, const std::function<bool(int)>& shown,
                                      const std::vector<int>& captionCols, const QString& folder,
                                      const std::vector<unsigned char>* kinds = nullptr);

// Pictures for the tiles, loaded beside the window into a cache of at most `cacheBytes`
// of decoded pixels.
class GalleryPictures : public QObject {
    Q_OBJECT
public:
    // Makes the picture of path for tiles of `side` pixels; throws PlatformError.
    using Load = std::function<QImage(const QString& path, int side, const JpegLimits& limits)>;

    explicit GalleryPictures(qint64 cacheBytes = qint64(64) << 20, Load load = {},
                             QObject* parent = nullptr);
    // Drops the waiting work, stops what runs and waits for it.
    ~GalleryPictures() override;

    // The side of the tiles: a change of thumbnail size forgets the pictures made.
    void setSide(int side);
    int side() const { return side_; }

    // The picture when it is ready (nullptr: not yet, or failed); asks for it otherwise.
    const QImage* picture(const QString& path);
    // Whether the picture could not be made (damaged, refused): a placeholder with a mark.
    bool failed(const QString& path) const { return failed_.contains(path); }
    // Drops the work asked for that is not in `wanted`: tiles scrolled out of sight.
    void keepOnly(const QSet<QString>& wanted);
    // Waits until no work runs or waits (the tests).
    void waitForDone() { pool_.waitForDone(); }
    void setThreads(int n) { pool_.setMaxThreadCount(n); }

    // What was done, for the tests of the bounds: pictures made, work dropped before it
    // started, the bytes in the cache and its bound.
    int made() const { return made_; }
    int dropped() const { return dropped_; }
    qint64 cachedBytes() const { return cache_.totalCost(); }
    qint64 cacheBound() const { return cache_.maxCost(); }

signals:
    void ready(const QString& path);

private:
    void finished(quint64 generation, const QString& path, const QImage& image, bool ok);

    Load load_;
    QThreadPool pool_;
    QCache<QString, QImage> cache_;
    QSet<QString> failed_;
    // The work asked for and not delivered, with its stop flag.
    QHash<QString, std::shared_ptr<std::atomic<bool>>> pending_;
    quint64 generation_ = 0; // of the side
    int side_ = 128;
    int made_ = 0;
    int dropped_ = 0;
};

// The tiles as a list model: Qt::DisplayRole and Qt::AccessibleTextRole give the
// caption, the roles below the rest. Headings are not selectable.
class GalleryModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        RowRole = Qt::UserRole + 1, // int: the grid row
        HeadingRole,                // bool
        PictureRole,                // QImage, null until ready (asks for it)
        HasPictureRole,             // bool: false for a text tile
        FailedRole,                 // bool: the picture could not be made
        CountRole,                  // int: the pictures the row names
    };

    explicit GalleryModel(GalleryPictures* pictures, QObject* parent = nullptr);

    void setTiles(std::vector<GalleryTile> tiles);
    const std::vector<GalleryTile>& tiles() const { return tiles_; }
    bool hasHeadings() const { return headings_; }
    // The index of the tile of grid row r, or of the nearest tile after it, else before.
    QModelIndex indexOfRow(int r) const;
    GalleryPictures* pictures() const { return pictures_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void pictureReady(const QString& path);

    GalleryPictures* pictures_;
    std::vector<GalleryTile> tiles_;
    QHash<QString, std::vector<int>> byPicture_;
    bool headings_ = false;
};
