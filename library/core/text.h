/* SPDX-License-Identifier: LGPL-2.1-or-later */
// Bounded text helpers: every copy into a record field truncates and terminates.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace ostra {

// Copies src into a field of size n (n includes the terminator), like a bounded strncpy that always
// terminates.
inline void copyField(char *dst, const char *src, std::size_t n)
{
    if (n == 0) {
        return;
    }
    std::size_t i = 0;
    for (; i + 1 < n && src[i] != '\0'; ++i) {
        dst[i] = src[i];
    }
    dst[i] = '\0';
}

template <std::size_t N> inline void copyField(char (&dst)[N], const char *src)
{
    copyField(dst, src, N);
}

} // namespace ostra
