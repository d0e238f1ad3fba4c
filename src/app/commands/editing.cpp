// The editing commands of the main window: rows, columns, titles, widths, the font size
// and the unsaved-changes flag.

#include "app/editing.h"
#include "app/trahat.h"
#include "catalogue/history.h"
#include "catalogue/steps/cellstep.h"
#include "catalogue/steps/columnsteps.h"
#include "catalogue/steps/fontsizestep.h"
#include "catalogue/steps/rowsteps.h"
#include "platform/convert.h"
#include "platform/textwidths.h"

#include <QLineEdit>
#include <QString>

void TRahat::lisaarivi() {
    if (st->rowCount() > kMaxRowsForInsert) {
        dialogs_.information(QStringLiteral("Rivejä ei voi lisätä enempää"));
        return;
    }
    history->push(new InsertRowStep(*st->model(), look.SelectedRow + 1));
    Modified = true;
}

void TRahat::poistarivi() {
    if (look.SelectedRow == 0 || st->rowCount() == 2)
        return;
    // The rows below move up; when the last row goes, the grid moves the cursor up.
    history->push(new RemoveRowStep(*st->model(), look.SelectedRow));
    Modified = true;
}

void TRahat::lisaasarake() {
    if (st->colCount() > kMaxColsForInsert) {
        dialogs_.information(QStringLiteral("Sarakkeita ei voi lisätä enempää!"));
        return;
    }
    if (look.SelectedCol == 0)
        return;
    int k = look.SelectedCol;
    // The column and its title are one step.
    history->beginGroup(QStringLiteral("Lisää sarake"));
    struct EndGroup {
        CatalogueHistory* history;
        ~EndGroup() { history->endGroup(); }
    } endGroup{history};
    // The new column takes the cursor's place; the cursor stays, now in the new column.
    history->push(new InsertColumnStep(*st->model(), k, kNewColumnWidth));
    Modified = true;
    widenToFit();
    QString title;
    if (dialogs_.input(QStringLiteral("Lisää sarake"), QStringLiteral("Anna sarakkeen otsikko?"),
                       title))
        history->push(
            new CellStep(*st->model(), k, 0, toCp1252(title), QStringLiteral("Lisää sarake")));
}

void TRahat::poistasarake() {
    int k = look.SelectedCol;
    if (k == 0)
        return;
    QString question = QStringLiteral("Poista sarake? \r\r\"") + st->model()->text(k, 0) + '"';
    if (dialogs_.message(question, MsgType::Confirmation, MsgButton::OK | MsgButton::Cancel) !=
        MsgButton::OK)
        return;
    if (st->colCount() < 3)
        return;
    setOuterWidth(outerWidth() - (st->colWidth(k) + 1));
    history->push(new RemoveColumnStep(*st->model(), k));
    Modified = true;
}

void TRahat::tarkis(Qt::MouseButton, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                    QPoint pos) {
    widenToFit();
    bool rightAlone =
        buttons == Qt::RightButton &&
        (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (!rightAlone || pos.y() > st->defaultRowHeight())
        return;
    int c = 0;
    int r = 0;
    if (!st->mouseToCell(pos, c, r) || c < 0)
        return;
    QString title = st->model()->text(c, 0);
    if (dialogs_.input(QStringLiteral("Sarakkeen otsikko"), QStringLiteral("Sarake %1:").arg(c),
                       title))
        editCell(c, 0, title, QStringLiteral("Muuta otsikko"));
}

void TRahat::editCell(int c, int r, const QString& text, const QString& stepName) {
    std::string bytes = toCp1252(text);
    if (st->model()->cell(c, r) != bytes)
        history->push(new CellStep(*st->model(), c, r, std::move(bytes), stepName));
}

int TRahat::AutoSizeCol(int c) const {
    TextWidths measure(st->font());
    return measure.widestInColumn(*st->model(), c) + 5;
}

void TRahat::tasoita() {
    // One measurer for every column: each character and pair is measured once.
    TextWidths measure(st->font());
    std::vector<ColumnWidthsStep::Width> widths;
    for (int c = 1; c < st->colCount(); ++c)
        widths.push_back({c, measure.widestInColumn(*st->model(), c) + 5});
    history->push(
        new ColumnWidthsStep(*st->model(), std::move(widths), QStringLiteral("Optimi leveys")));
}

void TRahat::vaihdafontti() {
    if (fontti->text().isEmpty() || fontti->text().startsWith(' '))
        fontti->setText(QStringLiteral("10"));
    std::optional<int> size = strToInt(fontti->text());
    if (!size) {
        fontti->setText(QString::number(st->fontSize()));
        return;
    }
    int n = std::clamp(*size, kMinFontSize, kMaxFontSize);
    if (n == st->fontSize())
        applyFontSize(n);
    else
        history->push(
            new FontSizeStep(st->fontSize(), n, [this](int size) { applyFontSize(size); }));
}

void TRahat::applyFontSize(int n) {
    fontti->setText(QString::number(n));
    FontSize = QString::number(n);
    st->setDefaultRowHeight(rowHeightForFontSize(n));
    st->setFontSize(n);
}

void TRahat::muokattu(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    if (isCharacterKey(key, modifiers, text))
        Modified = true;
}

void TRahat::onsiirretty() {
    Modified = true;
}

void TRahat::undoStep() {
    followStep(history->undo());
}

void TRahat::redoStep() {
    followStep(history->redo());
}

void TRahat::followStep(std::optional<QPoint> where) {
    if (!where)
        return;
    Modified = true;
    // The cursor goes to what the step changed; the picture panel follows the row as it
    // does for any selection, also when the cursor was there already.
    const int c = where->x() >= 1 ? std::min(where->x(), st->colCount() - 1) : st->col();
    const int r = where->y() >= 1 ? std::min(where->y(), st->rowCount() - 1) : st->row();
    const int colBefore = st->col();
    const int rowBefore = st->row();
    st->setCol(c);
    st->setRow(r);
    if (st->col() == colBefore && st->row() == rowBefore)
        aseta(st->col(), st->row());
    repaintGrid();
}
