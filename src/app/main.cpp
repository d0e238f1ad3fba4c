#include "app/trahat.h"
#include "platform/qtdialogs.h"

#include <QApplication>
#include <clocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Numbers are written and read with "." whatever the user's regional settings say.
    std::setlocale(LC_NUMERIC, "C");
    QtDialogs dialogs;
    TRahat rahat(dialogs);
    rahat.show();
    return app.exec();
}
