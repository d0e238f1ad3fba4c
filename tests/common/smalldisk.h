#pragma once
// A disk that fills up, for the tests of what a full disk does: part of a test
// executable run again in a private mount namespace (common/privatemounts.h) where a
// folder is a tmpfs of a few KiB, so that writing there runs out of room as on a full
// disk.

#include "common/privatemounts.h"

#include <QString>

namespace smalldisk {

using privatemounts::Outcome;
using privatemounts::Run;

// Runs this executable's tests matching gtestFilter with a tmpfs of `kib` KiB mounted
// over `folder`, which those tests find through folder() below.
Run runWithSmallDisk(const QString& folder, int kib, const QString& gtestFilter);

// Inside such a run, the folder that fills up; empty when the test runs on its own.
QString folder();

} // namespace smalldisk
