/*
 * Stateless rules computed from the arguments alone; a key press is settled by key code first,
 * then modifiers, then text.
 */
#include "platform/gridrules.h"

#include "platform/convert.h"

int rowHeightForFontSize(int n) {
    // Size 10 gives 10 + 7 = 17.
    return n + roundHalfEven(n / 1.4);
}

bool isCharacterKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Backspace:
    case Qt::Key_Escape:
        return true;
    case Qt::Key_Delete:
        return false;
    default:
        break;
    }
    bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    bool alt = modifiers.testFlag(Qt::AltModifier);
    // Windows reports AltGr as Ctrl+Alt, so that pair must fall through to the text test.
    if (ctrl && !alt)
        return key >= Qt::Key_A && key <= Qt::Key_Z;
    if (text.isEmpty())
        return false;
    QChar ch = text.at(0);
    return ch.isPrint() || ch == QChar(0x20);
}
