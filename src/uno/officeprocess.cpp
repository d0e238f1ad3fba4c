#include "uno/officeprocess.h"

#include "platform/handler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The environment of the office: ours, with a PATH that holds the folders of the
// commands the soffice script runs.
std::vector<QByteArray> officeEnvironment() {
    std::vector<QByteArray> env;
    QByteArray path;
    for (char** e = environ; *e; ++e) {
        QByteArray entry(*e);
        if (entry.startsWith("PATH="))
            path = entry.mid(5);
        else
            env.push_back(entry);
    }
    QList<QByteArray> folders = path.split(':');
    for (const char* needed : {"/usr/bin", "/bin"}) {
        if (!folders.contains(needed))
            path += (path.isEmpty() ? "" : ":") + QByteArray(needed);
    }
    env.push_back("PATH=" + path);
    return env;
}

std::vector<char*> pointers(std::vector<QByteArray>& strings) {
    std::vector<char*> out;
    for (QByteArray& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

OfficeProcess::OfficeProcess(const QString& programFolder)
    : profile_(QDir::tempPath() + QStringLiteral("/kokoelmo-office-XXXXXX")) {
    QString soffice = programFolder + QStringLiteral("/soffice");
    if (!QFileInfo(soffice).isExecutable())
        throw PlatformError(QStringLiteral("No office program at %1").arg(soffice));
    if (!profile_.isValid())
        throw PlatformError(QStringLiteral("No temporary folder for the office's profile: %1")
                                .arg(profile_.errorString()));
    seedProfile(programFolder);

    pipe_ = QStringLiteral("kokoelmo-%1-%2")
                .arg(QCoreApplication::applicationPid())
                .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    QString profileUrl = QUrl::fromLocalFile(profile_.path()).toString(QUrl::FullyEncoded);
    std::vector<QByteArray> args{QFile::encodeName(soffice),
                                 "--headless",
                                 "--invisible",
                                 "--nologo",
                                 "--norestore",
                                 "--nodefault",
                                 "--nolockcheck",
                                 "--nofirststartwizard",
                                 "--accept=pipe,name=" + pipe_.toUtf8() +
                                     ";urp;StarOffice.ComponentContext",
                                 "-env:UserInstallation=" + profileUrl.toUtf8()};
    std::vector<QByteArray> env = officeEnvironment();
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, so that it can be ended as a whole; signals as new.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                        POSIX_SPAWN_SETSIGMASK);
    int rc = posix_spawn(&pid_, argv[0], &files, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) {
        pid_ = -1;
        throw PlatformError(QStringLiteral("Cannot start %1: %2")
                                .arg(soffice, QString::fromLocal8Bit(strerror(rc))));
    }
}

OfficeProcess::~OfficeProcess() {
    stop(0ms);
}

// An office that does not find its version recorded in the profile takes it for a new
// installation and runs its graphics tests first, which triples a cold start. A
// headless office never records it, so it is written in advance.
void OfficeProcess::seedProfile(const QString& programFolder) {
    QSettings bootstrap(programFolder + QStringLiteral("/bootstraprc"), QSettings::IniFormat);
    QString product = bootstrap.value(QStringLiteral("Bootstrap/ProductKey")).toString();
    QString version = product.section(' ', -1);
    if (version.isEmpty() || !version.at(0).isDigit())
        return;
    QDir(profile_.path()).mkpath(QStringLiteral("user"));
    QFile file(profile_.filePath(QStringLiteral("user/registrymodifications.xcu")));
    if (!file.open(QIODevice::WriteOnly))
        return; // only slower
    file.write(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
        "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
        "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
        "oor:op=\"fuse\"><value>" +
        version.toHtmlEscaped().toUtf8() +
        "</value></prop></item>\n"
        "</oor:items>\n");
}

QString OfficeProcess::connectUrl() const {
    return QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipe_);
}

bool OfficeProcess::hasEnded() const {
    if (pid_ < 0 || reaped_)
        return true;
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    // WNOWAIT: the process stays to be waited for, so its number (the group's) is not
    // given to another process while the group may still have members.
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return true;
    return info.si_pid != 0;
}

void OfficeProcess::stop(std::chrono::milliseconds grace) {
    if (pid_ < 0 || reaped_)
        return;
    auto waitEnd = [this](std::chrono::milliseconds limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!hasEnded() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        return hasEnded();
    };
    if (grace > 0ms && !waitEnd(grace)) {
        ::kill(-pid_, SIGTERM);
        waitEnd(2000ms);
    }
    // Whatever is left of the group goes, also when the first process has ended.
    ::kill(-pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
}

void OfficeProcess::kill() {
    if (pid_ > 0 && !reaped_)
        ::kill(-pid_, SIGKILL);
}
