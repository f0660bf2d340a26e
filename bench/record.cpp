// SPDX-License-Identifier: GPL-3.0-or-later
// What keeping the drive history costs: 26 lab drives read and recorded as tarnwell-cli record does
// (the history opened, one transaction, closed), the recording timed apart from the reading, on a
// new history and on one that holds a year; and the size of a year of five-minute readings of 26
// drives, thinned as recording thins it.
// Usage: bench_record [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "drive.h"
#include "history.h"

namespace fs = std::filesystem;

namespace {

// Builds a throwaway lab of simulated drives as a JSON file in a temporary folder, points
// TARNWELL_LAB at it and times the drive and history calls against it. The same measuring function
// runs twice, first on a database that does not exist yet and then on one filled beforehand with
// varied copies of a single base reading. The lab file and the variable must be in place before
// the drives are listed, and the year must be filled before the second measurement. A step that
// fails ends the program with status 1.
constexpr int kDrives = 26;
constexpr int64_t kStart = 1798761600; // 2027-01-01

double ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Spread {
    double min, median, max;
};

// Takes its own copy to sort, so the caller's order stays. The list must not be empty, since
// front() and back() need an element; main guarantees at least three rounds. With an even count
// the median is the upper of the two middle values: 30 rounds give index 15, the 16th smallest.
Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

// Gives all entries of one pass the same time, however long the drives take to read.
std::vector<core::History::Entry> readAll(const std::vector<DiskInfo> &disks, int64_t now)
{
    std::vector<core::History::Entry> entries;
    for (const DiskInfo &d : disks) {
        const core::DriveRead r = core::readDrive(d);
        entries.push_back({core::driveIdentity(r), "", "", core::readingOf(r, now), core::lastSelfTestOf(r, now)});
    }
    return entries;
}

// Rounds of reading the drives and recording them into path; prints both costs.
bool rounds(const char *what, const std::string &path, const std::vector<DiskInfo> &disks, int count, int64_t from)
{
    std::vector<double> reading, recording;
    for (int i = 0; i < count; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        // Rounds are stamped five minutes apart, so 30 rounds cover from to from + 8700 seconds
        // and no two share a time.
        const auto entries = readAll(disks, from + i * 300);
        const auto t1 = std::chrono::steady_clock::now();
        core::OpenReport report;
        auto h = core::History::open(path, report);
        std::string error;
        if (h == nullptr || !h->record(entries, nullptr, error)) {
            std::fprintf(stderr, "bench_record: %s%s\n", report.error.c_str(), error.c_str());
            return false;
        }
        // Letting go of the history before the clock is read puts the cost of closing it into the
        // recording time, next to opening and the transaction.
        h.reset();
        const auto t2 = std::chrono::steady_clock::now();
        reading.push_back(ms(t1 - t0));
        recording.push_back(ms(t2 - t1));
    }
    const Spread rd = spread(reading), rc = spread(recording);
    std::printf("%s: reading %d drives %.2f ms (%.2f-%.2f), recording them %.2f ms (%.2f-%.2f), %d rounds\n", what,
                kDrives, rd.median, rd.min, rd.max, rc.median, rc.min, rc.max, count);
    return true;
}

// Adds the database's -wal and -shm companions, which SQLite may keep beside the main file.
uint64_t filesSize(const std::string &path)
{
    uint64_t size = 0;
    for (const char *side : {"", "-wal", "-shm"}) {
        std::error_code ec;
        const auto s = fs::file_size(path + side, ec);
        // On an error file_size returns the largest possible value, so a file that is not there
        // must count as 0 instead of being added.
        size += ec ? 0 : s;
    }
    return size;
}

} // namespace

