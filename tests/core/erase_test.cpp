// SPDX-License-Identifier: GPL-3.0-or-later
// The erase flow on lab NVMe drives: the method each controller's capabilities choose, the drive's
// range erased by it, a sanitize followed through its status log, the failures, and the refusals
// that come before any command that changes the drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "erase.h"
#include "lab/lab_fixture.h"
#include "platform/backend.h"

using namespace ostra::testing;

namespace {

// One size for three places that have to agree: the lab's sizeBytes, the pattern written into each
// image file, and the size in the core::Disk handed to the flow.
constexpr uint64_t kBytes = 1u << 20;

// The values are lab drive numbers: they go into the JSON, the image file names and the device
// paths. Numbers run without gaps from 0, because SetUp writes an image for each n below
// kDriveCount. A new drive needs an entry here and one in labJson; a USB one also has to be named
// in disk(), and moving kMounted means changing the volume name nvme12n1p1 as well.
enum Drive {
    kSystem = 0,
    kCryptoAndBlock = 1,
    kBlockOnly = 2,
    kFormatCrypto = 3,
    kFormatUserData = 4,
    kUsbSanitizeCrypto = 5,
    kUsbFormat = 6,
    kOverwriteOnly = 7,
    kNoMethod = 8,
    kSlowSanitize = 9,
    kSanitizeFails = 10,
    kFormatFails = 11,
    kMounted = 12,
    kFormat4k = 13,
    kResumed = 14,
    kFormatAllNamespaces = 15,
    kDriveCount = 16,
};

// Text in extra is pasted straight after sizeBytes, so it is either empty or starts with its own
// comma. For n = 2 the image is d2.img, the same name that image(2) gives.
std::string driveJson(int n, const char *bus, const std::string &extra)
{
    return "{\"number\":" + std::to_string(n) + ",\"bus\":\"" + bus + "\",\"image\":\"d" + std::to_string(n) +
           ".img\",\"sizeBytes\":" + std::to_string(kBytes) + extra + "}";
}

// The leading comma lets the result stand alone as driveJson's extra or be joined to other fields,
// as the 4096-byte drive does with its sectorSize.
std::string erase(const std::string &fields)
{
    return ",\"nvmeErase\":{" + fields + "}";
}

// In sanicap bit 0 is crypto erase, bit 1 block erase and bit 2 overwrite, so 3 offers the first
// two and 4 only overwrite. In fna bit 0 makes a format reach all namespaces, bit 1 makes a secure
// erase do so, and bit 2 offers a cryptographic erase with the format. Drives left without
// nvmeErase are the ones refused for another reason, the system disk and the mounted one.
std::string labJson()
{
    const std::vector<std::string> drives = {
        driveJson(kSystem, "nvme", ""),
        driveJson(kCryptoAndBlock, "nvme", erase("\"sanicap\":3")),
        driveJson(kBlockOnly, "nvme", erase("\"sanicap\":2")),
        driveJson(kFormatCrypto, "nvme", erase("\"sanicap\":0,\"fna\":4,\"cryptoRandom\":true")),
        driveJson(kFormatUserData, "nvme", erase("\"sanicap\":0")),
        driveJson(kUsbSanitizeCrypto, "usb-nvme", erase("\"sanicap\":1")),
        driveJson(kUsbFormat, "usb-nvme", erase("\"sanicap\":0")),
        driveJson(kOverwriteOnly, "nvme", erase("\"sanicap\":4")),
        // Neither method; a format or sanitize reaching it would fail the erase instead of its refusal.
        driveJson(kNoMethod, "nvme",
                  erase("\"sanicap\":0,\"format\":false") +
                      ",\"faults\":{\"failCommands\":[\"nvme-admin:80\",\"nvme-admin:84\"]}"),
        driveJson(kSlowSanitize, "nvme", erase("\"sanicap\":2,\"sanitizeMs\":600")),
        driveJson(kSanitizeFails, "nvme", erase("\"sanicap\":2,\"failsHalfWay\":true")),
        driveJson(kFormatFails, "nvme", erase("\"sanicap\":0,\"failsHalfWay\":true")),
        driveJson(kMounted, "nvme",
                  R"(,"volumes":[{"name":"nvme12n1p1","mountDir":"mnt","totalBytes":1,"freeBytes":0}])"),
        driveJson(kFormat4k, "nvme", ",\"sectorSize\":4096" + erase("\"sanicap\":0")),
        // Crypto erase offered (and leaving noise), while the sanitize the drive resumes is a block erase.
        driveJson(kResumed, "nvme",
                  erase("\"sanicap\":3,\"cryptoRandom\":true,\"sanitizeMs\":300,\"sanitizeResumed\":true")),
        driveJson(kFormatAllNamespaces, "nvme", erase("\"sanicap\":0,\"fna\":3")),
    };
    // The system disk here has to be the same drive as kSystem, which run() passes to the flow in
    // its options.
    std::string json = "{\"systemDisk\":0,\"drives\":[";
    for (size_t i = 0; i < drives.size(); ++i) {
        json += (i == 0 ? "" : ",") + drives[i];
    }
    return json + "]}";
}

// Since 7 is odd, i * 7 passes through all 256 byte values in every 256 bytes, and so does the
// result. A zero therefore turns up once in 256 bytes: a fully zeroed image still agrees with the
// pattern at 4096 of its 1048576 positions, which erased() has to allow for.
std::vector<uint8_t> pattern()
{
    std::vector<uint8_t> bytes(kBytes);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(0xA5 ^ (i * 7));
    }
    return bytes;
}

