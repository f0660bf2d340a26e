// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware update flow on the lab's maker drive: the image file's checks with the one size
// limit, the library's refusals in words, what reaches the drive, progress and abort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "firmware_update.h"
#include "platform/backend.h"

namespace fs = std::filesystem;
using Outcome = core::FirmwareUpdateResult::Outcome;

namespace {

// A file that cannot be opened reads as an empty vector, not as an error. stored() relies on this:
// as long as nothing was downloaded, its result is empty.
std::vector<unsigned char> fileBytes(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    // Stream buffer iterators hand over the raw bytes; formatted extraction would drop those that
    // look like white space.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The firmware lab of tarnwell-cli's tests: drive 0 a maker SATA drive at Q482A013 whose downloads
// land in disk0.microcode, drive 1 an NVMe drive; good.bin and its damaged variants beside it.
class FirmwareLab : public ::testing::Test {
protected:
    // A fresh lab for each test keeps a download in one test from showing up in another's
    // stored(). The script runs before the backend is made, because the backend is given the path
    // of lab.json in the new directory.
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/core-firmware-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        const std::string command =
            "/usr/bin/python3 " TARNWELL_TEST_SOURCE_DIR "/tests/cli-firmware/make_firmware_lab.py " + dir_.string();
        // A failing script ends SetUp here; googletest then skips the test body but still calls
        // TearDown, which removes the directory.
        ASSERT_EQ(std::system(command.c_str()), 0);
        ostra::setBackendForTesting(ostra::makeLabBackend((dir_ / "lab.json").c_str()));
    }
    void TearDown() override
    {
        // Replaced before the directory goes, because the lab backend was built on a file inside
        // it.
        ostra::setBackendForTesting(nullptr);
        fs::permissions(dir_, fs::perms::owner_all);
        fs::remove_all(dir_);
    }

    // For drive 0 the escapes yield \\.\PHYSICALDRIVE0. The image travels as bytes, so a mistyped
    // file name would give an empty image instead of failing here.
    core::FirmwareUpdateRequest request(const char *image, const char *revision, int drive = 0)
    {
        core::FirmwareUpdateRequest r;
        r.diskPath = "\\\\.\\PHYSICALDRIVE" + std::to_string(drive);
        r.image = fileBytes(dir_ / image);
        r.revision = revision;
        return r;
    }
    std::vector<unsigned char> stored() const { return fileBytes(dir_ / "disk0.microcode"); }

    fs::path dir_;
};

} // namespace

// Each refusal leaves the drive without a download; the good image with a fitting revision lands
// on the drive padded to whole blocks.
TEST_F(FirmwareLab, RefusalsInWordsAndTheImageThatGoesThrough)
{
    struct Case {
        const char *image;
        const char *revision;
        int status;
        const char *reason;
    };
    const Case refusals[] = {
        {"badsum.bin", "Q482A014", ERR_FW_IMAGE, "checksum is wrong"},
        {"other.bin", "Q482A014", ERR_FW_IMAGE, "made for other hardware"},
        {"good.bin", "Q482A012", ERR_FW_VERSION, "does not fit the drive's Q482A013"},
        {"good.bin", "", ERR_FW_VERSION, "in the image does not fit"},
    };
    // The rounds share one lab, so stored() says something about a round only because no earlier
    // round wrote to the drive. The image that goes through therefore comes after the loop.
    for (const Case &c : refusals) {
        SCOPED_TRACE(std::string(c.image) + " " + c.revision);
        const core::FirmwareUpdateRequest r = request(c.image, c.revision);
        const core::FirmwareUpdateResult result = core::updateFirmware(r);
        EXPECT_EQ(result.outcome, Outcome::Refused);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.currentRevision, "Q482A013");
        // The text is built from the status and current revision of the result and from the image
        // and revision of the request. The table holds just a fragment of it to search for.
        const std::string why = core::firmwareRefusalText(result.status, r.image, result.currentRevision, c.revision);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_TRUE(stored().empty());
    }

    std::vector<core::Progress> steps;
    const core::FirmwareUpdateRequest good = request("good.bin", "Q482A014");
    const core::FirmwareUpdateResult result =
        core::updateFirmware(good, [&steps](const core::Progress &p) { steps.push_back(p); });
    EXPECT_EQ(result.outcome, Outcome::Updated);
    EXPECT_EQ(result.status, ST_OK);
    // The library writes the drive's serial number and the new revision into the image's identify
    // template (ATA strings: bytes swapped in pairs) before the download.
    const std::vector<unsigned char> image = stored();
    // 9216 is 18 times 512, the next multiple after 9000. A different size has to stop the test,
    // since the fixed offsets below could read past the end.
    ASSERT_EQ(image.size(), 9216u);
    std::string revision;
    // Flipping the lowest bit of i undoes the swap: i = 0 reads byte 4239, i = 1 reads 4238, and i
    // = 7 reads 4244.
    for (int i = 0; i < 8; ++i) {
        revision.push_back(static_cast<char>(image[4238 + (i ^ 1)]));
    }
    EXPECT_EQ(revision, "Q482A014");
    // What the library writes into the image lies behind the first 4096 bytes, so these must
    // arrive as they were sent.
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 4096, good.image.begin()));
    EXPECT_EQ(std::vector<unsigned char>(image.begin() + 9000, image.end()), std::vector<unsigned char>(216, 0));
    // Four steps give five reports: done runs from 0 to 4, the last one being 4 of 4.
    ASSERT_EQ(steps.size(), 5u);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].done, i);
        EXPECT_EQ(steps[i].total, 4u);
    }
}

