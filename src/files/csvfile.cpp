#include "files/csvfile.h"

#include "files/filebytes.h"
#include "files/readcontrol.h"
#include "platform/convert.h"
#include "platform/gridmodel.h"
#include "platform/handler.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <functional>
#include <optional>

namespace {

constexpr std::string_view kMark = "\xEF\xBB\xBF";
// How much of the file tells its encoding and separator.
constexpr size_t kSniffBytes = size_t(1) << 20;
constexpr int kSniffLines = 1000;
// A field keeps the bytes of as many characters as a cell holds (a UTF-8 character is
// at most 4 bytes), and one more, so that a longer field is known to be cut.
constexpr size_t kMaxFieldBytes = size_t(4) * sheet::kMaxTextBytes + 4;
// The bytes parsed between two reports to the read's control.
constexpr size_t kPieceBytes = size_t(1) << 20;

// The encodings told by their byte-order marks, the four-byte marks before the two-byte
// ones that begin them.
struct WideEncoding {
    CsvDialect::Encoding encoding;
    std::string_view mark;
    QStringConverter::Encoding qt;
};
constexpr std::array<WideEncoding, 4> kWide{{
    {CsvDialect::Encoding::Utf32LE, std::string_view("\xFF\xFE\0\0", 4), QStringConverter::Utf32LE},
    {CsvDialect::Encoding::Utf32BE, std::string_view("\0\0\xFE\xFF", 4), QStringConverter::Utf32BE},
    {CsvDialect::Encoding::Utf16LE, "\xFF\xFE", QStringConverter::Utf16LE},
    {CsvDialect::Encoding::Utf16BE, "\xFE\xFF", QStringConverter::Utf16BE},
}};

const WideEncoding* wideOf(CsvDialect::Encoding encoding) {
    for (const WideEncoding& w : kWide)
        if (w.encoding == encoding)
            return &w;
    return nullptr;
}

bool validUtf8(std::string_view bytes, bool allowCutEnd) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        size_t n = 0;
        if (b < 0x80)
            n = 0;
        else if (b >= 0xC2 && b <= 0xDF)
            n = 1;
        else if (b >= 0xE0 && b <= 0xEF)
            n = 2;
        else if (b >= 0xF0 && b <= 0xF4)
            n = 3;
        else
            return false;
        if (i + n >= bytes.size() && n > 0)
            return allowCutEnd && i + n >= bytes.size();
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        i += n + 1;
    }
    return true;
}

// The candidate separators, in the order their ties are broken.
constexpr std::array<char, 3> kSeparators{';', ',', '\t'};

// Of each candidate separator, how many stand outside quotes on each of the first lines:
// one pass over the head for all three. A last line that the head may have cut is left
// out.
std::array<std::vector<int>, 3> separatorsPerLine(std::string_view head, bool whole) {
    std::array<std::vector<int>, 3> counts{std::vector<int>{0}, std::vector<int>{0},
                                           std::vector<int>{0}};
    bool quoted = false;
    size_t lines = 1;
    bool ended = false; // the line being counted ended inside the head
    for (size_t i = 0; i < head.size(); ++i) {
        const char ch = head[i];
        if (ch == '"') {
            quoted = !quoted;
        } else if (!quoted && ch == '\n') {
            if (lines == kSniffLines) {
                ended = true;
                break;
            }
            for (std::vector<int>& c : counts)
                c.push_back(0);
            ++lines;
        } else if (!quoted) {
            for (size_t k = 0; k < kSeparators.size(); ++k)
                if (ch == kSeparators[k])
                    ++counts[k].back();
        }
    }
    // The text after the last line end: a line of its own only when it is the file's
    // last and holds something.
    const bool lastIsLine = ended || (whole && !head.empty() && head.back() != '\n');
    if (!lastIsLine && counts[0].size() > 1)
        for (std::vector<int>& c : counts)
            c.pop_back();
    return counts;
}

// The field count a separator gives most lines (as separators per line, above 0), and on
// how many lines it does.
std::pair<int, int> usualCount(std::vector<int> counts) {
    std::sort(counts.begin(), counts.end());
    std::pair<int, int> best{0, 0}; // count, lines
    for (size_t i = 0; i < counts.size();) {
        size_t j = i;
        while (j < counts.size() && counts[j] == counts[i])
            ++j;
        if (counts[i] > 0 && int(j - i) >= best.second)
            best = {counts[i], int(j - i)};
        i = j;
    }
    return best;
}

// The head as UTF-8 text, for the separators to be counted in.
std::string utf8Head(std::string_view head, const WideEncoding& wide) {
    QStringDecoder decoder(wide.qt);
    const QString text = decoder.decode(QByteArrayView(head.data(), qsizetype(head.size())));
    return text.toStdString();
}

} // namespace

