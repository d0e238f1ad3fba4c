/*
 * Assembles the main window around the catalogue grid and joins the document, panels, menus and
 * the picture and search windows. Menu entries start disabled until the code that runs them
 * enables them, often through bind, which wraps a method in command. What the user changes in the
 * grid goes to the document or its history, whose changed signal renews the undo entries. A
 * selected cell passes through aseta to the cell look and the picture panel, and the first
 * showEvent loads the settings and the file list.
 */
#include "app/trahat.h"
#include "pictures/galleryview.h"

#include "app/backgroundwork.h"
#include "app/panels/filelistpanel.h"
#include "app/panels/filterbar.h"
#include "app/panels/newpanel.h"
#include "app/panels/picturepanel.h"
#include "app/panels/settingspanel.h"
#include "catalogue/history.h"
#include "catalogue/spokencell.h"
#include "catalogue/steps/columnsteps.h"
#include "catalogue/steps/rowsteps.h"
#include "document/cataloguedocument.h"
#include "files/worksheet.h"
#include "pictures/tnayta.h"
#include "platform/convert.h"
#include "platform/eventhook.h"
#include "platform/formparts.h"
#include "platform/handler.h"
#include "platform/xiwidgets.h"
#include "search/thakulomake.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

// The order matters: the document comes before the grid that shows its model, the grid before the
// menus that hang a context menu on it, and the menus before the connect functions that enable
// their actions. luo sizes the window last.
TRahat::TRahat(Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent)
    , dialogs_(dialogs) {
    setObjectName(QStringLiteral("Rahat"));
    setWindowTitle(QStringLiteral("Kokoelmo"));
    setFont(pixelFont(11));
    setMinimumSize(700, 600);
    // Catalogues dropped from a file manager open (commands/dropping.cpp).
    setAcceptDrops(true);

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(client);
    // Made after the widgets' parent, so that the grid goes before the cells it shows.
    doc_ = new CatalogueDocument(this);
    history = &doc_->history();
    // A catalogue is read beside the window, which keeps painting; a read that lasts
    // shows how far it has got and can be stopped.
    doc_->setReadRunner([this](ReadControl& control, const std::function<void()>& work) {
        runInBackground(this, QStringLiteral("Avaa"), QStringLiteral("Luetaan luetteloa…"),
                        readProgressDelayMs, control, work);
    });

    buildTopBar(client);
    st = new StringGrid(&doc_->model(), client);
    st->setObjectName(QStringLiteral("st"));
    st->setAccessibleName(QStringLiteral("Luettelo"));
    // A longer text could be neither saved nor kept in a recovery copy.
    st->setMaxTextLength(worksheet::kMaxTextBytes);
    buildBottomPanel(client);
    layout->addWidget(XiPanel3);
    layout->addWidget(st, 1);
    layout->addWidget(XiPanel1);
    buildHiddenPanels(client);
    buildMenus();

    // The catalogue grid at its start: 10 data columns, 29 data rows.
    st->setColCount(11);
    st->setRowCount(30);
    st->setColWidth(0, 8);
    for (int c = 1; c < 11; ++c)
        st->setColWidth(c, 100);
    st->setDefaultRowHeight(17);
    QFont gridFont(QStringLiteral("MS Sans Serif"));
    gridFont.setPointSize(10);
    st->setFont(gridFont);
    st->setHintText(QString::fromUtf16(kPictureNameHint));
    // The grid leaves the painting of a cell to laskesumma. The highlight is passed only for a
    // cell in the selection; an empty optional means that the cell is not selected.
    st->setDrawCell([this](QPainter& p, int c, int r, const QRect& rect, const CellState& state) {
        laskesumma(p, c, r, rect,
                   state.selected ? std::optional<QColor>(state.highlight) : std::nullopt);
    });
    // A screen reader reads a cell as the screen shows it: sums and separators too.
    st->model()->setAccessibleText([this](int c, int r) {
        // Picks the same sums as laskesumma does, so that the number spoken is the number painted.
        // Under a filter a sum cell also says that it covers the shown rows only.
        const QString spoken = spokenCellText(*st->model(), filterOn() ? shownSums_ : sums_, c, r);
        return filterOn() && st->model()->cell(c, r) == kSumMarker
                   ? spoken + QStringLiteral(", näkyvien rivien summa")
                   : spoken;
    });
    connect(st, &StringGrid::cellSelected, this,
            [this](int c, int r) { command([this, c, r] { aseta(c, r); }); });
    connect(st, &StringGrid::doubleClicked, this, [this] { vaihdakoko(); });
    // Sum cells follow every change of the cells above them at once.
    connect(st->model(), &QAbstractItemModel::dataChanged, st->viewport(),
            qOverload<>(&QWidget::update));

    // The two other windows, both hidden until a command shows them.
    nayta = new Tnayta(this);
    nayta->setObjectName(QStringLiteral("nayta"));
    hakulomake = new Thakulomake(dialogs_, this);

    connectEditing();
    connectFiles();
    connectPictures();
    connectSearch();
    connectSettings();
    connectFileList();
    connectHelp();
    connectRecovery();
    connectPrint();
    connectFilter();
    bind(importAction, &TRahat::avaaexcel);
    connectReplace();
    connectAppend();
    connectStatus();
    connectConveniences();

    luo();
}

