#include "app/trahat.h"
#include "platform/qtdialogs.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <clocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Numbers are written and read with "." whatever the user's regional settings say.
    std::setlocale(LC_NUMERIC, "C");
    // Qt's own dialogs (files, colours) speak Finnish like the rest of the program.
    QTranslator qtFinnish;
    if (qtFinnish.load(QLocale(QLocale::Finnish, QLocale::Finland), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtFinnish);
    QIcon icon;
    for (int size : {32, 64, 256})
        icon.addFile(QStringLiteral(":/icons/kokoelmo-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    QtDialogs dialogs;
    TRahat rahat(dialogs);
    rahat.show();
    return app.exec();
}
