/*
 * Passes the desktop entry's name to Qt as UTF-16 text.
 */
#include "app/identity.h"

#include <QGuiApplication>

void setDesktopIdentity() {
    QGuiApplication::setDesktopFileName(QString::fromUtf16(kDesktopFileName));
}