int main(int argc, char **argv)
{
    // Text that is no number becomes 0 and is raised to 3, as is any smaller count, so spread
    // never sees an empty list.
    const int count = argc > 1 ? std::max(3, std::atoi(argv[1])) : 30;
    // The process ID keeps the folders of two runs at the same time apart.
    const fs::path dir = fs::temp_directory_path() / ("tarnwell-bench-record-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string json = R"({"drives":[)";
    for (int i = 0; i < kDrives; ++i) {
        // Even numbers become nvme and odd ones sata, 13 of each. The since value is kStart
        // written out as a literal, so the two have to change together.
        json += std::string(i > 0 ? "," : "") + R"({"number":)" + std::to_string(i) + R"(,"bus":")" +
                (i % 2 == 0 ? "nvme" : "sata") + R"(","image":"d)" + std::to_string(i) +
                R"(.img","sizeBytes":1048576,"model":"Lab Drive","serial":"S)" + std::to_string(i) +
                R"(","ageing":{"since":1798761600,"percentageUsedPerDay":0.05,"writtenBytesPerDay":3e10}})";
    }
    json += "]}";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the library is asked for the drives.
    std::ofstream((dir / "lab.json").string()) << json;
    setenv("TARNWELL_LAB", (dir / "lab.json").c_str(), 1);

    std::vector<DiskInfo> disks;
    int status = 0;
    // The printed texts name kDrives, so a list of another length would make them untrue.
    if (!core::listDrives(disks, &status) || disks.size() != kDrives) {
        std::fprintf(stderr, "bench_record: the lab lists %zu drives\n", disks.size());
        return 1;
    }
    const std::string fresh = (dir / "fresh.db").string();
    if (!rounds("a new history", fresh, disks, count, kStart)) {
        return 1;
    }

    // A year of five-minute readings, a day a transaction, thinned as recording thins.
    const std::string year = (dir / "year.db").string();
    // Read once and before the clock starts: the generated year is timed without any drive reads
    // except these copies' source.
    const auto base = readAll(disks, kStart);
    const auto g0 = std::chrono::steady_clock::now();
    {
        core::OpenReport report;
        auto h = core::History::open(year, report);
        for (int day = 0; day < 365 && h != nullptr; ++day) {
            // One day holds 288 readings of 26 drives, so 7488 entries go into each record call.
            std::vector<core::History::Entry> entries;
            for (int i = 0; i < 288; ++i) {
                const int64_t t = kStart + day * 86400LL + i * 300;
                for (const auto &b : base) {
                    core::History::Entry e = b;
                    e.reading.time = t;
                    if (e.reading.life) {
                        // Life drops by one every 20 days, 18 in all by day 364, and stops at 0.
                        e.reading.life = std::max(0, *e.reading.life - day / 20);
                    }
                    if (e.reading.temperature) {
                        // Climbs by one with each reading and falls back after twelve, an hourly
                        // sawtooth of 0 to 11 above the base.
                        e.reading.temperature = *e.reading.temperature + (i % 12);
                    }
                    // Grows by 100 MB a reading, 28.8 GB a day. The sum passes the 32-bit range
                    // after 21 readings, hence the LL constants.
                    if (e.reading.hostBytesWritten) {
                        *e.reading.hostBytesWritten += (day * 288LL + i) * 100000000LL;
                    }
                    // Twelve five-minute readings make one hour, so a day adds 24.
                    if (e.reading.powerOnHours) {
                        *e.reading.powerOnHours += (day * 288LL + i) / 12;
                    }
                    entries.push_back(std::move(e));
                }
            }
            std::string error;
            if (!h->record(entries, nullptr, error)) {
                std::fprintf(stderr, "bench_record: %s\n", error.c_str());
                return 1;
            }
        }
    }
    // The block above has ended, so the history is closed: its closing is in the time, and the
    // sizes are taken afterwards.
    const auto g1 = std::chrono::steady_clock::now();
    std::printf("a year of five-minute readings of %d drives: %.1f MB (%.1f MiB) on disk, generated in %.1f s\n",
                kDrives, filesSize(year) / 1e6, filesSize(year) / 1048576.0, ms(g1 - g0) / 1000);
    // Starts 300 seconds after the last generated reading (day 364, reading 287), so the series
    // goes on without a gap or a repeated time.
    if (!rounds("a history of a year", year, disks, count, kStart + 365 * 86400LL)) {
        return 1;
    }
    // The overload with an error code does not throw, so a folder that cannot be removed leaves
    // the exit status at 0.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}
