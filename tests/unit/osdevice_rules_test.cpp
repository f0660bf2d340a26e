// SPDX-License-Identifier: GPL-3.0-or-later
// The device layer's result rules, error-slot rules and log lines, through the recording backend.
#include <cstring>

#include <gtest/gtest.h>

#include "core/errorslot.h"
#include "platform/osdevice.h"
#include "support/recording_backend.h"

using namespace ostra;
using namespace ostra::testing;

namespace {

// Drives the os_ functions against scripted backend replies and checks what the caller gets back:
// the result code, the error slot, the log text and any returned registers or data. A test queues
// a reply, makes the call, then compares the results or the recorded call. SetUp installs the
// backend and fills the slot with a marker, and TearDown removes the backend so that it does not
// outlive the test. Tests that loop over cases reset the marker before each call, because an
// earlier failure may have overwritten it.
class DeviceLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        rec = &RecordingBackend::install();
        // A marker rather than zero, because some failures store an OS code of 0. With 0xDEAD in
        // place, "written with 0" and "not written" can be told apart.
        slot = 0xDEAD;
    }
    void TearDown() override { RecordingBackend::uninstall(); }

    RecordingBackend *rec = nullptr;
    uint32_t slot = 0;
};

enum class Variant { Read, Write };

// Read and write take the same arguments, so one table can run both variants. Timeout 30 and
// register length 8 are fixed here.
int sendAta(Variant v, AtaCmd *cmd, uint32_t *slot, uint8_t *buf, uint32_t len)
{
    return v == Variant::Read ? os_readatacommand(fakeHandle(), slot, 30, cmd, 8, buf, len)
                              : os_writeatacommand(fakeHandle(), slot, 30, cmd, 8, buf, len);
}

// One scripted reply and what must follow from it. slotWritten means the slot equals the reply's
// osError, even when that is 0; otherwise the marker must survive. registersReplaced says whether
// the caller's command block now holds the returned registers or is still byte for byte what was
// sent.
struct AtaRuleCase {
    const char *name;
    Variant variant;
    Reply reply;
    int expected;
    bool slotWritten;
    const char *stderrText;
    bool registersReplaced;
};

} // namespace

TEST_F(DeviceLayer, AtaResultRules)
{
    // The status register decides the result once the request itself has succeeded. A status of
    // B0h equal to the command B0h means the command was not executed, and the registers are left
    // alone. 51h has bit 0 set and gives a device error, while 50h has it clear and gives success;
    // both copy the registers back. A failed request is logged by the write variant but not by the
    // read variant.
    const AtaRuleCase cases[] = {
        {"request fails (read)", Variant::Read, Reply::fail(5), ERR_IOCTL, true, "", false},
        {"request fails (write)", Variant::Write, Reply::fail(5), ERR_IOCTL, true,
         "[--ZELERR--] Win ioctl fail, lasterror: 5\n", false},
        {"status equals command", Variant::Read, Reply::ataStatus(0xB0, 0x00, 0), ERR_NOT_EXECUTED, true, "", false},
        {"ERR bit", Variant::Read, Reply::ataStatus(0x51, 0x04, 0), ERR_DEVICE, true, "", true},
        {"ERR bit (write)", Variant::Write, Reply::ataStatus(0x51, 0x04, 22), ERR_DEVICE, true, "", true},
        {"good status", Variant::Read, Reply::ataStatus(0x50, 0x00, 0), ST_OK, false, "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rec->replies.push_back(c.reply);
        AtaCmd cmd{};
        cmd.features = 0xD0;
        cmd.lbaMid = 0x4F;
        cmd.lbaHigh = 0xC2;
        cmd.command = 0xB0;
        // Copied before the call, since the function may overwrite cmd in place. The copy is the
        // reference for the rows where nothing may change.
        const AtaCmd sent = cmd;
        uint8_t buf[512] = {};
        slot = 0xDEAD;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(sendAta(c.variant, &cmd, &slot, buf, sizeof(buf)), c.expected);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.stderrText);
        EXPECT_EQ(slot, c.slotWritten ? static_cast<uint32_t>(c.reply.osError) : 0xDEADu);
        if (c.registersReplaced) {
            // Returned registers land in the fields at the same positions: status, index 6,
            // replaces the command, and error, index 0, replaces the features. After a 51h/04h
            // reply cmd.command is 51h and cmd.features is 04h, so a caller that wants to resend
            // must set up the block again.
            EXPECT_EQ(cmd.command, c.reply.registers[6]);
            EXPECT_EQ(cmd.features, c.reply.registers[0]);
        } else {
            EXPECT_EQ(std::memcmp(&cmd, &sent, sizeof(cmd)), 0);
        }
    }
}

