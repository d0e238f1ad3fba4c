#include "files/clipboardtext.h"

namespace {

bool needsQuotes(const QString& cell) {
    for (QChar ch : cell)
        if (ch == '\t' || ch == '\n' || ch == '\r' || ch == '"')
            return true;
    return false;
}

bool endsCell(const QString& text, qsizetype i) {
    return i >= text.size() || text[i] == '\t' || text[i] == '\n' || text[i] == '\r';
}

// A quoted cell starting at `at` (its opening quote): its text, and where reading goes
// on (just past the closing quote). Nothing when the quotes do not close a cell there.
bool readQuoted(const QString& text, qsizetype at, QString& cell, qsizetype& next) {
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
    QStringList row;
    qsizetype i = 0;
    while (i < text.size()) {
        QString cell;
        qsizetype next = i;
        if (text[i] != '"' || !readQuoted(text, i, cell, next)) {
            next = i;
            while (!endsCell(text, next))
                ++next;
            cell = text.mid(i, next - i);
        }
        row.append(std::move(cell));
        i = next;
        if (i >= text.size())
            break;
        if (text[i] == '\t') {
            ++i;
            if (i >= text.size())
                row.append(QString()); // a TAB at the very end leaves an empty cell
            continue;
        }
        // A line end: CR LF, LF or CR.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        ++i;
        rows.push_back(std::move(row));
        row = {};
    }
    if (!row.isEmpty())
        rows.push_back(std::move(row));
    return rows;
}
