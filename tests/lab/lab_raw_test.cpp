// SPDX-License-Identifier: GPL-3.0-or-later
// Raw sectors on lab images: O_DIRECT's alignment rules, the end of the drive, faulty sectors, and
// two threads cloning between drives at once.
#include <cerrno>
#include <thread>

#include "lab/lab_drives.h"
#include "platform/sim/lab.h"

using namespace ostra;
using namespace ostra::testing;

using LabRaw = LabTest;

// Exercises raw sector reads, writes and discards on the lab's image-backed drives, checking the
// returned status together with the system error number left in slot. Positions are given in
// 512-byte sectors, even on the 4096-byte drive, while the read and write lengths are in bytes.
// Expected contents come from pattern, called again with the same length and seed, so nothing has
// to be kept between writing and checking. The cloning test is the one that leaves the fixture's
// shared slot aside, because its two threads run at once.
TEST_F(LabRaw, MisalignedRequestsAreRefusedAsODirectDoes)
{
    DEVICE_HANDLE h512 = open(kSystemSata);
    DEVICE_HANDLE h4k = open(kSata4k);
    AlignedBuffer buf(8192);
    struct Case {
        const char *name;
        DEVICE_HANDLE handle;
        uint64_t sector;
        uint8_t *data;
        uint32_t count;
    };
    // Each row breaks a single rule. Sector 1 on the 4096-byte drive is byte 512, which the
    // 512-byte drive would accept but which lies inside the first 4096-byte block here.
    const Case cases[] = {
        {"count not a sector multiple", h512, 0, buf.get(), 1000},
        {"buffer not 512-aligned", h512, 0, buf.get() + 8, 512},
        {"4096-byte drive, offset of 512", h4k, 1, buf.get(), 4096},
        {"4096-byte drive, 512 bytes", h4k, 0, buf.get(), 512},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A value no refused request could move, so the zero checked below must have been stored
        // by the read call itself.
        uint32_t bytes = 99;
        slot = 0;
        EXPECT_EQ(os_readdiskfile(c.handle, &slot, c.sector, c.data, c.count, &bytes), ERR_READ);
        EXPECT_EQ(slot, static_cast<uint32_t>(EINVAL));
        EXPECT_EQ(bytes, 0u);
        // Cleared again so that EINVAL has to come from the write and cannot be left over from the
        // read.
        slot = 0;
        EXPECT_EQ(os_writediskfile(c.handle, &slot, c.sector, c.data, c.count, &bytes), ERR_WRITE);
        EXPECT_EQ(slot, static_cast<uint32_t>(EINVAL));
    }
    uint32_t bytes = 0;
    // Sector 8 is byte 4096 and 8192 bytes are two whole blocks, so the same handle accepts the
    // request once it is aligned.
    EXPECT_EQ(os_writediskfile(h4k, &slot, 8, buf.get(), 8192, &bytes), ST_OK);
    EXPECT_EQ(bytes, 8192u);
}

TEST_F(LabRaw, TheEndOfTheDrive)
{
    DEVICE_HANDLE h = open(kSystemSata);
    const uint64_t sectors = kLabDriveBytes / 512;
    ASSERT_EQ(writeRaw(h, sectors - 2, pattern(1024, 17)), ST_OK);

    AlignedBuffer buf(4096);
    uint32_t bytes = 0;
    // Eight sectors are asked for where two remain. The status is still ST_OK, so a caller learns
    // of the short read only from bytes.
    ASSERT_EQ(os_readdiskfile(h, &slot, sectors - 2, buf.get(), 4096, &bytes), ST_OK);
    EXPECT_EQ(bytes, 1024u) << "a short read at the end";
    EXPECT_EQ(std::vector<uint8_t>(buf.get(), buf.get() + 1024), pattern(1024, 17));
    ASSERT_EQ(os_readdiskfile(h, &slot, sectors + 100, buf.get(), 4096, &bytes), ST_OK);
    EXPECT_EQ(bytes, 0u);

    slot = 0;
    // The range that a read merely shortens is an error for a write.
    EXPECT_EQ(os_writediskfile(h, &slot, sectors - 2, buf.get(), 4096, &bytes), ERR_WRITE);
    EXPECT_EQ(slot, static_cast<uint32_t>(ENOSPC));
    EXPECT_EQ(readRaw(h, sectors - 2, 1024), pattern(1024, 17)) << "nothing written";
}

TEST_F(LabRaw, FaultySectorsFailTransfersThatTouchThem)
{
    DEVICE_HANDLE h = open(kOtherFaulty); // read errors at sector 10, write errors at 20
    AlignedBuffer buf(8192);
    uint32_t bytes = 0;
    struct Case {
        uint64_t sector;
        uint32_t count;
        bool readFails;
        bool writeFails;
    };
    // A transfer covers count / 512 sectors from its start: 3 with 8192 bytes spans 3 to 18 and
    // meets 10, 16 with 4096 spans 16 to 23 and meets 20, while 2 with 4096 stops at 9, just short
    // of the fault.
    const Case cases[] = {
        {10, 512, true, false}, {3, 8192, true, false},  {11, 4096, false, false},
        {20, 512, false, true}, {16, 4096, false, true}, {2, 4096, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sector);
        slot = 0;
        EXPECT_EQ(os_readdiskfile(h, &slot, c.sector, buf.get(), c.count, &bytes), c.readFails ? ERR_READ : ST_OK);
        EXPECT_EQ(slot, c.readFails ? static_cast<uint32_t>(EIO) : 0u);
        slot = 0;
        // Writing over sector 10 succeeds but does not heal it: the next row reads across it and
        // must still fail.
        EXPECT_EQ(os_writediskfile(h, &slot, c.sector, buf.get(), c.count, &bytes), c.writeFails ? ERR_WRITE : ST_OK);
        EXPECT_EQ(slot, c.writeFails ? static_cast<uint32_t>(EIO) : 0u);
    }
}

