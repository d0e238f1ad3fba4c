#include "app/trahat.h"

#include "pictures/jpgimage.h"
#include "pictures/tnayta.h"
#include "platform/convert.h"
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
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QFont pixelFont(int pixels) {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(pixels);
    return f;
}

// A label in a font `pixels` high. When `room` is given, the label must end before the
// control beside it: with a font wider than the one the layout was drawn for, its font is
// made smaller until the text fits.
QLabel* label(const QString& text, QWidget* parent, int x, int y, int pixels, int room = 0) {
    auto* l = new QLabel(text, parent);
    l->setFont(pixelFont(pixels));
    while (room > 0 && pixels > 8 && l->fontMetrics().horizontalAdvance(text) > room)
        l->setFont(pixelFont(--pixels));
    l->move(x, y);
    l->adjustSize();
    return l;
}

QLineEdit* edit(QWidget* parent, const QRect& geometry, const QString& text = {}) {
    auto* e = new QLineEdit(text, parent);
    e->setGeometry(geometry);
    return e;
}

TXiButton* button(const QString& caption, XiScheme scheme, QWidget* parent, const QRect& geometry) {
    auto* b = new TXiButton(caption, scheme, parent);
    b->setGeometry(geometry);
    return b;
}

} // namespace

TRahat::TRahat(Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent)
    , dialogs_(dialogs) {
    setObjectName(QStringLiteral("Rahat"));
    setWindowTitle(QStringLiteral("Kokoelmo"));
    setFont(pixelFont(11));
    setMinimumSize(700, 600);

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(client);

    buildTopBar(client);
    st = new StringGrid(client);
    st->setObjectName(QStringLiteral("st"));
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
    st->setHintText(QStringLiteral("Jpg tiedoston nimi ilman päätettä."));
    st->setDrawCell([this](QPainter& p, int c, int r, const QRect& rect, const CellState&) {
        laskesumma(p, c, r, rect);
    });
    connect(st, &StringGrid::cellSelected, this,
            [this](int c, int r) { command([this, c, r] { aseta(c, r); }); });
    connect(st, &StringGrid::doubleClicked, this, [this] { vaihdakoko(); });
    // Sum cells follow every change of the cells above them at once.
    connect(st->model(), &QAbstractItemModel::dataChanged, st->viewport(),
            qOverload<>(&QWidget::update));

    connectEditing();
    connectFiles();
    connectPictures();
    connectSearch();
    connectSettings();
    connectFileList();
    connectHelp();
    bind(tuoExcelAction, &TRahat::avaaexcel);

    // The two other windows, both hidden until a command shows them.
    nayta = new Tnayta(this);
    nayta->setObjectName(QStringLiteral("nayta"));
    hakulomake = new Thakulomake(dialogs_, this);

    luo();
}

TRahat::~TRahat() = default;

void TRahat::buildTopBar(QWidget* client) {
    XiPanel3 = new TXiPanel(XiScheme::Rose, client);
    XiPanel3->setFixedHeight(41);
    Label10 = label({}, XiPanel3, 9, 4, 19);
    Label10->setFixedWidth(320);
    hae = edit(XiPanel3, {333, 8, 89, 21});
    XiButton1 = button(QStringLiteral("Etsi"), XiScheme::NeoSilver, XiPanel3, {429, 8, 57, 20});
    yk = new QCheckBox(XiPanel3);
    yk->setGeometry(493, 12, 13, 13);
    Label2 = label(QStringLiteral("Kaikki kerralla"), XiPanel3, 514, 10, 13, 605 - 514 - 4);
    Label2->setBuddy(yk);
    Label1 = label(QStringLiteral("Fontti:"), XiPanel3, 605, 8, 16);
    fontti = edit(XiPanel3, {659, 8, 33, 21}, QStringLiteral("10"));
}

