/*
 * Turns another list into catalogue rows in two phases: column targets and key columns are
 * proposed from the titles, then planAppend works out an AppendPlan without touching either grid.
 * The same normalised row key drives both the duplicate check of an append and the duplicate
 * search inside one grid. A plan's column numbers are those after the new columns are in, so
 * whoever applies it must insert the columns before writing the rows and fills. The text functions
 * only read the finished plan, and readIncomingFile supplies the incoming grid from disk.
 */
#include "document/append.h"

#include "catalogue/sums.h"
#include "document/cataloguedocument.h"
#include "document/filter.h"
#include "files/catalogueformat.h"
#include "files/catalogueio.h"
#include "files/sheetcells.h"
#include "files/tsvfile.h"
#include "files/worksheetreader.h"
#include "platform/convert.h"
#include "platform/gridmodel.h"
#include "platform/handler.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <unordered_map>

namespace {

// The locale is fixed, so the digits are grouped the Finnish way whatever the user's system locale
// is.
QString finnishNumber(int n) {
    return QLocale(QLocale::Finnish, QLocale::Finland).toString(n);
}

// Column 0 does not count: a row whose only cell is there is empty, both when the catalogue's end
// is looked for and when incoming rows are read.
bool rowIsEmpty(const GridModel& grid, int r) {
    bool empty = true;
    grid.forEachCell(r, [&](int c, std::string_view) {
        if (c > 0)
            empty = false;
    });
    return empty;
}

QString columnName(const GridModel& grid, int c) {
    const QString title = grid.text(c, 0).trimmed();
    return title.isEmpty() ? QStringLiteral("sarake ") + QString::number(c) : title;
}

} // namespace

// Form D splits an accented letter into its base letter and a combining mark, and the marks are
// then dropped: " Väri" and "VARI" both become "vari". The decomposition must come before the
// filter, since a precomposed letter is one character with no mark to remove.
QString titleMatchKey(const QString& title) {
    const QString decomposed = title.trimmed().normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (const QChar ch : decomposed) {
        if (ch.category() != QChar::Mark_NonSpacing)
            bare.append(ch);
    }
    return bare.toCaseFolded();
}

std::vector<int> proposeColumnMatching(const GridModel& catalogue, const GridModel& incoming) {
    std::vector<int> targets(static_cast<size_t>(std::max(incoming.cols(), 1)), kSkipColumn);
    const int pictureCol = catalogue.cols() - 1;
    std::vector<bool> taken(static_cast<size_t>(std::max(catalogue.cols(), 1)), false);
    QHash<QString, int> byTitle;
    for (int c = 1; c < catalogue.cols(); ++c) {
        const QString key = titleMatchKey(catalogue.text(c, 0));
        // Where two catalogue columns share a title, the first one keeps it; the later one gets no
        // match by title.
        if (!key.isEmpty() && !byTitle.contains(key))
            byTitle.insert(key, c);
    }
    for (int c = 1; c < incoming.cols(); ++c) {
        targets[size_t(c)] = kNewColumn;
        const QString key = titleMatchKey(incoming.text(c, 0));
        const auto found = byTitle.constFind(key);
        // A second incoming column with the same title finds its target taken and stays a new
        // column, so two columns are not proposed for one target.
        if (key.isEmpty() || found == byTitle.cend() || taken[size_t(*found)])
            continue;
        targets[size_t(c)] = *found;
        taken[size_t(*found)] = true;
    }
    const int incomingPicture = incoming.cols() - 1;
    // This runs after the title matching, so a title match on the picture column wins over
    // position. The bounds are tested first because pictureCol is 0 or -1 in a catalogue without
    // data columns.
    if (incomingPicture >= 1 && pictureCol >= 1 && targets[size_t(incomingPicture)] == kNewColumn &&
        !taken[size_t(pictureCol)])
        targets[size_t(incomingPicture)] = pictureCol;
    return targets;
}