// The checks made before the drive is asked give the refusal the library gives for the same image
// and revision; only the comparison with the drive's own information block needs the drive.
TEST_F(FirmwareLab, ChecksWithoutTheDriveAgreeWithTheLibrary)
{
    struct Case {
        const char *image;
        const char *revision;
        core::FirmwareRefusal before; // from the checks alone
        core::FirmwareRefusal library;
    };
    using R = core::FirmwareRefusal;
    const Case cases[] = {
        {"badsum.bin", "Q482A014", R::BadChecksum, R::BadChecksum},
        {"badsum.bin", "Q482A012", R::BadChecksum, R::BadChecksum}, // the checksum is looked at first
        {"other.bin", "Q482A014", R::None, R::OtherHardware},
        {"good.bin", "Q482A012", R::RevisionMismatch, R::RevisionMismatch},
        {"good.bin", "Q482B014", R::RevisionMismatch, R::RevisionMismatch}, // first seven differ
        {"good.bin", "Q482A01", R::RevisionMismatch, R::RevisionMismatch},  // too short to fit
        {"good.bin", "Q482A013", R::None, R::None},                         // the same one again
        {"good.bin", "Q482A014", R::None, R::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.image) + " " + c.revision);
        const core::FirmwareUpdateRequest r = request(c.image, c.revision);
        EXPECT_EQ(core::checkFirmwareImage(r.image, c.revision, "Q482A013"), c.before);
        const core::FirmwareUpdateResult result = core::updateFirmware(r);
        EXPECT_EQ(result.refusal, c.library);
        EXPECT_EQ(result.updated(), c.library == R::None);
    }
    // Without a revision the image is not sent; a short file is refused whatever its bytes.
    const std::vector<unsigned char> good = fileBytes(dir_ / "good.bin");
    EXPECT_EQ(core::checkFirmwareImage(good, "", "Q482A013"), R::NoRevision);
    EXPECT_EQ(core::checkFirmwareImage(std::vector<unsigned char>(good.begin(), good.begin() + 5175), "Q482A014", ""),
              R::TooShort);
    // A drive whose revision could not be read leaves that check to the library.
    EXPECT_EQ(core::checkFirmwareImage(good, "Q482A012", ""), R::None);
    EXPECT_EQ(core::firmwareRevisionInImage(fileBytes(dir_ / "template.bin")), "Q482A015");
}

TEST_F(FirmwareLab, TheImagesOwnRevision)
{
    core::FirmwareUpdateRequest r = request("template.bin", "");
    // With this flag the revision is taken from the image, so the caller need not name one.
    r.revisionFromImage = true;
    EXPECT_EQ(core::updateFirmware(r).outcome, Outcome::Updated);
    EXPECT_EQ(stored().size(), 9216u);
}

TEST_F(FirmwareLab, DrivesThatCannotTakeIt)
{
    // Drive 7 is not in the lab and fails at opening, while the NVMe drive is reached and then
    // refused, which is a different outcome.
    const core::FirmwareUpdateResult missing = core::updateFirmware(request("good.bin", "Q482A014", 7));
    EXPECT_EQ(missing.outcome, Outcome::OpenFailed);
    EXPECT_NE(missing.status, ST_OK);
    const core::FirmwareUpdateResult nvme = core::updateFirmware(request("good.bin", "Q482A014", 1));
    EXPECT_EQ(nvme.outcome, Outcome::Refused);
    EXPECT_NE(nvme.status, ST_OK);
    EXPECT_TRUE(stored().empty());
}

