/*
 * Converts the numbers, serial dates, lengths and texts of spreadsheet files into the catalogue's
 * forms, and gathers a file's cells into a GridModel. The add methods pass each cell through
 * admit(), which measures the file and enforces the catalogue's limits, then collect its bytes for
 * the current row. flushRow() hands that row to the grid when a cell of another row arrives, and
 * finish() sizes the grid, sets the widths and turns the counters into Finnish notes. If finish()
 * is not reached, the destructor leaves the grid holding the cells gathered so far.
 */
#include "files/sheetcells.h"

#include "files/worksheet.h"
#include "platform/convert.h"
#include "platform/handler.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace sheet {

std::string numberText(double value) {
    if (value == 0)
        return "0"; // also -0
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Values outside the calendar's range come back as plain numbers, so a cell never loses its
// content for having a date format.
std::string serialDateText(double serial, bool date1904, bool withDate, bool withTime) {
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466) // beyond 9999-12-31
        return numberText(serial);
    double days = std::floor(serial);
    // Seconds of the day, rounded to the second as the spreadsheets show them.
    auto seconds = static_cast<int64_t>(std::llround((serial - days) * 86400.0));
    // Rounding can reach a full day: 1.999999 gives 86399.91 seconds, rounded to 86400, which must
    // become 00:00:00 of day 2, as QTime has no 24:00:00.
    if (seconds >= 86400) {
        seconds -= 86400;
        days += 1;
    }
    QDate date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(static_cast<qint64>(days));
    } else {
        // The 1900 system counts a 29 February 1900 that never was: serial 60.
        const auto n = static_cast<qint64>(days);
        // Serial 1 is 1900-01-01 and 59 is 1900-02-28. From 60 on the base is a day earlier, so 61
        // is 1900-03-01, and 60 itself falls on 28 February too.
        date = n < 60 ? QDate(1899, 12, 31).addDays(n) : QDate(1899, 12, 30).addDays(n);
    }
    const QTime time = QTime(0, 0).addSecs(static_cast<int>(seconds));
    // A time format on a serial of a day or more still shows the date: 0.5 gives "12:00:00", but
    // 1.5 gives "1900-01-01T12:00:00" when withTime is set.
    if (!withDate && serial < 1)
        return time.toString(QStringLiteral("HH:mm:ss")).toStdString();
    std::string text = date.toString(Qt::ISODate).toStdString();
    if (withTime)
        text += "T" + time.toString(QStringLiteral("HH:mm:ss")).toStdString();
    return text;
}

namespace {

// Splits "2.5cm" into 2.5 and "cm". The unit is a view into the caller's text and lives only as
// long as that does.
std::optional<std::pair<double, QStringView>> splitLength(QStringView length) {
    length = length.trimmed();
    qsizetype i = 0;
    while (i < length.size() && (length[i].isDigit() || length[i] == u'.' || length[i] == u'-' ||
                                 length[i] == u'+' || length[i] == u'e' || length[i] == u'E'))
        ++i;
    // "e" may be the start of a unit only in "em", which is not a length of a column.
    bool ok = false;
    const double value = length.left(i).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return std::pair{value, length.mid(i)};
}

} // namespace

namespace {

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // std::from_chars takes no leading plus, so it is dropped here. In "+-5" it stays, so that the
    // text fails to parse instead of passing as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    return text;
}

// The value of the whole (trimmed) text, or nothing when any of it is left over.
template <class T> std::optional<T> parsedWhole(std::string_view text) {
    text = trimmed(text);
    T value = 0;
    // A number out of T's range sets error and so gives nothing. For double, from_chars also
    // accepts "inf" and "nan", so callers of numberOf() can get a value that is not finite.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<int64_t> integerOf(std::string_view text) {
    return parsedWhole<int64_t>(text);
}

std::optional<double> numberOf(std::string_view text) {
    return parsedWhole<double>(text);
}

// Accepts only text that numberText() would write back identically, so storing the number loses
// nothing: "1.5" passes, while "1.50", "007", "-0" and " 5" do not.
std::optional<double> numberTextValue(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value) || numberText(value) != text)
        return std::nullopt;
    return value;
}