CsvDialect sniffCsv(std::string_view head) {
    CsvDialect dialect;
    const bool whole = head.size() < kSniffBytes;
    head = head.substr(0, kSniffBytes);
    std::string decoded;
    const auto wide = std::find_if(kWide.begin(), kWide.end(),
                                   [&](const WideEncoding& w) { return head.starts_with(w.mark); });
    if (wide != kWide.end()) {
        dialect.encoding = wide->encoding;
        decoded = utf8Head(head.substr(wide->mark.size()), *wide);
        head = decoded;
    } else if (head.starts_with(kMark)) {
        dialect.encoding = CsvDialect::Encoding::Utf8WithMark;
        head.remove_prefix(kMark.size());
    } else {
        dialect.encoding = validUtf8(head, !whole) ? CsvDialect::Encoding::Utf8
                                                   : CsvDialect::Encoding::Windows1252;
    }
    // The separator that gives the same field count on most lines wins (a title line
    // above the table does not decide); ties go to the one that gives more fields, then
    // to the order of kSeparators.
    std::pair<int, int> best{0, 0};
    dialect.separator = ',';
    const std::array<std::vector<int>, 3> perLine = separatorsPerLine(head, whole);
    for (size_t k = 0; k < kSeparators.size(); ++k) {
        const auto [count, lines] = usualCount(perLine[k]);
        if (lines > best.second || (lines == best.second && count > best.first)) {
            best = {count, lines};
            dialect.separator = kSeparators[k];
        }
    }
    return dialect;
}

namespace {

// The RFC 4180 state machine, fed a chunk at a time.
class CsvParser {
public:
    CsvParser(SheetBuilder& builder, const CsvDialect& dialect)
        : builder_(builder)
        , separator_(dialect.separator)
        , utf8_(dialect.encoding != CsvDialect::Encoding::Windows1252) {}

    void feed(std::string_view bytes) {
        for (const char ch : bytes) {
            if (afterCr_) {
                afterCr_ = false;
                if (ch == '\n')
                    continue; // CR LF is one line end
            }
            switch (state_) {
            case State::FieldStart:
                if (ch == '"') {
                    state_ = State::Quoted;
                    inRecord_ = true;
                    continue;
                }
                [[fallthrough]];
            case State::Unquoted:
                if (ch == separator_) {
                    endField();
                } else if (ch == '\n' || ch == '\r') {
                    afterCr_ = ch == '\r';
                    endRecord();
                } else {
                    append(ch);
                    state_ = State::Unquoted;
                }
                break;
            case State::Quoted:
                if (ch == '"')
                    state_ = State::QuoteInQuoted;
                else
                    append(ch);
                break;
            case State::QuoteInQuoted:
                if (ch == '"') {
                    append('"');
                    state_ = State::Quoted;
                } else if (ch == separator_) {
                    endField();
                } else if (ch == '\n' || ch == '\r') {
                    afterCr_ = ch == '\r';
                    endRecord();
                } else {
                    append(ch); // text after a closing quote is kept as it is
                    state_ = State::Unquoted;
                }
                break;
            }
        }
    }

    void finish() {
        if (inRecord_ || !field_.empty() || state_ != State::FieldStart)
            endRecord();
    }

private:
    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted };

    void append(char ch) {
        inRecord_ = true;
        if (field_.size() < kMaxFieldBytes)
            field_.push_back(ch);
    }

    void endField() {
        inRecord_ = true;
        if (!field_.empty()) {
            // A field cut at the cap may end inside a character.
            if (utf8_ && validUtf8(field_, field_.size() == kMaxFieldBytes))
                builder_.addText(row_, col_,
                                 QString::fromUtf8(field_.data(), qsizetype(field_.size())));
            else
                builder_.addBytes(row_, col_, field_);
        }
        field_.clear();
        ++col_;
        state_ = State::FieldStart;
    }

    void endRecord() {
        endField();
        ++row_;
        col_ = 0;
        inRecord_ = false;
    }

    SheetBuilder& builder_;
    const char separator_;
    const bool utf8_;
    State state_ = State::FieldStart;
    bool afterCr_ = false;
    bool inRecord_ = false;
    std::string field_;
    int64_t row_ = 0;
    int64_t col_ = 0;
};

SheetReadResult readChunks(GridModel& grid, CsvDialect& dialect, std::string_view head,
                           const std::function<bool(std::string_view&)>& nextChunk) {
    dialect = sniffCsv(head);
    SheetBuilder builder(grid, true);
    CsvParser parser(builder, dialect);
    // UTF-16 and UTF-32 are parsed as UTF-8; the decoder keeps a character cut between
    // two chunks, and drops the byte-order mark.
    std::optional<QStringDecoder> decoder;
    if (const WideEncoding* wide = wideOf(dialect.encoding))
        decoder.emplace(wide->qt);
    std::string utf8;
    QString highSurrogate;
    bool first = true;
    for (std::string_view chunk; nextChunk(chunk);) {
        if (first && !decoder && chunk.starts_with(kMark))
            chunk.remove_prefix(kMark.size());
        first = false;
        for (size_t at = 0; at < chunk.size(); at += kPieceBytes) {
            const std::string_view piece = chunk.substr(at, kPieceBytes);
            if (decoder) {
                // A character of two UTF-16 units cut between two pieces is turned into
                // UTF-8 whole, with the next piece.
                QString text =
                    highSurrogate +
                    decoder->decode(QByteArrayView(piece.data(), qsizetype(piece.size())));
                highSurrogate.clear();
                if (!text.isEmpty() && text.back().isHighSurrogate()) {
                    highSurrogate = text.back();
                    text.chop(1);
                }
                utf8 = text.toStdString();
                parser.feed(utf8);
            } else {
                parser.feed(piece);
            }
            readAdvance(int64_t(piece.size()));
            readCheckpoint();
        }
    }
    if (!highSurrogate.isEmpty())
        parser.feed(QString(highSurrogate).toStdString()); // the file ended inside it
    parser.finish();
    return builder.finish();
}

} // namespace