// GoogleTest builds a new fixture for each test, so drives erased in one test are back to the full
// pattern in the next, and tests can share drive numbers.
class CoreErase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Images are in place before the backend that serves them is created.
        for (int n = 0; n < kDriveCount; ++n) {
            lab.write(image(n), pattern());
        }
        ::testing::internal::CaptureStderr();
        // The captured stderr must be empty: a complaint about the lab description stops the test
        // here instead of showing up later as a puzzling erase result.
        ostra::setBackendForTesting(ostra::makeLabBackend(lab.write("lab.json", labJson()).c_str()));
        ASSERT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    // Runs before the fixture's members are destroyed, so the backend is taken out of use while
    // the lab's files still exist.
    void TearDown() override { ostra::setBackendForTesting(nullptr); }

    static std::string image(int n) { return "d" + std::to_string(n) + ".img"; }

    // Describes the drive by hand, without a disk scan. The bus type has to match the bus string
    // in labJson, where the same two drives are "usb-nvme".
    static core::Disk disk(int n)
    {
        core::Disk d;
        d.number = n;
        d.path = "\\\\.\\PHYSICALDRIVE" + std::to_string(n);
        d.size = kBytes;
        d.busType = n == kUsbSanitizeCrypto || n == kUsbFormat ? BUS_USB2NVME : BUS_NVME;
        return d;
    }

    // Runs the whole erase flow on drive n and, when seen is given, appends a copy of each
    // progress report to it. Without it the reports are dropped.
    core::EraseResult run(int n, std::vector<core::Progress> *seen = nullptr)
    {
        core::EraseOptions options;
        options.systemDiskNumber = kSystem;
        // Short enough to read the status log many times during the 600 ms sanitize, and to keep
        // the other sanitize runs quick.
        options.pollMilliseconds = 20;
        ::testing::internal::CaptureStderr(); // the library's error lines of a failing command
        core::EraseResult result = core::runErase(disk(n), options, [seen](const core::Progress &p) {
            if (seen != nullptr) {
                seen->push_back(p);
            }
        });
        ::testing::internal::GetCapturedStderr();
        return result;
    }

    // No byte of the pattern left where it was: zeros, or what a crypto erase leaves.
    bool erased(int n) const
    {
        const std::vector<uint8_t> now = lab.read(image(n));
        const std::vector<uint8_t> before = pattern();
        // A length that changed counts as not erased; the check also keeps the comparison below
        // within both buffers.
        if (now.size() != before.size()) {
            return false;
        }
        size_t kept = 0;
        for (size_t i = 0; i < now.size(); ++i) {
            kept += now[i] == before[i] ? 1 : 0;
        }
        // The limit is 16384 matching bytes of 1048576. Zeros match at 4096 places and random
        // noise at about as many, so both pass with a wide margin, while a drive with even a few
        // percent of its pattern left does not.
        return kept < now.size() / 64; // random bytes match about one in 256
    }
    // The empty check matters because all_of is true for an empty range, which would let an image
    // without bytes pass as zeroed.
    bool zeros(int n) const
    {
        const std::vector<uint8_t> now = lab.read(image(n));
        return !now.empty() && std::all_of(now.begin(), now.end(), [](uint8_t b) { return b == 0; });
    }
    // Compares the whole image, length included, so a single changed byte makes it false. It is
    // not the opposite of erased(): a half-erased drive is neither.
    bool untouched(int n) const { return lab.read(image(n)) == pattern(); }

    TempLab lab;
};

