// The process that the recovery test kills: the real main window, offscreen, with an
// unsaved change to a catalogue named NAME, or to the catalogue FILE opened first.
//   recovery_helper STATE_FOLDER SETTINGS_FOLDER NAME [FILE]
// Writes "ready\n" to stdout once the recovery copy is on disk, then runs until killed.
#include "app/trahat.h"
#include "common/silentdialogs.h"
#include "settings/appfolder.h"
#include "settings/recovery.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fputs("usage: recovery_helper STATE_FOLDER SETTINGS_FOLDER NAME [FILE]\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setRecoveryFolderOverride(QString::fromLocal8Bit(argv[1]));
    setSettingsFolderOverride(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]);
    SilentDialogs dialogs;
    TRahat window(dialogs);
    window.document().setRecoveryDelays(50, 500);
    window.show();
    QApplication::processEvents();
    if (argc == 5) {
        window.openPath(QString::fromLocal8Bit(argv[4]));
    } else {
        window.document().setFileName("/kokoelmat/" + name + ".xls");
        window.document().setTitle(name);
    }
    window.document().markModified();
    window.ui().st->model()->setCell(2, 3, "tallentamaton");
    QElapsedTimer waited;
    waited.start();
    while (!window.document().hasRecoveryCopy()) {
        if (waited.elapsed() > 10000) {
            std::fputs("recovery_helper: no copy was written\n", stderr);
            return 1;
        }
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return app.exec();
}
