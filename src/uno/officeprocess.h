#pragma once
// A private office process for the objects of one import. It is never the user's own
// office: it has its own profile in a fresh folder (the profile the previous office
// completed, where one is kept, moved there while the office runs), listens on a pipe
// with a random name, and runs in its own process group, so that ending it ends
// everything it started (soffice is a script that starts oosplash, which starts
// soffice.bin) and touches nothing else.

#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <sys/types.h>

class OfficeProcess {
public:
    // Starts "soffice" of `programFolder`, headless and invisible. Throws PlatformError
    // when it cannot be started; whether it comes up is for the caller to see.
    explicit OfficeProcess(const QString& programFolder);
    // Ends the process group if stop() has not.
    ~OfficeProcess();
    OfficeProcess(const OfficeProcess&) = delete;
    OfficeProcess& operator=(const OfficeProcess&) = delete;

    // The UNO address of the office's component context.
    QString connectUrl() const;
    // Whether the office has ended (it stays a process to wait for until stop()).
    bool hasEnded() const;
    // Gives the office `grace` to end by itself, then ends its process group: SIGTERM
    // (only after a grace) and SIGKILL for whatever is left. Afterwards no process of
    // the group is left.
    void stop(std::chrono::milliseconds grace);
    // Kills the whole process group at once. Safe from another thread while stop() has
    // not begun.
    void kill();

private:
    void seedProfile(const QString& programFolder);
    bool profileFromTemplate();
    void keepProfileAsTemplate();

    QTemporaryDir profile_;
    // A completed profile of this office kept between imports, in the user's cache
    // folder; empty where there is no private place for it.
    QString template_;
    QString pipe_;
    pid_t pid_ = -1; // also the process group
    bool reaped_ = false;
};