// A drive that a clone reads (held shared) takes no firmware meanwhile, and does once it is free.
TEST_F(FirmwareLab, ADriveAMigrationReadsIsNotUpdated)
{
    DEVICE_HANDLE reading = OSTRA_INVALID_HANDLE;
    ASSERT_EQ(ostra_open_disk_shared("\\\\.\\PHYSICALDRIVE0", &reading), ST_OK);
    const core::FirmwareUpdateResult held = core::updateFirmware(request("good.bin", "Q482A014"));
    EXPECT_EQ(held.outcome, Outcome::OpenFailed);
    EXPECT_EQ(held.status, ERR_BUSY);
    EXPECT_TRUE(stored().empty());
    ostra_close_file(reading);
    EXPECT_EQ(core::updateFirmware(request("good.bin", "Q482A014")).outcome, Outcome::Updated);
}

// An abort before the start, or during the steps before the download, writes nothing.
TEST_F(FirmwareLab, AbortBeforeTheDownloadWritesNothing)
{
    // "before" is no phase: that round requests the abort ahead of the call. The other two are
    // compared with the reported phase, so their request comes from the callback while the update
    // is running.
    for (const char *stopAt : {"before", "open", "identify"}) {
        SCOPED_TRACE(stopAt);
        core::AbortFlag abort;
        // Wrapped in a string because == on two char pointers would compare addresses.
        if (std::string(stopAt) == "before") {
            abort.request();
        }
        std::string last;
        const core::FirmwareUpdateResult result = core::updateFirmware(
            request("good.bin", "Q482A014"),
            [&](const core::Progress &p) {
                last = p.phase;
                if (p.phase == stopAt) {
                    abort.request();
                }
            },
            &abort);
        EXPECT_EQ(result.outcome, Outcome::Aborted);
        EXPECT_NE(last, "download");
        EXPECT_TRUE(stored().empty());
    }
}

TEST(FirmwareImage, OneLimitAndOnlyRegularFiles)
{
    char pattern[] = "/tmp/core-image-XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);
    // The file is created empty and then stretched, so the 32 MiB cases need no data written.
    // resize_file needs an existing file, hence the stream opened and closed first.
    const auto sized = [&dir](const char *name, std::uintmax_t size) {
        std::ofstream(dir / name).close();
        fs::resize_file(dir / name, size);
        return (dir / name).string();
    };
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test;
    // the file type has to be recognised without waiting.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    struct Case {
        std::string path;
        core::FirmwareImageProblem problem;
        const char *error;
    };
    const Case cases[] = {
        {sized("small.bin", 9000), core::FirmwareImageProblem::None, ""},
        {sized("limit.bin", core::kMaxFirmwareImageBytes), core::FirmwareImageProblem::None, ""},
        {sized("over.bin", core::kMaxFirmwareImageBytes + 1), core::FirmwareImageProblem::TooLarge,
         "larger than a firmware image can be (33554432 bytes)"},
        {sized("empty.bin", 0), core::FirmwareImageProblem::Empty, "is empty"},
        {(dir / "missing.bin").string(), core::FirmwareImageProblem::NotAFile, "No such file"},
        {(dir / "folder").string(), core::FirmwareImageProblem::NotAFile, "is a directory, not a regular file"},
        {(dir / "fifo").string(), core::FirmwareImageProblem::NotAFile, "is a FIFO, not a regular file"},
        {"/dev/null", core::FirmwareImageProblem::NotAFile, "is a character device, not a regular file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const core::FirmwareImage image = core::readFirmwareImage(c.path);
        EXPECT_EQ(image.problem, c.problem);
        EXPECT_NE(image.error.find(c.error), std::string::npos) << image.error;
        // file_size is evaluated just for the accepted files; for the missing path or the folder
        // it would throw.
        EXPECT_EQ(image.bytes.size(), c.problem == core::FirmwareImageProblem::None ? fs::file_size(c.path) : 0u);
    }
    // Root reads files whatever their mode, so the check means something for other users only.
    if (::geteuid() != 0) {
        const std::string locked = sized("locked.bin", 10);
        fs::permissions(locked, fs::perms::none);
        EXPECT_EQ(core::readFirmwareImage(locked).problem, core::FirmwareImageProblem::Unreadable);
    }
    fs::remove_all(dir);
}
