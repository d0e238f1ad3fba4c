#pragma once
// The main window: the catalogue grid `st` between the top bar and the bottom panel,
// the menus, the three panels shown on demand, and the state every command shares.
// Its handlers are short: they gather what the user gave, call a rule, and show the
// result. The handlers of each subsystem are defined beside that subsystem's rules
// (files/, pictures/, search/, settings/, help/, import/).

#include "app/cellpaint.h"
#include "app/sums.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "platform/stringgrid.h"
#include "settings/settingsfile.h"

#include <QColor>
#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <string>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class QToolButton;
class TXiButton;
class TXiPanel;
class TXiProgressBar;
class JpgImage;
class Tnayta;
class Thakulomake;

class TRahat : public QMainWindow {
    Q_OBJECT
public:
    explicit TRahat(Dialogs& dialogs, QWidget* parent = nullptr);
    ~TRahat() override;

    Dialogs& dialogs() { return dialogs_; }
    // The desktop's "open" action (the quick guide). The window has its own; a test
    // puts a double in its place (nullptr: the window's own again).
    Shell& shell() { return *shell_; }
    void setShell(Shell* shell) { shell_ = shell ? shell : ownShell_.get(); }

    // ---- state --------------------------------------------------------------------
    bool HighlightRow = false;
    bool Modified = false;
    bool CellsLoaded = false;
    int BackColor1 = 0;
    int BackColor2 = 0;
    int CursorColor1 = 0;
    int CursorColor2 = 0;
    int SelectedRow = 0;
    int SelectedCol = 0;
    int ListRow = 0;
    int PictureIndex = 0;
    QString FontSize;
    QString PictureFolder;
    QString CurrentPicture;
    QString FileName;
    QStringList PictureFiles;

    // ---- components ---------------------------------------------------------------
    TXiPanel* XiPanel3 = nullptr; // top bar
    QLabel* Label10 = nullptr;    // the catalogue's title
    QLineEdit* hae = nullptr;     // search text
    TXiButton* XiButton1 = nullptr;
    QCheckBox* yk = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* fontti = nullptr;
    StringGrid* st = nullptr;
    TXiPanel* XiPanel1 = nullptr; // bottom panel
    TXiButton* XiButton2 = nullptr;
    TXiButton* XiButton3 = nullptr;
    // The file list: column 0 the display name, column 1 (hidden) the full path.
    QTableView* lista = nullptr;
    GridModel* listaModel = nullptr;
    QToolButton* Button2 = nullptr; // next picture
    QToolButton* Button1 = nullptr; // previous picture
    QLabel* Label3 = nullptr;
    TXiPanel* panel1 = nullptr;
    JpgImage* JPGImage1 = nullptr;
    TXiPanel* progress = nullptr;
    TXiProgressBar* prog = nullptr;
    TXiPanel* uusi = nullptr;
    QLineEdit* le1 = nullptr;
    QLineEdit* le2 = nullptr;
    TXiButton* XiButton4 = nullptr;
    TXiPanel* asetukset = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* vari1 = nullptr;
    QLineEdit* vari2 = nullptr;
    QLineEdit* kursori1 = nullptr;
    QLineEdit* Kursori2 = nullptr;
    TXiButton* XiButton5 = nullptr;
    TXiButton* XiButton6 = nullptr;
    TXiButton* XiButton7 = nullptr;
    QMenu* pop = nullptr;  // the grid's context menu
    QMenu* pop2 = nullptr; // the file list's context menu
    Tnayta* nayta = nullptr;
    Thakulomake* hakulomake = nullptr;

    // Menu items, by the command each runs.
    QAction* uusiAction = nullptr;
    QAction* avaaAction = nullptr;
    QAction* tallennaAction = nullptr;
    QAction* tallennaNimellaAction = nullptr;
    QAction* lopetaAction = nullptr;
    QAction* asetuksetAction = nullptr;
    QAction* lisaaRiviAction = nullptr;
    QAction* poistaRiviAction = nullptr;
    QAction* lisaaSarakeAction = nullptr;
    QAction* poistaSarakeAction = nullptr;
    QAction* tuoExcelAction = nullptr;
    QAction* lyhyestiAction = nullptr;
    QAction* tiedotAction = nullptr;

    // ---- shared rules -------------------------------------------------------------
    // The window's outer (frame) size, which the geometry rules work on.
    int outerWidth() const;
    int outerHeight() const;
    void setOuterWidth(int width);
    // Fit-window-width rule: the window's outer width := the sum of the widths of the
    // data columns + ColCount + 60 (at least 700).
    void vaihdakoko();
    // Widen-to-fit rule: the same width, only when it is wider than the window.
    void widenToFit();
    // Centred-panel rule: places a hidden panel in the middle of the window, 100 pixels
    // above the centre, shows it and lets it paint at once.
    void showCentred(QWidget* panel);

