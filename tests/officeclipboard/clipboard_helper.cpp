// The program's side of the clipboard round trip with LibreOffice (roundtrip.sh): the
// real main window on an X screen, copying a range to the system clipboard or pasting
// from it. Cells are written one a line as "column TAB row TAB UTF-8 text in hex", so
// that the script compares them without quoting of its own.
//
//   clipboard_helper copy CELLS READY STOP
//       fills cells (2..4, 3..5), writes them to CELLS, selects them and copies
//       ("Kopioi"); touches READY, and serves the clipboard until STOP exists
//   clipboard_helper paste CELLS
//       pastes ("Liitä") at (2, 3) into an empty catalogue and writes every non-empty
//       data cell to CELLS

#include "../common/silentdialogs.h"
#include "app/trahat.h"
#include "platform/convert.h"
#include "settings/appfolder.h"
#include "settings/recovery.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

// Words Calc keeps as text, with the letters and signs that travel badly. (Calc makes
// every line break inside a cell an LF, so the cells hold no CR.)
const char* const kCells[3][3] = {
    {"Markka \xc3\xa4iti",
     "\xe2\x82\xac"
     "uro",
     "sarkain\tv\xc3\xa4liss\xc3\xa4"},
    {"rivi\nkaksi", "sanoi \"hei\"", ""},
    {"\xc3\x96re", "loppu\nrivi", "x y"},
};

bool writeCells(const GridModel& grid, const QString& path) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    for (int r = 1; r < grid.rows(); ++r)
        for (int c = 1; c < grid.cols(); ++c) {
            const QString text = grid.text(c, r);
            if (!text.isEmpty())
                out.write(QByteArray::number(c) + '\t' + QByteArray::number(r) + '\t' +
                          text.toUtf8().toHex() + '\n');
        }
    return out.flush();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir settings;
    setSettingsFolderOverride(settings.path() + "/");
    setRecoveryFolderOverride(settings.path() + "/tila/");
    SilentDialogs dialogs;
    auto window = std::make_unique<TRahat>(dialogs);
    window->show();
    QApplication::processEvents();
    GridModel& grid = *window->ui().st->model();

    if (mode == "copy" && argc >= 5) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                grid.setCell(c + 2, r + 3, toCp1252(QString::fromUtf8(kCells[r][c])));
        if (!writeCells(grid, QString::fromLocal8Bit(argv[2])))
            return 1;
        window->ui().st->setCol(4);
        window->ui().st->setRow(5);
        window->ui().st->selectionModel()->select(
            QItemSelection(grid.index(3, 2), grid.index(5, 4)),
            QItemSelectionModel::ClearAndSelect);
        window->ui().copyAction->trigger();
        QFile ready(QString::fromLocal8Bit(argv[3]));
        if (!ready.open(QIODevice::WriteOnly))
            return 1;
        ready.close();
        const QString stop = QString::fromLocal8Bit(argv[4]);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            if (QFile::exists(stop))
                app.quit();
        });
        poll.start(50);
        QTimer::singleShot(60000, &app, &QApplication::quit);
        app.exec();
        return 0;
    }
    if (mode == "paste") {
        window->ui().st->setCol(2);
        window->ui().st->setRow(3);
        // The clipboard is another program's: its answer comes through the event loop.
        for (int i = 0; i < 100 && QApplication::clipboard()->text().isEmpty(); ++i) {
            QApplication::processEvents();
            std::fflush(stdout);
        }
        window->ui().pasteAction->trigger();
        return writeCells(grid, QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }
    return 2;
}
