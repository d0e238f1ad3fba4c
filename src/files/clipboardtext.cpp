/*
 * Writes rows of cells as TAB-separated text and reads such text back. Reading is one loop in
 * readClipboardText that hands rows and cells to callbacks; fromClipboardText is that loop without
 * limits, collecting into a vector.
 */
#include "files/clipboardtext.h"

#include <limits>

namespace {

bool needsQuotes(const QString& cell) {
    for (QChar ch : cell)
        if (ch == '\t' || ch == '\n' || ch == '\r' || ch == '"')
            return true;
    return false;
}

bool endsCell(QStringView text, qsizetype i) {
    return i >= text.size() || text[i] == '\t' || text[i] == '\n' || text[i] == '\r';
}

// A quoted cell starting at `at` (its opening quote): its text, and where reading goes
// on (just past the closing quote). Nothing when the quotes do not close a cell there.
bool readQuoted(QStringView text, qsizetype at, QString& cell, qsizetype& next) {
    QString value;
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        if (text[i] != '"') {
            value += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '"') {
            value += '"';
            ++i;
            continue;
        }
        if (!endsCell(text, i + 1))
            return false;
        cell = std::move(value);
        next = i + 1;
        return true;
    }
    return false;
}

} // namespace

QString toClipboardText(const CellRows& rows) {
    QString out;
    for (const QStringList& row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                out += '\t';
            const QString& cell = row[c];
            if (needsQuotes(cell)) {
                out += '"';
                // replace() changes the string it is called on, hence the copy; a cell 5" is
                // written as "5""".
                out += QString(cell).replace('"', QStringLiteral("\"\""));
                out += '"';
            } else {
                out += cell;
            }
        }
        out += '\n';
    }
    return out;
}

CellRows fromClipboardText(const QString& text) {
    CellRows rows;
    readClipboardText(
        text, std::numeric_limits<qsizetype>::max(), std::numeric_limits<qsizetype>::max(),
        [&] { rows.emplace_back(); },
        [&](QStringView cell) {
            // back() is valid because the reader calls row before the first cell of each row.
            rows.back().append(cell.toString());
            return true;
        });
    return rows;
}

bool readClipboardText(QStringView text, qsizetype mostRows, qsizetype mostCols,
                       const std::function<void()>& row,
                       const std::function<bool(QStringView cell)>& cell) {
    qsizetype rows = 0;
    qsizetype cols = 0; // in the row being read
    // Declared outside the loop because value may be a view of it while cell() runs.
    QString quoted;
    qsizetype i = 0;
    while (i < text.size()) {
        // Zero columns marks the start of a row. The row is opened only when text remains, so a
        // line end after the last row adds none, while an empty line gives a row with one empty
        // cell.
        if (cols == 0) {
            if (++rows > mostRows)
                return false;
            row();
        }
        if (++cols > mostCols)
            return false;
        qsizetype next = i;
        QStringView value;
        if (text[i] == '"' && readQuoted(text, i, quoted, next)) {
            value = quoted;
        } else {
            next = i;
            while (!endsCell(text, next))
                ++next;
            value = text.sliced(i, next - i);
        }
        if (!cell(value))
            return false;
        i = next;
        if (i >= text.size())
            break;
        if (text[i] == '\t') {
            ++i;
            // A TAB at the very end leaves an empty cell.
            if (i >= text.size() && (++cols > mostCols || !cell(QStringView())))
                return false;
            continue;
        }
        // A line end: CR LF, LF or CR.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        ++i;
        cols = 0;
    }
    return true;
}
