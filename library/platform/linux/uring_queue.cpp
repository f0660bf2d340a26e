// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/linux/uring_queue.h"

#include <cerrno>
#include <liburing.h>
#include <sys/uio.h>

namespace ostra::linuxdev {

namespace {

constexpr uint64_t kSectorBytes = 512;

class UringQueue : public TransferQueue {
public:
    UringQueue(int fd, uint32_t depth) : fd_(fd), depth_(depth) {}
    ~UringQueue() override
    {
        // The kernel may still be writing into the buffers: every transfer ends before they can go.
        uint64_t tag = 0;
        RawOutcome out;
        while (wait(tag, out)) {
        }
        if (registered_) {
            io_uring_unregister_buffers(&ring_);
        }
        if (started_) {
            io_uring_queue_exit(&ring_);
        }
    }
    UringQueue(const UringQueue &) = delete;
    UringQueue &operator=(const UringQueue &) = delete;

    bool start(const std::vector<std::pair<uint8_t *, uint32_t>> &buffers)
    {
        if (io_uring_queue_init(depth_, &ring_, 0) != 0) {
            return false;
        }
        started_ = true;
        for (const auto &b : buffers) {
            iovecs_.push_back({b.first, b.second});
        }
        // Registered buffers spare the kernel mapping each transfer's pages; without them (a
        // locked-memory limit too low) the transfers still run.
        registered_ = !iovecs_.empty() &&
                      io_uring_register_buffers(&ring_, iovecs_.data(), static_cast<unsigned>(iovecs_.size())) == 0;
        return true;
    }

    bool submit(bool write, uint8_t *buf, uint64_t firstSector, uint32_t count, uint64_t tag) override
    {
        if (inFlight_ >= depth_) {
            return false;
        }
        io_uring_sqe *sqe = io_uring_get_sqe(&ring_);
        if (sqe == nullptr) {
            return false;
        }
        const uint64_t offset = firstSector * kSectorBytes;
        const int index = registered_ ? registeredIndex(buf, count) : -1;
        if (index >= 0 && write) {
            io_uring_prep_write_fixed(sqe, fd_, buf, count, offset, index);
        } else if (index >= 0) {
            io_uring_prep_read_fixed(sqe, fd_, buf, count, offset, index);
        } else if (write) {
            io_uring_prep_write(sqe, fd_, buf, count, offset);
        } else {
            io_uring_prep_read(sqe, fd_, buf, count, offset);
        }
        io_uring_sqe_set_data64(sqe, tag);
        if (io_uring_submit(&ring_) != 1) {
            return false;
        }
        ++inFlight_;
        return true;
    }

    bool wait(uint64_t &tag, RawOutcome &out) override
    {
        if (inFlight_ == 0) {
            return false;
        }
        io_uring_cqe *cqe = nullptr;
        int got = 0;
        while ((got = io_uring_wait_cqe(&ring_, &cqe)) == -EINTR) {
        }
        if (got != 0) {
            // The ring itself failed: what was in flight is lost to it.
            inFlight_ = 0;
            out = RawOutcome{};
            out.failed = true;
            out.osError = -got;
            tag = 0;
            return true;
        }
        tag = io_uring_cqe_get_data64(cqe);
        out = RawOutcome{};
        if (cqe->res < 0) {
            out.failed = true;
            out.osError = -cqe->res;
        } else {
            out.bytes = static_cast<uint32_t>(cqe->res);
        }
        io_uring_cqe_seen(&ring_, cqe);
        --inFlight_;
        return true;
    }

private:
    int registeredIndex(const uint8_t *buf, uint32_t count) const
    {
        for (size_t i = 0; i < iovecs_.size(); ++i) {
            const auto *base = static_cast<const uint8_t *>(iovecs_[i].iov_base);
            if (buf >= base && buf + count <= base + iovecs_[i].iov_len) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    int fd_;
    uint32_t depth_;
    io_uring ring_{};
    bool started_ = false;
    bool registered_ = false;
    uint32_t inFlight_ = 0;
    std::vector<iovec> iovecs_;
};

} // namespace

std::unique_ptr<TransferQueue> openUringQueue(int fd, uint32_t depth,
                                              const std::vector<std::pair<uint8_t *, uint32_t>> &buffers)
{
    auto queue = std::make_unique<UringQueue>(fd, depth);
    if (!queue->start(buffers)) {
        return nullptr;
    }
    return queue;
}

} // namespace ostra::linuxdev
