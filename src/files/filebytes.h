#pragma once
// The readers take a file whole into memory before they change anything: a file that
// cannot be opened or read leaves the grid as it was.

#include <QByteArray>
#include <QString>

// The bytes of the file at path. Throws PlatformError when it cannot be opened or read.
QByteArray readWholeFile(const QString& path);
