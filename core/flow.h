/* SPDX-License-Identifier: GPL-3.0-or-later */
// What every long flow of the core shares: a progress callback and one abort flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace core {

// A stop request, set by any thread (a button, a signal thread) and read by the flow between its
// steps. A flow that sees it ends at its next safe point and says so in its result.
class AbortFlag {
public:
    void request() { requested_.store(true, std::memory_order_release); }
    bool requested() const { return requested_.load(std::memory_order_acquire); }
    void reset() { requested_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> requested_{false};
};

// Progress of a flow: done out of total units (bytes, percent, steps; the flow says which), with a
// short phase name for logs. Called on the flow's own thread; it must not block for long.
struct Progress {
    uint64_t done = 0;
    uint64_t total = 0;
    std::string phase;
};
using ProgressFn = std::function<void(const Progress &)>;

} // namespace core