TRahat::~TRahat() {
    // The document and the grid outlive this part of the window as it is taken down, and
    // their last signals must not reach it.
    doc_->disconnect(this);
    history->disconnect(this);
    st->model()->disconnect(this);
    // An in-place editor still open commits its text as it closes: into the grid alone.
    st->setCommitCell({});
}

bool TRahat::Modified() const {
    return doc_->isModified();
}

QString TRahat::FileName() const {
    return doc_->fileName();
}

QString TRahat::FontSize() const {
    return QString::number(doc_->fontSize());
}

void TRahat::buildTopBar(QWidget* client) {
    XiPanel3 = new TXiPanel(XiScheme::Rose, client);
    XiPanel3->setFixedHeight(41);
    Label10 = addLabel({}, XiPanel3, 9, 4, 19);
    Label10->setFixedWidth(320);
    hae = addEdit(XiPanel3, {333, 8, 89, 21});
    XiButton1 = addButton(QStringLiteral("Etsi"), XiScheme::NeoSilver, XiPanel3, {429, 8, 57, 20});
    yk = new QCheckBox(XiPanel3);
    yk->setGeometry(493, 12, 13, 13);
    // The checkbox has no text of its own; this label stands beside it, and the buddy link ties
    // the two together. Its width is the room up to "Fontti:" less 4: 605 - 514 - 4 = 87.
    QLabel* Label2 =
        addLabel(QStringLiteral("Kaikki kerralla"), XiPanel3, 514, 10, 13, 605 - 514 - 4);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setBuddy(yk);
    addLabel(QStringLiteral("Fontti:"), XiPanel3, 605, 8, 16)
        ->setObjectName(QStringLiteral("Label1"));
    // The text "10" agrees with the 10-point font the constructor gives the grid.
    fontti = addEdit(XiPanel3, {659, 8, 33, 21}, QStringLiteral("10"));
    hae->setAccessibleName(QStringLiteral("Hakusana"));
    XiButton1->setAccessibleName(QStringLiteral("Etsi"));
    yk->setAccessibleName(QStringLiteral("Kaikki kerralla"));
    fontti->setAccessibleName(QStringLiteral("Fontin koko"));
    hae->setToolTip(QStringLiteral("Hakusana: Etsi tai Enter hakee sen luettelosta (Ctrl+F)"));
    XiButton1->setToolTip(QStringLiteral("Etsii hakusanan seuraavan osuman"));
    yk->setToolTip(QStringLiteral("Kaikki osumat kerralla Haku-ikkunaan"));
    Label2->setToolTip(yk->toolTip());
    fontti->setToolTip(QStringLiteral("Luettelon fontin koko, 8–16: kirjoita ja paina Enter"));
}

void TRahat::buildBottomPanel(QWidget* client) {
    XiPanel1 = new TXiPanel(XiScheme::Desert, client);
    XiPanel1->setFixedHeight(204);
    fileList = new FileListPanel(XiPanel1);
    picturePanel = new PicturePanel(XiPanel1);
}

// These panels are children of the client area but not in its layout, so they float over the grid,
// keep their own size and are placed by showCentred when needed.
void TRahat::buildHiddenPanels(QWidget* client) {
    progress = new TXiPanel(XiScheme::Rose, client);
    progress->setObjectName(QStringLiteral("progress"));
    progress->resize(225, 88);
    prog = new TXiProgressBar(progress);
    prog->setGeometry(16, 32, 193, 25);
    prog->setRange(0, 100);

    uusi = new NewPanel(client);
    asetukset = new SettingsPanel(client);

    for (QWidget* panel : {static_cast<QWidget*>(progress), static_cast<QWidget*>(uusi),
                           static_cast<QWidget*>(asetukset)}) {
        panel->hide();
        panel->raise();
    }
}

