/* SPDX-License-Identifier: LGPL-2.1-or-later */
// Settings from the environment. The library may run in a privileged process (a set-user-ID or
// file-capability program): there the caller's environment must not switch it to a lab or turn
// on its tracing, so on POSIX a variable reads as unset in a secure-execution process.
#pragma once

#include <cstdlib>

namespace ostra {

inline const char *environmentSetting(const char *name)
{
#ifdef _WIN32
    return std::getenv(name);
#else
    return secure_getenv(name);
#endif
}

} // namespace ostra
