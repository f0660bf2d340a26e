// SPDX-License-Identifier: GPL-3.0-or-later
// The lab follows edits of its lab file: each listing takes up the file as it is now, while no
// drive is open; a wrong edit is said once and changes nothing.
#include <cstdio>

#include "lab/lab_drives.h"
#include "platform/sim/lab.h"

using namespace ostra;
using namespace ostra::testing;

namespace {

std::string labWith(const std::vector<int> &numbers)
{
    std::string text = R"({"systemDisk":0,"drives":[)";
    for (size_t i = 0; i < numbers.size(); ++i) {
        const std::string n = std::to_string(numbers[i]);
        text += (i > 0 ? "," : "") + std::string(R"({"number":)") + n + R"(,"bus":"sata","image":"d)" + n +
                R"(.img","sizeBytes":1048576})";
    }
    return text + "]}";
}

std::vector<int> listed()
{
    std::vector<int> numbers;
    for (const DiskEntry &d : backend().listDisks()) {
        numbers.push_back(d.number);
    }
    return numbers;
}

} // namespace

TEST(LabFollowsItsFile, DrivesArriveAndLeaveAsTheFileIsEdited)
{
    TempLab lab;
    const std::string file = lab.write("lab.json", labWith({0, 1}));
    setBackendForTesting(makeLabBackend(file.c_str()));
    ASSERT_EQ(lab::loadError(), "");
    EXPECT_EQ(listed(), (std::vector<int>{0, 1}));

    // An editor that writes a new file and renames it over the old one.
    lab.write("lab.json.new", labWith({0, 1, 2}));
#ifdef _WIN32
    std::remove(file.c_str()); // rename does not replace a file there
#endif
    ASSERT_EQ(std::rename(lab.path("lab.json.new").c_str(), file.c_str()), 0);
    EXPECT_EQ(listed(), (std::vector<int>{0, 1, 2}));

    // While a drive is open the lab stays as it is; the edit counts once the drive is closed.
    DEVICE_HANDLE handle = OSTRA_INVALID_HANDLE;
    uint32_t slot = 0;
    ASSERT_EQ(os_openhandle("\\\\.\\PHYSICALDRIVE0", &handle, &slot), ST_OK);
    lab.write("lab.json", labWith({0}));
    EXPECT_EQ(listed(), (std::vector<int>{0, 1, 2}));
    os_closehandle(handle, nullptr);
    EXPECT_EQ(listed(), (std::vector<int>{0}));

    // A half-written file changes nothing; the drives stay usable.
    ::testing::internal::CaptureStderr();
    lab.write("lab.json", R"({"systemDisk":0,"drives":[{"number":)");
    EXPECT_EQ(listed(), (std::vector<int>{0}));
    EXPECT_EQ(listed(), (std::vector<int>{0}));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("lab.json"), std::string::npos) << said;
    EXPECT_EQ(said.find("[--ZELERR--]"), said.rfind("[--ZELERR--]")) << "said more than once: " << said;
    ASSERT_EQ(os_openhandle("\\\\.\\PHYSICALDRIVE0", &handle, &slot), ST_OK);
    os_closehandle(handle, nullptr);

    setBackendForTesting(nullptr);
}
