#pragma once
// The main window: the catalogue grid `st` between the top bar and the bottom panel,
// the menus, the panels shown on demand, and the catalogue document under them. Its
// handlers are short: they gather what the user gave, call the document or a rule, and
// show the result. They are defined by subject in app/commands/ (files, editing,
// search, settings, filelist, pictures, import, help, ...); what two commands share is
// a method of the document or one of the window's shared steps (trahat.cpp, and the
// open road and the save-changes prompt in openandsave.cpp), never another command's
// handler.

#include "catalogue/cellpaint.h"
#include "catalogue/sort.h"
#include "catalogue/sums.h"
#include "document/cataloguedocument.h"
#include "document/filter.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "platform/stringgrid.h"

#include <QDialog>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class TXiButton;
class TXiPanel;
class TXiProgressBar;
class NewPanel;
class PicturePanel;
class SettingsPanel;
class Tnayta;
class Thakulomake;
class CatalogueHistory;
class FilterBar;
class ValueList;
class FileListPanel;
class GuideWindow;
class ReplaceBar;
class DiskChangeBar;
class QTimer;
class GalleryView;

// The window's components, its menu items and the state that painting and the pictures
// read, by the names the rest of the program knows them by. The window inherits them
// privately (Qt's multiple-inheritance form of a designer class) and lends them out
// read-only through TRahat::ui(): a test or a helper finds a widget there and drives it
// as the user would.
struct TRahatUi {
    // ---- components ---------------------------------------------------------------
    TXiPanel* XiPanel3 = nullptr; // top bar
    QLabel* Label10 = nullptr;    // the catalogue's title
    QLineEdit* hae = nullptr;     // search text
    TXiButton* XiButton1 = nullptr;
    QCheckBox* yk = nullptr;
    QLineEdit* fontti = nullptr;
    StringGrid* st = nullptr;
    TXiPanel* XiPanel1 = nullptr; // bottom panel
    // The file list with its two buttons and its context menu (pop2).
    FileListPanel* fileList = nullptr;
    PicturePanel* picturePanel = nullptr; // panel1 with its step buttons and counter
    TXiPanel* progress = nullptr;
    TXiProgressBar* prog = nullptr;
    NewPanel* uusi = nullptr;
    SettingsPanel* asetukset = nullptr;
    QMenu* pop = nullptr; // the grid's context menu
    Tnayta* nayta = nullptr;
    Thakulomake* hakulomake = nullptr;
    FilterBar* filterBar = nullptr;
    ValueList* valueList = nullptr; // the value list of one column, opened from its title
    // The status bar's count of rows ("1 999 riviä", "16 / 1 999 riviä") and the current
    // cell's column title.
    QLabel* rowCountLabel = nullptr;
    QLabel* columnLabel = nullptr;
    GuideWindow* guideWindow = nullptr;     // the quick guide, when the desktop cannot show it
    ReplaceBar* replaceBar = nullptr;       // "Etsi ja korvaa…"
    DiskChangeBar* diskChangeBar = nullptr; // another program changed the file
    GalleryView* gallery = nullptr;         // "Näytä" > "Kuvagalleria": in the grid's place

    // Menu items, by the command each runs.
    QAction* newAction = nullptr;
    QAction* openAction = nullptr;
    QAction* saveAction = nullptr;
    QAction* saveAsAction = nullptr;
    QAction* printAction = nullptr; // "Tulosta…", Ctrl+P
    QAction* pdfAction = nullptr;   // "Vie PDF-tiedostoksi…"
    QAction* exitAction = nullptr;
    QAction* settingsAction = nullptr;
    QAction* insertRowAction = nullptr;
    QAction* deleteRowAction = nullptr;
    QAction* insertColumnAction = nullptr;
    QAction* deleteColumnAction = nullptr;
    QAction* undoAction = nullptr; // "Kumoa: <step>"
    QAction* redoAction = nullptr; // "Tee uudelleen: <step>"
    QAction* cutAction = nullptr;
    QAction* copyAction = nullptr;
    QAction* pasteAction = nullptr;
    QAction* sortAscendingAction = nullptr;
    QAction* sortDescendingAction = nullptr;
    QAction* filterAction = nullptr; // "Suodata…", Ctrl+Shift+F
    QAction* importAction = nullptr;
    QAction* guideAction = nullptr;
    QAction* aboutAction = nullptr;
    QAction* findAction = nullptr;          // Ctrl+F: the focus to the search box
    QAction* optimalWidthAction = nullptr;  // pop's "Optimi leveys"
    QMenu* recentMenu = nullptr;            // "Tiedosto" > "Viimeisimmät"
    QAction* addPicturesAction = nullptr;   // "Muokkaa" > "Lisää kuvia riville…"
    QAction* replaceAction = nullptr;       // "Etsi ja korvaa…", Ctrl+H
    QAction* fillSelectionAction = nullptr; // "Täytä valinta", Ctrl+Enter
    QAction* fillDownAction = nullptr;      // "Täytä alas", Ctrl+D
    QAction* appendAction = nullptr;        // "Muuta" > "Liitä toisesta luettelosta…"
    QAction* duplicatesAction = nullptr;    // "Muokkaa" > "Etsi kaksoiskappaleet…"
    QAction* tableViewAction = nullptr;     // "Näytä" > "Taulukko", Ctrl+1
    QAction* galleryViewAction = nullptr;   // "Näytä" > "Kuvagalleria", Ctrl+2
    QAction* galleryTextsAction = nullptr;  // "Näytä" > "Gallerian tekstit…"

