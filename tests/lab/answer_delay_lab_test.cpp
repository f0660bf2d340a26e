// SPDX-License-Identifier: GPL-3.0-or-later
// The lab's slow drive: every command of a drive with "answerDelayMs" is answered that late, while
// the other drives, asked at the same time from another thread, answer at once.
#include <chrono>
#include <future>
#include <thread>

#include "lab/lab_drives.h"
#include "platform/sim/lab.h"

using namespace ostra;
using namespace ostra::testing;

namespace {

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The drive's basic information (identify and features: several commands), timed.
long long timedBasicInfo(int number, int *status)
{
    const std::string path = "\\\\.\\PHYSICALDRIVE" + std::to_string(number);
    SsdInfo info{};
    const Clock::time_point start = Clock::now();
    *status = ostra_get_basicinfo(path.c_str(), &info);
    return msSince(start);
}

} // namespace

TEST(LabAnswerDelay, TheSlowDriveAnswersLateAndTheOthersAtOnce)
{
    TempLab lab;
    const std::string file = lab.write("lab.json", R"({"systemDisk":1,"drives":[
        {"number":0,"bus":"sata","image":"d0.img","sizeBytes":1048576,"faults":{"answerDelayMs":400}},
        {"number":1,"bus":"nvme","image":"d1.img","sizeBytes":1048576}]})");
    setBackendForTesting(makeLabBackend(file.c_str()));
    ASSERT_EQ(lab::loadError(), "");

    ::testing::internal::CaptureStdout();
    int slowStatus = ERR_IOCTL;
    auto slow = std::async(std::launch::async, [&slowStatus] { return timedBasicInfo(0, &slowStatus); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the slow drive is waiting now
    int fastStatus = ERR_IOCTL;
    const long long fast = timedBasicInfo(1, &fastStatus);
    const long long late = slow.get();
    ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(fastStatus, ST_OK);
    EXPECT_EQ(slowStatus, ST_OK); // late, but answered
    EXPECT_LT(fast, 300);
    EXPECT_GE(late, 400);
    setBackendForTesting(nullptr);
}
