#include "search/thakulomake.h"

#include "catalogue/cellpaint.h"
#include "files/tsvfile.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/formparts.h"
#include "platform/gridrules.h"
#include "platform/handler.h"
#include "platform/stringgrid.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

namespace {

constexpr int kCellColour = 12632256;        // silver
const QColor kFixedColour(0x00, 0xFF, 0xFF); // aqua

// The grid as it is first seen, before a search sets it up.
constexpr int kDesignWidths[] = {8, 78, 76, 53, 296, 71, 57, 67};

} // namespace

Thakulomake::Thakulomake(Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent)
    , dialogs_(dialogs) {
    setWindowFlags(Qt::Window);
    setObjectName(QStringLiteral("hakulomake"));
    setWindowTitle(QStringLiteral("Haku"));
    setFont(pixelFont(11));
    // Frames are known only once the window is shown; until then the outer size is the
    // window's own.
    resize(kOuterWidth, kOuterHeight);

    valikko = menuBar();
    valikko->setObjectName(QStringLiteral("valikko"));
    QMenu* tiedosto = valikko->addMenu(QStringLiteral("Tiedosto"));
    saveAction = tiedosto->addAction(QStringLiteral("Tallenna nimellä.."));
    closeAction = tiedosto->addAction(QStringLiteral("Sulje"));
    connect(saveAction, &QAction::triggered, this,
            [this] { runCommand(dialogs_, [this] { tallennahaku(); }); });
    connect(closeAction, &QAction::triggered, this,
            [this] { runCommand(dialogs_, [this] { hakupois(); }); });

    hakulista = new StringGrid(this);
    hakulista->setObjectName(QStringLiteral("hakulista"));
    setCentralWidget(hakulista);
    GridModel& cells = *hakulista->model();
    cells.setDefaultColWidth(80);
    cells.setCols(8);
    cells.setRows(14);
    for (int c = 0; c < 8; ++c)
        hakulista->setColWidth(c, kDesignWidths[c]);
    hakulista->setDefaultRowHeight(20);
    hakulista->setFont(pixelFont(16));
    // Plain painting: none of the catalogue's bands, cursor row, separators or sums.
    hakulista->setPlainColours(colourFromRef(kCellColour), kFixedColour);
    hakulista->setHintText(QString::fromUtf16(kPictureNameHint));
    hakulista->setShowHint(false);
}

void Thakulomake::showEvent(QShowEvent* event) {
    if (!shownOnce_) {
        shownOnce_ = true;
        QSize frame = frameGeometry().size() - geometry().size();
        resize(kOuterWidth - frame.width(), kOuterHeight - frame.height());
        centreOnScreen(*this, {kOuterWidth, kOuterHeight});
    }
    QMainWindow::showEvent(event);
}

void Thakulomake::showResults(int fontSize) {
    show();
    raise();
    activateWindow();
    hakulista->setDefaultRowHeight(rowHeightForFontSize(fontSize));
    hakulista->setFontSize(fontSize);
}

void Thakulomake::tallennahaku() {
    // A save takes the text of a cell being edited, as the user sees it.
    hakulista->commitEditing();
    // No default extension: the name is taken exactly as the user gave it.
    std::optional<QString> path = dialogs_.saveFile(
        {QStringLiteral("Tiedosto [*.num]|*.num"), QString(), QStringLiteral("*.num"), QString()});
    if (!path)
        return;
    if (QFileInfo::exists(*path) && !replaceConfirmed(dialogs_, *path, Asked::InPlatformDialog))
        return;
    saveNumFile(*hakulista->model(), *path);
}

void Thakulomake::hakupois() {
    hide();
}
