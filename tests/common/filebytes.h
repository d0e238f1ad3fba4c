#pragma once
// Whole files as bytes, for tests that write fixtures and check what was written.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

// The file's bytes, or "<no file>" when it cannot be read.
inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
}

// Writes the bytes (a QByteArray, a std::string, a literal) as the whole file; a file
// that cannot be written whole fails the test.
inline void writeBytes(const QString& path, QByteArrayView bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly))
        << path.toStdString() << ": " << f.errorString().toStdString();
    ASSERT_EQ(f.write(bytes.data(), bytes.size()), bytes.size()) << path.toStdString();
    ASSERT_TRUE(f.flush()) << path.toStdString() << ": " << f.errorString().toStdString();
}
