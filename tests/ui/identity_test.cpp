// The program's identity on the desktop: the name of its desktop entry as Qt holds it,
// and the entry that the window's class leads to.

#include "app/identity.h"
#include "common/qstringprint.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

// The value of `key` in the [Desktop Entry] group of a desktop entry; null when absent.
QString entryValue(const QString& path, const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    bool inMainGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith('['))
            inMainGroup = line == "[Desktop Entry]";
        else if (inMainGroup && line.section('=', 0, 0).trimmed() == key)
            return line.section('=', 1).trimmed();
    }
    return {};
}

TEST(DesktopIdentity, QtHoldsTheNameOfTheProgramsDesktopEntry) {
    const QString before = QGuiApplication::desktopFileName();
    setDesktopIdentity();
    const QString name = QGuiApplication::desktopFileName();
    QGuiApplication::setDesktopFileName(before);

    EXPECT_EQ(name, "fi.kokoelmo.Kokoelmo");
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(KOKOELMO_DESKTOP_DATA "/") + name + ".desktop"))
        << "the entry that the name points to is the one installed";
}

// On X11 Qt gives a window the class of the application's name, which is the name of the
// program's file; the entry claims windows of that class.
TEST(DesktopIdentity, EntryClaimsTheWindowClassOfTheProgram) {
    const QString entry = QStringLiteral(KOKOELMO_DESKTOP_DATA "/") +
                          QString::fromUtf16(kDesktopFileName) + ".desktop";
    EXPECT_EQ(entryValue(entry, "StartupWMClass"), QStringLiteral(KOKOELMO_PROGRAM_NAME));
    EXPECT_EQ(entryValue(entry, "Exec").section(' ', 0, 0), QStringLiteral(KOKOELMO_PROGRAM_NAME));
}

} // namespace
