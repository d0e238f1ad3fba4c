#include "app/identity.h"
#include "app/trahat.h"
#include "platform/handler.h"
#include "platform/qtdialogs.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>
#include <QWindow>
#include <clocale>

namespace {

// For the start-up benchmark only (bench/compare.sh sets KOKOELMO_QUIT_AFTER_SHOW): the
// program ends as soon as its main window has been exposed, i.e. drawn for the first
// time, so that a run measures start to first shown window.
class QuitOnExpose : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    setDesktopIdentity();
    // Numbers are written and read with "." whatever the user's regional settings say.
    std::setlocale(LC_NUMERIC, "C");
    // Qt's own dialogs (files, colours) speak Finnish like the rest of the program.
    installQtFinnish();
    QIcon icon;
    for (int size : {32, 64, 256})
        icon.addFile(QStringLiteral(":/icons/kokoelmo-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    QtDialogs dialogs;
    TRahat rahat(dialogs);
    rahat.show();
    QuitOnExpose quitOnExpose;
    if (qEnvironmentVariableIsSet("KOKOELMO_QUIT_AFTER_SHOW"))
        rahat.windowHandle()->installEventFilter(&quitOnExpose);
    // Work that a program left unsaved when it ended is offered back first; a catalogue
    // named on the command line (or opened from the file manager) opens only once that
    // question is answered, as if chosen with "Avaa..".
    const QStringList args = QApplication::arguments();
    const QString path = args.size() > 1 ? QFileInfo(args.at(1)).absoluteFilePath() : QString();
    QTimer::singleShot(0, &rahat, [&rahat, path] { rahat.start(path); });
    return app.exec();
}