    // ---- start-up and selection ---------------------------------------------------
    void luo();
    void lataa();
    void aseta(int c, int r);
    void laskesumma(QPainter& painter, int c, int r, const QRect& rect);

    // ---- editing --------------------------------------------------------------------
    void lisaarivi();
    void poistarivi();
    void lisaasarake();
    void poistasarake();
    void tarkis(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                QPoint pos);
    void AutoSizeCol(int c);
    void tasoita();
    void vaihdafontti();
    void muokattu(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    void onsiirretty();

    // ---- files ------------------------------------------------------------------------
    enum class OpenOutcome { Stopped, Failed, Read };
    // The save-changes prompt: true when the caller must stop (the user chose Cancel).
    bool tallennetaanko(bool modified);
    // The open road: the prompt, then the reader the name selects, then the width fit.
    OpenOutcome avaamista(const QString& path);
    // Empties every cell and forgets the file: no title, no file name, no changes.
    void emptyCatalogue();
    void uusitie();
    void XiButton4Click();
    void auki();
    // Open after the open dialog: the catalogue at path through the open road (also a
    // catalogue named on the command line).
    void avaaPolusta(const QString& path);
    void suoratallennus();
    void tallenna1Click();
    // Save as; true when the worksheet was written.
    bool saveAs();
    void lopeta1Click();
    void tallennaxls();
    void avaaxls(const QString& path);
    // The title label: the catalogue's name without folder and extension.
    QString title() const;
    void setTitle(const QString& title);
    // The file dialogs as the window sets them up; avaaFileName and tallennaFileName are
    // the file names the open and save dialogs hold between commands.
    FileDialogSetup avaaSetup() const;
    FileDialogSetup tallennaSetup() const;
    QString avaaFileName;
    QString tallennaFileName = QStringLiteral("*.xls");

    // ---- pictures ---------------------------------------------------------------------
    // The pictures of row r (the rest of the selection handler).
    void naytaRivinKuvat(int r);
    void vaihdakuva(int step);
    void seuraavakuva();
    void edellinenkuva();
    void SetJPGBoxBounds();
    void kuva();

    // ---- office import ----------------------------------------------------------------
    void avaaexcel();

    // ---- search -----------------------------------------------------------------------
    void aloitahaku();
    // Enter in the search box.
    void onkoenter();

    // ---- settings ---------------------------------------------------------------------
    void asetuksiin();
    // Picks a colour into one of the four colour fields.
    void muutavari(QLineEdit* field);
    void XiButton5Click(); // "Tallenna"
    void XiButton6Click(); // "Palauta oletukset"
    void XiButton7Click(); // "Poistu"
    // The panel field and the state of a colour setting.
    QLineEdit* colourField(SettingKey colour) const;
    int& colourState(SettingKey colour);

    // ---- file list --------------------------------------------------------------------
    void lisaalistaan();
    void poistalistasta();
    void avaalista();
    void aseta2(int c, int r);

    // ---- help -------------------------------------------------------------------------
    void lyhyesti();
    void about();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int fitWidth() const;
    void buildTopBar(QWidget* client);
    void buildBottomPanel(QWidget* client);
    void buildHiddenPanels(QWidget* client);
    void buildMenus();
    void connectEditing();
    void connectFiles();
    void connectPictures();
    void connectSearch();
    void connectSettings();
    void connectFileList();
    void connectHelp();
    // Repaints the catalogue grid with its fixed row and column.
    void repaintGrid();
    void haeSeuraava(const std::string& needle);
    void haeKaikki(const std::string& needle);
    // The steps of the show sequence that read the two settings files.
    void readSettings();
    void readFileList();
    void applyPictureFolderFallback();
    // A colour field shows its colour as text and as its background.
    static void showColour(QLineEdit* field, int colour);
    void hidePicturePanel();
    void showPictureCounter();
    void showPicture(const QString& path);
    // Enables a menu item and runs `handler` through the standard error report on it.
    void bind(QAction* action, void (TRahat::*handler)());
    // Runs a handler through the application's standard error report.
    template <class F> void command(F&& handler) { runCommandHere(std::function<void()>(handler)); }
    void runCommandHere(const std::function<void()>& handler);

    Dialogs& dialogs_;
    std::unique_ptr<Shell> ownShell_ = std::make_unique<QtShell>();
    Shell* shell_ = ownShell_.get();
    ColumnSums sums_;
    QColor lastPickedColour_ = Qt::black;   // the colour dialog opens with it
    QObject* pressedColourField_ = nullptr; // a click is a press and a release on it
    bool shownOnce_ = false;
    bool closing_ = false; // Exit has asked already
};
