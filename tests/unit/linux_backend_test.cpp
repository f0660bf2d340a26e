// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux backend against a scripted kernel: the exact SG_IO and NVMe requests it builds, and how
// it reads the kernel's answers.
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include "core/errorslot.h"
#include "platform/linux/linux_backend.h"
#include "platform/linux/sgio.h"
#include "platform/osdevice.h"
#include "support/fake_kernel.h"
#include "support/recording_backend.h"

using namespace ostra;
using namespace ostra::testing;
using ostra::linuxdev::LinuxBackend;

namespace {

// Installs a LinuxBackend over a FakeKernel owned by the fixture.
class LinuxLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        setBackendForTesting(std::make_unique<LinuxBackend>(kernel));
        slot = 0xDEAD;
    }
    void TearDown() override { setBackendForTesting(nullptr); }

    KernelAnswer sgAnswer(uint8_t status, std::vector<uint8_t> sense = {}, std::vector<uint8_t> data = {})
    {
        KernelAnswer a;
        a.status = status;
        a.sense = std::move(sense);
        a.dataIn = std::move(data);
        if (!a.sense.empty()) {
            a.driverStatus = 0x08;
        }
        return a;
    }

    FakeKernel kernel;
    uint32_t slot = 0;
    DEVICE_HANDLE h = linuxdev::handleOf(5);
};

AtaCmd ataCommand(uint8_t command, uint8_t features = 0, uint8_t count = 0)
{
    AtaCmd c{};
    c.features = features;
    c.sectorCount = count;
    c.command = command;
    return c;
}

} // namespace

TEST_F(LinuxLayer, OpenUsesDirectReadWriteAndReportsErrno)
{
    KernelAnswer missing;
    missing.ret = -1;
    missing.err = ENOENT;
    kernel.answers.push_back(missing);
    DEVICE_HANDLE out = nullptr;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(os_openhandle("/dev/sdq", &out, &slot), ERR_OPEN);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, OSTRA_INVALID_HANDLE);
    EXPECT_EQ(slot, static_cast<uint32_t>(ENOENT));

    EXPECT_EQ(os_openhandle("/dev/sda", &out, &slot), ST_OK);
    EXPECT_EQ(linuxdev::fdOf(out), 3);
    EXPECT_EQ(kernel.requests[1].flags & (O_RDWR | O_DIRECT), O_RDWR | O_DIRECT);
}

TEST_F(LinuxLayer, QueryOpenIsReadOnlyNonBlockingAndNotDirect)
{
    DEVICE_HANDLE out = nullptr;
    ASSERT_EQ(ostra_open_file_readonly("/dev/sda", &out), ST_OK);
    ASSERT_EQ(kernel.requests.size(), 1u);
    const int flags = kernel.requests[0].flags;
    EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
    EXPECT_EQ(flags & (O_NONBLOCK | O_CLOEXEC), O_NONBLOCK | O_CLOEXEC);
    EXPECT_EQ(flags & (O_DIRECT | O_EXCL), 0);

    KernelAnswer refused;
    refused.ret = -1;
    refused.err = EACCES;
    kernel.answers.push_back(refused);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ostra_open_file_readonly("/dev/sdb", &out), ERR_OPEN);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, OSTRA_INVALID_HANDLE);
    EXPECT_EQ(ostra_get_zelerror(), EACCES);
}