// Only neighbouring repeats are merged, so the many reports of a polled sanitize become one entry
// while the order is kept. A phase that came back later would be listed again: open, open, format,
// open gives open, format, open.
std::vector<std::string> phases(const std::vector<core::Progress> &seen)
{
    std::vector<std::string> names;
    for (const core::Progress &p : seen) {
        if (names.empty() || names.back() != p.phase) {
            names.push_back(p.phase);
        }
    }
    return names;
}

} // namespace

TEST_F(CoreErase, EachCapabilityChoosesItsMethodAndErasesTheRange)
{
    // What the probe must plan and the run must then report for one drive; both are held against
    // the same row.
    struct Case {
        int drive;
        core::EraseMethod method;
        bool allNamespaces;
        bool zeroed; // else random bytes (a crypto erase that leaves noise)
    };
    using M = core::EraseMethod;
    const Case cases[] = {
        {kCryptoAndBlock, M::SanitizeCrypto, true, true}, // crypto erase before block erase
        {kBlockOnly, M::SanitizeBlock, true, true},
        {kFormatCrypto, M::FormatCrypto, false, false},
        {kFormatUserData, M::FormatUserData, false, true},
        {kOverwriteOnly, M::FormatUserData, false, true}, // overwrite is not one the flow uses
        {kFormatAllNamespaces, M::FormatUserData, true, true},
        {kUsbSanitizeCrypto, M::SanitizeCrypto, true, true},
        {kUsbFormat, M::FormatUserData, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.drive);
        const core::ErasePlan plan = core::probeErase(disk(c.drive));
        EXPECT_EQ(plan.refusal, core::EraseRefusal::None);
        EXPECT_EQ(plan.method, c.method);
        EXPECT_EQ(plan.allNamespaces, c.allNamespaces);
        // Has to come before the run below, which overwrites the pattern.
        EXPECT_TRUE(untouched(c.drive)) << "the probe only reads";

        std::vector<core::Progress> seen;
        const core::EraseResult r = run(c.drive, &seen);
        EXPECT_EQ(r.outcome, core::EraseOutcome::Erased) << r.failedExport;
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.allNamespaces, c.allNamespaces);
        EXPECT_TRUE(erased(c.drive));
        // Checked in both directions: the drive with cryptoRandom must not read as zeros, which
        // shows that noise was left and that erased() accepted it.
        EXPECT_EQ(zeros(c.drive), c.zeroed);
        // The two kinds of method differ in what the caller sees. A sanitize adds a look at the
        // status log before the command and ends in the Completed state; a format has neither, and
        // its sanitize state stays Unknown.
        const bool sanitize = c.method == M::SanitizeCrypto || c.method == M::SanitizeBlock;
        const std::vector<std::string> expected =
            sanitize ? std::vector<std::string>{"open", "identify", "sanitize status", "sanitize"}
                     : std::vector<std::string>{"open", "identify", "format"};
        EXPECT_EQ(phases(seen), expected);
        EXPECT_EQ(r.sanitize, sanitize ? core::SanitizeState::Completed : core::SanitizeState::Unknown);
    }
}

