/*
 * Turns the favourites grid into the bytes of its file and back, and carries out the grid steps of
 * adding and removing. An entry passes through putEntry, which fills both columns from the same
 * path bytes, so the name shown and the path stored agree. A removal runs in a fixed order:
 * clearListRow, fileListBytes with NonEmpty, then reloadAfterRemove with the bytes that were
 * written.
 */
#include "settings/filelist.h"

#include "files/catalogueformat.h"
#include "files/textfile.h"
#include "platform/gridmodel.h"
#include "settings/appfolder.h"

#include <algorithm>

namespace {

void putEntry(GridModel& lista, int row, const QByteArray& pathBytes) {
    lista.setText(0, row, displayName(QString::fromUtf8(pathBytes)));
    lista.setCell(1, row, std::string_view(pathBytes.constData(), size_t(pathBytes.size())));
}

} // namespace

QString fileListPath() {
    return settingsFolder() + QStringLiteral("asetukset2.txt");
}

QString listPath(const GridModel& lista, int row) {
    const std::string_view bytes = lista.cell(1, row);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

bool listHasPath(const GridModel& lista, const QString& path) {
    const QByteArray wanted = path.toUtf8();
    const std::string_view w(wanted.constData(), size_t(wanted.size()));
    for (int r = 0; r < lista.rows(); ++r) {
        if (lista.cell(1, r) == w)
            return true;
    }
    return false;
}

bool loadFileList(const QByteArray& bytes, GridModel& lista) {
    LineReader lines(std::string_view(bytes.constData(), size_t(bytes.size())));
    int count = 0;
    bool any = false;
    for (std::string_view line; count < kMostListEntries && lines.next(line);) {
        any = true;
        // The row is made before the line is judged, and count moves only for an accepted one. The
        // lines "a", "", "b" give 1, 2 and 2 rows, the blank's row being reused by "b".
        lista.setRows(count + 1);
        if (line.empty() || line.size() > size_t(kMostPathBytes))
            continue;
        putEntry(lista, count, QByteArray(line.data(), qsizetype(line.size())));
        ++count;
    }
    return any;
}

int addToFileList(GridModel& lista, const QString& path) {
    if (!lista.cell(1, 0).empty())
        lista.setRows(lista.rows() + 1);
    const int row = lista.rows() - 1;
    putEntry(lista, row, path.toUtf8());
    return row;
}

QByteArray fileListBytes(const GridModel& lista, ListRows which) {
    QByteArray out;
    for (int r = 0; r < lista.rows(); ++r) {
        const std::string_view path = lista.cell(1, r);
        if (path.empty() && which == ListRows::NonEmpty)
            continue;
        out.append(path.data(), qsizetype(path.size()));
        out.append("\r\n");
    }
    return out;
}

void clearListRow(GridModel& lista, int row) {
    lista.setCell(0, row, {});
    lista.setCell(1, row, {});
}

void reloadAfterRemove(GridModel& lista, const QByteArray& writtenBytes) {
    // Cells are emptied first because the written file may hold fewer lines than there are rows
    // left; the surplus rows would otherwise keep old entries.
    lista.clearCells();
    lista.setRows(lista.rows() - 1);
    const std::vector<QByteArray> lines = readTextLines(writtenBytes);
    for (size_t i = 0; i < lines.size() && i < size_t(lista.rows()); ++i)
        putEntry(lista, int(i), lines[i]);
}

bool listCanHoldPath(const QString& path) {
    return !path.contains(QLatin1Char('\n')) && !path.contains(QLatin1Char('\r')) &&
           !path.contains(QChar(0x1A));
}