// Goes through inches at 96 pixels each: "2.54cm" is 1 inch, so 96 pixels. A bare number or an
// unknown unit gives nothing.
std::optional<int> lengthPixels(QStringView length) {
    const auto split = splitLength(length);
    if (!split)
        return std::nullopt;
    const auto [value, unit] = *split;
    double inches = 0;
    if (unit == u"in" || unit == u"inch")
        inches = value;
    else if (unit == u"cm")
        inches = value / 2.54;
    else if (unit == u"mm")
        inches = value / 25.4;
    else if (unit == u"pt")
        inches = value / 72.0;
    else if (unit == u"pc")
        inches = value / 6.0;
    else if (unit == u"px")
        inches = value / 96.0;
    else
        return std::nullopt;
    const double pixels = inches * 96.0;
    // The upper bound also catches an infinite product and keeps the rounded value well inside
    // int.
    if (!(pixels >= 0 && pixels <= 100000))
        return std::nullopt;
    return static_cast<int>(std::lround(pixels));
}

// Only pt and px are taken: "16px" is 16 * 72 / 96 = 12 points.
std::optional<int> fontPoints(QStringView size) {
    const auto split = splitLength(size);
    if (!split)
        return std::nullopt;
    const auto [value, unit] = *split;
    double points = 0;
    if (unit == u"pt")
        points = value;
    else if (unit == u"px")
        points = value * 72.0 / 96.0;
    else
        return std::nullopt;
    if (!(points >= 1 && points <= 1000))
        return std::nullopt;
    return roundHalfEven(points);
}

// For a file whose row count is known. QString::arg fills the lowest marker left, in both places
// where %1 stands, so the order of the arguments matters.
QString rowsLeftOutNote(int64_t fileRows) {
    return QStringLiteral("Tiedostossa on %1 riviä, luetteloon mahtuu %2: rivit %3–%1 "
                          "jätettiin pois.")
        .arg(fileRows)
        .arg(kMaxRows)
        .arg(kMaxRows + 1);
}

// For a reading that stopped at the limit, when the file's real row count is not known.
QString rowsPastLimitNote() {
    return QStringLiteral("Tiedostossa on yli %1 riviä, luetteloon mahtuu %1: rivit %2:sta "
                          "alkaen jätettiin pois.")
        .arg(kMaxRows)
        .arg(kMaxRows + 1);
}

QString colsLeftOutNote(int64_t fileCols) {
    return QStringLiteral("Tiedostossa on %1 saraketta, luetteloon mahtuu %2: sarakkeet %3–%1 "
                          "jätettiin pois.")
        .arg(fileCols)
        .arg(kMaxDataCols)
        .arg(kMaxDataCols + 1);
}

} // namespace sheet

SheetBuilder::SheetBuilder(GridModel& grid, bool keepWidths)
    : grid_(grid)
    , bulk_(std::make_unique<GridModel::BulkUpdate>(grid)) {
    // The widths are copied before the grid is resized below, and finish() puts them back once the
    // final column count is set.
    if (keepWidths) {
        for (int c = 0; c < grid.cols(); ++c)
            widths_.push_back(grid.colWidth(c));
    } else {
        // The previous catalogue's widths are no part of this file; the fixed column 0
        // keeps its own.
        for (int c = 1; c < grid.cols(); ++c)
            grid.setColWidth(c, grid.defaultColWidth());
    }
    grid_.clearCells();
    // The whole catalogue's room while reading: the grid is sparse, so only the row table
    // is allocated; finish() sets the counts the cells need.
    grid_.setCols(sheet::kMaxDataCols + 1);
    grid_.setRows(sheet::kMaxRows);
}

SheetBuilder::~SheetBuilder() {
    if (!finished_) {
        // A reading that failed part way leaves the grid with what it read.
        flushRow();
        // Shrinks the grid from the full room the constructor gave it, but to no less than two
        // rows and two columns, even when no cell was stored.
        grid_.setRows(std::max(lastRow_ + 1, 2));
        grid_.setCols(std::max(lastCol_ + 1, 2));
    }
}

