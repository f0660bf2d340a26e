/* SPDX-License-Identifier: LGPL-2.1-or-later */
// Argument checks shared by the command exports: a bad pointer or length becomes a status, never a
// transfer from or into memory the caller does not own.
#pragma once

#include "ostraAPI.h"

namespace ostra {

// A caller's buffer and length that go to the device as they are: 0 when usable.
inline int checkCallerBuffer(const void *buf, int len)
{
    if (len < 0) {
        return ERR_BUFFER_SIZE;
    }
    if (buf == nullptr && len != 0) {
        return ERR_NULL_ARG;
    }
    return ST_OK;
}

// A buffer the export itself fills or sends a fixed number of bytes of.
inline int checkRequiredBuffer(const void *buf)
{
    return buf == nullptr ? ERR_NULL_ARG : ST_OK;
}

} // namespace ostra