void TRahat::buildMenus() {
    // Makes a disabled entry, whose shortcut is dead as well until something enables it. Without a
    // key the sequence is empty and the entry has no shortcut.
    auto add = [](QMenu* menu, const QString& text, QKeySequence key = {}) {
        QAction* a = menu->addAction(text);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setEnabled(false); // enabled by the subsystem that runs it
        return a;
    };
    // The menus answer Alt and their underlined letter.
    QMenu* tiedosto = menuBar()->addMenu(QStringLiteral("&Tiedosto"));
    newAction = add(tiedosto, QStringLiteral("Uusi"), Qt::Key_F1);
    openAction = add(tiedosto, QStringLiteral("Avaa.."), Qt::Key_F2);
    saveAction = add(tiedosto, QStringLiteral("Tallenna"));
    saveAsAction = add(tiedosto, QStringLiteral("Tallenna nimellä.."));
    recentMenu = tiedosto->addMenu(QStringLiteral("Viimeisimmät"));
    recentMenu->setObjectName(QStringLiteral("viimeisimmat"));
    tiedosto->addSeparator();
    printAction = add(tiedosto, QStringLiteral("Tulosta…"), QKeySequence(Qt::CTRL | Qt::Key_P));
    pdfAction = add(tiedosto, QStringLiteral("Vie PDF-tiedostoksi…"));
    tiedosto->addSeparator();
    exitAction = add(tiedosto, QStringLiteral("Lopeta"));
    // The keys every desktop program has, beside the function keys.
    newAction->setShortcuts({QKeySequence(Qt::Key_F1), QKeySequence(Qt::CTRL | Qt::Key_N)});
    openAction->setShortcuts({QKeySequence(Qt::Key_F2), QKeySequence(Qt::CTRL | Qt::Key_O)});
    saveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveAsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    exitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* muokkaa = menuBar()->addMenu(QStringLiteral("&Muokkaa"));
    settingsAction = add(muokkaa, QStringLiteral("Asetukset"), Qt::Key_F3);
    muokkaa->addSeparator();
    insertRowAction = add(muokkaa, QStringLiteral("Lisää rivi"), Qt::Key_F4);
    deleteRowAction = add(muokkaa, QStringLiteral("Poista rivi"), Qt::Key_F5);
    insertColumnAction = add(muokkaa, QStringLiteral("Lisää sarake"), Qt::Key_F6);
    deleteColumnAction = add(muokkaa, QStringLiteral("Poista sarake"), Qt::Key_F7);
    muokkaa->addSeparator();
    undoAction = add(muokkaa, QStringLiteral("Kumoa"), QKeySequence::Undo);
    redoAction = add(muokkaa, QStringLiteral("Tee uudelleen"));
    redoAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    cutAction = add(muokkaa, QStringLiteral("Leikkaa"), QKeySequence(Qt::CTRL | Qt::Key_X));
    copyAction = add(muokkaa, QStringLiteral("Kopioi"), QKeySequence(Qt::CTRL | Qt::Key_C));
    pasteAction = add(muokkaa, QStringLiteral("Liitä"), QKeySequence(Qt::CTRL | Qt::Key_V));
    muokkaa->addSeparator();
    sortAscendingAction = add(muokkaa, QStringLiteral("Lajittele nousevasti"));
    sortDescendingAction = add(muokkaa, QStringLiteral("Lajittele laskevasti"));
    muokkaa->addSeparator();
    filterAction =
        add(muokkaa, QStringLiteral("Suodata…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    replaceAction =
        add(muokkaa, QStringLiteral("Etsi ja korvaa…"), QKeySequence(Qt::CTRL | Qt::Key_H));
    fillSelectionAction = add(muokkaa, QStringLiteral("Täytä valinta"));
    fillSelectionAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    fillDownAction = add(muokkaa, QStringLiteral("Täytä alas"), QKeySequence(Qt::CTRL | Qt::Key_D));
    muokkaa->addSeparator();
    addPicturesAction = add(muokkaa, QStringLiteral("Lisää kuvia riville…"));
    duplicatesAction = add(muokkaa, QStringLiteral("Etsi kaksoiskappaleet…"));

    // Find has no menu entry. A shortcut works only for an action that belongs to a widget, which
    // is why it is added to the window itself.
    findAction = new QAction(QStringLiteral("Etsi"), this);
    findAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    findAction->setShortcutContext(Qt::WindowShortcut);
    addAction(findAction);

    QMenu* muuta = menuBar()->addMenu(QStringLiteral("M&uuta"));
    importAction = add(muuta, QStringLiteral("Tuo Excel dokumentti.."));
    appendAction = add(muuta, QStringLiteral("Liitä toisesta luettelosta…"));

    connectGallery(menuBar()->addMenu(QStringLiteral("&Näytä")));

    QMenu* ohje = menuBar()->addMenu(QStringLiteral("&Ohje"));
    guideAction = add(ohje, QStringLiteral("Lyhyesti"));
    aboutAction = add(ohje, QStringLiteral("Tiedot.."));

    // The context menu has actions of its own that run the same methods as the menu bar. Enabling
    // or disabling an entry up there does not change its twin here.
    pop = new QMenu(this);
    pop->setObjectName(QStringLiteral("pop"));
    bind(pop->addAction(insertRowAction->text()), &TRahat::lisaarivi);
    bind(pop->addAction(QStringLiteral("lisää sarake")), &TRahat::lisaasarake);
    pop->addSeparator();
    bind(pop->addAction(deleteRowAction->text()), &TRahat::poistarivi);
    bind(pop->addAction(deleteColumnAction->text()), &TRahat::poistasarake);
    pop->addSeparator();
    optimalWidthAction = pop->addAction(QStringLiteral("Optimi leveys"));
    bind(optimalWidthAction, &TRahat::tasoita);
    st->setContextMenuPolicy(Qt::CustomContextMenu);
    st->verticalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    auto showPop = [this](QWidget* from, QPoint pos) { pop->popup(from->mapToGlobal(pos)); };
    // A scroll area reports the place of a menu request in its viewport's coordinates, so the
    // viewport, not the grid, maps it to the screen.
    connect(st, &QWidget::customContextMenuRequested, this,
            [this, showPop](QPoint pos) { showPop(st->viewport(), pos); });
    connect(st->verticalHeader(), &QWidget::customContextMenuRequested, this,
            [this, showPop](QPoint pos) { showPop(st->verticalHeader(), pos); });
}

// Enables an entry and runs its method inside command. Bind an action once: a second call adds a
// second connection, and one click would then run both.
void TRahat::bind(QAction* action, void (TRahat::*handler)()) {
    action->setEnabled(true);
    connect(action, &QAction::triggered, this,
            [this, handler] { command([this, handler] { (this->*handler)(); }); });
}

void TRahat::connectEditing() {
    bind(insertRowAction, &TRahat::lisaarivi);
    bind(deleteRowAction, &TRahat::poistarivi);
    bind(insertColumnAction, &TRahat::lisaasarake);
    bind(deleteColumnAction, &TRahat::poistasarake);
    connect(st, &StringGrid::mousePressed, this, &TRahat::tarkis);
    connect(st, &StringGrid::keyTyped, this, &TRahat::muokattu);
    // What the grid changes itself (a text typed into a cell, a row or column dragged, a
    // border dragged) is a step of the history like every other change.
    st->setCommitCell([this](int c, int r, const QString& text) {
        command([this, c, r, &text] {
            doc_->editCell(c, r, toCp1252(text), QStringLiteral("Muokkaa solua"));
        });
    });
    // The row has changed place in the grid, so the step is recorded afterwards. The filter's row
    // map must follow the move, or it would hide and show the wrong rows; a moved column leaves
    // that map alone.
    connect(st, &StringGrid::rowMoved, this, [this](int from, int to) {
        history->record(new MoveRowStep(*st->model(), from, to));
        followRowOperation([from, to](RowMap& map) { map.rowMoved(from, to); });
    });
    connect(st, &StringGrid::columnMoved, this, [this](int from, int to) {
        history->record(new MoveColumnStep(*st->model(), from, to));
    });
    // The grid gives the width from before the drag along with the new one, as undoing needs both.
    connect(st, &StringGrid::columnResized, this, [this](int c, int before, int width) {
        history->record(new ColumnWidthsStep(*st->model(), {{c, before}}, {{c, width}},
                                             QStringLiteral("Sarakkeen leveys")));
    });
    bind(cutAction, &TRahat::cutRange);
    bind(copyAction, &TRahat::copyRange);
    bind(pasteAction, &TRahat::pasteRange);
    bind(sortAscendingAction, &TRahat::sortAscending);
    bind(sortDescendingAction, &TRahat::sortDescending);
    bind(findAction, &TRahat::focusSearch);
    // Undo and redo are not given to bind, which would enable them at once: showHistory alone
    // decides when they can be used.
    connect(undoAction, &QAction::triggered, this, [this] { command([this] { undoStep(); }); });
    connect(redoAction, &QAction::triggered, this, [this] { command([this] { redoStep(); }); });
    connect(history, &CatalogueHistory::changed, this, &TRahat::showHistory);
    // Called once by hand, as the history has not yet signalled a change and the entries need
    // their first state.
    showHistory();
    connect(doc_, &CatalogueDocument::fontSizeChanged, this, &TRahat::applyFontSize);
    // The font size is applied when Enter is typed in its box and when the box loses
    // the focus.
    connect(fontti, &QLineEdit::returnPressed, this,
            [this] { command([this] { vaihdafontti(); }); });
    // Enter followed by leaving the box runs vaihdafontti twice on the same text, so the method
    // has to tolerate the repeat.
    onEvent(fontti, QEvent::FocusOut, [this](QEvent*) { command([this] { vaihdafontti(); }); });
}

// Brings both entries into line with the history. With an undo text of "Muokkaa solua" the entry
// reads "Kumoa: Muokkaa solua"; with nothing to undo it is the bare word, greyed.
void TRahat::showHistory() {
    undoAction->setEnabled(history->canUndo());
    undoAction->setText(history->canUndo() ? QStringLiteral("Kumoa: ") + history->undoText()
                                           : QStringLiteral("Kumoa"));
    redoAction->setEnabled(history->canRedo());
    redoAction->setText(history->canRedo() ? QStringLiteral("Tee uudelleen: ") + history->redoText()
                                           : QStringLiteral("Tee uudelleen"));
}

// runCommand answers false when the handler did not run to its end; the notice then tells the user
// that the command broke off.
void TRahat::runCommandHere(const std::function<void()>& handler) {
    if (!runCommand(dialogs_, handler))
        showNotice(QStringLiteral("Komento keskeytyi virheeseen."));
}

// ---- shared rules -------------------------------------------------------------------

int TRahat::outerWidth() const {
    return frameGeometry().width();
}

int TRahat::outerHeight() const {
    return frameGeometry().height();
}

// Takes a width with the window frame included, while resize wants it without: for 1000 and a
// frame of 16 in all, the inside becomes 984. Less than 700 is raised to 700 first; the height
// stays.
void TRahat::setOuterWidth(int width) {
    int frame = frameGeometry().width() - geometry().width();
    resize(std::max(width, 700) - frame, height());
}

// The outer width that shows every data column: their widths, one pixel per column and 60 for what
// surrounds them. Ten columns of 100 give 1000 + 11 + 60 = 1071; the narrow column 0 is not in the
// sum.
int TRahat::fitWidth() const {
    int sum = 0;
    for (int c = 1; c < st->colCount(); ++c)
        sum += st->colWidth(c);
    return sum + st->colCount() + 60;
}

// Fits in both directions, so a wide window also shrinks, down to 700; widenToFit only ever grows
// it.
void TRahat::vaihdakoko() {
    setOuterWidth(fitWidth());
}

void TRahat::widenToFit() {
    int w = fitWidth();
    if (w > outerWidth())
        setOuterWidth(w);
}

// Places a panel in the middle of the window, 100 pixels higher. In a window of 1000 by 800 the
// progress panel of 225 by 88 lands at 500 - 112 = 388 and 400 - 44 - 100 = 256. The progress bar
// starts again from 0.
void TRahat::showCentred(QWidget* panel) {
    if (panel == progress)
        prog->setPosition(0);
    panel->move(outerWidth() / 2 - panel->width() / 2,
                outerHeight() / 2 - panel->height() / 2 - 100);
    panel->show();
    panel->raise();
    // Lets the panel paint before the caller goes on with work that may keep the event loop
    // waiting. Other pending events, clicks included, are handled here too, so callers must expect
    // state to change during this call.
    QApplication::processEvents();
}

// ---- start-up and selection ---------------------------------------------------------

void TRahat::luo() {
    look = CellLook{};
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    resize(std::max(screen.width() - 200, 700), std::max(screen.height() - 200, 600));
    placeRestored_ = restoreWindowPlace();
}

void TRahat::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce_)
        return;
    // A window gets a show event each time it is shown again. The flag is set before loading, so
    // that a further one arriving during the load does not start it twice.
    shownOnce_ = true;
    if (!placeRestored_)
        centreOnScreen(*this, {outerWidth(), outerHeight()});
    command([this] { lataa(); });
    // Typing goes into the catalogue from the start, in the view that shows it.
    (gallery->isVisible() ? static_cast<QWidget*>(gallery) : st)->setFocus();
}