TEST_F(LinuxLayer, AtaPassThroughCommandBlocks)
{
    struct {
        const char *name;
        bool read;
        AtaCmd cmd;
        uint32_t len;
        const char *cdb;
        int direction;
        uint32_t dxferLen;
    } cases[] = {
        {"identify, PIO in without CK_COND", true, ataCommand(0xEC), 512,
         "85 08 0E 00 00 00 00 00 00 00 00 00 00 00 EC 00", SG_DXFER_FROM_DEV, 512},
        {"smart read data", true,
         [] {
             AtaCmd c = ataCommand(0xB0, 0xD0);
             c.lbaMid = 0x4F;
             c.lbaHigh = 0xC2;
             return c;
         }(),
         512, "85 08 0E 00 D0 00 00 00 00 00 4F 00 C2 00 B0 00", SG_DXFER_FROM_DEV, 512},
        {"trim, PIO out", false, ataCommand(0x06, 0x01, 0x08), 4096, "85 0A 26 00 01 00 08 00 00 00 00 00 00 00 06 00",
         SG_DXFER_TO_DEV, 4096},
        {"flush without data", true, ataCommand(0xE7), 0, "85 06 20 00 00 00 00 00 00 00 00 00 00 00 E7 00",
         SG_DXFER_NONE, 0},
        {"erase prepare with a buffer stays non-data", false,
         [] {
             AtaCmd c = ataCommand(0xF3);
             c.device = 0xE0;
             return c;
         }(),
         512, "85 06 20 00 00 00 00 00 00 00 00 00 00 E0 F3 00", SG_DXFER_NONE, 0},
        {"vendor read by DMA", true,
         [] {
             AtaCmd c = ataCommand(0x86, 0x00, 0x08);
             c.device = 0xE0;
             return c;
         }(),
         4096, "85 0C 2E 00 00 00 08 00 00 00 00 00 00 E0 86 00", SG_DXFER_FROM_DEV, 4096},
        {"vendor write by DMA", false,
         [] {
             AtaCmd c = ataCommand(0x88, 0x00, 0x01);
             c.device = 0xE0;
             return c;
         }(),
         512, "85 0C 26 00 00 00 01 00 00 00 00 00 00 E0 88 00", SG_DXFER_TO_DEV, 512},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        kernel.requests.clear();
        kernel.answers.push_back(sgAnswer(0x02, ataReturnSense(0x50, 0x00)));
        std::vector<uint8_t> buf(c.len + 1, 0xAB);
        const int rc = c.read ? os_readatacommand(h, &slot, 30, &c.cmd, 8, buf.data(), c.len)
                              : os_writeatacommand(h, &slot, 30, &c.cmd, 8, buf.data(), c.len);
        EXPECT_EQ(rc, ST_OK);
        ASSERT_EQ(kernel.requests.size(), 1u);
        const KernelRequest &r = kernel.requests[0];
        EXPECT_EQ(hex(r.cdb), c.cdb);
        EXPECT_EQ(r.dxferDirection, c.direction);
        EXPECT_EQ(r.dxferLen, c.dxferLen);
        EXPECT_EQ(r.timeoutMs, 30000u);
        EXPECT_GE(r.maxSense, 32);
    }
}