    // ---- state ----------------------------------------------------------------------
    bool CellsLoaded = false;
    QString PictureFolder;
    // The colours, the cursor (SelectedRow, SelectedCol) and HighlightRow, as the
    // painting of the grid reads them.
    CellLook look;
    // The file names the open dialog (avaa) and the save dialog (tallenna) hold between
    // commands.
    QString openDialogName;
    QString saveDialogName = QStringLiteral("*.xls");
};

class TRahat : public QMainWindow, private TRahatUi {
    Q_OBJECT
public:
    explicit TRahat(Dialogs& dialogs, QWidget* parent = nullptr);
    ~TRahat() override;

    Dialogs& dialogs() { return dialogs_; }
    // The desktop's "open" action (the quick guide). The window has its own; a test
    // puts a double in its place (nullptr: the window's own again).
    Shell& shell() { return *shell_; }
    void setShell(Shell* shell) { shell_ = shell ? shell : ownShell_.get(); }

    // The catalogue: its cells, history, file, title, font size and unsaved changes.
    CatalogueDocument& document() const { return *doc_; }
    // The catalogue's state by the names the rest of the program knows it by, kept by
    // the document.
    bool Modified() const;
    QString FileName() const;
    QString FontSize() const;

    // The components, menu items and state, read-only.
    const TRahatUi& ui() const { return *this; }

    // The show sequence: the window runs it when it is first shown.
    void lataa();
    // Opens the catalogue at path as "Avaa.." does once a file is chosen (a catalogue
    // named on the command line, or dropped on the window).
    void openPath(const QString& path);
    // Asks about each copy that a program left when it ended without saving.
    void offerRecoveryCopies();
    // What the program does once the window is up: work that a program left unsaved is
    // offered back first, and only once that question is answered does the catalogue at
    // path (named on the command line, or opened from the file manager; empty: none)
    // open, as if chosen with "Avaa..". Each step ends with its own error report.
    void start(const QString& path);

    // The open and save dialogs as the window sets them up, with the names they hold.
    FileDialogSetup openDialogSetup() const;
    FileDialogSetup saveDialogSetup() const;

    // The window's geometry rules.
    // Fit-window-width rule: the window's outer width := the sum of the widths of the
    // data columns + ColCount + 60 (at least 700).
    void vaihdakoko();
    // Widen-to-fit rule: the same width, only when it is wider than the window.
    void widenToFit();
    // Centred-panel rule: places a hidden panel in the middle of the window, 100 pixels
    // above the centre, shows it and lets it paint at once.
    void showCentred(QWidget* panel);

    // The filter's row map: whether a filter hides rows now, and where the mark that
    // opens a column's value list lies in its title (grid coordinates).
    bool filterOn() const { return rowMap_.active(); }
    QRect valueMarkRect(int c) const;

    // How long a report runs before its progress dialog shows (a test shows it at once).
    int reportProgressDelayMs = 500;
    // How long copying photos runs before its progress dialog shows (a test: at once).
    int pictureProgressDelayMs = 500;
    // How long reading a catalogue runs before its progress dialog shows.
    int readProgressDelayMs = 500;
    // How long the window may go without handling its events while it filters.
    int filterAnswerEveryMs = 40;

    // Runs a dialog of the window's own (appending, the key columns of duplicates):
    // true when accepted. A test answers it in place of the user.
    std::function<bool(QDialog&)> runOwnDialog = [](QDialog& dialog) {
        return dialog.exec() == QDialog::Accepted;
    };

