#pragma once
// Reading and writing the program's small text files as wholes.
//
// Reading rules, shared by every text file the program reads line by line (the
// settings file, the file list, the tab-separated catalogue):
// - a line ends at LF; a CR just before the LF is not part of it;
// - a CR not followed by LF is dropped: it neither ends the line nor stays in it;
// - a byte 0x1A ends the file, whatever follows;
// - lines have no length limit;
// - the text after the last LF is one more line when there is any (a file ending in
//   LF has no empty line after it; "a\r\n\r\n" is the two lines "a" and "").

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

std::vector<QByteArray> readTextLines(const QByteArray& bytes);

// The bytes of a file; nothing when no file of that name exists (a folder of that name
// is no file). A file that exists but cannot be read raises PlatformError with the
// system's message.
std::optional<QByteArray> readFileIfExists(const QString& path);

// Replaces the file with `bytes` through saveFile (filebytes.h): on failure the previous
// file is kept, and PlatformError says "Cannot create file ..." or "Cannot write
// file ..." as for every file the program writes.
void writeWholeFile(const QString& path, const QByteArray& bytes);
