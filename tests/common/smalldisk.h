#pragma once
// A disk that fills up, for the tests of what a full disk does: part of a test
// executable run again in a private mount namespace (unshare) where a folder is a tmpfs
// of a few KiB, so that writing there runs out of room as on a full disk. Needs a
// machine that allows the namespace and its mounts (root, or user namespaces).

#include <QString>
#include <string>

namespace smalldisk {

enum class Outcome { Passed, Failed, NotAllowed };

struct Run {
    Outcome outcome = Outcome::NotAllowed;
    std::string output; // what the inner run printed, or why it could not run
};

// Runs this executable's tests matching gtestFilter with a tmpfs of `kib` KiB mounted
// over `folder`, which those tests find through folder() below.
Run runWithSmallDisk(const QString& folder, int kib, const QString& gtestFilter);

// Inside such a run, the folder that fills up; empty when the test runs on its own.
QString folder();

} // namespace smalldisk
