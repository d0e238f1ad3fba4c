// "Näytä": the table or the gallery of the items' pictures in its place. The gallery
// shows the rows the filter shows and shares the current row with the grid, so the menu
// commands (F4, F5, undo, the picture panel, the viewer) work on the same item in both.
// The view chosen, the tile size and the caption columns are kept between starts.

#include "pictures/gallery.h"
#include "app/trahat.h"
#include "pictures/galleryview.h"
#include "pictures/picturedrop.h"
#include "pictures/picturenames.h"
#include "settings/appfolder.h"

#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QTimer>

namespace {
QString viewSettingsPath() {
    return desktopFolder("XDG_CONFIG_HOME", QStringLiteral("/.config")) +
           QStringLiteral("/kokoelmo/nakyma.conf");
}
const QString kGalleryKey = QStringLiteral("nakyma/galleria");
const QString kTileSizeKey = QStringLiteral("nakyma/ruudun_koko");
const QString kCaptionKey = QStringLiteral("nakyma/tekstit");

void storeViewSetting(const QString& key, const QVariant& value) {
    const QString path = viewSettingsPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings(path, QSettings::IniFormat).setValue(key, value);
}

std::vector<int> captionColumns(const QString& text) {
    std::vector<int> cols;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int c = part.trimmed().toInt(&ok);
        if (ok && c >= 1 && cols.size() < 3)
            cols.push_back(c);
    }
    return cols;
}

QString captionText(const std::vector<int>& cols) {
    QStringList parts;
    for (int c : cols)
        parts.append(QString::number(c));
    return parts.join(QStringLiteral(", "));
}
} // namespace

void TRahat::connectGallery(QMenu* menu) {
    auto* pictures = new GalleryPictures(qint64(64) << 20, {}, this);
    auto* model = new GalleryModel(pictures, this);
    gallery = new GalleryView(st->parentWidget());
    gallery->setGalleryModel(model);
    gallery->hide();
    auto* layout = qobject_cast<QBoxLayout*>(st->parentWidget()->layout());
    layout->insertWidget(layout->indexOf(st) + 1, gallery, 1);
    // Photos dropped onto a tile go to its row, as a drop onto a row of the table does.
    new PictureDropTarget(
        gallery->viewport(),
        [this](QPoint pos) {
            const QModelIndex at = gallery->indexAt(pos);
            return at.isValid() && !at.data(GalleryModel::HeadingRole).toBool()
                       ? at.data(GalleryModel::RowRole).toInt()
                       : -1;
        },
        [this](int r, const QStringList& files) {
            command([this, r, &files] { addDroppedPictures(r, files); });
        });

    tableViewAction = menu->addAction(QStringLiteral("Taulukko"));
    tableViewAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    galleryViewAction = menu->addAction(QStringLiteral("Kuvagalleria"));
    galleryViewAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    auto* group = new QActionGroup(menu);
    for (QAction* a : {tableViewAction, galleryViewAction}) {
        a->setCheckable(true);
        a->setShortcutContext(Qt::WindowShortcut);
        group->addAction(a);
    }
    tableViewAction->setChecked(true);
    menu->addSeparator();
    galleryTextsAction = menu->addAction(QStringLiteral("Gallerian tekstit…"));
    connect(tableViewAction, &QAction::triggered, this, [this] { showGallery(false); });
    connect(galleryViewAction, &QAction::triggered, this, [this] { showGallery(true); });
    connect(galleryTextsAction, &QAction::triggered, this,
            [this] { command([this] { chooseGalleryTexts(); }); });

    const QSettings saved(viewSettingsPath(), QSettings::IniFormat);
    gallery->setTileSize(saved.value(kTileSizeKey, 128).toInt());
    galleryCaption_ = captionColumns(saved.value(kCaptionKey, QStringLiteral("1")).toString());
    if (galleryCaption_.empty())
        galleryCaption_ = {1};
    connect(gallery, &GalleryView::tileSizeChanged, this,
            [](int side) { storeViewSetting(kTileSizeKey, side); });

    // The grid's current row is the gallery's, and the other way round.
    connect(gallery, &GalleryView::currentGridRowChanged, this, [this](int r) { st->setRow(r); });
    connect(st, &StringGrid::cellSelected, gallery, [this](int, int r) {
        if (gallery->isVisible() && gallery->currentGridRow() != r)
            gallery->showGridRow(r);
    });
    connect(gallery, &GalleryView::openRequested, this, [this] { command([this] { kuva(); }); });

    // Edits reach the tiles once the run of changes is in.
    auto* later = new QTimer(this);
    later->setSingleShot(true);
    later->setInterval(0);
    connect(later, &QTimer::timeout, this, &TRahat::refreshGallery);
    GridModel* cells = st->model();
    connect(cells, &QAbstractItemModel::modelReset, later, qOverload<>(&QTimer::start));
    connect(cells, &QAbstractItemModel::dataChanged, later, qOverload<>(&QTimer::start));
    connect(cells, &QAbstractItemModel::rowsInserted, later, qOverload<>(&QTimer::start));
    connect(cells, &QAbstractItemModel::rowsRemoved, later, qOverload<>(&QTimer::start));

    if (saved.value(kGalleryKey, false).toBool()) {
        galleryViewAction->setChecked(true);
        showGallery(true);
    }
}

void TRahat::showGallery(bool on) {
    (on ? galleryViewAction : tableViewAction)->setChecked(true);
    storeViewSetting(kGalleryKey, on);
    if (on == gallery->isVisible())
        return;
    QWidget* from = on ? static_cast<QWidget*>(st) : gallery;
    QWidget* to = on ? static_cast<QWidget*>(gallery) : st;
    to->show();
    if (on)
        refreshGallery();
    // The focus moves over before the view it was in hides: a view that loses the focus
    // by hiding passes it on as Tab does, moving its own cursor.
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused == from || from->isAncestorOf(focused))
        to->setFocus();
    from->hide();
}

void TRahat::refreshGallery() {
    if (!gallery || !gallery->isVisible())
        return;
    gallery->setCaptionLines(int(galleryCaption_.size()));
    auto* model = gallery->galleryModel();
    model->setTiles(galleryTiles(
        *st->model(), [this](int r) { return rowMap_.shown(r); }, galleryCaption_,
        pictureFolderPrefix(PictureFolder), &rowKinds_.of(*st->model())));
    gallery->showGridRow(st->row());
}

void TRahat::chooseGalleryTexts() {
    QString text = captionText(galleryCaption_);
    if (!dialogs_.input(QStringLiteral("Gallerian tekstit"),
                        QStringLiteral("Kuvan alle tulevien sarakkeiden numerot, enintään kolme "
                                       "(esimerkiksi 1, 3):"),
                        text))
        return;
    const std::vector<int> cols = captionColumns(text);
    if (cols.empty()) {
        dialogs_.error(QStringLiteral("Anna ainakin yhden sarakkeen numero."));
        return;
    }
    galleryCaption_ = cols;
    storeViewSetting(kCaptionKey, captionText(cols));
    refreshGallery();
}
