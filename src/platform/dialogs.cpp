/*
 * Supplies the Finnish button captions and the question asked before a file is overwritten. The
 * question goes through the Dialogs object passed in, with the same text in either kind of box.
 */
#include "platform/dialogs.h"

QString finnishCaption(MsgButton button) {
    switch (button) {
    case MsgButton::Yes:
        return QStringLiteral("Kyllä");
    case MsgButton::No:
        return QStringLiteral("Ei");
    case MsgButton::OK:
        return QStringLiteral("OK");
    case MsgButton::Cancel:
        return QStringLiteral("Peruuta");
    case MsgButton::Abort:
        return QStringLiteral("Luovu");
    case MsgButton::Retry:
        return QStringLiteral("Uudelleen");
    case MsgButton::Ignore:
        return QStringLiteral("Ohita");
    case MsgButton::All:
        return QStringLiteral("Kaikki");
    case MsgButton::NoToAll:
        return QStringLiteral("Ei kaikkiin");
    case MsgButton::YesToAll:
        return QStringLiteral("Kyllä kaikkiin");
    case MsgButton::Help:
        return QStringLiteral("Ohjeet");
    case MsgButton::None:
        break;
    }
    // Reached for None and for a value that is no single button; the caption is then a null
    // string.
    return {};
}

bool replaceConfirmed(Dialogs& dialogs, const QString& path, Asked how) {
    const QString question = QStringLiteral("Tiedosto on jo olemassa, korvataanko %1").arg(path);
    const MsgButton answer =
        how == Asked::InPlatformDialog
            ? dialogs.platformQuestion(question)
            : dialogs.message(question, MsgType::Confirmation,
                              MsgButton::Yes | MsgButton::No | MsgButton::Cancel);
    // No and Cancel both come back as false, so a caller cannot tell a refusal from a cancelled
    // command.
    return answer == MsgButton::Yes;
}