TEST_F(CoreErase, ASanitizeIsFollowedThroughItsStatusLogToItsEnd)
{
    std::vector<core::Progress> seen;
    const core::EraseResult r = run(kSlowSanitize, &seen);
    EXPECT_EQ(r.outcome, core::EraseOutcome::Erased);
    EXPECT_EQ(r.sanitize, core::SanitizeState::Completed);
    EXPECT_EQ(r.sanitizePercent, 100u);
    EXPECT_TRUE(zeros(kSlowSanitize));
    // The drive's progress, rising, out of 65536, ending at the whole.
    std::vector<uint64_t> done;
    for (const core::Progress &p : seen) {
        // Reports with a total of 0 carry no measure of progress and are left out.
        if (p.phase == "sanitize" && p.total != 0) {
            EXPECT_EQ(p.total, 65536u);
            done.push_back(p.done);
        }
    }
    // An ASSERT, because front() and back() below need a vector that is not empty. Three is far
    // below the roughly 30 polls that fit into 600 ms, so a slow machine does not fail the test.
    ASSERT_GE(done.size(), 3u) << "a 600 ms sanitize read every 20 ms";
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    // The first reading has to lie in the first half, so a flow that only looked at the end of the
    // sanitize would not pass.
    EXPECT_LT(done.front(), 65536u / 2);
    EXPECT_EQ(done.back(), 65536u);
}

// The drive finishes the block erase its status log names, not the crypto erase the flow would have
// chosen: the result says what ran.
TEST_F(CoreErase, ASanitizeThatAPowerLossCutOffIsFollowedNotSentAgain)
{
    // Establishes that the flow's own choice would be a crypto erase. Without this, the
    // SanitizeBlock result below could simply be the normal choice and would prove nothing about
    // resuming.
    ASSERT_EQ(core::probeErase(disk(kResumed)).method, core::EraseMethod::SanitizeCrypto);
    const core::EraseResult r = run(kResumed);
    EXPECT_EQ(r.outcome, core::EraseOutcome::Erased);
    EXPECT_TRUE(r.resumedSanitize);
    EXPECT_EQ(r.method, core::EraseMethod::SanitizeBlock);
    EXPECT_STREQ(core::eraseMethodName(r.method), "sanitize, block erase");
    EXPECT_TRUE(r.allNamespaces);
    EXPECT_EQ(r.sanitize, core::SanitizeState::Completed);
    // Stored bytes confirm what the result claims: with cryptoRandom set, a crypto erase would
    // have left noise instead of zeros.
    EXPECT_TRUE(zeros(kResumed)) << "a block erase, not a crypto erase's noise";
}

// The two failures are reported differently. A sanitize ends in the Failed state with a
// failedExport text that contains "failed", while a format names the export that returned the
// error.
TEST_F(CoreErase, AnEraseThatFailsHalfWaySaysSo)
{
    const core::EraseResult sanitize = run(kSanitizeFails);
    EXPECT_EQ(sanitize.outcome, core::EraseOutcome::CommandFailed);
    EXPECT_EQ(sanitize.sanitize, core::SanitizeState::Failed);
    EXPECT_NE(sanitize.failedExport.find("failed"), std::string::npos) << sanitize.failedExport;
    EXPECT_FALSE(sanitize.tableReloaded);

    const core::EraseResult format = run(kFormatFails);
    EXPECT_EQ(format.outcome, core::EraseOutcome::CommandFailed);
    EXPECT_EQ(format.failedExport, "ostra_nvme_format");
    // Only says that the erase is not complete. untouched() would be the wrong check, since a
    // format that stops half way may already have changed part of the range.
    EXPECT_FALSE(erased(kFormatFails));
}

// Outcome and refusal are separate answers: refusal is set only when the drive offers no usable
// method, while a system disk or a mounted one is told apart by the outcome and keeps refusal at
// None.
TEST_F(CoreErase, RefusalsComeBeforeAnyCommandThatChangesTheDrive)
{
    struct Case {
        int drive;
        core::EraseOutcome outcome;
        core::EraseRefusal refusal;
    };
    const Case cases[] = {
        {kNoMethod, core::EraseOutcome::Refused, core::EraseRefusal::NoNvmeMethod},
        {kSystem, core::EraseOutcome::SystemDisk, core::EraseRefusal::None},
        {kMounted, core::EraseOutcome::Busy, core::EraseRefusal::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.drive);
        std::vector<core::Progress> seen;
        const core::EraseResult r = run(c.drive, &seen);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.refusal, c.refusal);
        EXPECT_TRUE(untouched(c.drive));
        // Together with the unchanged image this covers both sides: the bytes are intact, and the
        // flow never reported entering a phase that changes the drive.
        for (const core::Progress &p : seen) {
            EXPECT_NE(p.phase, "format");
            EXPECT_NE(p.phase, "sanitize");
        }
    }
    // The probe alone already gives the refusal, so a caller can learn it without starting an
    // erase.
    EXPECT_EQ(core::probeErase(disk(kNoMethod)).refusal, core::EraseRefusal::NoNvmeMethod);
    // The name has to be the volume name given to drive 12 in labJson.
    EXPECT_EQ(run(kMounted).busyPartition, "nvme12n1p1");
}