void TRahat::buildBottomPanel(QWidget* client) {
    XiPanel1 = new TXiPanel(XiScheme::Desert, client);
    XiPanel1->setFixedHeight(204);
    XiButton2 =
        button(QStringLiteral("Lisää listaan"), XiScheme::NeoRose, XiPanel1, {16, 8, 75, 25});
    XiButton3 =
        button(QStringLiteral("Poista listasta"), XiScheme::NeoSky, XiPanel1, {112, 8, 75, 25});

    // The file list: two columns, one empty row at start. As in the catalogue grid, a
    // section is one pixel larger than the row or column it shows (the grid line).
    listaModel = new GridModel(this);
    listaModel->setCols(2);
    lista = new QTableView(XiPanel1);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setModel(listaModel);
    lista->setGeometry(16, 47, 177, 137);
    lista->horizontalHeader()->hide();
    lista->verticalHeader()->hide();
    lista->verticalHeader()->setMinimumSectionSize(1);
    lista->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lista->verticalHeader()->setDefaultSectionSize(16 + 1);
    lista->setColumnWidth(0, 151 + 1);
    lista->setShowGrid(true);
    lista->setWordWrap(false);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setSelectionMode(QAbstractItemView::SingleSelection);
    lista->setSelectionBehavior(QAbstractItemView::SelectItems);
    lista->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette lp = lista->palette();
    lp.setColor(QPalette::Base, QApplication::palette().color(QPalette::Button));
    lista->setPalette(lp);
    // The current entry is always shown selected, with or without the focus.
    lista->setCurrentIndex(listaModel->index(0, 0));

    Button2 = new QToolButton(XiPanel1);
    Button2->setGeometry(200, 59, 25, 33);
    Button2->setIcon(arrowGlyph(true));
    Button2->setIconSize({32, 24});
    Button2->setAutoRaise(true);
    Button1 = new QToolButton(XiPanel1);
    Button1->setGeometry(200, 107, 25, 33);
    Button1->setIcon(arrowGlyph(false));
    Button1->setIconSize({32, 24});
    Button1->setAutoRaise(true);
    Label3 = label({}, XiPanel1, 200, 152, 16);
    Label3->setFixedWidth(38);
    Button1->hide();
    Button2->hide();
    Label3->hide();

    panel1 = new TXiPanel(XiScheme::Sky, XiPanel1);
    panel1->setObjectName(QStringLiteral("panel1"));
    panel1->setGeometry(239, 2, 402, 202);
    panel1->setFont(pixelFont(24));
    panel1->setCaption(QStringLiteral("Kuva"));
    panel1->setToolTip(QStringLiteral("Isompi kuva klikkaamalla!"));
    JPGImage1 = new JpgImage(panel1);
    JPGImage1->setGeometry(1, 1, 400, 200);
}

void TRahat::buildHiddenPanels(QWidget* client) {
    progress = new TXiPanel(XiScheme::Rose, client);
    progress->setObjectName(QStringLiteral("progress"));
    progress->resize(225, 88);
    prog = new TXiProgressBar(progress);
    prog->setGeometry(16, 32, 193, 25);
    prog->setRange(0, 100);

    uusi = new TXiPanel(XiScheme::Silver, client);
    uusi->setObjectName(QStringLiteral("uusi"));
    uusi->resize(225, 113);
    label(QStringLiteral("Rivejä:"), uusi, 16, 10, 13);
    le1 = edit(uusi, {16, 28, 89, 21}, QStringLiteral("30"));
    label(QStringLiteral("Sarakkeita:"), uusi, 120, 10, 13);
    le2 = edit(uusi, {120, 28, 89, 21}, QStringLiteral("10"));
    XiButton4 = button(QStringLiteral("Ok"), XiScheme::NeoRose, uusi, {75, 72, 75, 25});

    asetukset = new TXiPanel(XiScheme::Desert, client);
    asetukset->setObjectName(QStringLiteral("asetukset"));
    asetukset->resize(385, 177);
    QLabel* l6 = label(QStringLiteral("Kuvien kansio:"), asetukset, 16, 16, 16, 128 - 16 - 4);
    l6->setToolTip(QStringLiteral("Esim. C:\\kokoelmo\\kuvat\\"));
    Edit1 = edit(asetukset, {128, 16, 185, 21});
    Edit1->setToolTip(QStringLiteral("Esim. c:\\kokoelmo\\kuvat\\"));
    label(QStringLiteral("Tausta1:"), asetukset, 16, 56, 16, 88 - 16 - 4);
    vari1 = edit(asetukset, {88, 56, 89, 21});
    label(QStringLiteral("Tausta2:"), asetukset, 200, 56, 16, 272 - 200 - 4);
    vari2 = edit(asetukset, {272, 56, 89, 21});
    label(QStringLiteral("Kursori1:"), asetukset, 16, 96, 16, 88 - 16 - 4);
    kursori1 = edit(asetukset, {88, 96, 89, 21});
    label(QStringLiteral("Kursori2:"), asetukset, 200, 96, 16, 272 - 200 - 4);
    Kursori2 = edit(asetukset, {272, 96, 89, 21});
    XiButton5 = button(QStringLiteral("Tallenna"), XiScheme::NeoRose, asetukset, {32, 136, 75, 25});
    XiButton6 = button(QStringLiteral("Palauta oletukset"), XiScheme::Grass, asetukset,
                       {136, 136, 105, 25});
    XiButton7 =
        button(QStringLiteral("Poistu"), XiScheme::NeoSilver, asetukset, {272, 136, 75, 25});

    for (QWidget* panel : {static_cast<QWidget*>(progress), static_cast<QWidget*>(uusi),
                           static_cast<QWidget*>(asetukset)}) {
        panel->hide();
        panel->raise();
    }
}

