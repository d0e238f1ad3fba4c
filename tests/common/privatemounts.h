#pragma once
// Part of a test executable run again in a private mount namespace (unshare, mapped to
// root), after a script has made the mounts it needs: a folder that fills up, an office
// moved under /opt. Needs a machine that allows the namespace and its mounts (root, or
// user namespaces).

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>

namespace privatemounts {

enum class Outcome { Passed, Failed, NotAllowed };

struct Run {
    Outcome outcome = Outcome::NotAllowed;
    std::string output; // what the inner run printed, or why it could not run
};

// Runs this executable's one test matching gtestFilter, with `extra` added to its
// environment, once the shell commands `mounts` (given `arguments` as "$1", "$2", ...)
// have succeeded inside the namespace; NotAllowed when they fail or the namespace is
// refused.
Run runWithMounts(const QString& mounts, const QStringList& arguments,
                  const QProcessEnvironment& extra, const QString& gtestFilter);

} // namespace privatemounts
