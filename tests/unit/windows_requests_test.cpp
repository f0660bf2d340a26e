// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows backend's request builders, byte by byte at the offsets the system's x64 structures
// have: what DeviceIoControl is handed for each transport, and how the answers are read. Built on
// both platforms; the Windows build also pins the layouts to the system headers at compile time.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows/windows_requests.h"

using namespace ostra;
using namespace ostra::windev;

namespace {

// Compares request structures with the byte layout the system expects, and feeds hand-made answers
// to the functions that read them. For a request, the builder's result is turned into plain bytes,
// fields are read back at fixed offsets, and the bytes left over must be zero. For an answer, the
// tests write fields into a zeroed buffer and check the verdict, data position or bus type derived
// from it. The offsets hold for 64-bit layouts, so the fixture skips its tests elsewhere.
template <typename T> std::vector<uint8_t> bytesOf(const T &value)
{
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// Reads a little-endian number byte by byte, so the result does not depend on the host's byte
// order or alignment. Bytes 00 02 with width 2 give 0200h, which is 512. Width may be at most 8,
// and at() throws when an offset lies past the end instead of reading foreign memory.
uint64_t le(const std::vector<uint8_t> &bytes, size_t offset, size_t width)
{
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) {
        v |= static_cast<uint64_t>(bytes.at(offset + i)) << (8 * i);
    }
    return v;
}

// The counterpart of le() for four-byte fields. It overwrites in place and does not grow the
// vector, so the buffer must already reach offset + 4.
void putLe32(std::vector<uint8_t> &bytes, size_t offset, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i) {
        bytes.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Every byte outside the named fields is zero.
void expectZeroExcept(const std::vector<uint8_t> &bytes, std::vector<std::pair<size_t, size_t>> fields)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        bool named = false;
        for (const auto &f : fields) {
            // Each pair is an offset and a length, not a start and an end: {8, 8} covers bytes 8
            // to 15.
            named = named || (i >= f.first && i < f.first + f.second);
        }
        if (!named) {
            EXPECT_EQ(bytes[i], 0) << "byte " << i;
        }
    }
}

class WindowsRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pointer fields are 8 bytes wide here and push later fields back, so a 32-bit build would
        // fail on offsets without any builder being wrong.
        if (sizeof(void *) != 8) {
            GTEST_SKIP() << "the offsets below are the 64-bit layouts";
        }
    }
};

// One ATA command and the flags expected for it. The registers are in task file order with the
// command at index 6. The flags add up: a DMA read is 01h + 02h + 10h = 13h, and a write without
// DMA is 01h + 04h = 05h.
struct AtaRequestCase {
    const char *what;
    DataDirection dir;
    uint8_t registers[8];
    uint32_t length;
    uint32_t timeout;
    uint16_t flags; // DRDY 01h, in 02h, out 04h, DMA 10h
};

// The DMA flag depends on command and direction together: 86h gets it when reading and 88h when
// writing. The two swapped rows prove that neither opcode is enough alone. The direction flag
// follows the variant even when there is no data, as in the erase row with length 0 and flags 05h.
const AtaRequestCase kAtaCases[] = {
    {"IDENTIFY DEVICE, in", DataDirection::In, {0x00, 0x01, 0x00, 0x00, 0x00, 0xA0, 0xEC, 0x00}, 512, 30, 0x03},
    {"SMART READ DATA, in", DataDirection::In, {0xD0, 0x01, 0x00, 0x4F, 0xC2, 0xA0, 0xB0, 0x00}, 512, 30, 0x03},
    {"vendor read 86h, in, by DMA",
     DataDirection::In,
     {0x00, 0x08, 0x00, 0x00, 0x00, 0xE0, 0x86, 0x00},
     4096,
     30,
     0x13},
    {"vendor write 88h, out, by DMA",
     DataDirection::Out,
     {0x00, 0x08, 0x01, 0x00, 0x00, 0xE0, 0x88, 0x00},
     4096,
     30,
     0x15},
    {"86h sent by the write variant, no DMA", DataDirection::Out, {0, 0, 0, 0, 0, 0, 0x86, 0}, 512, 30, 0x05},
    {"88h sent by the read variant, no DMA", DataDirection::In, {0, 0, 0, 0, 0, 0, 0x88, 0}, 512, 30, 0x03},
    {"SECURITY ERASE UNIT without data, out", DataDirection::Out, {0, 0, 0, 0, 0, 0xA0, 0xF4, 0}, 0, 7200, 0x05},
    {"DOWNLOAD MICROCODE, out",
     DataDirection::Out,
     {0x03, 0x00, 0x01, 0x00, 0x00, 0xA0, 0x92, 0x00},
     512 * 256,
     30,
     0x05},
};

