/* SPDX-License-Identifier: GPL-3.0-or-later */
// The measured run: one io_uring per thread, each keeping its requests in flight until the time is up.
#pragma once

#include <cstdint>
#include <string>

#include "options.h"

namespace diskspd {

struct Result {
    uint64_t requests = 0; // completed inside the measured window
    uint64_t bytes = 0;
    double seconds = 0;
    double latencySum = 0; // seconds, over `requests`, when -L
    double latencyMin = 0;
    double latencyMax = 0;
};

// False with a message when the file cannot be used or a request fails.
bool run(const Options &options, Result &result, std::string &error);

} // namespace diskspd