// Two passes, so a matched column wins even when a new one stands before it: targets {0, -1, 3}
// give column 2, while {0, 0, -1} also give 2, through the second pass.
std::vector<int> proposeKeyColumns(const std::vector<int>& targets) {
    for (size_t c = 1; c < targets.size(); ++c) {
        if (targets[c] >= 1)
            return {int(c)};
    }
    for (size_t c = 1; c < targets.size(); ++c) {
        if (targets[c] != kSkipColumn)
            return {int(c)};
    }
    return {};
}

// The separator is added after empty parts too, which keeps each part at its position: ("", "x")
// differs from ("x", ""). Without `any`, a row with all key cells empty would yield a key of bare
// separators and match other such rows. A column below 1 counts as an empty cell.
QString rowKey(const GridModel& grid, int r, const std::vector<int>& cols) {
    QString key;
    bool any = false;
    for (const int c : cols) {
        const QString part = c >= 1 ? grid.text(c, r).trimmed().toCaseFolded() : QString();
        any = any || !part.isEmpty();
        key.append(part);
        key.append(QChar(0x1F)); // no cell holds it: "ab"+"c" is not "a"+"bc"
    }
    return any ? key : QString();
}

AppendPlan planAppend(const GridModel& catalogue, const GridModel& incoming,
                      const AppendOptions& options) {
    AppendPlan plan;
    const int dataCols = std::max(catalogue.cols() - 1, 0);
    // The new columns take the picture column's place and push it right. With 5 catalogue columns
    // (0 to 4) and two new ones, the new ones become 4 and 5, the pictures move from 4 to 6, and a
    // new row has 6 data cells.
    plan.newColumnAt = std::max(catalogue.cols() - 1, 1);

    // The new columns that fit; those past the last column are left out, by name.
    const int room = sheet::kMaxDataCols - dataCols;
    // A working copy, sized to the incoming grid so that the loops can index it by incoming
    // column; a new column that does not fit is turned into a skipped one here.
    std::vector<int> targets = options.targets;
    targets.resize(static_cast<size_t>(std::max(incoming.cols(), 1)), kSkipColumn);
    targets[0] = kSkipColumn;
    plan.columns.assign(targets.size(), kSkipColumn);
    int newCount = 0;
    for (size_t c = 1; c < targets.size(); ++c) {
        if (targets[c] != kNewColumn)
            continue;
        if (newCount >= room) {
            plan.columnsLeftOut.append(columnName(incoming, int(c)));
            targets[c] = kSkipColumn;
            continue;
        }
        plan.newTitles.emplace_back(incoming.cell(int(c), 0));
        plan.columns[c] = plan.newColumnAt + newCount++;
    }
    // A separate loop, because the picture column's shift needs the final newCount. A target
    // outside the catalogue stays skipped.
    for (size_t c = 1; c < targets.size(); ++c) {
        const int t = targets[c];
        if (t >= 1 && t < catalogue.cols())
            plan.columns[c] = t >= plan.newColumnAt ? t + newCount : t;
    }
    const int width = dataCols + newCount;

    // The keys of the catalogue's rows, over the catalogue columns the key columns go to
    // (a key column that becomes a new column is empty in every row there).
    std::vector<int> catalogueKeyCols;
    // One entry is kept per key column, 0 included, so that the parts of a catalogue key line up
    // with those of an incoming key.
    for (const int k : options.keys)
        catalogueKeyCols.push_back(k >= 1 && size_t(k) < targets.size() && targets[size_t(k)] >= 1
                                       ? targets[size_t(k)]
                                       : 0);
    // A key found: in the catalogue (row >= 1), or in the new rows (-1 - index).
    std::unordered_map<QString, int> seen;
    if (!options.keys.empty()) {
        for (int r = 1; r < catalogue.rows(); ++r) {
            if (!isDataRow(catalogue, r))
                continue;
            QString key = rowKey(catalogue, r, catalogueKeyCols);
            // emplace keeps the first row of a repeated key, so fills go to the topmost one.
            if (!key.isEmpty())
                seen.emplace(std::move(key), r);
        }
    }

    // Where the new rows go: after the last row that holds a cell, or in place of a last
    // row holding a sum, which moves below them.
    int last = catalogue.rows() - 1;
    // Trailing empty rows are passed over and get reused. If the last filled row is 20, new rows
    // start at 21, or at 20 when that row holds a sum; with no filled rows they start at 1.
    while (last >= 1 && rowIsEmpty(catalogue, last))
        --last;
    plan.aboveSum = last >= 1 && holdsSum(catalogue, last);
    plan.firstNewRow = plan.aboveSum ? last : last + 1;
    // The last new row (and the sum row below it) must stay within the catalogue's rows.
    const int rowRoom = sheet::kMaxRows - plan.firstNewRow - (plan.aboveSum ? 1 : 0);

    const DuplicateChoice choice = options.duplicates;
    for (int r = 1; r < incoming.rows(); ++r) {
        if (rowIsEmpty(incoming, r))
            continue;
        ++plan.incomingRows;
        QString key = options.keys.empty() ? QString() : rowKey(incoming, r, options.keys);
        const auto found = key.isEmpty() ? seen.end() : seen.find(key);
        if (found != seen.end()) {
            const bool inCatalogue = found->second >= 1;
            // Counted before the choice is looked at, so duplicates that are added anyway appear
            // in the counts as well.
            ++(inCatalogue ? plan.inCatalogue : plan.inFile);
            if (choice == DuplicateChoice::Skip)
                continue;
            if (choice == DuplicateChoice::FillEmpty) {
                bool filled = false;
                incoming.forEachCell(r, [&](int c, std::string_view text) {
                    const int to = size_t(c) < plan.columns.size() ? plan.columns[size_t(c)] : 0;
                    if (to < 1 || text.empty())
                        return;
                    if (inCatalogue) {
                        const int row = found->second;
                        // Maps a column of the widened catalogue back to today's grid, which is
                        // still unwidened. With newColumnAt 4 and newCount 2, column 6 is read
                        // from 4, columns 4 and 5 give -1 (nothing there yet), and 2 stays 2.
                        const int from = to >= plan.newColumnAt + newCount
                                             ? to - newCount
                                             : (to >= plan.newColumnAt ? -1 : to);
                        auto& cells = plan.fills[row];
                        // Cells already planned for this row count as filled, so the earliest
                        // incoming text wins when several duplicates offer one.
                        if ((from >= 1 && !catalogue.cell(from, row).empty()) || cells.count(to))
                            return;
                        cells.emplace(to, std::string(text));
                    } else {
                        std::string& cell = plan.rows[size_t(-1 - found->second)][size_t(to - 1)];
                        if (!cell.empty())
                            return;
                        cell = std::string(text);
                    }
                    filled = true;
                });
                // Counts incoming rows, not the rows they fill: two duplicates that each fill a
                // cell of one catalogue row count as 2.
                if (filled)
                    ++plan.filledRows;
                // Looking up plan.fills creates an entry even if nothing was filled; left in, it
                // would make changesNothing() false.
                if (inCatalogue && plan.fills[found->second].empty())
                    plan.fills.erase(found->second);
                continue;
            }
        }
        // The loop goes on when the room is used up, so that the remaining rows are counted and
        // later duplicates can still fill cells.
        if (int(plan.rows.size()) >= rowRoom) {
            if (plan.rowsLeftOut++ == 0)
                plan.firstRowLeftOut = r + 1;
            continue;
        }
        std::vector<std::string> cells(static_cast<size_t>(width));
        incoming.forEachCell(r, [&](int c, std::string_view text) {
            const int to = size_t(c) < plan.columns.size() ? plan.columns[size_t(c)] : 0;
            if (to >= 1)
                cells[size_t(to - 1)] = std::string(text);
        });
        // Registered only once the row is sure to be added, so the index points into plan.rows:
        // the row at index 3 is stored as -4 and read back as -1 - (-4) = 3.
        if (!key.isEmpty() && found == seen.end())
            seen.emplace(std::move(key), -1 - int(plan.rows.size()));
        plan.rows.push_back(std::move(cells));
    }
    return plan;
}