    // A short notice in the status bar, after a save, an export or a failed command.
    void showNotice(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class OpenOutcome { Stopped, Failed, Read };

    // ---- handlers, by subject ---------------------------------------------------------
    // printing (commands/print.cpp)
    void tulosta();
    void viePdf();
    void printCatalogue(bool toPrinter);
    void connectPrint();

    // selection
    void aseta(int c, int r);

    // editing (commands/editing.cpp)
    void lisaarivi();
    void poistarivi();
    void lisaasarake();
    void poistasarake();
    void tasoita();
    void vaihdafontti();
    // Undo and redo of the newest catalogue change.
    void undoStep();
    void redoStep();
    // The selected range (or the current cell) through the system clipboard as
    // TAB-separated text; paste writes from the current cell on and grows the grid.
    void copyRange();
    void cutRange();
    void pasteRange();
    // The data rows sorted by the current column (catalogue/sort.h).
    void sortAscending();
    void sortDescending();
    void focusSearch();

    // files (commands/files.cpp)
    void uusitie();
    // Another program changed the file: the bar asks what to do; read it again.
    void connectDiskChanges();
    void lataauudelleen();
    void XiButton4Click();
    void auki();
    void suoratallennus();
    void tallenna1Click();
    void lopeta1Click();

    // pictures (commands/pictures.cpp)
    void seuraavakuva();
    void edellinenkuva();
    void kuva();
    // The panel shows the pictures of the current row anew: after the cells, the folder
    // or the rows shown changed under it.
    void showRowPictures();
    // Photo files dropped on data row r: copied into the picture folder and named in the
    // row's last cell, one step of the history; the first of them is shown.
    void addDroppedPictures(int r, const QStringList& files);

    // office import (commands/import.cpp)
    void avaaexcel();

    // search (commands/search.cpp)
    void aloitahaku();

    // settings (commands/settings.cpp)
    void asetuksiin();
    void XiButton5Click(); // "Tallenna"
    void XiButton6Click(); // "Palauta oletukset"
    void XiButton7Click(); // "Poistu"

    // file list (commands/filelist.cpp)
    void lisaalistaan();
    void poistalistasta();
    void avaalista();

    // help (commands/help.cpp)
    void lyhyesti();
    void about();

    // filter (commands/filter.cpp): the filter bar above the grid ("Muokkaa" >
    // "Suodata…", Ctrl+Shift+F) and the row map the grid hides rows by. The cells never
    // move for it: Save, the recovery copy and the results window take every row.
    const RowMap& rowMap() const { return rowMap_; }
    void showFilterBar();
    // Esc in the bar: every row shown again, the bar hidden.
    void closeFilter();
    // The bar's text and the value lists decide the rows shown, now.
    void applyFilter();
    // Opens the value list of column c under its title.
    void openValueList(int c);
    // The cursor to column 1 of the first row shown.
    void toFirstShownRow();

    // dropped files (commands/dropping.cpp): local files dropped on the window: a single
    // catalogue (.xls, .num) opens through the open road, and anything else is refused
    // with a message. (Pictures dropped on a row are the grid's: commands/pictures.cpp.)
    void openDropped(const QStringList& files);

    // ---- steps that several commands share ----------------------------------------------
    // The window's outer (frame) size, which the geometry rules work on.
    int outerWidth() const;
    int outerHeight() const;
    // The show sequence's steps: the cursor to (2, 2), the settings and the file list
    // read from their files, the grid repainted, the picture folder's fallback. Saving
    // the settings runs them again.
    void runShowSequence();
    // The save-changes prompt: true when the caller must stop (the user chose Cancel).
    bool tallennetaanko(bool modified);
    // Writes the catalogue where Save writes it, in the format its name tells (a
    // worksheet for every name but ".xlsx", ".ods" and ".csv"); false when the user
    // declined to replace another file of that name.
    bool tallennaxls();
    // Opens the catalogue at path through the open road and names it: FileName becomes
    // the path (empty after a failed read) and the title the given one, or else the
    // file's own when the file told it. False when the user stopped at the prompt.
    bool openCatalogue(const QString& path, const std::optional<QString>& title);
    // Takes a .xlsx, .ods or .csv catalogue read on the open road and tells what changed.
    void avaaTaulukko(ReadAside&& read);
    // The filter's row map as other commands change the rows (trahat.cpp). A row that
    // the filter hides is shown by clearing the filter, which is told; true when that
    // happened.
    bool revealRow(int r);
    // A row operation made while a filter is on changes the map in step with the rows.
    // The separators and sums that the rows then shown call for are shown too.
    void followRowOperation(const std::function<void(RowMap&)>& change);
    // The title label: the catalogue's name without folder and extension.
    QString title() const;
    void setTitle(const QString& title);
    // The open road: the prompt, then the reader the name selects, then the width fit.
    // A read that the user stops is Stopped too: the catalogue stays as it was.
    OpenOutcome avaamista(const QString& path);
    // Takes the worksheet read from path on the open road, with its font size.
    void avaaxls(const QString& path, ReadAside&& read);
    // Empties every cell and forgets the file: no title, no file name, no changes.
    void emptyCatalogue();
    // Save as; true when the worksheet was written.
    bool saveAs();
    // "Tiedosto on jo olemassa, korvataanko ...": true when the user answers Yes.
    bool replaceConfirmed(const QString& path);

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
    void luo();
    int fitWidth() const;
    void setOuterWidth(int width);
    // Repaints the catalogue grid with its fixed row and column.
    void repaintGrid();
    // rangeHighlight: the highlight colour of a selected range the cell is part of.
    void laskesumma(QPainter& painter, int c, int r, const QRect& rect,
                    const std::optional<QColor>& rangeHighlight);

    // editing
    void tarkis(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                QPoint pos);
    // The selected cells, or the current cell alone; never row 0 or column 0.
    QRect selectedRange() const;
    void sortRows(SortOrder order);
    // The font-size rule's last part, as the window shows it: the font box, the row height
    // and the grid's font.
    void applyFontSize(int n);
    // After undo or redo: the cursor to what the step changed.
    void followStep(std::optional<QPoint> where);
    void showHistory();
    void muokattu(int key, Qt::KeyboardModifiers modifiers, const QString& text);

    // search
    void onkoenter();
    void findNext(const std::string& needle);
    void findAllAtOnce(const std::string& needle);

    // settings: the step of the show sequence that reads the settings file
    // A colour that is no number, or a value too long, is skipped; the first such error
    // is returned, as is the refusal of a file that cannot be read (a FIFO, too large).
    std::optional<QString> readSettings();
    void applyPictureFolderFallback();
    // Picks a colour into one of the four colour fields.
    void muutavari(QLineEdit* field);

    // filter
    void connectFilter();
    void setRowMap(std::optional<RowFlags> flags);
    void showRowMap();
    void valuesChosen();
    // The mark of a title's value list, while the bar is shown; filled when the column
    // has a value filter.
    void paintValueMark(QPainter& painter, int c, const QRect& rect);

    // recovery
    void connectRecovery();

    // what the window says it holds (windowstatus.cpp): the title and the status bar
    void connectStatus();
    void showWindowTitle();
    void showCounts();
    void showColumnTitle();

    // another list's rows, and duplicates (commands/append.cpp)
    void connectAppend();
    void liitaLuettelosta();
    // Another program's workbook copied into grid by the office suite, with the progress
    // panel; false (the user told why) when the office could not.
    bool readThroughOffice(const QString& path, GridModel& grid, QStringList& notes);
    void etsiKaksoiskappaleet();

    // many cells at once (commands/replace.cpp)
    void connectReplace();
    void showReplaceBar();
    CellScope replaceScope() const;
    CellScope selectionScope() const;
    void countReplaceMatches();
    void findNextReplaceMatch();
    void replaceCurrent();
    void replaceEverywhere();
    void fillSelection();
    void fillDown();

    // conveniences (commands/conveniences.cpp): the recent files, adding photos to the
    // current row from a file dialog, the window's size and place between starts
    void connectConveniences();
    void fillRecentMenu();
    // The open catalogue's file goes to the head of the recent files.
    void rememberRecent();
    // After a save: the recent files and the notice.
    void savedNotice();
    void lisaakuvia();
    // The window's size and place as the last run left them; false when none is kept.
    bool restoreWindowPlace();
    void storeWindowPlace();

    // the gallery (commands/gallery.cpp): the tiles in the grid's place, over the rows
    // the filter shows, sharing the current row
    void connectGallery(QMenu* menu);
    void showGallery(bool on);
    // The tiles made anew from the cells and the row map, when the gallery is shown.
    void refreshGallery();
    void chooseGalleryTexts();

    // Enables a menu item and runs `handler` through the standard error report on it.
    void bind(QAction* action, void (TRahat::*handler)());
    // Runs a handler through the application's standard error report.
    template <class F> void command(F&& handler) { runCommandHere(std::function<void()>(handler)); }
    void runCommandHere(const std::function<void()>& handler);

    Dialogs& dialogs_;
    std::unique_ptr<Shell> ownShell_ = std::make_unique<QtShell>();
    Shell* shell_ = ownShell_.get();
    ColumnSums sums_;
    // The filter's row map, its value lists and the sums over the rows it shows.
    RowMap rowMap_;
    RowKinds rowKinds_;
    std::vector<ValueFilter> valueFilters_;
    std::set<int> filteredColumns_; // marked in their titles
    ColumnSums shownSums_;
    CatalogueDocument* doc_ = nullptr;
    CatalogueHistory* history = nullptr; // the document's
    QString recoveryProblem_;            // why the recovery copy cannot be written, or empty
    QTimer* statusTimer_ = nullptr;      // the row count, made once a run of changes is in
    bool placeRestored_ = false;         // the window stands where the last run left it
    bool shownOnce_ = false;
    bool closing_ = false;               // Exit has asked already
    std::vector<int> galleryCaption_{1}; // the columns of the gallery's captions
};