TEST_F(WindowsRequests, AtaPassThroughCarriesTheRegistersWithTheVariantsDirection)
{
    for (const auto &c : kAtaCases) {
        SCOPED_TRACE(c.what);
        // The extra byte keeps the vector from being empty when the length is 0, so the buffer
        // address compared below is a real one in that row too.
        std::vector<uint8_t> data(c.length + 1);
        const AtaPassThroughDirect request = ataRequest(c.dir, c.registers, data.data(), c.length, c.timeout);
        const std::vector<uint8_t> b = bytesOf(request);
        ASSERT_EQ(b.size(), 48u);
        // The structure states its own size, and the system uses this field to recognise the
        // layout, so it must equal the 48 bytes actually built.
        EXPECT_EQ(le(b, 0, 2), 48u);      // Length
        EXPECT_EQ(le(b, 2, 2), c.flags);  // AtaFlags: never 48-bit (08h)
        EXPECT_EQ(le(b, 8, 4), c.length); // DataTransferLength
        EXPECT_EQ(le(b, 12, 4), c.timeout);
        EXPECT_EQ(le(b, 24, 8), reinterpret_cast<uintptr_t>(data.data())); // DataBuffer: the caller's, no copy
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + 40, b.end()),
                  std::vector<uint8_t>(c.registers, c.registers + 8)); // CurrentTaskFile
        // PathId, TargetId, Lun, the reserved fields and PreviousTaskFile stay zero.
        expectZeroExcept(b, {{0, 4}, {8, 8}, {24, 8}, {40, 8}});
    }
}

// One command block with the direction byte and block length the request must state. The expected
// length is separate from cdb.size() because an overlong block is shortened.
struct ScsiRequestCase {
    const char *what;
    DataDirection dir;
    std::vector<uint8_t> cdb;
    uint32_t length;
    uint8_t dataIn;    // 1 in, 0 out (also without data)
    uint8_t cdbLength; // what the request says it carries
};

const ScsiRequestCase kScsiCases[] = {
    {"SAT ATA PASS-THROUGH (12) IDENTIFY, in",
     DataDirection::In,
     {0xA1, 0x08, 0x0E, 0x00, 0x01, 0x00, 0x00, 0x00, 0xA0, 0xEC, 0x00, 0x00},
     512,
     1,
     12},
    {"bridge write (10), out",
     DataDirection::Out,
     {0xE6, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00},
     512,
     0,
     10},
    {"TEST UNIT READY without data: the write variant", DataDirection::Out, {0x00, 0, 0, 0, 0, 0}, 0, 0, 6},
    {"a block longer than the 16 bytes of Cdb is cut to them",
     DataDirection::In,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
     64,
     1,
     16},
};

