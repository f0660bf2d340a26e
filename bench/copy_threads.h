/* SPDX-License-Identifier: GPL-3.0-or-later */
// The clone's copy threads for one job of the benchmarks: the reader on a thread of its own, the
// writer on the calling one, as a clone runs them.
#pragma once

#include <cstdio>
#include <future>
#include <memory>

#include "clone_copy.h"

namespace bench {

// True when both sides finished; false, with why on standard error, when either failed.
inline bool runCopyThreads(const core::migration::SourceJob &source, const core::migration::TargetJob &target)
{
    namespace migration = core::migration;
    auto ring = std::make_shared<migration::ChunkRing>();
    migration::CopyReader reader(ring, source);
    migration::CopyWriter writer(ring, target);
    auto read = std::async(std::launch::async, [&] { return reader.run(); });
    const migration::Result written = writer.run();
    const migration::Result readResult = read.get();
    if (written != migration::Result::Done || readResult != migration::Result::Done) {
        std::fprintf(stderr, "copy failed: reader %d, writer %d (step %d)\n", static_cast<int>(readResult),
                     static_cast<int>(written), static_cast<int>(writer.failure()));
        return false;
    }
    return true;
}

} // namespace bench
