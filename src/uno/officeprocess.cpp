#include "uno/officeprocess.h"

#include "platform/handler.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// A folder that only this user can change: a folder itself (not a link to one), owned
// by the user, writable by no one else. A profile taken from anywhere else could make the
// office run what another user put there.
bool isPrivateFolder(const QString& path) {
    struct stat st;
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Where completed profiles are kept: $XDG_CACHE_HOME/kokoelmo (~/.cache/kokoelmo), made
// private if it is new. Empty where the cache folder or ours is not the user's alone.
QString profileCacheFolder() {
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    if (!isPrivateFolder(cache))
        return {};
    const QString ours = cache + QStringLiteral("/kokoelmo");
    ::mkdir(QFile::encodeName(ours).constData(), 0700);
    return isPrivateFolder(ours) ? ours : QString();
}

// Copies the files and folders of `from` into `to`, links and lock files left out.
bool copyProfile(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || info.fileName() == QLatin1String(".lock"))
            continue;
        const QString target = to + path.mid(from.size());
        if (info.isDir() ? !QDir().mkpath(target) : !QFile::copy(path, target))
            return false;
    }
    return true;
}

// Where an office's profile is made: beside the profile kept for the next start, so
// that the kept one is moved into place and back rather than copied in and removed
// afterwards (half a second of a short import); in the temporary folder when there is no
// private cache folder.
QString profileFolderPattern() {
    const QString cache = profileCacheFolder();
    return (cache.isEmpty() ? QDir::tempPath() : cache) + QStringLiteral("/kokoelmo-office-XXXXXX");
}

} // namespace

OfficeProcess::OfficeProcess(const QString& programFolder)
    : profile_(profileFolderPattern()) {
    QString soffice = programFolder + QStringLiteral("/soffice");
    if (!QFileInfo(soffice).isExecutable())
        throw PlatformError(QStringLiteral("No office program at %1").arg(soffice));
    // The soffice script finds its own folder with half a dozen commands and then starts
    // oosplash, the launcher that starts the office again when it asks to be: about 35 ms
    // of every start. Where no environment file is read by the script, oosplash is
    // started here, with the one setting the script gives it.
    const QString launcher = programFolder + QStringLiteral("/oosplash");
    const bool direct = QFileInfo(launcher).isExecutable() &&
                        !QFileInfo::exists(programFolder + QStringLiteral("/ooenv"));
    if (!profile_.isValid())
        throw PlatformError(QStringLiteral("No temporary folder for the office's profile: %1")
                                .arg(profile_.errorString()));
    if (const QString cache = profileCacheFolder(); !cache.isEmpty()) {
        // One profile for each office installed: by its program folder.
        const QByteArray office = QCryptographicHash::hash(
            QFile::encodeName(QFileInfo(programFolder).canonicalFilePath()),
            QCryptographicHash::Sha1);
        template_ = cache + QStringLiteral("/office-profile-") +
                    QString::fromLatin1(office.toHex().left(16));
    }
    // A profile the office has completed before saves it the setting up of a new one,
    // about half a second of every start.
    if (!profileFromTemplate())
        seedProfile(programFolder);

    pipe_ = QStringLiteral("kokoelmo-%1-%2")
                .arg(QCoreApplication::applicationPid())
                .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    QString profileUrl = QUrl::fromLocalFile(profile_.path()).toString(QUrl::FullyEncoded);
    std::vector<QByteArray> args{QFile::encodeName(direct ? launcher : soffice),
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
    if (direct) {
        std::erase_if(env,
                      [](const QByteArray& e) { return e.startsWith("SAL_ENABLE_FILE_LOCKING="); });
        env.push_back("SAL_ENABLE_FILE_LOCKING=1");
    }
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

bool OfficeProcess::profileFromTemplate() {
    if (template_.isEmpty() || !isPrivateFolder(template_))
        return false;
    // Taken whole when it can be: an import running meanwhile then finds none and sets
    // up its own. The profile folder is still empty, and a folder renamed onto it
    // replaces it.
    if (::rename(QFile::encodeName(template_).constData(),
                 QFile::encodeName(profile_.path()).constData()) == 0)
        return true;
    if (copyProfile(template_, profile_.path()))
        return true;
    // Half a copy is no profile: start from nothing.
    QDir(profile_.path()).removeRecursively();
    QDir().mkpath(profile_.path());
    return false;
}

// After an office has ended by itself, its profile is complete: kept for the next start,
// unless one is kept already. It is renamed into its place, or, from another file
// system, copied beside its place and renamed into it, so that a profile kept is always
// whole.
void OfficeProcess::keepProfileAsTemplate() {
    if (template_.isEmpty() || QFileInfo::exists(template_))
        return;
    // Beside its place (see profileFolderPattern) it is renamed into it as it is.
    if (::rename(QFile::encodeName(profile_.path()).constData(),
                 QFile::encodeName(template_).constData()) == 0) {
        profile_.setAutoRemove(false);
        return;
    }
    QTemporaryDir copy(template_ + QStringLiteral("-XXXXXX"));
    if (!copy.isValid() || !copyProfile(profile_.path(), copy.path()))
        return;
    if (::rename(QFile::encodeName(copy.path()).constData(),
                 QFile::encodeName(template_).constData()) == 0)
        copy.setAutoRemove(false);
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
    // The office's end is told the moment it comes where the system can watch a process
    // (a pidfd turns readable); elsewhere it is looked for every 10 ms. Only a stop that
    // waits watches.
    const int watch = grace > 0ms ? static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)) : -1;
    auto waitEnd = [this, watch](std::chrono::milliseconds limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!hasEnded()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left <= 0ms)
                break;
            if (watch >= 0) {
                pollfd ended{watch, POLLIN, 0};
                ::poll(&ended, 1, static_cast<int>(std::min(left, 1000ms).count()));
            } else {
                std::this_thread::sleep_for(10ms);
            }
        }
        return hasEnded();
    };
    bool endedByItself = false;
    if (grace > 0ms) {
        endedByItself = waitEnd(grace);
        if (!endedByItself) {
            ::kill(-pid_, SIGTERM);
            waitEnd(2000ms);
        }
    }
    if (watch >= 0)
        ::close(watch);
    // Whatever is left of the group goes, also when the first process has ended.
    ::kill(-pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    if (endedByItself)
        keepProfileAsTemplate();
}

void OfficeProcess::kill() {
    if (pid_ > 0 && !reaped_)
        ::kill(-pid_, SIGKILL);
}