QString appendSummaryText(const AppendPlan& plan, DuplicateChoice choice) {
    QString text = finnishNumber(int(plan.rows.size())) + QStringLiteral(" uutta riviä");
    if (plan.inCatalogue > 0)
        text += QStringLiteral(", ") + finnishNumber(plan.inCatalogue) +
                QStringLiteral(" on jo luettelossa");
    if (plan.inFile > 0)
        text += QStringLiteral(", ") + finnishNumber(plan.inFile) +
                QStringLiteral(" toistuu tiedostossa");
    // Shown even when the count is 0, unlike the other parts, since filling was what the user
    // chose.
    if (choice == DuplicateChoice::FillEmpty)
        text +=
            QStringLiteral(", ") + finnishNumber(plan.filledRows) + QStringLiteral(" täydennetään");
    if (plan.rowsLeftOut > 0)
        text += QStringLiteral(", ") + finnishNumber(plan.rowsLeftOut) +
                QStringLiteral(" ei mahdu luetteloon");
    return text;
}

QStringList appendLeftOutText(const AppendPlan& plan) {
    QStringList notes;
    if (plan.rowsLeftOut > 0)
        notes.append(QStringLiteral("Luetteloon mahtuu enintään %1 riviä: tiedoston rivistä %2 "
                                    "alkaen %3 riviä jäi liittämättä.")
                         .arg(finnishNumber(sheet::kMaxRows), finnishNumber(plan.firstRowLeftOut),
                              finnishNumber(plan.rowsLeftOut)));
    if (!plan.columnsLeftOut.isEmpty())
        notes.append(QStringLiteral("Luettelossa voi olla enintään %1 saraketta: sarakkeet %2 "
                                    "jäivät liittämättä.")
                         .arg(finnishNumber(sheet::kMaxDataCols),
                              plan.columnsLeftOut.join(QStringLiteral(", "))));
    return notes;
}