void TRahat::buildMenus() {
    auto add = [](QMenu* menu, const QString& text, QKeySequence key = {}) {
        QAction* a = menu->addAction(text);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setEnabled(false); // enabled by the subsystem that runs it
        return a;
    };
    QMenu* tiedosto = menuBar()->addMenu(QStringLiteral("Tiedosto"));
    uusiAction = add(tiedosto, QStringLiteral("Uusi"), Qt::Key_F1);
    avaaAction = add(tiedosto, QStringLiteral("Avaa.."), Qt::Key_F2);
    tallennaAction = add(tiedosto, QStringLiteral("Tallenna"));
    tallennaNimellaAction = add(tiedosto, QStringLiteral("Tallenna nimellä.."));
    tiedosto->addSeparator();
    lopetaAction = add(tiedosto, QStringLiteral("Lopeta"));

    QMenu* muokkaa = menuBar()->addMenu(QStringLiteral("Muokkaa"));
    asetuksetAction = add(muokkaa, QStringLiteral("Asetukset"), Qt::Key_F3);
    muokkaa->addSeparator();
    lisaaRiviAction = add(muokkaa, QStringLiteral("Lisää rivi"), Qt::Key_F4);
    poistaRiviAction = add(muokkaa, QStringLiteral("Poista rivi"), Qt::Key_F5);
    lisaaSarakeAction = add(muokkaa, QStringLiteral("Lisää sarake"), Qt::Key_F6);
    poistaSarakeAction = add(muokkaa, QStringLiteral("Poista sarake"), Qt::Key_F7);

    QMenu* muuta = menuBar()->addMenu(QStringLiteral("Muuta"));
    tuoExcelAction = add(muuta, QStringLiteral("Tuo Excel dokumentti.."));

    QMenu* ohje = menuBar()->addMenu(QStringLiteral("Ohje"));
    lyhyestiAction = add(ohje, QStringLiteral("Lyhyesti"));
    tiedotAction = add(ohje, QStringLiteral("Tiedot.."));

    pop = new QMenu(this);
    pop->setObjectName(QStringLiteral("pop"));
    bind(pop->addAction(lisaaRiviAction->text()), &TRahat::lisaarivi);
    bind(pop->addAction(QStringLiteral("lisää sarake")), &TRahat::lisaasarake);
    pop->addSeparator();
    bind(pop->addAction(poistaRiviAction->text()), &TRahat::poistarivi);
    bind(pop->addAction(poistaSarakeAction->text()), &TRahat::poistasarake);
    pop->addSeparator();
    bind(pop->addAction(QStringLiteral("Optimi leveys")), &TRahat::tasoita);
    st->setContextMenuPolicy(Qt::CustomContextMenu);
    st->verticalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    auto showPop = [this](QWidget* from, QPoint pos) { pop->popup(from->mapToGlobal(pos)); };
    connect(st, &QWidget::customContextMenuRequested, this,
            [this, showPop](QPoint pos) { showPop(st->viewport(), pos); });
    connect(st->verticalHeader(), &QWidget::customContextMenuRequested, this,
            [this, showPop](QPoint pos) { showPop(st->verticalHeader(), pos); });

    pop2 = new QMenu(this);
    pop2->setObjectName(QStringLiteral("pop2"));
    pop2->addAction(XiButton2->text())->setEnabled(false);
    pop2->addSeparator();
    pop2->addAction(XiButton3->text())->setEnabled(false);
    connect(lista, &QWidget::customContextMenuRequested, this,
            [this](QPoint pos) { pop2->popup(lista->viewport()->mapToGlobal(pos)); });
}

void TRahat::bind(QAction* action, void (TRahat::*handler)()) {
    action->setEnabled(true);
    connect(action, &QAction::triggered, this,
            [this, handler] { command([this, handler] { (this->*handler)(); }); });
}