// Calls runErase directly because run() has no abort parameter. The flag is set before the call,
// and the empty progress callback has to be accepted as well. The drive supports a block erase, so
// it is the stop that keeps its bytes in place.
TEST_F(CoreErase, AStopBeforeTheEraseCommandSendsNothing)
{
    core::AbortFlag abort;
    abort.request();
    core::EraseOptions options;
    const core::EraseResult r = core::runErase(disk(kBlockOnly), options, {}, &abort);
    EXPECT_EQ(r.outcome, core::EraseOutcome::Stopped);
    EXPECT_TRUE(untouched(kBlockOnly));
}

// A format keeps the namespace's LBA format: the 4096-byte drive's FLBAS (format 1) stays, where the
// plain format export (LBA format 0) would have turned it into 512-byte blocks.
TEST_F(CoreErase, TheFormatKeepsTheLbaFormat)
{
    // Reads byte 26 of the identify data of namespace 1, which is FLBAS. The checks inside are
    // EXPECTs because an ASSERT returns without a value and would not compile in a lambda that
    // returns one. The handle is closed before returning, so it is not still open when the erase
    // opens the drive.
    const auto flbas = [](int n) {
        DEVICE_HANDLE h = OSTRA_INVALID_HANDLE;
        EXPECT_EQ(ostra_open_file(disk(n).path.c_str(), &h), ST_OK);
        std::vector<unsigned char> ns(4096, 0);
        EXPECT_EQ(ostra_nvme_identify_namespace(h, BUS_NVME, 1, ns.data(), 4096), ST_OK);
        ostra_close_file(h);
        return ns[26];
    };
    // The starting value matters: were it 0 already, the comparison after the erase could not show
    // that the format was kept.
    ASSERT_EQ(flbas(kFormat4k), 1);
    const core::EraseResult r = run(kFormat4k);
    EXPECT_EQ(r.outcome, core::EraseOutcome::Erased);
    EXPECT_EQ(r.method, core::EraseMethod::FormatUserData);
    EXPECT_EQ(flbas(kFormat4k), 1);
    EXPECT_TRUE(zeros(kFormat4k));

    // The counter-check: the plain export does turn the same drive to format 0. This shows that
    // the lab really changes FLBAS on a format, so the unchanged 1 above is the flow's doing.
    DEVICE_HANDLE h = OSTRA_INVALID_HANDLE;
    ASSERT_EQ(ostra_open_file(disk(kFormat4k).path.c_str(), &h), ST_OK);
    unsigned char unused[1] = {};
    EXPECT_EQ(ostra_opnvme_admin_formatnvme(h, unused, 0), ST_OK);
    ostra_close_file(h);
    EXPECT_EQ(flbas(kFormat4k), 0);
}

