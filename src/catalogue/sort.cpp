/*
 * Computes a permutation of row numbers and leaves the grid as it is. One pass down the rows
 * gathers the movable ones into a section; a row that stays, or the end, closes it, and the sorted
 * rows go back into the slots they came from. Texts are compared through collation keys, so an
 * item carries an index instead of a string.
 */
#include "catalogue/sort.h"

#include "catalogue/sums.h"
#include "platform/convert.h"
#include "platform/gridmodel.h"

#include <QLocale>
#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace {

bool staysInPlace(const GridModel& grid, int r) {
    return r == 0 || isSeparatorRow(grid, r) || holdsSum(grid, r);
}

// Column 0 does not count: a row with text there alone is still empty.
bool rowIsEmpty(const GridModel& grid, int r) {
    bool empty = true;
    grid.forEachCell(
        r, [&empty](int c, std::string_view text) { empty = empty && (c == 0 || text.empty()); });
    return empty;
}

} // namespace

QCollator catalogueCollator() {
    QCollator collator(QLocale(QLocale::Finnish, QLocale::Finland));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

std::vector<int> sortedRowOrder(const GridModel& grid, int col, SortOrder order) {
    const int rows = grid.rows();
    std::vector<int> result(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        result[static_cast<size_t>(r)] = r;

    const QCollator collator = catalogueCollator();

    // One key for each different text: a catalogue repeats its years and places.
    std::vector<QCollatorSortKey> keys;
    // Holds views of the grid's texts, not copies: the grid must not change while this is in use.
    std::unordered_map<std::string_view, int> keyOf;
    struct Item {
        int tier; // 0 a text, 1 an empty cell, 2 an empty row
        int key;
        int row;
    };
    std::vector<Item> section;
    auto sortSection = [&](int first) {
        std::stable_sort(section.begin(), section.end(), [&](const Item& a, const Item& b) {
            if (a.tier != b.tier)
                return a.tier < b.tier;
            // Empty cells carry key -1, so this must return before keys is indexed.
            if (a.tier != 0 || a.key == b.key)
                return false;
            const int cmp =
                keys[static_cast<size_t>(a.key)].compare(keys[static_cast<size_t>(b.key)]);
            return order == SortOrder::Ascending ? cmp < 0 : cmp > 0;
        });
        for (size_t i = 0; i < section.size(); ++i)
            result[static_cast<size_t>(first) + i] = section[i].row;
        section.clear();
    };

    int first = 1;
    // The extra turn at r == rows closes the last section. With 6 rows and a separator at 3, rows
    // 1-2 and 4-5 are sorted apart.
    for (int r = 1; r <= rows; ++r) {
        if (r == rows || staysInPlace(grid, r)) {
            sortSection(first);
            first = r + 1;
            continue;
        }
        const std::string_view text = grid.cell(col, r);
        if (text.empty()) {
            section.push_back({rowIsEmpty(grid, r) ? 2 : 1, -1, r});
            continue;
        }
        auto [at, added] = keyOf.try_emplace(text, static_cast<int>(keys.size()));
        if (added)
            keys.push_back(collator.sortKey(fromCp1252(text)));
        section.push_back({0, at->second, r});
    }
    return result;
}
