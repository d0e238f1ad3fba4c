#pragma once
// The readers take a file whole into memory before they change anything: a file that
// cannot be opened or read leaves the grid as it was.

#include <QString>
#include <cstddef>
#include <string_view>

class QIODevice;

// Writes all of data to out; false when the device fails. A file may take part of a
// write without an error (a full disk takes the bytes that fit); the rest is offered
// again, so that the failure comes with the system's reason in out.errorString()
// ("No space left on device") rather than none.
bool writeAll(QIODevice& out, const char* data, size_t length);

// The bytes of one file, read once. The buffer is asked for in huge pages: a large
// catalogue is tens of megabytes, and touching it 4 KB page by page costs more than
// reading it.
class FileBytes {
public:
    // Reads the file at path. Throws PlatformError when it cannot be opened or read.
    explicit FileBytes(const QString& path);
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::string_view view() const { return {buffer_.data, buffer_.size}; }

private:
    struct Buffer {
        char* data = nullptr;
        size_t size = 0;
        size_t capacity = 0;
        ~Buffer();
    };
    Buffer buffer_;
};