void TRahat::lataa() {
    runShowSequence();
}

// Puts the cursor at column 2, row 2 and then loads settings and file list. A fault does not stop
// the later steps: the first one is kept and thrown at the end, to be dealt with by the command
// that showEvent started. An exception other than PlatformError from the file list does end the
// sequence.
void TRahat::runShowSequence() {
    st->setCol(2);
    st->setRow(2);
    // Under a filter that hides row 2 the cursor goes to a row shown.
    if (!rowMap_.shown(st->row()))
        showRowMap();
    // A colour in the settings file that is no number, or a file that cannot be read, is
    // skipped and reported at the end: the file list and the folder fallback load all
    // the same.
    std::optional<QString> fault = readSettings();
    try {
        fileList->load();
    } catch (const PlatformError& e) {
        if (!fault)
            fault = e.text();
    }
    repaintGrid();
    applyPictureFolderFallback();
    // The folder may have changed, and the cursor may not have moved.
    showRowPictures();
    if (fault)
        throw PlatformError(*fault);
}

// Recovery copies are offered before the given file is opened, each as a command of its own. An
// empty path opens nothing.
void TRahat::start(const QString& path) {
    command([this] { offerRecoveryCopies(); });
    if (!path.isEmpty())
        command([this, &path] { openPath(path); });
}

