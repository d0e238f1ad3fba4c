#include "common/smalldisk.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

namespace smalldisk {

namespace {
const char* const kFolderVariable = "KOKOELMO_TEST_SMALL_DISK";
} // namespace

Run runWithSmallDisk(const QString& folder, int kib, const QString& gtestFilter) {
    // Exit status 77: the namespace was made but the mount was refused.
    const QString script = QStringLiteral("mount -t tmpfs -o size=%1k tmpfs \"$1\" || exit 77\n"
                                          "shift; exec \"$@\"")
                               .arg(kib);
    QProcess inside;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kFolderVariable), folder);
    inside.setProcessEnvironment(env);
    inside.setProcessChannelMode(QProcess::MergedChannels);
    inside.start(QStringLiteral("unshare"),
                 {QStringLiteral("--mount"), QStringLiteral("--map-root-user"),
                  QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
                  QStringLiteral("-c"), script, QStringLiteral("sh"), folder,
                  QCoreApplication::applicationFilePath(),
                  QStringLiteral("--gtest_filter=") + gtestFilter});
    Run run;
    if (!inside.waitForStarted(10000)) {
        run.output = "unshare could not be started: " + inside.errorString().toStdString();
        return run;
    }
    if (!inside.waitForFinished(300000)) {
        inside.kill();
        inside.waitForFinished();
        run.outcome = Outcome::Failed;
        run.output = "the run on the small disk did not end in 5 minutes";
        return run;
    }
    run.output = inside.readAll().toStdString();
    const bool refused =
        inside.exitCode() == 77 || (inside.exitCode() == 1 && run.output.find("unshare:") == 0);
    if (refused)
        run.outcome = Outcome::NotAllowed;
    else if (inside.exitCode() == 0 && run.output.find("[  PASSED  ] 1 test") != std::string::npos)
        run.outcome = Outcome::Passed;
    else
        run.outcome = Outcome::Failed;
    return run;
}

QString folder() {
    return qEnvironmentVariable(kFolderVariable);
}

} // namespace smalldisk