TEST_F(LabRaw, TwoThreadsCloneAtOnce)
{
    constexpr uint32_t kChunk = 64 * 1024;
    constexpr uint64_t kBytes = 2u << 20;
    {
        DEVICE_HANDLE src = open(kCopySource);
        for (uint64_t at = 0; at < kBytes; at += kChunk) {
            // at >> 16 is the chunk's index, 0 to 31, so every chunk gets its own seed and one
            // copied to the wrong place would show.
            ASSERT_EQ(writeRaw(src, at / 512, pattern(kChunk, static_cast<uint8_t>(at >> 16))), ST_OK);
        }
    }
    // Both threads read the same source drive and write different targets, each with its own
    // handles, as a clone's reader and writer do.
    const auto clone = [](int target, int *result) {
        // The fixture's slot would be written by both threads at once.
        uint32_t threadSlot = 0;
        DEVICE_HANDLE in = OSTRA_INVALID_HANDLE, out = OSTRA_INVALID_HANDLE;
        *result = os_openhandle(path(kCopySource).c_str(), &in, &threadSlot);
        if (*result == ST_OK) {
            *result = os_openhandle(path(target).c_str(), &out, &threadSlot);
        }
        AlignedBuffer buf(kChunk);
        // The first failing call ends the loop and its status stays in *result for the main
        // thread.
        for (uint64_t at = 0; *result == ST_OK && at < kBytes; at += kChunk) {
            uint32_t moved = 0;
            *result = os_readdiskfile(in, &threadSlot, at / 512, buf.get(), kChunk, &moved);
            if (*result == ST_OK) {
                *result = os_writediskfile(out, &threadSlot, at / 512, buf.get(), kChunk, &moved);
            }
        }
        os_closehandle(in, &threadSlot);
        os_closehandle(out, &threadSlot);
    };
    int resultA = -1, resultB = -1;
    std::thread a(clone, kCopyTargetA, &resultA);
    std::thread b(clone, kCopyTargetB, &resultB);
    // Both joins come before any ASSERT, since an early return with a thread still joinable would
    // end the process. They also make the results readable here without a lock.
    a.join();
    b.join();
    ASSERT_EQ(resultA, ST_OK);
    ASSERT_EQ(resultB, ST_OK);

    DEVICE_HANDLE ta = open(kCopyTargetA);
    DEVICE_HANDLE tb = open(kCopyTargetB);
    for (uint64_t at = 0; at < kBytes; at += kChunk) {
        const std::vector<uint8_t> expected = pattern(kChunk, static_cast<uint8_t>(at >> 16));
        EXPECT_EQ(readRaw(ta, at / 512, kChunk), expected) << at;
        EXPECT_EQ(readRaw(tb, at / 512, kChunk), expected) << at;
    }
}

// A discard punches a hole in the image (the sectors read zero, their neighbours keep their bytes)
// and is counted among the drive's media events; one past the end, or through a handle opened for
// queries only, changes nothing.
TEST_F(LabRaw, ADiscardPunchesAHoleAndIsCounted)
{
    DEVICE_HANDLE h = open(kCopyTargetA);
    const uint64_t sectors = kLabDriveBytes / 512;
    ASSERT_EQ(writeRaw(h, 100, pattern(64 * 512, 9)), ST_OK);
    std::vector<lab::MediaEvent> events;
    // Takes out the events recorded so far, so that the list checked at the end starts with the
    // discard.
    ASSERT_TRUE(lab::takeMediaEvents(kCopyTargetA, events));

    EXPECT_EQ(ostra_discard_sectors(h, 110, 20), ST_OK);
    std::vector<uint8_t> expected = pattern(64 * 512, 9);
    // Sector 110 is the eleventh of the 64 written from 100, so sectors 10 to 29 of the buffer,
    // bytes 5120 to 15359, become zero.
    std::fill(expected.begin() + 10 * 512, expected.begin() + 30 * 512, 0);
    EXPECT_EQ(readRaw(h, 100, 64 * 512), expected);

    // Starts on the last sector and runs one past it; an empty range is refused with the same
    // status.
    EXPECT_EQ(ostra_discard_sectors(h, sectors - 1, 2), ERR_RANGE);
    EXPECT_EQ(ostra_discard_sectors(h, 0, 0), ERR_RANGE);
    DEVICE_HANDLE readOnly = OSTRA_INVALID_HANDLE;
    ASSERT_EQ(ostra_open_file_readonly(path(kCopyTargetA).c_str(), &readOnly), ST_OK);
    // Sector 100 is in range, so the different status comes from the handle and not from the
    // bounds check.
    EXPECT_EQ(ostra_discard_sectors(readOnly, 100, 1), ERR_IOCTL);
    ostra_close_file(readOnly);
    EXPECT_EQ(readRaw(h, 100, 1024), std::vector<uint8_t>(expected.begin(), expected.begin() + 1024));

    ASSERT_TRUE(lab::takeMediaEvents(kCopyTargetA, events));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, lab::MediaEvent::Discard);
    EXPECT_EQ(events[0].firstSector, 110u);
    EXPECT_EQ(events[0].sectors, 20u);
}