QStringList readIncomingFile(const QString& path, GridModel& grid) {
    const CatalogueFormat format = formatForOpening(path);
    switch (format) {
    case CatalogueFormat::Xlsx:
    case CatalogueFormat::Ods:
    case CatalogueFormat::Csv: {
        CsvDialect dialect;
        return readSpreadsheetFile(format, path, grid, dialect).notes;
    }
    case CatalogueFormat::Num:
        return readNumFile(path, grid);
    case CatalogueFormat::Worksheet: {
        const WorksheetReadResult result = readWorksheetFile(path, grid);
        // Tested before cellsLoaded, so a truncated worksheet is reported as cut short and not as
        // another program's workbook.
        if (result.cutShort)
            throw cutShortError(path);
        if (!result.cellsLoaded)
            throw NotOwnWorksheet(QStringLiteral("Tiedostoa ei voinut avata!"));
        return {};
    }
    }
    return {};
}

DuplicateRows findDuplicateRows(const GridModel& grid, const std::vector<int>& cols) {
    DuplicateRows found;
    found.flags.assign(static_cast<size_t>(std::max(grid.rows(), 1)), 0);
    found.flags[0] = 1;
    std::unordered_map<QString, std::vector<int>> byKey;
    for (int r = 1; r < grid.rows(); ++r) {
        if (!isDataRow(grid, r))
            continue;
        QString key = rowKey(grid, r, cols);
        if (!key.isEmpty())
            byKey[std::move(key)].push_back(r);
    }
    // The map's order is unspecified but does not matter: flags are set by row number and the
    // counts are totals. If rows 1, 3 and 4 share a key and row 2 stands alone, rows is 3 and
    // groups is 1.
    for (const auto& [key, rows] : byKey) {
        if (rows.size() < 2)
            continue;
        ++found.groups;
        for (const int r : rows)
            found.flags[size_t(r)] = 1;
        found.rows += int(rows.size());
    }
    return found;
}