TEST_F(DeviceLayer, AtaHandsOverRegistersDirectionLengthAndTimeout)
{
    AtaCmd cmd{};
    cmd.command = 0xE7;
    rec->expectOk(2);
    // A command without data passes a null buffer and length 0, and is still recorded with the
    // direction of the variant used.
    EXPECT_EQ(os_readatacommand(fakeHandle(), &slot, 30, &cmd, 8, nullptr, 0), ST_OK);
    AtaCmd dsm{};
    dsm.features = 1;
    dsm.sectorCount = 8;
    dsm.command = 0x06;
    // Eight sectors of 512 bytes make the 4096 bytes sent, matching sectorCount. The third byte is
    // looked up again in the recorded data to show that the buffer's content was handed over.
    uint8_t ranges[4096] = {1, 2, 3};
    EXPECT_EQ(os_writeatacommand(fakeHandle(), &slot, 30, &dsm, 8, ranges, sizeof(ranges)), ST_OK);

    ASSERT_EQ(rec->calls.size(), 2u);
    EXPECT_EQ(rec->calls[0].dir, DataDirection::In);
    EXPECT_EQ(rec->calls[0].length, 0u);
    EXPECT_EQ(rec->calls[0].timeoutSec, 30u);
    // Registers are passed in the order of the command block, features first and the command at
    // index 6, with a zero byte last.
    EXPECT_EQ(hex(rec->calls[0].command), "00 00 00 00 00 00 E7 00");
    EXPECT_EQ(rec->calls[1].dir, DataDirection::Out);
    EXPECT_EQ(rec->calls[1].length, 4096u);
    EXPECT_EQ(hex(rec->calls[1].command), "01 08 00 00 00 00 06 00");
    EXPECT_EQ(rec->calls[1].dataOut[2], 3);
    EXPECT_EQ(slot, 0xDEADu);
}

TEST_F(DeviceLayer, ScsiOneByteTransfersUseTwoBytes)
{
    // A one-byte transfer is widened to two bytes on the way to the backend. The write pads with a
    // zero, so 5A becomes "5A 00". The read fetches two bytes into other storage and gives the
    // caller just the first, so a one-byte buffer is not overrun.
    ScsiCommand cdb{};
    cdb.cdb[0] = 0xA1;
    uint8_t one = 0x5A;
    rec->expectOk();
    EXPECT_EQ(os_writescsicommand(fakeHandle(), &slot, 30, &cdb, 12, &one, 1), ST_OK);
    ASSERT_EQ(rec->calls.size(), 1u);
    EXPECT_EQ(rec->calls[0].length, 2u);
    EXPECT_EQ(hex(rec->calls[0].dataOut), "5A 00");
    EXPECT_EQ(rec->calls[0].command.size(), 12u);

    rec->replies.push_back(Reply::data({0x77, 0x88}));
    // The 0xEE lies directly behind the single byte asked for and would turn into 0x88 if both
    // reply bytes were copied out.
    uint8_t in[2] = {0, 0xEE};
    EXPECT_EQ(os_readscsicommand(fakeHandle(), &slot, 30, &cdb, 12, in, 1), ST_OK);
    EXPECT_EQ(in[0], 0x77);
    EXPECT_EQ(in[1], 0xEE); // the byte after the caller's one byte is never touched
    EXPECT_EQ(rec->calls[1].length, 2u);
}

