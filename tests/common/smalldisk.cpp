/*
 * Mounts a size-limited tmpfs over a folder for an inner test run, and passes the folder's path to
 * that run in an environment variable.
 */
#include "common/smalldisk.h"

namespace smalldisk {

namespace {
const char* const kFolderVariable = "KOKOELMO_TEST_SMALL_DISK";
} // namespace

Run runWithSmallDisk(const QString& folder, int kib, const QString& gtestFilter) {
    QProcessEnvironment extra;
    extra.insert(QString::fromLatin1(kFolderVariable), folder);
    // A kib of 64 gives "size=64k"; the folder travels as "$1", so the shell does not split its
    // path at spaces.
    return privatemounts::runWithMounts(
        QStringLiteral("mount -t tmpfs -o size=%1k tmpfs \"$1\"").arg(kib), {folder}, extra,
        gtestFilter);
}

QString folder() {
    return qEnvironmentVariable(kFolderVariable);
}

} // namespace smalldisk