// The plan from identify data alone, for the fields real controllers set that the lab does not
// vary: the namespace's metadata and protection settings are carried into the plan as they are.
TEST(CoreErasePlan, KeepsTheNamespaceSettingsAndNeedsAFormatOrSanitize)
{
    // Both are 4096 bytes, the size of an NVMe identify structure, and start as zeros, so a
    // capability not set below counts as not offered.
    std::vector<unsigned char> controller(4096, 0), ns(4096, 0);
    controller[516] = 4;    // four namespaces
    controller[256] = 0x02; // format
    controller[524] = 0x02; // secure erase reaches all namespaces
    ns[26] = 0x12;          // LBA format 2, metadata at the end of each block
    ns[29] = 0x09;          // protection type 1, first
    // The last argument is the namespace to erase; 3 is neither the namespace count of 4 nor the
    // usual 1, so a mix-up would show in nsid.
    core::ErasePlan plan = core::planNvmeErase(controller.data(), ns.data(), 3);
    EXPECT_EQ(plan.method, core::EraseMethod::FormatUserData);
    EXPECT_TRUE(plan.allNamespaces);
    EXPECT_EQ(plan.namespaceCount, 4u);
    EXPECT_EQ(plan.nsid, 3u);
    EXPECT_EQ(plan.flbas, 0x12);
    EXPECT_EQ(plan.dps, 0x09);

    // These steps build on one another. With format support cleared and no sanitize bit set,
    // nothing is left; adding overwrite alone must not change that, as the flow does not use it.
    controller[256] = 0;
    EXPECT_EQ(core::planNvmeErase(controller.data(), ns.data(), 3).refusal, core::EraseRefusal::NoNvmeMethod);
    controller[328] = 0x4; // overwrite only
    EXPECT_EQ(core::planNvmeErase(controller.data(), ns.data(), 3).refusal, core::EraseRefusal::NoNvmeMethod);
}

namespace {

// Controllers of two namespaces each: the erase goes to namespace 1 (drive 2k), and namespace 2
// (drive 2k + 1) is the system disk, mounted or free. The rows differ in what the erase reaches.
enum class Other { System, Mounted, Free };

// One way of erasing, with what it must lead to. The erase text goes through erase() into the
// JSON, so it holds bare fields without braces or a leading comma.
struct NamespaceRow {
    const char *name;
    const char *erase; // the controller's nvmeErase
    core::EraseMethod method;
    bool reachesOther;
};

// The three format rows share a method and differ only in FNA, so a different outcome among them
// comes from the bits alone. Bit 0 and bit 1 are tested apart because either one is enough to
// reach the other namespace.
const NamespaceRow kRows[] = {
    {"sanitize", R"("sanicap":2)", core::EraseMethod::SanitizeBlock, true},
    {"format, FNA bit 0 (format of all)", R"("sanicap":0,"fna":1)", core::EraseMethod::FormatUserData, true},
    {"format, FNA bit 1 (secure erase of all)", R"("sanicap":0,"fna":2)", core::EraseMethod::FormatUserData, true},
    {"format, FNA clear", R"("sanicap":0,"fna":0)", core::EraseMethod::FormatUserData, false},
};
const Other kOthers[] = {Other::System, Other::Mounted, Other::Free};
constexpr int kRowCount = sizeof kRows / sizeof kRows[0];
constexpr int kOtherCount = sizeof kOthers / sizeof kOthers[0];

// Gives each pair of row and other its own two drive numbers. Row 2 with other 1 is 2 * (2 * 3 +
// 1) = 14, and its second namespace is drive 15; the highest pair is 22 and 23.
int chosen(int row, int other)
{
    return 2 * (row * kOtherCount + other);
}

// Used both for the lab's volume and for the expected busyPartition, so the two cannot drift
// apart. Drive 15 gives nvme15n2p1.
std::string otherVolume(int number)
{
    return "nvme" + std::to_string(number) + "n2p1";
}

// Two drives belong to one controller because they carry the same controller string, named after
// the first of them. Only the first has nvmeErase, and only a Mounted second one has a volume. No
// systemDisk is given here: the test names it through the erase options.
std::string namespacesJson()
{
    std::string json = "{\"drives\":[";
    for (int row = 0; row < kRowCount; ++row) {
        for (int other = 0; other < kOtherCount; ++other) {
            const int first = chosen(row, other);
            const std::string controller = ",\"controller\":\"c" + std::to_string(first) + "\"";
            const std::string volumes = kOthers[other] == Other::Mounted
                                            ? R"(,"volumes":[{"name":")" + otherVolume(first + 1) +
                                                  R"(","mountDir":"mnt","totalBytes":1,"freeBytes":0}])"
                                            : std::string();
            json += (first == 0 ? "" : ",") + driveJson(first, "nvme", controller + erase(kRows[row].erase)) + "," +
                    driveJson(first + 1, "nvme", controller + volumes);
        }
    }
    return json + "]}";
}