void TRahat::connectEditing() {
    bind(lisaaRiviAction, &TRahat::lisaarivi);
    bind(poistaRiviAction, &TRahat::poistarivi);
    bind(lisaaSarakeAction, &TRahat::lisaasarake);
    bind(poistaSarakeAction, &TRahat::poistasarake);
    connect(st, &StringGrid::mousePressed, this, &TRahat::tarkis);
    connect(st, &StringGrid::keyTyped, this, &TRahat::muokattu);
    connect(st, &StringGrid::rowMoved, this, &TRahat::onsiirretty);
    connect(st, &StringGrid::columnMoved, this, &TRahat::onsiirretty);
    // The font size is applied when Enter is typed in its box and when the box loses
    // the focus.
    connect(fontti, &QLineEdit::returnPressed, this,
            [this] { command([this] { vaihdafontti(); }); });
    fontti->installEventFilter(this);
}

bool TRahat::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fontti && event->type() == QEvent::FocusOut)
        command([this] { vaihdafontti(); });
    if (watched == lista->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The press before it has made the row under the pointer current; a double-click
        // that comes alone does the same.
        QModelIndex under = lista->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (under.isValid())
            lista->setCurrentIndex(under);
        command([this] { avaalista(); });
    }
    // A click on a colour field: the left button pressed and released on it. The field
    // still gets the click itself (the caret, the focus).
    bool colourField =
        watched == vari1 || watched == vari2 || watched == kursori1 || watched == Kursori2;
    if (colourField && (event->type() == QEvent::MouseButtonPress ||
                        event->type() == QEvent::MouseButtonRelease)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* field = static_cast<QLineEdit*>(watched);
        if (mouse->button() == Qt::LeftButton) {
            if (event->type() == QEvent::MouseButtonPress) {
                pressedColourField_ = watched;
            } else if (pressedColourField_ == watched) {
                pressedColourField_ = nullptr;
                if (field->rect().contains(mouse->position().toPoint()))
                    command([this, field] { muutavari(field); });
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TRahat::runCommandHere(const std::function<void()>& handler) {
    runCommand(dialogs_, handler);
}

// ---- shared rules -------------------------------------------------------------------

int TRahat::outerWidth() const {
    return frameGeometry().width();
}

int TRahat::outerHeight() const {
    return frameGeometry().height();
}

void TRahat::setOuterWidth(int width) {
    int frame = frameGeometry().width() - geometry().width();
    resize(std::max(width, 700) - frame, height());
}

int TRahat::fitWidth() const {
    int sum = 0;
    for (int c = 1; c < st->colCount(); ++c)
        sum += st->colWidth(c);
    return sum + st->colCount() + 60;
}

void TRahat::vaihdakoko() {
    setOuterWidth(fitWidth());
}

void TRahat::widenToFit() {
    int w = fitWidth();
    if (w > outerWidth())
        setOuterWidth(w);
}

void TRahat::showCentred(QWidget* panel) {
    if (panel == progress)
        prog->setPosition(0);
    panel->move(outerWidth() / 2 - panel->width() / 2,
                outerHeight() / 2 - panel->height() / 2 - 100);
    panel->show();
    panel->raise();
    QApplication::processEvents();
}

// ---- start-up and selection ---------------------------------------------------------

void TRahat::luo() {
    BackColor1 = 16711422;
    BackColor2 = 16774380;
    CursorColor1 = 255;
    CursorColor2 = 16711680;
    HighlightRow = false;
    lista->setColumnHidden(1, true);
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    resize(std::max(screen.width() - 200, 700), std::max(screen.height() - 200, 600));
}

void TRahat::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    move(screen.x() + (screen.width() - outerWidth()) / 2,
         screen.y() + (screen.height() - outerHeight()) / 2);
    command([this] { lataa(); });
    // Typing goes into the catalogue from the start.
    st->setFocus();
}

void TRahat::lataa() {
    st->setCol(2);
    st->setRow(2);
    // A colour in the settings file that is no number raises here, and the rest of this
    // run (the file list, the repaint, the folder fallback) is skipped.
    readSettings();
    readFileList();
    repaintGrid();
    applyPictureFolderFallback();
}

void TRahat::repaintGrid() {
    st->viewport()->update();
    st->horizontalHeader()->viewport()->update();
    st->verticalHeader()->viewport()->update();
}

void TRahat::aseta(int c, int r) {
    int before = SelectedRow;
    SelectedRow = r;
    SelectedCol = c;
    st->setShowHint(c == st->colCount() - 1);
    // The fixed column marks the selected row.
    st->verticalHeader()->viewport()->update();
    if (before != r && HighlightRow)
        st->viewport()->update();
    naytaRivinKuvat(r);
}

void TRahat::laskesumma(QPainter& painter, int c, int r, const QRect& rect) {
    CellLook look{BackColor1,  BackColor2,  CursorColor1, CursorColor2,
                  SelectedRow, SelectedCol, HighlightRow};
    paintCatalogueCell(painter, *st->model(), sums_, look, c, r, rect);
}