TEST_F(DeviceLayer, ScsiStatusAndRequestFailures)
{
    ScsiCommand cdb{};
    uint8_t buf[512] = {};
    // Read and write differ on a check condition: both return ERR_DEVICE, but the read stores the
    // OS code and the write leaves the slot as it was. When the request itself fails, both store
    // it. Code that reads the slot after a SCSI write must therefore look at the result code
    // first.
    struct {
        const char *name;
        bool read;
        Reply reply;
        int expected;
        bool slotWritten;
    } cases[] = {
        {"check condition, read", true, Reply::scsi(0x02, 0), ERR_DEVICE, true},
        {"check condition, write", false, Reply::scsi(0x02, 0), ERR_DEVICE, false},
        {"request fails, read", true, Reply::fail(19), ERR_IOCTL, true},
        {"request fails, write", false, Reply::fail(19), ERR_IOCTL, true},
        {"good", true, Reply::scsi(0x00, 0), ST_OK, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        slot = 0xDEAD;
        rec->replies.push_back(c.reply);
        const int rc = c.read ? os_readscsicommand(fakeHandle(), &slot, 30, &cdb, 12, buf, 512)
                              : os_writescsicommand(fakeHandle(), &slot, 30, &cdb, 12, buf, 512);
        EXPECT_EQ(rc, c.expected);
        EXPECT_EQ(slot, c.slotWritten ? static_cast<uint32_t>(c.reply.osError) : 0xDEADu);
    }
}

TEST_F(DeviceLayer, NvmeResults)
{
    NvmeCmd cmd{};
    cmd.opcode = 0x06;
    uint8_t buf[4096];
    Reply status;
    status.nvmeStatus = 0x0002;
    Reply unsupported;
    unsupported.notSupported = true;
    // A nonzero OS code is given on purpose: the unsupported case must leave the slot at its
    // marker, so 99 must not be copied even though the reply carries it.
    unsupported.osError = 99;
    struct {
        const char *name;
        bool io;
        Reply reply;
        int expected;
        bool slotWritten;
    } cases[] = {
        {"admin ok", false, Reply::ok(), ST_OK, false},
        {"admin request fails", false, Reply::fail(25), ERR_IOCTL, true},
        {"admin device status", false, status, ERR_DEVICE, true},
        {"io not carried", true, unsupported, ERR_NOT_SUPPORTED, false},
        {"io request fails", true, Reply::fail(25), ERR_IOCTL, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        slot = 0xDEAD;
        rec->replies.push_back(c.reply);
        // The two trailing arguments exist for the admin variant alone. They are the data type and
        // request value that the backend records, checked after the loop on the first call, which
        // is an admin one.
        const int rc = c.io ? os_ionvmecommand(fakeHandle(), &slot, 30, &cmd, 64, buf, 4096)
                            : os_adminnvmecommand(fakeHandle(), &slot, 30, &cmd, 64, buf, 4096, 1, 1);
        EXPECT_EQ(rc, c.expected);
        // For a device status the slot is compared with the reply's osError, not with the NVMe
        // status 0002h, so the status value itself is not found there.
        EXPECT_EQ(slot, c.slotWritten ? static_cast<uint32_t>(c.reply.osError) : 0xDEADu);
    }
    EXPECT_EQ(rec->calls[0].dataType, 1u);
    EXPECT_EQ(rec->calls[0].requestValue, 1u);
}

TEST_F(DeviceLayer, RawTransferFailures)
{
    uint8_t buf[512] = {};
    uint32_t n = 77;
    // A failed positioning step is reported differently by direction. The read returns ERR_SEEK
    // with its own log line, while the write returns ERR_WRITE with the same line as a failed
    // transfer. In the write's case just the OS code, 75 against 28 here, tells the two apart.
    Reply seek;
    seek.positionFailed = true;
    seek.osError = 75;

    ::testing::internal::CaptureStderr();
    rec->replies.push_back(seek);
    EXPECT_EQ(os_readdiskfile(fakeHandle(), &slot, 1, buf, 512, &n), ERR_SEEK);
    EXPECT_EQ(slot, 75u);
    rec->replies.push_back(Reply::fail(5));
    EXPECT_EQ(os_readdiskfile(fakeHandle(), &slot, 1, buf, 512, &n), ERR_READ);
    EXPECT_EQ(slot, 5u);
    rec->replies.push_back(seek);
    EXPECT_EQ(os_writediskfile(fakeHandle(), &slot, 1, buf, 512, &n), ERR_WRITE);
    rec->replies.push_back(Reply::fail(28));
    EXPECT_EQ(os_writediskfile(fakeHandle(), &slot, 1, buf, 512, &n), ERR_WRITE);
    EXPECT_EQ(slot, 28u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[--ZELERR--] Read Rand SetFilePointer error!!! LastError:75\n"
                                                        "[--ZELERR--] ReadPhydisk Fail!!! LastError:5\n"
                                                        "[--ZELERR--] WritePhydisk Fail!!! LastError:75\n"
                                                        "[--ZELERR--] WritePhydisk Fail!!! LastError:28\n");

    rec->expectOk();
    // The count starts at 77 and must become the 512 bytes transferred, and the sector number must
    // reach the backend unchanged.
    EXPECT_EQ(os_readdiskfile(fakeHandle(), &slot, 9, buf, 512, &n), ST_OK);
    EXPECT_EQ(n, 512u);
    EXPECT_EQ(rec->calls.back().sector, 9u);
}

TEST_F(DeviceLayer, OpenAndCloseFailures)
{
    rec->openFails = true;
    rec->openError = 2;
    DEVICE_HANDLE h = nullptr;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(os_openhandle("/dev/missing", &h, &slot), ERR_OPEN);
    EXPECT_EQ(h, OSTRA_INVALID_HANDLE);
    EXPECT_EQ(slot, 2u);
    // The slot still holds 2 from the failed open, so finding 9 afterwards shows that a newer
    // failure replaces an older one.
    rec->closeFails = true;
    rec->closeError = 9;
    EXPECT_EQ(os_closehandle(fakeHandle(), &slot), ERR_CLOSE);
    EXPECT_EQ(slot, 9u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[--ZELERR--] OpenHandle Fail!!! LastError:2\n[--ZELERR--] CloseDisk Fail!!! LastError:9\n");
}