SheetReadResult readCsv(std::string_view bytes, GridModel& grid, CsvDialect& dialect) {
    bool given = false;
    return readChunks(grid, dialect, bytes, [&](std::string_view& chunk) {
        if (given)
            return false;
        given = true;
        chunk = bytes;
        return true;
    });
}

SheetReadResult readCsvFile(const QString& path, GridModel& grid, CsvDialect& dialect) {
    QFile file(path);
    openForReading(file);
    // The first chunk is the sniffed head: the reading starts over it.
    QByteArray chunk(qsizetype(kSniffBytes), Qt::Uninitialized);
    const qint64 headSize = file.read(chunk.data(), chunk.size());
    if (headSize < 0)
        throw fileError(FileStep::Read, path, file.errorString());
    chunk.resize(headSize);
    bool headGiven = false;
    return readChunks(grid, dialect, std::string_view(chunk.constData(), size_t(chunk.size())),
                      [&](std::string_view& next) {
                          if (headGiven) {
                              chunk.resize(qsizetype(kSniffBytes));
                              const qint64 n = file.read(chunk.data(), chunk.size());
                              if (n < 0)
                                  throw fileError(FileStep::Read, path, file.errorString());
                              chunk.resize(n);
                          }
                          headGiven = true;
                          next = std::string_view(chunk.constData(), size_t(chunk.size()));
                          return !next.empty();
                      });
}

void writeCsv(const GridModel& grid, const CsvDialect& dialect, QIODevice& out) {
    std::string buffer;
    const WideEncoding* wide = wideOf(dialect.encoding);
    if (dialect.encoding == CsvDialect::Encoding::Utf8WithMark)
        buffer += kMark;
    if (wide != nullptr)
        writeAllOrThrow(out, wide->mark.data(), wide->mark.size());
    // The rows are made as UTF-8 and, for UTF-16 and UTF-32, encoded a block of whole rows
    // at a time.
    QStringEncoder encoder(wide != nullptr ? wide->qt : QStringConverter::Utf8);
    auto flush = [&] {
        if (wide == nullptr) {
            writeAllOrThrow(out, buffer.data(), buffer.size());
        } else {
            const QByteArray bytes = encoder.encode(QString::fromStdString(buffer));
            writeAllOrThrow(out, bytes.constData(), size_t(bytes.size()));
        }
        buffer.clear();
    };
    const bool utf8 = dialect.encoding != CsvDialect::Encoding::Windows1252;
    // Every separator the reading sniffs for is quoted, not only this file's: a file of
    // one column has none of its own, and its texts must not look like columns.
    const std::string_view special = ",;\t\"\r\n";
    auto field = [&](int r, int c, std::string_view bytes) {
        std::string text = utf8 ? fromCp1252(bytes).toStdString() : std::string(bytes);
        // A text that begins the file with the bytes of the UTF-8 mark would be read as
        // the mark: quoted, it is a text.
        const bool looksLikeMark = r == 0 && c == 1 && text.starts_with(kMark);
        if (text.find_first_of(special) == std::string::npos && !looksLikeMark) {
            buffer += text;
            return;
        }
        buffer += '"';
        for (char ch : text) {
            if (ch == '"')
                buffer += '"';
            buffer += ch;
        }
        buffer += '"';
    };
    const int cols = grid.cols();
    for (int r = 0; r < grid.rows(); ++r) {
        // The cells held, in column order; an empty cell is only its separator, so a
        // sparse row costs its texts, not its width.
        int next = 1; // the first column not written yet
        auto emptyUpTo = [&](int end) {
            for (; next < end; ++next)
                if (next > 1)
                    buffer += dialect.separator;
        };
        grid.forEachCell(r, [&](int c, std::string_view bytes) {
            if (c < 1 || c >= cols)
                return;
            emptyUpTo(c);
            if (c > 1)
                buffer += dialect.separator;
            field(r, c, bytes);
            next = c + 1;
        });
        emptyUpTo(cols);
        buffer += "\r\n";
        if (buffer.size() >= (size_t(1) << 20))
            flush();
    }
    flush();
}

void saveCsvFile(const GridModel& grid, const CsvDialect& dialect, const QString& path) {
    saveFile(path, [&](QIODevice& out) { writeCsv(grid, dialect, out); });
}
