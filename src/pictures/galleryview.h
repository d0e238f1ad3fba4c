#pragma once
// The gallery's view: the tiles of a GalleryModel in rows that wrap with the window,
// each tile a picture (or a placeholder until it is ready, with a mark when it cannot
// be made) with its caption under it and a badge with the number of pictures; a row
// without a picture is a text tile with a larger caption. A heading takes a line of
// its own. Only the tiles drawn ask for their pictures, and once the whole view has
// been drawn, the work for tiles no longer in sight is dropped.

#include <QListView>
#include <QSet>
#include <QString>

class GalleryModel;

class GalleryView : public QListView {
    Q_OBJECT
public:
    static constexpr int kSmallestTile = 96;
    static constexpr int kLargestTile = 320;
    static constexpr int kTileStep = 16;

    explicit GalleryView(QWidget* parent = nullptr);

    void setGalleryModel(GalleryModel* model);
    GalleryModel* galleryModel() const { return model_; }

    // The side of a tile's picture, kept within kSmallestTile .. kLargestTile.
    int tileSize() const { return tileSize_; }
    void setTileSize(int side);
    // The grid row of the current tile; 0 when there is none.
    int currentGridRow() const;
    // Makes the tile of grid row r (or the nearest one) current, without a signal.
    void showGridRow(int r);

    // The lines of caption under a picture (the caption columns, 1 to 3).
    int captionLines() const { return captionLines_; }
    void setCaptionLines(int n);
    // The delegate tells which tiles it draws.
    void notePainted(const QModelIndex& index);

signals:
    void currentGridRowChanged(int r);
    // Enter or a double-click on a tile: the viewer.
    void openRequested();
    void tileSizeChanged(int side);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void relayout();
    void prefetchFrom(int first);

    GalleryModel* model_ = nullptr;
    int tileSize_ = 128;
    int captionLines_ = 1;
    bool quiet_ = false;               // showGridRow() at work
    QSet<QString>* painted_ = nullptr; // the pictures drawn, while the whole view is
};