// Tells whether the cell fits the catalogue. The file's extent grows even when it does not, which
// is how finish() knows that rows or columns were left out.
bool SheetBuilder::admit(int64_t row, int64_t col) {
    ++visited_;
    if (row < 0 || col < 0)
        return false;
    fileRows_ = std::max(fileRows_, sheet::addCounts(row, 1));
    fileCols_ = std::max(fileCols_, sheet::addCounts(col, 1));
    return row < sheet::kMaxRows && col < sheet::kMaxDataCols;
}

// All pending cells belong to row_. Call this before taking an offset into pendingBytes_, since
// the flush empties that buffer.
void SheetBuilder::startCell(int64_t row) {
    if (row != row_) {
        flushRow();
        row_ = row;
    }
}

void SheetBuilder::endCell(int64_t row, int col, size_t begin, bool replaced) {
    if (replaced)
        ++replacedTexts_;
    // CP1252 uses one byte per character, so cutting at a byte never splits a character, and the
    // limit can be reported in characters.
    if (pendingBytes_.size() - begin > size_t(sheet::kMaxTextBytes)) {
        pendingBytes_.resize(begin + sheet::kMaxTextBytes);
        ++cutTexts_;
    }
    storedBytes_ += int64_t(pendingBytes_.size() - begin);
    // Throws before the cell is recorded as pending, so the destructor's flush stores only the
    // cells before it.
    if (storedBytes_ > sheet::kMaxTotalTextBytes)
        throw PlatformError(QStringLiteral("Tiedoston tekstit veisivät yli %1 megatavua: sitä ei "
                                           "avata.")
                                .arg(sheet::kMaxTotalTextBytes >> 20));
    lastRow_ = std::max(lastRow_, static_cast<int>(row));
    lastCol_ = std::max(lastCol_, col);
    // Offsets are kept rather than views, because pendingBytes_ may move as later cells are
    // appended.
    pending_.push_back({col, uint32_t(begin), uint32_t(pendingBytes_.size())});
}

void SheetBuilder::put(int64_t row, int col, std::string_view bytes, bool replaced) {
    startCell(row);
    const size_t begin = pendingBytes_.size();
    // One byte beyond the limit is enough for endCell() to see that the text was too long and
    // count it as cut, without copying all of a huge text.
    pendingBytes_.append(bytes.substr(0, size_t(sheet::kMaxTextBytes) + 1));
    endCell(row, col, begin, replaced);
}

void SheetBuilder::flushRow() {
    if (pending_.empty())
        return;
    // Readers meet a row's cells in column order but for files of their own making.
    if (!std::is_sorted(pending_.begin(), pending_.end(),
                        [](const Pending& a, const Pending& b) { return a.col < b.col; }))
        std::stable_sort(pending_.begin(), pending_.end(),
                         [](const Pending& a, const Pending& b) { return a.col < b.col; });
    texts_.clear();
    for (const Pending& p : pending_)
        texts_.push_back({p.col, std::string_view(pendingBytes_).substr(p.begin, p.end - p.begin)});
    // texts_ holds views into pendingBytes_, so the buffer may be cleared only after this call.
    grid_.appendToCells(static_cast<int>(row_), texts_);
    pending_.clear();
    pendingBytes_.clear();
}

std::pair<std::string, bool> SheetBuilder::catalogueBytes(QStringView text) {
    std::string bytes = toCp1252(text.toString());
    // A replaced character shows up as an extra question mark: "a?Ω" has one before the conversion
    // and two after it.
    const auto asked = std::count(text.begin(), text.end(), u'?');
    const auto got = std::count(bytes.begin(), bytes.end(), '?');
    return {std::move(bytes), got != asked};
}

void SheetBuilder::addText(int64_t row, int64_t col, QStringView text) {
    // Empty texts are dropped before admit(), so they neither count as visited nor widen the
    // file's extent.
    if (text.isEmpty() || !admit(row, col))
        return;
    const auto [bytes, replaced] = catalogueBytes(text);
    // Column 0 of the grid is the fixed one, so the file's column 0 goes to the grid's column 1.
    put(row, static_cast<int>(col) + 1, bytes, replaced);
}

std::pair<std::string, bool> SheetBuilder::catalogueBytesOfUtf8(std::string_view utf8) {
    std::string bytes;
    bytes.reserve(utf8.size());
    const bool replaced = appendUtf8AsCp1252(utf8, bytes);
    return {std::move(bytes), replaced};
}

