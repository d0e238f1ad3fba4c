// "Muuta" > "Liitä toisesta luettelosta…": another list's rows brought into the
// catalogue as one step, and "Muokkaa" > "Etsi kaksoiskappaleet…": the rows whose key
// occurs more than once, shown through the filter's row map (document/append.h). A
// workbook of another program comes in through the office import, as the import reads it.

#include "app/panels/appenddialog.h"
#include "app/panels/filterbar.h"
#include "app/trahat.h"
#include "catalogue/history.h"
#include "document/cataloguedocument.h"
#include "import/officeimport.h"
#include "platform/xiwidgets.h"

#include <QAction>
#include <QLabel>

void TRahat::connectAppend() {
    bind(appendAction, &TRahat::liitaLuettelosta);
    bind(duplicatesAction, &TRahat::etsiKaksoiskappaleet);
}

void TRahat::liitaLuettelosta() {
    st->commitEditing();
    FileDialogSetup setup = openDialogSetup();
    setup.fileName.clear();
    const std::optional<QString> path = dialogs_.openFile(setup);
    if (!path)
        return;
    // Read beside the catalogue: a file that fails leaves it as it was.
    GridModel incoming;
    QStringList readNotes;
    try {
        readNotes = readIncomingFile(*path, incoming);
    } catch (const NotOwnWorksheet&) {
        incoming.setRows(1);
        incoming.setCols(1);
        incoming.clearCells();
        if (!readThroughOffice(*path, incoming, readNotes))
            return;
    }
    AppendDialog dialog(*st->model(), incoming, this);
    if (!runOwnDialog(dialog))
        return;
    const AppendPlan& plan = dialog.plan();
    QStringList told = readNotes + doc_->append(plan);
    if (!plan.changesNothing()) {
        followRowOperation([this](RowMap& map) { history->followLastStep(map); });
        widenToFit();
    }
    showNotice(appendSummaryText(plan, dialog.options().duplicates));
    if (!told.isEmpty())
        dialogs_.information(told.join(QLatin1Char('\n')));
}

bool TRahat::readThroughOffice(const QString& path, GridModel& grid, QStringList& notes) {
    prog->setPosition(0);
    showCentred(progress);
    try {
        const OfficeCopied copied =
            copyThroughOffice(grid, path, [this](int percent) { prog->setPosition(percent); });
        progress->hide();
        if (copied.cutCells > 0)
            notes.append(cutCellsMessage(copied.cutCells));
        return true;
    } catch (const std::exception& e) {
        progress->hide();
        dialogs_.information(officeFailureMessage(e));
        return false;
    }
}

void TRahat::etsiKaksoiskappaleet() {
    st->commitEditing();
    KeyColumnsDialog dialog(*st->model(), this);
    if (!runOwnDialog(dialog) || dialog.keys().empty())
        return;
    const std::vector<int> keys = dialog.keys();
    DuplicateRows found = findDuplicateRows(*st->model(), keys);
    if (found.rows == 0) {
        dialogs_.information(QStringLiteral("Kaksoiskappaleita ei löytynyt."));
        return;
    }
    closeFilter();
    showFilterBar();
    QStringList titles;
    for (const int c : keys)
        titles.append(st->model()->text(c, 0));
    filterBar->values->setText(QStringLiteral("Kaksoiskappaleet (%1): %2 ryhmää")
                                   .arg(titles.join(QStringLiteral(" + ")))
                                   .arg(found.groups));
    setRowMap(std::move(found.flags));
}