TEST_F(WindowsRequests, ScsiPassThroughCarriesTheCommandBlockWithoutSense)
{
    for (const auto &c : kScsiCases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> data(c.length + 1);
        // Without data the builder gets a null pointer, and the request must carry that null on
        // rather than an address with length 0.
        uint8_t *buffer = c.length != 0 ? data.data() : nullptr;
        const ScsiPassThroughDirect request =
            scsiRequest(c.dir, c.cdb.data(), static_cast<uint8_t>(c.cdb.size()), buffer, c.length, 30);
        const std::vector<uint8_t> b = bytesOf(request);
        ASSERT_EQ(b.size(), 56u);
        EXPECT_EQ(le(b, 0, 2), 56u); // Length
        EXPECT_EQ(b[2], 0);          // ScsiStatus
        EXPECT_EQ(b[4], 1);          // TargetId
        EXPECT_EQ(b[6], c.cdbLength);
        EXPECT_EQ(b[7], 0); // SenseInfoLength: no sense data is asked for
        EXPECT_EQ(b[8], c.dataIn);
        EXPECT_EQ(le(b, 12, 4), c.length);
        EXPECT_EQ(le(b, 16, 4), 30u); // TimeOutValue
        EXPECT_EQ(le(b, 24, 8), reinterpret_cast<uintptr_t>(buffer));
        // The offset is filled in although the sense length is 0, so it has to be listed among the
        // nonzero fields below.
        EXPECT_EQ(le(b, 32, 4), 60u); // SenseInfoOffset, past the structure
        // The expected block is padded with zeros to the full 16 bytes, so leftovers behind a
        // short command would be noticed. For the 18-byte row cdbLength is 16, and the values 17
        // and 18 must not appear anywhere.
        std::vector<uint8_t> cdb16(16, 0);
        std::copy_n(c.cdb.begin(), c.cdbLength, cdb16.begin());
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + 36, b.begin() + 52), cdb16);
        // The ranges join neighbouring fields: {6, 3} is block length, sense length and direction,
        // and {24, 12} is the data pointer with the sense offset. What remains, including the last
        // four bytes of the structure, must be zero.
        expectZeroExcept(b, {{0, 2}, {4, 1}, {6, 3}, {12, 8}, {24, 12}, {36, 16}});
    }
}

struct ProtocolQueryCase {
    const char *what;
    uint32_t dataType;
    uint32_t requestValue;
    uint32_t length;
};

const ProtocolQueryCase kProtocolCases[] = {
    {"identify controller", 1, 1, 4096},
    {"health information log", 2, 2, 512},
    {"any other admin command", 0, 0, 64},
    {"no data", 0, 0, 0},
};

TEST_F(WindowsRequests, NvmeProtocolQueryAsksForTheDataBehindItsHeader)
{
    for (const auto &c : kProtocolCases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> b = nvmeProtocolQuery(c.dataType, c.requestValue, c.length);
        // The request doubles as room for the answer: 8 bytes of query header, 40 of protocol
        // data, then the data itself. For 4096 bytes that makes 4144.
        ASSERT_EQ(b.size(), c.length + 48u);
        EXPECT_EQ(le(b, 0, 4), 49u); // PropertyId: StorageAdapterProtocolSpecificProperty
        EXPECT_EQ(le(b, 4, 4), 0u);  // QueryType: PropertyStandardQuery
        EXPECT_EQ(le(b, 8, 4), 3u);  // ProtocolType: NVMe
        EXPECT_EQ(le(b, 12, 4), c.dataType);
        EXPECT_EQ(le(b, 16, 4), c.requestValue);
        EXPECT_EQ(le(b, 20, 4), 0u);  // ProtocolDataRequestSubValue
        // This offset counts from the start of the protocol data at byte 8, not from the start of
        // the buffer, so 40 points to byte 48.
        EXPECT_EQ(le(b, 24, 4), 40u); // ProtocolDataOffset: right behind the protocol data
        EXPECT_EQ(le(b, 28, 4), c.length);
        // The data area must be zero as well, since no range listed here reaches past byte 31.
        expectZeroExcept(b, {{0, 4}, {8, 12}, {24, 8}});
    }
}

TEST_F(WindowsRequests, NvmeProtocolQueryRefusesADataLengthWhoseRequestWouldNotFit)
{
    EXPECT_TRUE(nvmeProtocolQuery(1, 1, 0xFFFFFFFFu).empty());
    // This is the smallest length whose total no longer fits 32 bits: FFFFFFD0h + 48 is
    // 100000000h, which would wrap to 0. An empty vector is the refusal, so callers have to check
    // for it before using the request.
    EXPECT_TRUE(nvmeProtocolQuery(1, 1, 0xFFFFFFFFu - 47).empty());
}

