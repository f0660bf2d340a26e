// SPDX-License-Identifier: GPL-3.0-or-later
// Windows has no file-system freeze of this kind in this build: the guard refuses to start.
#include "freeze_guard.h"

namespace core::migration {

namespace {

int notInThisBuild(const char *)
{
    return -1;
}

int noFreeze(int)
{
    return -1;
}

} // namespace

const FreezeOps &systemFreezeOps()
{
    static const FreezeOps ops{notInThisBuild, noFreeze, noFreeze};
    return ops;
}

// The same failing set as the system's: its open answers -1, where the POSIX lab set opens
// /dev/null and reports each freeze as done.
const FreezeOps &labFreezeOps()
{
    return systemFreezeOps();
}

bool mountWritable(const std::string &)
{
    return false;
}

FreezeGuard::FreezeGuard(const FreezeOps &ops) : ops_(ops) {}

// start acquires no descriptor and no process here, so there is nothing to close or wait for.
FreezeGuard::~FreezeGuard() = default;

// mounts_ stays empty and watchdog_ stays -1, so size() is 0 and frozen() is false for every
// index.
bool FreezeGuard::start(const std::vector<std::string> &, std::string &why)
{
    why = "freezing a mounted file system is not in this build";
    return false;
}

bool FreezeGuard::freeze(size_t, std::string &why)
{
    why = "freezing a mounted file system is not in this build";
    return false;
}

// True because nothing can be frozen here; the POSIX version answers the same for an index that is
// not frozen.
bool FreezeGuard::thaw(size_t)
{
    return true;
}

void FreezeGuard::thawAll() {}

std::chrono::steady_clock::duration FreezeGuard::frozenFor(size_t) const
{
    return {};
}

bool FreezeGuard::tell(char, size_t)
{
    return false;
}

void FreezeGuard::stop() {}

} // namespace core::migration
