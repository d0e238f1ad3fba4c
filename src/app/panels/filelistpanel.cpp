#include "app/panels/filelistpanel.h"

#include "files/catalogueformat.h"
#include "files/textfile.h"
#include "platform/eventhook.h"
#include "platform/formparts.h"
#include "platform/gridmodel.h"
#include "platform/xiwidgets.h"
#include "settings/filelist.h"

#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>

FileListPanel::FileListPanel(QWidget* bottomPanel)
    : QWidget(bottomPanel) {
    setObjectName(QStringLiteral("fileList"));
    // The buttons and the list keep their places in the bottom panel: the panel's corner
    // is the first button's.
    setGeometry(16, 8, 177, 176);
    XiButton2 = addButton(QStringLiteral("Lisää listaan"), XiScheme::NeoRose, this, {0, 0, 75, 25});
    XiButton3 =
        addButton(QStringLiteral("Poista listasta"), XiScheme::NeoSky, this, {96, 0, 75, 25});

    // Two columns, one empty row at start. As in the catalogue grid, a section is one
    // pixel larger than the row or column it shows (the grid line).
    model_ = new GridModel(this);
    model_->setCols(2);
    lista = new QTableView(this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setModel(model_);
    lista->setGeometry(0, 39, 177, 137);
    lista->horizontalHeader()->hide();
    lista->verticalHeader()->hide();
    lista->verticalHeader()->setMinimumSectionSize(1);
    lista->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lista->verticalHeader()->setDefaultSectionSize(16 + 1);
    lista->setColumnWidth(0, 151 + 1);
    lista->setColumnHidden(1, true);
    lista->setShowGrid(true);
    lista->setWordWrap(false);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setSelectionMode(QAbstractItemView::SingleSelection);
    lista->setSelectionBehavior(QAbstractItemView::SelectItems);
    lista->setContextMenuPolicy(Qt::CustomContextMenu);
    lista->setAccessibleName(QStringLiteral("Tiedostolista"));
    XiButton2->setAccessibleName(XiButton2->text());
    XiButton3->setAccessibleName(XiButton3->text());
    XiButton2->setToolTip(QStringLiteral("Lisää tiedoston suosikkilistaan"));
    XiButton3->setToolTip(QStringLiteral("Poistaa valitun tiedoston listasta"));
    // The list's ground is the colour of the panel's buttons (the panel keeps its
    // palette light under a dark desktop).
    QPalette lp = lista->palette();
    lp.setColor(QPalette::Base, bottomPanel->palette().color(QPalette::Button));
    lista->setPalette(lp);
    // The current entry is always shown selected, with or without the focus.
    lista->setCurrentIndex(model_->index(0, 0));

    pop2 = new QMenu(this);
    pop2->setObjectName(QStringLiteral("pop2"));
    connect(pop2->addAction(XiButton2->text()), &QAction::triggered, this,
            &FileListPanel::addRequested);
    pop2->addSeparator();
    connect(pop2->addAction(XiButton3->text()), &QAction::triggered, this,
            &FileListPanel::removeRequested);
    connect(lista, &QWidget::customContextMenuRequested, this,
            [this](QPoint pos) { pop2->popup(lista->viewport()->mapToGlobal(pos)); });
    connect(XiButton2, &QAbstractButton::clicked, this, &FileListPanel::addRequested);
    connect(XiButton3, &QAbstractButton::clicked, this, &FileListPanel::removeRequested);

    connect(lista->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    listRow_ = current.row();
            });
    // A double-click anywhere on the list opens the entry of the current row, as the
    // list's own double-click does. The press before it has made the row under the
    // pointer current; a double-click that comes alone does the same.
    onEvent(lista->viewport(), QEvent::MouseButtonDblClick, [this](QEvent* event) {
        QModelIndex under = lista->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (under.isValid())
            lista->setCurrentIndex(under);
        emit openRequested();
    });
}

QString FileListPanel::currentPath() const {
    return listPath(*model_, listRow_);
}

QString FileListPanel::currentTitle() const {
    return model_->text(0, listRow_);
}

void FileListPanel::load() {
    std::optional<QByteArray> bytes = readFileIfExists(fileListPath(), kMostFileListBytes);
    if (!bytes || !loadFileList(*bytes, *model_))
        return;
    // The list was cut to one row before its first line: its cursor is back on top.
    lista->setCurrentIndex(model_->index(0, 0));
    listRow_ = 0;
}

std::optional<QString> FileListPanel::refusal(const QString& path) const {
    if (isNumName(path))
        return QStringLiteral("Lisää listaan ainoastaan .xls päätteisiä!");
    if (!listCanHoldPath(path))
        return QStringLiteral("Tiedostoa ei voi lisätä listaan, koska sen nimessä on "
                              "rivinvaihto tai muu ohjausmerkki.");
    if (listHasPath(*model_, path))
        return QStringLiteral("Tiedosto on jo listassa");
    return std::nullopt;
}

void FileListPanel::add(const QString& path) {
    addToFileList(*model_, path);
    writeWholeFile(fileListPath(), fileListBytes(*model_, ListRows::All));
}

void FileListPanel::removeCurrent() {
    clearListRow(*model_, listRow_);
    const QByteArray written = fileListBytes(*model_, ListRows::NonEmpty);
    // A failed write ends here: the emptied row stays where it was.
    writeWholeFile(fileListPath(), written);
    reloadAfterRemove(*model_, written);
}