// Like CoreErase, but with the 24 drives of namespacesJson, two for each of the 12 combinations,
// all holding the pattern at the start.
class CoreEraseNamespaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int n = 0; n < 2 * kRowCount * kOtherCount; ++n) {
            lab.write("d" + std::to_string(n) + ".img", pattern());
        }
        ::testing::internal::CaptureStderr();
        ostra::setBackendForTesting(ostra::makeLabBackend(lab.write("lab.json", namespacesJson()).c_str()));
        ASSERT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    void TearDown() override { ostra::setBackendForTesting(nullptr); }

    bool untouched(int n) const { return lab.read("d" + std::to_string(n) + ".img") == pattern(); }
    bool zeros(int n) const
    {
        const std::vector<uint8_t> now = lab.read("d" + std::to_string(n) + ".img");
        return !now.empty() && std::all_of(now.begin(), now.end(), [](uint8_t b) { return b == 0; });
    }

    TempLab lab;
};

} // namespace

TEST_F(CoreEraseNamespaces, AnEraseThatReachesAnotherNamespaceIsRefusedWhileThatOneIsTheSystemOrInUse)
{
    for (int row = 0; row < kRowCount; ++row) {
        for (int other = 0; other < kOtherCount; ++other) {
            const int n = chosen(row, other);
            SCOPED_TRACE(std::string(kRows[row].name) + ", other namespace " +
                         (kOthers[other] == Other::System    ? "the system disk"
                          : kOthers[other] == Other::Mounted ? "mounted"
                                                             : "free"));
            core::Disk d;
            d.number = n;
            d.path = "\\\\.\\PHYSICALDRIVE" + std::to_string(n);
            d.size = kBytes;
            d.busType = BUS_NVME;
            core::EraseOptions options;
            // Drive n + 1 is the second namespace, so the system disk is never the drive being
            // erased; -1 matches no drive number.
            options.systemDiskNumber = kOthers[other] == Other::System ? n + 1 : -1;
            options.pollMilliseconds = 20;
            std::vector<std::string> steps;
            ::testing::internal::CaptureStderr(); // the library's line for a refused exclusive open
            const core::EraseResult r =
                core::runErase(d, options, [&](const core::Progress &p) { steps.push_back(p.phase); });
            ::testing::internal::GetCapturedStderr();

            // Both conditions are needed. Of the 12 combinations 6 are refused: three rows reach
            // the other namespace, and each meets a system disk and a mounted one.
            const bool refused = kRows[row].reachesOther && kOthers[other] != Other::Free;
            // Method and reach are expected in refused results too, so the caller can explain why
            // the other namespace mattered.
            EXPECT_EQ(r.allNamespaces, kRows[row].reachesOther);
            EXPECT_EQ(r.method, kRows[row].method);
            if (refused) {
                EXPECT_EQ(r.outcome, core::EraseOutcome::NamespaceInUse);
                EXPECT_EQ(r.otherNamespace, n + 1);
                EXPECT_EQ(r.otherNamespaceIsSystem, kOthers[other] == Other::System);
                // A volume name is given only when a mount is the reason; for the system disk it
                // stays empty and otherNamespaceIsSystem tells the two apart.
                EXPECT_EQ(r.busyPartition, kOthers[other] == Other::Mounted ? otherVolume(n + 1) : "");
                EXPECT_TRUE(untouched(n));
                for (const std::string &step : steps) {
                    EXPECT_TRUE(step != "format" && step != "sanitize") << step;
                }
            } else {
                EXPECT_EQ(r.outcome, core::EraseOutcome::Erased) << r.failedExport;
                EXPECT_EQ(r.otherNamespace, -1);
                EXPECT_TRUE(zeros(n));
            }
            // The other namespace is erased exactly when the erase went ahead and reaches it.
            EXPECT_EQ(zeros(n + 1), kRows[row].reachesOther && !refused);
            // Checked besides zeros() because a partly erased namespace would be neither zeroed
            // nor untouched, and would pass the line above in the cases that expect no erase.
            EXPECT_EQ(untouched(n + 1), !kRows[row].reachesOther || refused);
        }
    }
}