void SheetBuilder::addUtf8(int64_t row, int64_t col, std::string_view utf8) {
    if (utf8.empty() || !admit(row, col))
        return;
    startCell(row);
    const size_t begin = pendingBytes_.size();
    const bool replaced = appendUtf8AsCp1252(utf8, pendingBytes_);
    endCell(row, static_cast<int>(col) + 1, begin, replaced);
}

void SheetBuilder::addBytes(int64_t row, int64_t col, std::string_view bytes, bool replaced) {
    if (bytes.empty() || !admit(row, col))
        return;
    put(row, static_cast<int>(col) + 1, bytes, replaced);
}

void SheetBuilder::addRepeated(int64_t row, int64_t rows, int64_t col, int64_t count,
                               std::string_view utf8) {
    if (utf8.empty() || rows <= 0 || count <= 0 || row < 0 || col < 0)
        return;
    // The file's extent counts the whole run; only the part inside the limits is stored.
    admit(sheet::addCounts(row, rows - 1), sheet::addCounts(col, count - 1));
    // Clipping before the loops bounds the work by the catalogue's limits, whatever repeat count
    // the file states. Rows 5 to 7 of a run with row 5 and rows 3 end at rowEnd 8.
    const int64_t rowEnd = std::min<int64_t>(sheet::addCounts(row, rows), sheet::kMaxRows);
    const int64_t colEnd = std::min<int64_t>(sheet::addCounts(col, count), sheet::kMaxDataCols);
    if (row >= rowEnd || col >= colEnd)
        return;
    visited_ += (rowEnd - row) * (colEnd - col) - 1; // admit() counted one
    repeated_.clear();
    // The text is converted once for the run, but put() counts a replacement for each cell stored.
    const bool replaced = appendUtf8AsCp1252(utf8, repeated_);
    for (int64_t r = row; r < rowEnd; ++r)
        for (int64_t c = col; c < colEnd; ++c)
            put(r, static_cast<int>(c) + 1, repeated_, replaced);
}

void SheetBuilder::setWidth(int64_t col, int pixels) {
    // Widths wait until finish(), when the number of columns that stay is known.
    if (col >= 0 && col < sheet::kMaxDataCols)
        setWidths_.emplace_back(static_cast<int>(col) + 1, pixels);
}

SheetReadResult SheetBuilder::finish() {
    flushRow();
    finished_ = true;
    grid_.setRows(std::max(lastRow_ + 1, 2));
    grid_.setCols(std::max(lastCol_ + 1, 2));
    for (int c = 0; c < grid_.cols() && c < int(widths_.size()); ++c)
        grid_.setColWidth(c, widths_[c]);
    // Applied after the kept widths, so a width from the file wins, and the last one given for a
    // column wins over earlier ones.
    for (auto [c, pixels] : setWidths_)
        if (c < grid_.cols())
            grid_.setColWidth(c, std::clamp(pixels, 0, worksheet::kMaxColWidth));
    bulk_.reset();

    SheetReadResult result;
    result.cellsVisited = visited_;
    // After an early stop fileRows_ covers only the rows met, so the note without a total takes
    // precedence.
    if (stoppedPastLastRow_)
        result.notes << sheet::rowsPastLimitNote();
    else if (fileRows_ > sheet::kMaxRows)
        result.notes << sheet::rowsLeftOutNote(fileRows_);
    if (fileCols_ > sheet::kMaxDataCols)
        result.notes << sheet::colsLeftOutNote(fileCols_);
    if (cutTexts_ > 0)
        result.notes << QStringLiteral("%1 solun teksti oli yli %2 merkkiä pitkä ja lyhennettiin "
                                       "%2 merkkiin.")
                            .arg(cutTexts_)
                            .arg(sheet::kMaxTextBytes);
    if (replacedTexts_ > 0)
        result.notes << QStringLiteral("%1 solussa oli merkkejä, joita luettelo ei voi tallentaa: "
                                       "ne korvattiin merkillä \"?\".")
                            .arg(replacedTexts_);
    return result;
}