TEST_F(LinuxLayer, AtaOutcomesFromSenseData)
{
    // fixed-format sense: ATA PASS THROUGH INFORMATION AVAILABLE
    std::vector<uint8_t> fixed(18, 0);
    fixed[0] = 0x70;
    fixed[2] = 0x0B; // ABORTED COMMAND
    fixed[3] = 0x04; // error
    fixed[4] = 0x51; // status
    fixed[7] = 10;
    fixed[12] = 0x00;
    fixed[13] = 0x1D;
    std::vector<uint8_t> illegal(18, 0);
    illegal[0] = 0x70;
    illegal[2] = 0x05; // ILLEGAL REQUEST, invalid opcode: no ATA behind this path
    illegal[7] = 10;
    illegal[12] = 0x20;

    // What libata (Linux 6.1) answers for an aborted command: fixed format, VALID clear, error,
    // status, device and count from byte 8, LBA low in byte 17 (sense taken from a QEMU guest).
    const std::vector<uint8_t> libataAborted = {0x70, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x04,
                                                0x41, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11};
    // ... and for a PIO data-in command with CK_COND whose PIO Setup FIS kept DRQ in its ending
    // status: no ERR, so no device answer to take.
    const std::vector<uint8_t> libataDrqLeftSet = {0x70, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00,
                                                   0x58, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Fixed format with VALID set: registers in INFORMATION and COMMAND-SPECIFIC INFORMATION,
    // whatever the additional sense code.
    std::vector<uint8_t> validFixed(18, 0);
    validFixed[0] = 0xF0;
    validFixed[2] = 0x03; // MEDIUM ERROR
    validFixed[3] = 0x40; // error: UNC
    validFixed[4] = 0x51; // status
    validFixed[7] = 10;
    validFixed[9] = 0x11; // must not be read as a status
    validFixed[12] = 0x11;
    validFixed[13] = 0x04;

    KernelAnswer ioctlFails;
    ioctlFails.ret = -1;
    ioctlFails.err = ENOTTY;
    KernelAnswer timeout = sgAnswer(0);
    timeout.hostStatus = 0x03;

    struct {
        const char *name;
        KernelAnswer answer;
        int expected;
        uint8_t status;
        uint8_t error;
        uint32_t slot;
    } cases[] = {
        {"descriptor sense, good", sgAnswer(0x02, ataReturnSense(0x50, 0x00, 0x01)), ST_OK, 0x50, 0x00, 0xDEAD},
        {"descriptor sense, aborted", sgAnswer(0x02, ataReturnSense(0x51, 0x04)), ERR_DEVICE, 0x51, 0x04, 0},
        {"fixed sense, aborted", sgAnswer(0x02, fixed), ERR_DEVICE, 0x51, 0x04, 0},
        {"libata fixed sense, aborted", sgAnswer(0x02, libataAborted), ERR_DEVICE, 0x41, 0x04, 0},
        {"libata fixed sense without ERR", sgAnswer(0x02, libataDrqLeftSet), ERR_IOCTL, 0xEC, 0, EIO},
        {"fixed sense with VALID, medium error", sgAnswer(0x02, validFixed), ERR_DEVICE, 0x51, 0x40, 0},
        {"no sense, good completion", sgAnswer(0x00), ST_OK, 0x50, 0x00, 0xDEAD},
        {"check condition without registers", sgAnswer(0x02, illegal), ERR_IOCTL, 0xEC, 0, EIO},
        {"ioctl refused", ioctlFails, ERR_IOCTL, 0xEC, 0, ENOTTY},
        {"host timeout", timeout, ERR_IOCTL, 0xEC, 0, ETIMEDOUT},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        slot = 0xDEAD;
        errno = 0;
        kernel.answers.push_back(c.answer);
        AtaCmd cmd = ataCommand(0xEC);
        uint8_t buf[512];
        EXPECT_EQ(os_readatacommand(h, &slot, 30, &cmd, 8, buf, 512), c.expected);
        EXPECT_EQ(cmd.command, c.status);
        EXPECT_EQ(cmd.features, c.error);
        EXPECT_EQ(slot, c.slot);
    }
}

TEST_F(LinuxLayer, ScsiRequestCarriesTheBlockAsGiven)
{
    ScsiCommand cdb{};
    const uint8_t identify[12] = {0xA1, 0x08, 0x0B, 0x00, 0x01, 0x00, 0x00, 0x00, 0xE0, 0xEC, 0x00, 0x00};
    std::memcpy(cdb.cdb, identify, 12);
    std::vector<uint8_t> data(512, 0x11);
    kernel.answers.push_back(sgAnswer(0x00, {}, data));
    uint8_t buf[512] = {};
    EXPECT_EQ(os_readscsicommand(h, &slot, 30, &cdb, 12, buf, 512), ST_OK);
    EXPECT_EQ(buf[511], 0x11);
    const KernelRequest &r = kernel.requests[0];
    EXPECT_EQ(hex(r.cdb), "A1 08 0B 00 01 00 00 00 E0 EC 00 00");
    EXPECT_EQ(r.dxferDirection, SG_DXFER_FROM_DEV);
    EXPECT_EQ(r.timeoutMs, 30000u);

    // CHECK CONDITION: -6; the write variant leaves the slot alone
    kernel.answers.push_back(sgAnswer(0x02, {0x70, 0, 0x05, 0, 0, 0, 0, 10}));
    EXPECT_EQ(os_writescsicommand(h, &slot, 30, &cdb, 12, nullptr, 0), ERR_DEVICE);
    EXPECT_EQ(slot, 0xDEADu);
    EXPECT_EQ(kernel.requests[1].dxferDirection, SG_DXFER_NONE);
}

TEST_F(LinuxLayer, NvmeAdminSendsTheWholeCommand)
{
    NvmeCmd cmd{};
    cmd.opcode = 0x02;
    cmd.nsid = 0xFFFFFFFF;
    cmd.cdw10 = 0x007F0002;
    KernelAnswer ok;
    ok.dataIn.assign(512, 0x22);
    kernel.answers.push_back(ok);
    uint8_t log[512] = {};
    EXPECT_EQ(os_adminnvmecommand(h, &slot, 30, &cmd, 64, log, 512, 2, 2), ST_OK);
    EXPECT_EQ(log[0], 0x22);
    const KernelRequest &r = kernel.requests[0];
    EXPECT_EQ(r.kind, KernelRequest::NvmeAdmin);
    EXPECT_EQ(r.nvme.opcode, 0x02);
    EXPECT_EQ(r.nvme.nsid, 0xFFFFFFFFu);
    EXPECT_EQ(r.nvme.cdw10, 0x007F0002u);
    EXPECT_EQ(r.nvme.data_len, 512u);
    EXPECT_EQ(r.nvme.timeout_ms, 30000u);

    // a non-data opcode carries no buffer; a non-zero NVMe status is a device error
    NvmeCmd selfTest{};
    selfTest.opcode = 0x14;
    selfTest.cdw10 = 1;
    KernelAnswer invalidOpcode;
    invalidOpcode.ret = 0x4001;
    kernel.answers.push_back(invalidOpcode);
    EXPECT_EQ(os_adminnvmecommand(h, &slot, 30, &selfTest, 64, log, 512, 0, 0), ERR_DEVICE);
    EXPECT_EQ(kernel.requests[1].nvme.data_len, 0u);
    EXPECT_EQ(kernel.requests[1].nvme.addr, 0u);

    // The kernel hands back the whole status field: QEMU's Invalid Command Opcode comes with Do Not
    // Retry (4001h); the outcome keeps status code and type only.
    invalidOpcode.ret = 0x4001;
    kernel.answers.push_back(invalidOpcode);
    LinuxBackend direct(kernel);
    EXPECT_EQ(direct.nvmeAdmin(h, selfTest, nullptr, 0, 30, 0, 0).nvmeStatus, 0x0001);
    invalidOpcode.ret = 0x6281; // More and Do Not Retry, type 2 code 81h (unrecovered read error)
    kernel.answers.push_back(invalidOpcode);
    EXPECT_EQ(direct.nvmeAdmin(h, selfTest, nullptr, 0, 30, 0, 0).nvmeStatus, 0x0281);

    KernelAnswer notNvme;
    notNvme.ret = -1;
    notNvme.err = ENOTTY;
    kernel.answers.push_back(notNvme);
    EXPECT_EQ(os_adminnvmecommand(h, &slot, 30, &cmd, 64, log, 512, 2, 2), ERR_IOCTL);
    EXPECT_EQ(slot, static_cast<uint32_t>(ENOTTY));
}

// A controller writes the whole structure an admin command names, whatever data length goes with
// it: the kernel must be handed room for all of it, and the caller gets only its own length.
TEST_F(LinuxLayer, AdminDataInAlwaysHasRoomForTheWholeStructure)
{
    struct {
        const char *name;
        uint8_t opcode;
        uint32_t cdw10;
        uint32_t callerLength;
        uint32_t handedLength;
        bool direct; // the caller's own buffer goes to the kernel
    } cases[] = {
        {"identify into 512 bytes", 0x06, 1, 512, 4096, false},
        {"identify without a buffer", 0x06, 1, 0, 4096, false},
        {"identify into a full page", 0x06, 1, 4096, 4096, true},
        {"health log into 100 bytes", 0x02, 0x007F0002, 100, 512, false},
        {"health log into 512 bytes", 0x02, 0x007F0002, 512, 512, true},
        {"get features into 8 bytes", 0x0A, 0x0C, 8, 4096, false},
        {"set features sends only the caller's bytes", 0x09, 0x0C, 8, 8, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        kernel.requests.clear();
        KernelAnswer answer;
        answer.dataIn.assign(4096, 0x6B);
        kernel.answers.push_back(answer);
        std::vector<uint8_t> memory(4096 + 64, 0xEE);
        NvmeCmd cmd{};
        cmd.opcode = c.opcode;
        cmd.cdw10 = c.cdw10;
        uint8_t *buf = c.callerLength != 0 ? memory.data() : nullptr;
        EXPECT_EQ(os_adminnvmecommand(h, &slot, 30, &cmd, 64, buf, c.callerLength, 0, 0), ST_OK);
        ASSERT_EQ(kernel.requests.size(), 1u);
        EXPECT_EQ(kernel.requests[0].nvme.data_len, c.handedLength);
        EXPECT_EQ(kernel.requests[0].nvme.addr == reinterpret_cast<uintptr_t>(memory.data()), c.direct);
        const bool dataIn = (c.opcode & 0x03) == 0x02;
        for (size_t i = 0; i < memory.size(); ++i) {
            const uint8_t expected = dataIn && i < c.callerLength ? 0x6B : 0xEE;
            ASSERT_EQ(memory[i], expected) << "byte " << i;
        }
    }

    // A command the controller refused leaves the caller's buffer as it was.
    KernelAnswer refused;
    refused.ret = 0x0002;
    refused.dataIn.assign(4096, 0x6B);
    kernel.answers.push_back(refused);
    std::vector<uint8_t> memory(512, 0xEE);
    NvmeCmd identify{};
    identify.opcode = 0x06;
    identify.cdw10 = 1;
    EXPECT_EQ(os_adminnvmecommand(h, &slot, 30, &identify, 64, memory.data(), 512, 1, 1), ERR_DEVICE);
    EXPECT_EQ(memory, std::vector<uint8_t>(512, 0xEE));

    // A log page of gigabytes asked into a short buffer is refused, not allocated.
    kernel.requests.clear();
    NvmeCmd hugeLog{};
    hugeLog.opcode = 0x02;
    hugeLog.cdw10 = 0xFFFF0002;
    hugeLog.cdw11 = 0xFFFF;
    EXPECT_EQ(os_adminnvmecommand(h, &slot, 30, &hugeLog, 64, memory.data(), 512, 0, 0), ERR_IOCTL);
    EXPECT_EQ(slot, static_cast<uint32_t>(EINVAL));
    EXPECT_TRUE(kernel.requests.empty());
}

TEST_F(LinuxLayer, HealthLogRequestReadsTheControllerWideLog)
{
    // The health-log request (query data type 2, request value 2) as the command set builds it, with
    // namespace 0: the controller-wide log is asked for with all namespaces.
    NvmeCmd healthLog{};
    healthLog.opcode = 0x02;
    healthLog.cdw10 = 0x007F0002;
    uint8_t log[512] = {};
    EXPECT_EQ(os_adminnvmecommand(h, &slot, 30, &healthLog, 64, log, 512, 2, 2), ST_OK);
    EXPECT_EQ(kernel.requests[0].nvme.nsid, 0xFFFFFFFFu);
    EXPECT_EQ(kernel.requests[0].nvme.cdw10, 0x007F0002u);

    // A namespace the caller names, and other requests, go as given.
    struct {
        const char *name;
        uint32_t nsid;
        uint32_t dataType;
        uint32_t requestValue;
        uint32_t sentNsid;
    } cases[] = {
        {"health log of namespace 1", 1, 2, 2, 1},
        {"another log page", 0, 2, 1, 0},
        {"a command without a query", 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        kernel.requests.clear();
        healthLog.nsid = c.nsid;
        EXPECT_EQ(os_adminnvmecommand(h, &slot, 30, &healthLog, 64, log, 512, c.dataType, c.requestValue), ST_OK);
        EXPECT_EQ(kernel.requests[0].nvme.nsid, c.sentNsid);
    }
}

TEST_F(LinuxLayer, NvmeIoReachesTheNamespace)
{
    NvmeCmd write{};
    write.opcode = 0x01;
    write.nsid = 1;
    write.cdw10 = 8;
    uint8_t data[512] = {};
    EXPECT_EQ(os_ionvmecommand(h, &slot, 30, &write, 64, data, 512), ST_OK);
    EXPECT_EQ(kernel.requests[0].kind, KernelRequest::NvmeIo);
    EXPECT_EQ(kernel.requests[0].nvme.data_len, 512u);
}

TEST_F(LinuxLayer, RawReadsAndWritesArePositioned)
{
    alignas(4096) static uint8_t buf[4096];
    KernelAnswer full;
    full.ret = 4096;
    kernel.answers.push_back(full);
    uint32_t n = 0;
    const uint64_t beyond4GiB = 0x900000; // 4.5 GiB
    EXPECT_EQ(os_readdiskfile(h, &slot, beyond4GiB, buf, 4096, &n), ST_OK);
    EXPECT_EQ(n, 4096u);
    EXPECT_EQ(kernel.requests[0].offset, static_cast<int64_t>(beyond4GiB * 512));

    // positioning beyond what an offset can hold: nothing is read or written
    kernel.requests.clear();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(os_readdiskfile(h, &slot, UINT64_MAX / 256, buf, 512, &n), ERR_SEEK);
    EXPECT_EQ(os_writediskfile(h, &slot, UINT64_MAX / 256, buf, 512, &n), ERR_WRITE);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(kernel.requests.empty());
    EXPECT_EQ(slot, static_cast<uint32_t>(EOVERFLOW));

    // a read error, and a short read at the end of the device
    KernelAnswer eio;
    eio.ret = -1;
    eio.err = EIO;
    kernel.answers.push_back(eio);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(os_readdiskfile(h, &slot, 0, buf, 512, &n), ERR_READ);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[--ZELERR--] ReadPhydisk Fail!!! LastError:5\n");
    KernelAnswer half;
    half.ret = 2048;
    kernel.answers.push_back(half);
    kernel.answers.push_back(KernelAnswer{}); // end of device
    EXPECT_EQ(os_readdiskfile(h, &slot, 0, buf, 4096, &n), ST_OK);
    EXPECT_EQ(n, 2048u);

    // a write that the device takes in two pieces, then one that runs past the end
    KernelAnswer part;
    part.ret = 1024;
    kernel.answers.push_back(part);
    kernel.answers.push_back(full);
    kernel.requests.clear();
    EXPECT_EQ(os_writediskfile(h, &slot, 2, buf, 4096, &n), ST_OK);
    EXPECT_EQ(n, 4096u);
    EXPECT_EQ(kernel.requests[1].offset, 1024 + 1024);
    kernel.answers.push_back(KernelAnswer{});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(os_writediskfile(h, &slot, 2, buf, 512, &n), ERR_WRITE);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(slot, static_cast<uint32_t>(ENOSPC));
}

TEST(SgIoParsers, LibataFixedSenseGivesEveryRegisterItReports)
{
    std::vector<uint8_t> sense = {0x70, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x04, 0x41,
                                  0xE0, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11, 0x22, 0x33};
    uint8_t regs[8] = {};
    ASSERT_TRUE(linuxdev::parseAtaReturn(sense.data(), sense.size(), regs));
    EXPECT_EQ(hex(std::vector<uint8_t>(regs, regs + 8)), "04 01 11 22 33 E0 41 00");
    // the 18 bytes libata reports end after LBA low
    ASSERT_TRUE(linuxdev::parseAtaReturn(sense.data(), 18, regs));
    EXPECT_EQ(hex(std::vector<uint8_t>(regs, regs + 8)), "04 01 11 00 00 E0 41 00");
}

TEST(SgIoParsers, AtaReturnIgnoresTruncatedOrForeignSense)
{
    uint8_t regs[8] = {};
    std::vector<uint8_t> sense = ataReturnSense(0x50, 0);
    EXPECT_TRUE(linuxdev::parseAtaReturn(sense.data(), sense.size(), regs));
    EXPECT_FALSE(linuxdev::parseAtaReturn(sense.data(), 12, regs)); // descriptor cut off
    sense[8] = 0x0A;                                                // another descriptor type
    EXPECT_FALSE(linuxdev::parseAtaReturn(sense.data(), sense.size(), regs));
    sense[7] = 200; // additional length beyond the buffer: bounded by what was written
    EXPECT_FALSE(linuxdev::parseAtaReturn(sense.data(), sense.size(), regs));
    EXPECT_FALSE(linuxdev::parseAtaReturn(nullptr, 0, regs));
}

TEST_F(LinuxLayer, ReadLogExtGoesAsA48BitCommandWithThePageHighByte)
{
    struct {
        const char *name;
        uint16_t page;
        const char *cdb;
    } cases[] = {
        {"page 0: the high-order bytes zero", 0x0000, "85 09 0E 00 00 00 02 00 04 00 00 00 00 00 2F 00"},
        {"page 0102h: bits 47:40 in byte 11", 0x0102, "85 09 0E 00 00 00 02 00 04 00 02 01 00 00 2F 00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        kernel.requests.clear();
        std::vector<uint8_t> buf(1024);
        ASSERT_EQ(ostra_ata_read_log(BUS_SATA, h, 1, 0x04, c.page, 2, buf.data(), 1024), ST_OK);
        ASSERT_EQ(kernel.requests.size(), 1u);
        EXPECT_EQ(hex(kernel.requests[0].cdb), c.cdb);
        EXPECT_EQ(kernel.requests[0].dxferDirection, SG_DXFER_FROM_DEV);
        EXPECT_EQ(kernel.requests[0].dxferLen, 1024u);
    }
    // 2Fh sent as a plain register block still carries the extend bit.
    kernel.requests.clear();
    AtaCmd cmd = ataCommand(0x2F, 0, 1);
    uint8_t page[512];
    ASSERT_EQ(os_readatacommand(h, &slot, 30, &cmd, sizeof(cmd), page, 512), ST_OK);
    EXPECT_EQ(kernel.requests.at(0).cdb.at(1), 0x09);
}

TEST_F(LinuxLayer, ReturnStatusReadsLbaMidAndHighFromTheSense)
{
    std::vector<uint8_t> fixedExceeded(18, 0);
    fixedExceeded[0] = 0x70;
    fixedExceeded[2] = 0x01; // RECOVERED ERROR
    fixedExceeded[4] = 0x50; // status
    fixedExceeded[7] = 10;
    fixedExceeded[10] = 0xF4; // LBA mid
    fixedExceeded[11] = 0x2C; // LBA high
    fixedExceeded[13] = 0x1D;
    struct {
        const char *name;
        KernelAnswer answer;
        int expected;
        int failing;
    } cases[] = {
        {"descriptor, passed", sgAnswer(0x02, ataReturnSense(0x50, 0, 0, 0, 0x4F, 0xC2)), ST_OK, 0},
        {"descriptor, exceeded", sgAnswer(0x02, ataReturnSense(0x50, 0, 0, 0, 0xF4, 0x2C)), ST_OK, 1},
        {"fixed 00h/1Dh, exceeded", sgAnswer(0x02, fixedExceeded), ST_OK, 1},
        {"descriptor, neither signature", sgAnswer(0x02, ataReturnSense(0x50, 0, 0, 0, 0x12, 0x34)), ERR_NOT_SUPPORTED,
         -1},
        {"descriptor, aborted", sgAnswer(0x02, ataReturnSense(0x51, 0x04, 0, 0, 0x4F, 0xC2)), ERR_DEVICE, -1},
        // A path that drops the registers must not make the signature as sent read as "passed".
        {"good, without sense", sgAnswer(0x00), ERR_NOT_SUPPORTED, -1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        kernel.requests.clear();
        kernel.answers.push_back(c.answer);
        int failing = -1;
        EXPECT_EQ(ostra_smart_return_status(BUS_SATA, h, &failing), c.expected);
        EXPECT_EQ(failing, c.failing);
        ASSERT_EQ(kernel.requests.size(), 1u);
        // Non-data with CK_COND, so that the registers come back.
        EXPECT_EQ(hex(kernel.requests[0].cdb), "85 06 20 00 DA 00 00 00 00 00 4F 00 C2 00 B0 00");
    }
}

// An exclusive open takes the disk's lock after O_EXCL: udev's short probe is waited for, a lock that
// stays held means another program has the disk (in use), and any other refusal of the lock is a
// disk that cannot be opened. Either failure closes the descriptor.
// The whole-disk opens of the block-device locking convention: a writer's exclusive one (LOCK_EX,
// over O_EXCL) and a clone source's shared one (LOCK_SH, read-only), each telling a lock held by
// another program from a refused one.
TEST_F(LinuxLayer, DiskLocksTellAHeldLockFromARefusedOne)
{
    KernelAnswer held;
    held.ret = -1;
    held.err = EWOULDBLOCK;
    KernelAnswer refused;
    refused.ret = -1;
    refused.err = ENOLCK;
    const struct {
        const char *name;
        std::vector<KernelAnswer> locks; // the answers to the lock attempts, in order
        int status;
        size_t lockAttempts;
    } cases[] = {
        {"free", {KernelAnswer{}}, ST_OK, 1},
        {"probed for a moment", {held, held, held, KernelAnswer{}}, ST_OK, 4},
        {"held by another program", std::vector<KernelAnswer>(50, held), ERR_BUSY, 50},
        {"lock refused", {refused}, ERR_OPEN, 1},
    };
    const struct {
        const char *name;
        bool shared;
        int flags; // the open's access and O_EXCL
        int operation;
    } opens[] = {
        {"exclusive", false, O_RDWR | O_EXCL, LOCK_EX},
        {"shared", true, O_RDONLY, LOCK_SH},
    };
    for (const auto &o : opens) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(o.name) + ": " + c.name);
            kernel.requests.clear();
            kernel.answers.assign(1, KernelAnswer{}); // the open
            kernel.answers.insert(kernel.answers.end(), c.locks.begin(), c.locks.end());
            DEVICE_HANDLE out = nullptr;
            char busy[64] = "stale";
            ::testing::internal::CaptureStderr();
            EXPECT_EQ(o.shared ? ostra_open_disk_shared("/dev/sdq", &out)
                               : ostra_open_disk_exclusive("/dev/sdq", &out, busy, sizeof(busy)),
                      c.status);
            ::testing::internal::GetCapturedStderr();
            EXPECT_TRUE(kernel.answers.empty()) << kernel.answers.size() << " answers left";
            ASSERT_FALSE(kernel.requests.empty());
            EXPECT_EQ(kernel.requests[0].kind, KernelRequest::Open);
            EXPECT_EQ(kernel.requests[0].flags & (O_ACCMODE | O_EXCL), o.flags);
            size_t locks = 0;
            size_t sleeps = 0;
            bool closed = false;
            for (const auto &r : kernel.requests) {
                if (r.kind == KernelRequest::Flock) {
                    ++locks;
                    EXPECT_EQ(r.fd, 3);
                    EXPECT_EQ(r.operation, o.operation | LOCK_NB);
                }
                sleeps += r.kind == KernelRequest::Sleep ? 1 : 0;
                closed = closed || (r.kind == KernelRequest::Close && r.fd == 3);
            }
            EXPECT_EQ(locks, c.lockAttempts);
            EXPECT_EQ(sleeps, c.lockAttempts - 1); // a pause between attempts, none after the last
            EXPECT_EQ(closed, c.status != ST_OK);
            EXPECT_EQ(out, c.status == ST_OK ? linuxdev::handleOf(3) : OSTRA_INVALID_HANDLE);
            // The lock does not say which partition holds the disk: none is named.
            if (!o.shared) {
                EXPECT_STREQ(busy, "");
            }
        }
    }
}
