// SPDX-License-Identifier: GPL-3.0-or-later
// Log framing and the process-wide error slot.
#include <dlfcn.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/errorslot.h"
#include "core/log.h"
#include "platform/osdevice.h"
#include "support/recording_backend.h"

using namespace ostra;
using namespace ostra::testing;

// What each channel writes, without a handler (to standard error, never to standard output, which is
// the caller's) and with one (one call a message, ending in a newline).
TEST(LogChannels, FramingOfEachChannel)
{
    // The writers capture nothing, so they convert to plain function pointers, and the same call
    // can run once without a handler and once with one.
    struct Case {
        const char *name;
        void (*write)();
        const char *toStandardError;
        std::vector<std::string> toHandler;
    };
    // Error and warning append a newline whatever the text ends with, so "readsize == 0\n" comes
    // out with two. Info goes to standard error as given, while the handler gets a newline only
    // where it is missing: "physicalDriveId=3" gains one, "smartinfo->remainLife:93\n" does not.
    // Trace reaches neither.
    const Case cases[] = {
        {"error",
         [] { log_error("Verify Fail!!!"); },
         "[--ZELERR--] Verify Fail!!!\n",
         {"[--ZELERR--] Verify Fail!!!\n"}},
        {"warning",
         [] { log_warning("readsize == 0\n"); },
         "[--ZELWARNING--] readsize == 0\n\n",
         {"[--ZELWARNING--] readsize == 0\n\n"}},
        {"info", [] { log_info("physicalDriveId=%d", 3); }, "physicalDriveId=3", {"physicalDriveId=3\n"}},
        {"info with its newline",
         [] { log_info("smartinfo->remainLife:%d\n", 93); },
         "smartinfo->remainLife:93\n",
         {"smartinfo->remainLife:93\n"}},
        {"info of a caller",
         [] { EXPECT_EQ(ostra_log_info("Preparing... Create Test File\n"), ST_OK); },
         "Preparing... Create Test File\n",
         {"Preparing... Create Test File\n"}},
        {"trace", [] { log_trace("Win: os_openhandle"); }, "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        c.write();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.toStandardError);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

        std::vector<std::string> received;
        // The handler is a plain function pointer too, so the vector travels through the void
        // pointer given at registration.
        ostra_set_log_handler(
            [](const char *line, void *to) { static_cast<std::vector<std::string> *>(to)->push_back(line); },
            &received);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        c.write();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        // The handler holds the address of received, which dies with this iteration, so it has to
        // go first. The next case's first half also needs to run with no handler set.
        ostra_set_log_handler(nullptr, nullptr);
        EXPECT_EQ(received, c.toHandler);
    }
    EXPECT_EQ(ostra_log_info(nullptr), ERR_NULL_ARG);
}

// A freshly loaded library has a zero slot, and a failing open leaves its OS code there through
// later successes.
TEST(ErrorSlot, FreshLibraryStartsAtZeroAndKeepsTheLastFailure)
{
    void *lib = dlopen(OSTRA_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    // Both functions are looked up in lib, so the calls use the slot of the library just loaded.
    // dlsym needs their plain, unmangled names.
    auto getError = reinterpret_cast<int (*)()>(dlsym(lib, "ostra_get_zelerror"));
    auto openFile = reinterpret_cast<int (*)(const char *, DEVICE_HANDLE *)>(dlsym(lib, "ostra_open_file"));
    ASSERT_NE(getError, nullptr);
    ASSERT_NE(openFile, nullptr);
    // This has to come before the failing open, which changes the slot.
    EXPECT_EQ(getError(), 0);

    DEVICE_HANDLE h = nullptr;
    ::testing::internal::CaptureStderr();
    // The directory does not exist, so the open fails with ENOENT, and the same 2 shows up in the
    // log line and in the slot.
    EXPECT_EQ(openFile("/nonexistent/tarnwell-disk", &h), ERR_OPEN);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[--ZELERR--] OpenHandle Fail!!! LastError:2\n");
    EXPECT_EQ(h, OSTRA_INVALID_HANDLE);
    EXPECT_EQ(getError(), 2); // ENOENT
    dlclose(lib);
}

TEST(ErrorSlot, SuccessLeavesThePreviousFailure)
{
    RecordingBackend &rec = RecordingBackend::install();
    // The recorder makes the open fail with error 13, so the result does not depend on the machine
    // having such a device.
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
    // The command is handed the address of zelerror and could overwrite it; 13 read back
    // afterwards shows that a success leaves it alone.
    EXPECT_EQ(os_readatacommand(fakeHandle(), &zelerror, 30, &cmd, 8, buf, 512), ST_OK);
    EXPECT_EQ(ostra_get_zelerror(), 13);
    // The checks above are all EXPECT, which carry on after a failure, so this line is reached; an
    // ASSERT would return early and leave the recorder installed.
    RecordingBackend::uninstall();
}
