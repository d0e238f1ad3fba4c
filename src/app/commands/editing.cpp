// The editing commands of the main window: rows, columns, titles, widths, the font size
// and the unsaved-changes flag.

#include "app/editing.h"
#include "app/trahat.h"
#include "platform/convert.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QString>
#include <unordered_set>

void TRahat::lisaarivi() {
    if (st->rowCount() > kMaxRowsForInsert) {
        dialogs_.information(QStringLiteral("Rivejä ei voi lisätä enempää"));
        return;
    }
    st->model()->insertRow(look.SelectedRow + 1);
    Modified = true;
}

void TRahat::poistarivi() {
    if (look.SelectedRow == 0 || st->rowCount() == 2)
        return;
    // The rows below move up; when the last row goes, the grid moves the cursor up.
    st->model()->removeRow(look.SelectedRow);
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
    // The new column takes the cursor's place; the cursor stays, now in the new column.
    st->model()->insertColumn(k, kNewColumnWidth);
    Modified = true;
    widenToFit();
    QString title;
    if (dialogs_.input(QStringLiteral("Lisää sarake"), QStringLiteral("Anna sarakkeen otsikko?"),
                       title))
        st->model()->setText(k, 0, title);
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
    st->model()->removeColumn(k);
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
        st->model()->setText(c, 0, title);
}

void TRahat::AutoSizeCol(int c) {
    QFontMetrics metrics(st->font());
    const GridModel& cells = *st->model();
    // A column repeats its texts (years, places, empty cells): each is measured once.
    std::unordered_set<std::string_view> measured;
    int widest = 0;
    for (int r = 0; r < cells.rows(); ++r) {
        std::string_view text = cells.cell(c, r);
        if (text.empty() || !measured.insert(text).second)
            continue;
        widest = std::max(widest, metrics.horizontalAdvance(fromCp1252(text)));
    }
    st->setColWidth(c, widest + 5);
}

void TRahat::tasoita() {
    for (int c = 1; c < st->colCount(); ++c)
        AutoSizeCol(c);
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
