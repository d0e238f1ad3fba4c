#include "files/csvfile.h"

#include "files/filebytes.h"
#include "platform/convert.h"
#include "platform/gridmodel.h"
#include "platform/handler.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <array>
#include <functional>

namespace {

constexpr std::string_view kMark = "\xEF\xBB\xBF";
// How much of the file tells its encoding and separator.
constexpr size_t kSniffBytes = size_t(1) << 20;
constexpr int kSniffLines = 20;
// A field keeps the bytes of as many characters as a cell holds (a UTF-8 character is
// at most 4 bytes), and one more, so that a longer field is known to be cut.
constexpr size_t kMaxFieldBytes = size_t(4) * sheet::kMaxTextBytes + 4;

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
// one pass over the head for all three.
std::array<std::vector<int>, 3> separatorsPerLine(std::string_view head) {
    std::array<std::vector<int>, 3> counts{std::vector<int>{0}, std::vector<int>{0},
                                           std::vector<int>{0}};
    bool quoted = false;
    size_t lines = 1;
    for (size_t i = 0; i < head.size() && lines <= kSniffLines; ++i) {
        const char ch = head[i];
        if (ch == '"') {
            quoted = !quoted;
        } else if (!quoted && ch == '\n') {
            for (std::vector<int>& c : counts)
                c.push_back(0);
            ++lines;
        } else if (!quoted) {
            for (size_t k = 0; k < kSeparators.size(); ++k)
                if (ch == kSeparators[k])
                    ++counts[k].back();
        }
    }
    for (std::vector<int>& c : counts)
        if (c.size() > 1 && c.back() == 0)
            c.pop_back(); // the line after the last line end, or a line cut by the head
    return counts;
}

} // namespace

CsvDialect sniffCsv(std::string_view head) {
    CsvDialect dialect;
    head = head.substr(0, kSniffBytes);
    if (head.starts_with(kMark)) {
        dialect.encoding = CsvDialect::Encoding::Utf8WithMark;
        head.remove_prefix(kMark.size());
    } else {
        dialect.encoding = validUtf8(head, head.size() == kSniffBytes)
                               ? CsvDialect::Encoding::Utf8
                               : CsvDialect::Encoding::Windows1252;
    }
    // The separator that gives the first line's field count on most lines wins; ties go
    // to the one that splits the first line most.
    int bestScore = 0;
    int bestFirst = 0;
    dialect.separator = ',';
    const std::array<std::vector<int>, 3> perLine = separatorsPerLine(head);
    for (size_t k = 0; k < kSeparators.size(); ++k) {
        const char separator = kSeparators[k];
        const std::vector<int>& counts = perLine[k];
        if (counts.front() == 0)
            continue;
        const int score = int(std::count(counts.begin(), counts.end(), counts.front()));
        if (score > bestScore || (score == bestScore && counts.front() > bestFirst)) {
            bestScore = score;
            bestFirst = counts.front();
            dialect.separator = separator;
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
    bool first = true;
    for (std::string_view chunk; nextChunk(chunk);) {
        if (first && chunk.starts_with(kMark))
            chunk.remove_prefix(kMark.size());
        first = false;
        parser.feed(chunk);
    }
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
    if (dialect.encoding == CsvDialect::Encoding::Utf8WithMark)
        buffer += kMark;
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
        if (buffer.size() >= (size_t(1) << 20)) {
            writeAllOrThrow(out, buffer.data(), buffer.size());
            buffer.clear();
        }
    }
    writeAllOrThrow(out, buffer.data(), buffer.size());
}

void saveCsvFile(const GridModel& grid, const CsvDialect& dialect, const QString& path) {
    saveFile(path, [&](QIODevice& out) { writeCsv(grid, dialect, out); });
}