// An answer of the given size with a descriptor header of version, size and data offset.
std::vector<uint8_t> protocolAnswer(size_t size, uint32_t version, uint32_t headerSize, uint32_t dataOffset)
{
    std::vector<uint8_t> answer(size, 0);
    putLe32(answer, 0, version);
    putLe32(answer, 4, headerSize);
    // The descriptor has an 8-byte header, and the data offset sits 16 bytes into the protocol
    // data behind it, at byte 24. The size passed in must be at least 28, or at() throws.
    putLe32(answer, 8 + 16, dataOffset);
    return answer;
}

struct ProtocolAnswerCase {
    const char *what;
    std::vector<uint8_t> answer;
    uint32_t length;
    ProtocolAnswer verdict;
    size_t start; // when Ok
};

TEST_F(WindowsRequests, ProtocolAnswerIsReadWhereItsOffsetPointsAndOnlyThere)
{
    // Data starts at 8 plus the stated offset and must end within the answer. Offset 48 gives
    // start 56 and end 568, exactly the size of that answer. Offset 41 gives 49 + 512 = 561, one
    // byte more than the 560 there are. The FFFFFFFFh row has length 0, so the start alone must be
    // refused; added in 32 bits it would wrap to 7 and look valid.
    const ProtocolAnswerCase cases[] = {
        {"the data right behind the header", protocolAnswer(48 + 512, 48, 48, 40), 512, ProtocolAnswer::Ok, 48},
        {"an offset the driver moved on", protocolAnswer(48 + 512 + 8, 48, 48, 48), 512, ProtocolAnswer::Ok, 56},
        {"no data at the very end", protocolAnswer(48, 48, 48, 40), 0, ProtocolAnswer::Ok, 48},
        {"a version other than 48", protocolAnswer(48 + 512, 1, 48, 40), 512, ProtocolAnswer::BadHeader, 0},
        {"a size other than 48", protocolAnswer(48 + 512, 48, 40, 40), 512, ProtocolAnswer::BadHeader, 0},
        {"an answer shorter than its header", std::vector<uint8_t>(40, 0), 0, ProtocolAnswer::BadHeader, 0},
        {"data running past the answer", protocolAnswer(48 + 512, 48, 48, 41), 512, ProtocolAnswer::OutOfBuffer, 0},
        {"an offset past the answer", protocolAnswer(48 + 512, 48, 48, 0xFFFFFFFFu), 0, ProtocolAnswer::OutOfBuffer, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        size_t start = 0;
        EXPECT_EQ(protocolDataStart(c.answer, c.length, &start), c.verdict);
        // The start position is compared for an Ok verdict alone; after a refusal nothing is
        // promised about it here.
        if (c.verdict == ProtocolAnswer::Ok) {
            EXPECT_EQ(start, c.start);
        }
    }
}

TEST_F(WindowsRequests, DeviceDescriptorQueryAndItsBusType)
{
    EXPECT_EQ(bytesOf(deviceDescriptorQuery()), std::vector<uint8_t>(12, 0)); // StorageDeviceProperty, standard

    std::vector<uint8_t> answer = deviceDescriptorAnswer();
    ASSERT_EQ(answer.size(), 551u);
    // The buffer announces its own capacity before it is sent, and apart from this field it starts
    // out as zeros.
    EXPECT_EQ(le(answer, 4, 4), 551u); // Size preset to the room given
    expectZeroExcept(answer, {{4, 4}});

    // SATA, NVMe and USB have values of their own, and other numbers fall back to Other, including
    // plain ATA and values no bus is known for. An unfamiliar adapter is thus not mistaken for one
    // of the three.
    const struct {
        uint32_t busType;
        StorageBus bus;
    } buses[] = {{7, StorageBus::Usb},   {11, StorageBus::Sata},
                 {17, StorageBus::Nvme}, {3, StorageBus::Other}, // ATA
                 {0, StorageBus::Other}, {0xFFFFFFFFu, StorageBus::Other}};
    for (const auto &b : buses) {
        SCOPED_TRACE(b.busType);
        // The bus type is a four-byte field at offset 28. The same answer is reused for each row,
        // with just this field rewritten, so the differing results come from it alone.
        putLe32(answer, 28, b.busType);
        EXPECT_EQ(storageBusOf(answer), b.bus);
    }
}

} // namespace
