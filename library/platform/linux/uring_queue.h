/* SPDX-License-Identifier: LGPL-2.1-or-later */
// The Linux transfer queue: io_uring, with the queue's buffers registered once.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/backend.h"

namespace ostra::linuxdev {

// Null when the system offers no io_uring (an old kernel, a sandbox that forbids it): the caller
// then falls back to transfers one at a time.
std::unique_ptr<TransferQueue> openUringQueue(int fd, uint32_t depth,
                                              const std::vector<std::pair<uint8_t *, uint32_t>> &buffers);

} // namespace ostra::linuxdev