// The cells and the two headers are separate widgets with viewports of their own, and updating one
// does not repaint the others.
void TRahat::repaintGrid() {
    st->viewport()->update();
    st->horizontalHeader()->viewport()->update();
    st->verticalHeader()->viewport()->update();
}

// Runs when the grid selects a cell. The old row is saved before it is overwritten, because the
// cells need a full repaint only when the row changed and the look highlights whole rows.
void TRahat::aseta(int c, int r) {
    int before = look.SelectedRow;
    look.SelectedRow = r;
    look.SelectedCol = c;
    // The hint belongs to the last column alone, the one that names the pictures.
    st->setShowHint(c == st->colCount() - 1);
    // The fixed column marks the selected row.
    st->verticalHeader()->viewport()->update();
    if (before != r && look.HighlightRow)
        st->viewport()->update();
    if (columnLabel)
        showColumnTitle();
    // The pictures of the row, named in its last cell.
    picturePanel->showRow(PictureFolder, st->model()->cell(st->colCount() - 1, r));
}

// Paints one cell. Without a filter, or for a cell that is no sum marker, the usual sums are used,
// and row 0 gets its value mark on top; a sum cell under a filter takes its number from shownSums_
// instead.
void TRahat::laskesumma(QPainter& painter, int c, int r, const QRect& rect,
                        const std::optional<QColor>& rangeHighlight) {
    if (!filterOn() || st->model()->cell(c, r) != kSumMarker) {
        paintCatalogueCell(painter, *st->model(), sums_, look, c, r, rect, rangeHighlight);
        if (r == 0)
            paintValueMark(painter, c, rect);
        return;
    }
    // A sum of the rows shown is written in italics, told apart from a sum of them all.
    painter.save();
    QFont italic = painter.font();
    italic.setItalic(true);
    painter.setFont(italic);
    paintCatalogueCell(painter, *st->model(), shownSums_, look, c, r, rect, rangeHighlight);
    painter.restore();
}

// ---- the filter's row map as other commands change the rows -------------------------

bool TRahat::revealRow(int r) {
    if (rowMap_.shown(r))
        return false;
    closeFilter();
    dialogs_.information(QStringLiteral("Löytynyt rivi ei näkynyt: suodatin poistettiin."));
    return true;
}

// Call it after the model has its new rows: the change first renumbers the map, showMarkers then
// reads the model by those numbers, and showRowMap brings the result to the grid. Without an
// active filter there is no map to keep up.
void TRahat::followRowOperation(const std::function<void(RowMap&)>& change) {
    if (!rowMap_.active())
        return;
    change(rowMap_);
    rowMap_.showMarkers(*st->model());
    showRowMap();
}
