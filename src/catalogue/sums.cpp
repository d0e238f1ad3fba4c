#include "catalogue/sums.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <string_view>

namespace {

bool isDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// The C locale, so that "." is the decimal separator whatever the user's locale says.
locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
    return loc;
}

// Where the number starts after the leading blanks, or npos when the text is not one.
size_t numberStart(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && t[i] == ' ')
        ++i;
    size_t start = i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    size_t digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        if (isDigit(t[i])) {
            ++digits;
        } else if (t[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0 && !point)
        return std::string_view::npos; // a lone sign, or nothing
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < t.size() && isDigit(t[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return std::string_view::npos;
    }
    return i == t.size() ? start : std::string_view::npos;
}

} // namespace

bool isNumberText(std::string_view text) {
    return numberStart(text) != std::string_view::npos;
}

NumberValue numberValue(std::string_view text) {
    NumberValue result;
    size_t start = numberStart(text);
    if (start == std::string_view::npos)
        return result;
    result.number = true;
    std::string_view t = text.substr(start);
    // A lone point, with or without sign and exponent, has no digits: it is 0.
    bool anyDigit = false;
    for (char ch : t) {
        if (ch == 'e' || ch == 'E')
            break;
        anyDigit = anyDigit || isDigit(ch);
    }
    if (!anyDigit)
        return result;
    char small[64];
    std::string large;
    const char* z;
    if (t.size() < sizeof small) {
        t.copy(small, t.size());
        small[t.size()] = '\0';
        z = small;
    } else {
        large.assign(t);
        z = large.c_str();
    }
    errno = 0;
    long double v = strtold_l(z, nullptr, cLocale());
    if (errno == ERANGE && std::isinf(v)) {
        result.overflow = true;
        return result;
    }
    // An underflow gives 0 or the nearest tiny value, as the extended arithmetic does.
    result.value = v;
    return result;
}

bool holdsSum(const GridModel& grid, int r) {
    // Most rows hold no "#sum#" anywhere: one quick look through the row's bytes tells,
    // and only a row that holds it somewhere is read cell by cell.
    if (grid.rowTexts(r, 0).bytes().find(kSumMarker) == std::string_view::npos)
        return false;
    bool sum = false;
    grid.forEachCell(r, [&sum](int, std::string_view text) { sum = sum || text == kSumMarker; });
    return sum;
}

long double columnSum(const GridModel& grid, int c, int r) {
    long double sum = 0;
    for (int i = 1; i < r; ++i) {
        NumberValue n = numberValue(grid.cell(c, i));
        if (!n.number)
            continue;
        if (n.overflow)
            return -1;
        sum += n.value;
        if (std::isinf(sum))
            return -1;
    }
    return sum;
}

long double ColumnSums::sumAbove(const GridModel& grid, int c, int r) {
    if (c < 0 || r < 1)
        return 0;
    if (static_cast<size_t>(c) >= columns_.size())
        columns_.resize(static_cast<size_t>(c) + 1);
    Column& column = columns_[static_cast<size_t>(c)];
    uint64_t stamp = grid.columnStamp(c);
    if (column.stamp != stamp) {
        column.byRow.clear();
        column.stamp = stamp;
    }
    auto found = column.byRow.lower_bound(r);
    if (found != column.byRow.end() && found->first == r)
        return found->second.overflow ? -1 : found->second.sum;

    // Continue from the nearest sum above; the rows are added in the same order as a
    // sum computed from the top, so the result is the same to the last bit.
    Partial p;
    int from = 1;
    if (found != column.byRow.begin()) {
        auto above = std::prev(found);
        p = above->second;
        from = above->first;
    }
    for (int i = from; i < r && !p.overflow; ++i) {
        if (counted_ != nullptr && (static_cast<size_t>(i) >= counted_->size() ||
                                    (*counted_)[static_cast<size_t>(i)] == 0))
            continue;
        NumberValue n = numberValue(grid.cell(c, i));
        if (!n.number)
            continue;
        if (n.overflow) {
            p.overflow = true;
            break;
        }
        p.sum += n.value;
        if (std::isinf(p.sum))
            p.overflow = true;
    }
    column.byRow.emplace(r, p);
    return p.overflow ? -1 : p.sum;
}

void ColumnSums::countOnly(const std::vector<unsigned char>* counted) {
    counted_ = counted;
    columns_.clear();
}

QString formatSum(long double sum) {
    char buf[64];
    if (std::fabs(sum) < 1e18L) {
        auto res = std::to_chars(buf, buf + sizeof buf, sum, std::chars_format::fixed, 2);
        return QString::fromLatin1(buf, res.ptr - buf);
    }
    // 15 significant digits and an exponent, as the platform wrote such values.
    auto res = std::to_chars(buf, buf + sizeof buf, sum, std::chars_format::scientific, 14);
    QString s = QString::fromLatin1(buf, res.ptr - buf).toUpper();
    return s;
}
