/*
 * Runs the test executable a second time as a child of unshare, with a shell between them that
 * makes the mounts first, then sorts the result into passed, failed or not allowed from the exit
 * status and the printed text.
 */
#include "common/privatemounts.h"

#include <QCoreApplication>
#include <QProcess>

namespace privatemounts {

Run runWithMounts(const QString& mounts, const QStringList& arguments,
                  const QProcessEnvironment& extra, const QString& gtestFilter) {
    // Exit status 77: the namespace was made but the mounts were refused.
    const QString script = QStringLiteral("{ %1\n} || exit 77\nshift %2; exec \"$@\"")
                               .arg(mounts)
                               .arg(arguments.size());
    // The shift drops the mount arguments: with one argument, "$@" is then the executable and its
    // filter. Because of exec the test replaces the shell, so its exit status arrives here
    // unchanged.
    QProcess inside;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extra);
    inside.setProcessEnvironment(env);
    // Error output has to be merged in, since the check for a refusal below looks for unshare's
    // own message.
    inside.setProcessChannelMode(QProcess::MergedChannels);
    inside.start(QStringLiteral("unshare"),
                 QStringList{QStringLiteral("--mount"), QStringLiteral("--map-root-user"),
                             QStringLiteral("--propagation"), QStringLiteral("private"),
                             QStringLiteral("sh"), QStringLiteral("-c"), script,
                             QStringLiteral("sh")} +
                     arguments +
                     QStringList{QCoreApplication::applicationFilePath(),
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
        run.output = "the run in the private mount namespace did not end in 5 minutes";
        return run;
    }
    run.output = inside.readAll().toStdString();
    // A failing test also exits with 1, so that status counts as a refusal only when the output
    // begins with unshare's message.
    const bool refused =
        inside.exitCode() == 77 || (inside.exitCode() == 1 && run.output.find("unshare:") == 0);
    // An exit status of 0 is not enough: a filter that matches nothing also gives it, with "0
    // tests" passed.
    if (refused)
        run.outcome = Outcome::NotAllowed;
    else if (inside.exitCode() == 0 && run.output.find("[  PASSED  ] 1 test") != std::string::npos)
        run.outcome = Outcome::Passed;
    else
        run.outcome = Outcome::Failed;
    return run;
}

} // namespace privatemounts
