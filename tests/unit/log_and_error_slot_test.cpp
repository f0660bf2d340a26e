// SPDX-License-Identifier: GPL-3.0-or-later
// Log framing and the process-wide error slot.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "core/errorslot.h"
#include "core/log.h"
#include "platform/osdevice.h"
#include "support/recording_backend.h"

using namespace ostra;
using namespace ostra::testing;

// Checks what reaches stdout and stderr from each log function, and how the error slot behaves
// across failing and succeeding calls. The log test captures one stream per call and compares the
// whole text, so prefixes and newlines count. The slot tests take two routes: one loads the shared
// library and makes a real open fail, the other scripts failures through the recording backend.
// Both read the slot back through the exported getter.
TEST(LogChannels, FramingOfEachChannel)
{
    ::testing::internal::CaptureStderr();
    log_error("Verify Fail!!!");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[--ZELERR--] Verify Fail!!!\n");

    ::testing::internal::CaptureStderr();
    // The message already ends in a newline and the channel adds its own, so two are expected.
    // Callers should leave the newline out.
    log_warning("readsize == 0\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[--ZELWARNING--] readsize == 0\n\n");

    ::testing::internal::CaptureStdout();
    // Info text goes to stdout as formatted, without prefix or newline, so a caller that wants
    // separate lines must supply the newline.
    log_info("physicalDriveId=%d", 3);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "physicalDriveId=3");

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    log_trace("Win: os_openhandle");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// A freshly loaded library has a zero slot, and a failing open leaves its OS code there through
// later successes.
TEST(ErrorSlot, FreshLibraryStartsAtZeroAndKeepsTheLastFailure)
{
    void *lib = dlopen(OSTRA_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto getError = reinterpret_cast<int (*)()>(dlsym(lib, "ostra_get_zelerror"));
    auto openFile = reinterpret_cast<int (*)(const char *, DEVICE_HANDLE *)>(dlsym(lib, "ostra_open_file"));
    ASSERT_NE(getError, nullptr);
    ASSERT_NE(openFile, nullptr);
    EXPECT_EQ(getError(), 0);

    // Starting from null shows that the failing open itself stores the invalid handle, which
    // callers can then test for.
    DEVICE_HANDLE h = nullptr;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(openFile("/nonexistent/tarnwell-disk", &h), ERR_OPEN);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[--ZELERR--] OpenHandle Fail!!! LastError:2\n");
    EXPECT_EQ(h, OSTRA_INVALID_HANDLE);
    EXPECT_EQ(getError(), 2); // ENOENT
    dlclose(lib);
}

TEST(ErrorSlot, SuccessLeavesThePreviousFailure)
{
    RecordingBackend &rec = RecordingBackend::install();
    rec.openFails = true;
    rec.openError = 13;
    DEVICE_HANDLE h = nullptr;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ostra_open_file("/dev/sdz", &h), ERR_OPEN);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ostra_get_zelerror(), 13);
    EXPECT_EQ(ostra_get_syserror(), 13);

    AtaCmd cmd{};
    cmd.command = 0xEC;
    uint8_t buf[512] = {};
    rec.expectOk();
    // The call gets the address of the process-wide slot, so a write on success would replace the
    // 13 left by the failed open and show up in the next check.
    EXPECT_EQ(os_readatacommand(fakeHandle(), &zelerror, 30, &cmd, 8, buf, 512), ST_OK);
    EXPECT_EQ(ostra_get_zelerror(), 13);
    RecordingBackend::uninstall();
}
