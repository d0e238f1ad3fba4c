#pragma once
// The file list of the bottom panel: the favourite catalogue files (lista) under their
// two buttons, "Lisää listaan" (XiButton2) and "Poista listasta" (XiButton3), with the
// same two in its context menu (pop2). The panel keeps the list and its file; the
// window's handlers ask the user and open the files (commands/filelist.cpp).

#include <QString>
#include <QWidget>
#include <optional>

class GridModel;
class QMenu;
class QTableView;
class TXiButton;

class FileListPanel : public QWidget {
    Q_OBJECT
public:
    // Placed in the bottom panel, whose button colour the list takes as its ground.
    explicit FileListPanel(QWidget* bottomPanel);

    TXiButton* XiButton2 = nullptr; // "Lisää listaan"
    TXiButton* XiButton3 = nullptr; // "Poista listasta"
    // Column 0 the display name, column 1 (hidden) the full path.
    QTableView* lista = nullptr;
    QMenu* pop2 = nullptr;
    const GridModel& listModel() const { return *model_; }

    // The row of the list's current cell.
    int ListRow() const { return listRow_; }
    // The path and the shown name of the current row (empty for an empty row).
    QString currentPath() const;
    QString currentTitle() const;

    // Fills the list from its file, when the file holds a line; the cursor goes back to
    // the first row.
    void load();
    // Why the path cannot be added, in the words the user is told; nothing when it can.
    std::optional<QString> refusal(const QString& path) const;
    // Adds an accepted path at the end and rewrites the list's file.
    void add(const QString& path);
    // Empties the current row and rewrites the file without it; a failed write raises and
    // leaves the emptied row in place.
    void removeCurrent();

signals:
    // The user asked for a command: a button, the context menu, or a double-click on the
    // list (which has made the row under the pointer current first).
    void addRequested();
    void removeRequested();
    void openRequested();

private:
    GridModel* model_ = nullptr;
    int listRow_ = 0;
};
