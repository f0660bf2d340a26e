// SPDX-License-Identifier: GPL-3.0-or-later
// The io_uring transfer queue on a file of this test's own: several writes and reads in flight,
// through registered buffers and through one that is not, each finished transfer named by its tag
// with what it moved, and a transfer that fails reported with the system's error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/linux/uring_queue.h"

namespace {

constexpr uint32_t kBytes = 64 * 1024;
constexpr uint32_t kDepth = 4;

struct Aligned {
    explicit Aligned(size_t bytes) : p(static_cast<uint8_t *>(std::aligned_alloc(4096, bytes))) {}
    ~Aligned() { std::free(p); }
    uint8_t *p;
};

} // namespace

TEST(UringQueue, transfersInFlightEachEndWithItsTag)
{
    std::string path = ::testing::TempDir() + "/uring-queue-XXXXXX";
    const int fd = ::mkstemp(path.data());
    ASSERT_GE(fd, 0);
    ::unlink(path.c_str());
    std::vector<std::unique_ptr<Aligned>> buffers;
    std::vector<std::pair<uint8_t *, uint32_t>> registered;
    for (uint32_t i = 0; i < kDepth + 1; ++i) {
        buffers.push_back(std::make_unique<Aligned>(kBytes));
        std::memset(buffers.back()->p, 0x40 + static_cast<int>(i), kBytes);
        if (i < kDepth - 1) { // the last two are not registered
            registered.emplace_back(buffers.back()->p, kBytes);
        }
    }
    auto queue = ostra::linuxdev::openUringQueue(fd, kDepth, registered);
    if (queue == nullptr) {
        ::close(fd);
        GTEST_SKIP() << "this system offers no io_uring";
    }
    // Four writes in flight, to sectors 128 apart; a fifth is refused until one has ended.
    for (uint32_t i = 0; i < kDepth; ++i) {
        ASSERT_TRUE(queue->submit(true, buffers[i]->p, i * 128, kBytes, 100 + i));
    }
    EXPECT_FALSE(queue->submit(true, buffers[kDepth]->p, 0, kBytes, 999));
    std::map<uint64_t, uint32_t> ended;
    uint64_t tag = 0;
    ostra::RawOutcome out;
    while (queue->wait(tag, out)) {
        EXPECT_FALSE(out.failed) << out.osError;
        ended[tag] = out.bytes;
    }
    EXPECT_EQ(ended, (std::map<uint64_t, uint32_t>{{100, kBytes}, {101, kBytes}, {102, kBytes}, {103, kBytes}}));
    // Read back in the other order into the spare buffer and a registered one.
    ASSERT_TRUE(queue->submit(false, buffers[kDepth]->p, 3 * 128, kBytes, 7));
    ASSERT_TRUE(queue->submit(false, buffers[0]->p, 1 * 128, kBytes, 8));
    // Past the file's end a read moves nothing: no failure, and no bytes.
    ASSERT_TRUE(queue->submit(false, buffers[1]->p, 1u << 20, kBytes, 9));
    ended.clear();
    while (queue->wait(tag, out)) {
        EXPECT_FALSE(out.failed);
        ended[tag] = out.bytes;
    }
    EXPECT_EQ(ended, (std::map<uint64_t, uint32_t>{{7, kBytes}, {8, kBytes}, {9, 0}}));
    EXPECT_EQ(buffers[kDepth]->p[0], 0x43);
    EXPECT_EQ(buffers[kDepth]->p[kBytes - 1], 0x43);
    EXPECT_EQ(buffers[0]->p[0], 0x41);
    queue.reset();

    // A write the descriptor does not allow ends failed, with the system's error.
    const int readOnly = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    auto refusing = ostra::linuxdev::openUringQueue(readOnly, kDepth, registered);
    ASSERT_NE(refusing, nullptr);
    ASSERT_TRUE(refusing->submit(true, buffers[0]->p, 0, kBytes, 1));
    ASSERT_TRUE(refusing->wait(tag, out));
    EXPECT_TRUE(out.failed);
    EXPECT_EQ(out.osError, EBADF);
    EXPECT_FALSE(refusing->wait(tag, out));
    refusing.reset();
    ::close(readOnly);
    ::close(fd);
}
