#pragma once
// Text files read line by line, and the program's small text files as wholes.
//
// Reading rules, shared by every text file the program reads line by line (the
// settings file, the file list, the tab-separated catalogue); LineReader is the one
// place that knows them:
// - a line ends at LF; a CR just before the LF is not part of it;
// - a CR not followed by LF is dropped: it neither ends the line nor stays in it;
// - a byte 0x1A ends the file, whatever follows;
// - lines have no length limit;
// - the text after the last LF is one more line when there is any (a file ending in
//   LF has no empty line after it; "a\r\n\r\n" is the two lines "a" and "").

#include "files/filebytes.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lines of a text, one at a time, by the rules above. The largest catalogue is
// tens of megabytes of lines, so a line is handed out as a view into the text, without
// its line end; only a line that holds a lone CR is copied, without its CRs, into a
// buffer of the reader's own.
class LineReader {
public:
    explicit LineReader(std::string_view bytes);

    // The next line; false after the last. The view holds until the next call (and for
    // as long as the text it was read from).
    bool next(std::string_view& line) {
        if (rest_.empty())
            return false;
        const void* lf = std::memchr(rest_.data(), '\n', rest_.size());
        const size_t length =
            lf == nullptr ? rest_.size() : size_t(static_cast<const char*>(lf) - rest_.data());
        line = rest_.substr(0, length);
        rest_.remove_prefix(lf == nullptr ? length : length + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (std::memchr(line.data(), '\r', line.size()) != nullptr)
            line = withoutCr(line);
        return true;
    }

    // The bytes after the last line handed out (none past a 0x1A): how far a reading has
    // got.
    size_t remaining() const { return rest_.size(); }

private:
    std::string_view withoutCr(std::string_view line);

    std::string_view rest_; // what follows the last line handed out, up to any 0x1A
    std::string scratch_;
};

// Every line of the bytes, as LineReader hands them out.
std::vector<QByteArray> readTextLines(const QByteArray& bytes);

// The bytes of a file of at most `most` bytes; nothing when no file of that name exists
// (a folder of that name is no file). A file that exists but cannot be read, that is no
// regular file (openForReading) or that holds more than `most` bytes raises
// PlatformError: a file the program keeps (the settings, the file list) is small, and a
// larger one is no file of its.
std::optional<QByteArray> readFileIfExists(const QString& path, qint64 most);

// Replaces the file with `bytes` through saveFile (filebytes.h): on failure the previous
// file is kept, and PlatformError says "Cannot create file ..." or "Cannot write
// file ..." as for every file the program writes.
void writeWholeFile(const QString& path, const QByteArray& bytes,
                    FileAccess access = FileAccess::AsTheFolderGives);
