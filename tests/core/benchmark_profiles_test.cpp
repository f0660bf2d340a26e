// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark's profiles and sizes, where a sustained write's speed fell, and the results kept
// per drive and profile in their JSON file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "benchmark_flow.h"
#include "benchmark_results.h"
#include "benchmark_sustained.h"

namespace bench = core::bench;

namespace {

// Joins label and kind into one string per test, in profile order, so a single EXPECT_EQ checks a
// profile's contents and sequence and a failure prints readable names.
std::vector<std::string> labels(const std::vector<bench::TestShape> &tests)
{
    std::vector<std::string> out;
    for (const bench::TestShape &t : tests) {
        out.push_back(bench::testLabel(t) + " " + bench::testKind(t));
    }
    return out;
}

// Binary mode keeps the bytes exact for comparison. A file that can't be opened yields an empty
// string, the same as an empty file.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(CoreBenchmarkProfiles, eachProfileRunsItsReadsThenItsWrites)
{
    const struct {
        bench::Profile profile;
        bool mixed;
        std::vector<std::string> tests;
    } cases[] = {
        {bench::Profile::Default,
         false,
         {"SEQ1M Q8T1 read", "SEQ1M Q1T1 read", "RND4K Q32T1 read", "RND4K Q1T1 read", "SEQ1M Q8T1 write",
          "SEQ1M Q1T1 write", "RND4K Q32T1 write", "RND4K Q1T1 write"}},
        // The page's four, in the order the page has always shown them.
        {bench::Profile::Peak, false, {"SEQ1M Q8T1 read", "RND4K Q32T1 read", "SEQ1M Q8T1 write", "RND4K Q32T1 write"}},
        {bench::Profile::Real,
         true,
         {"SEQ1M Q1T1 read", "RND4K Q1T1 read", "SEQ1M Q1T1 write", "RND4K Q1T1 write", "RND4K Q32T1 mix 70/30"}},
        {bench::Profile::Nvme,
         false,
         {"SEQ1M Q8T1 read", "SEQ128K Q32T1 read", "RND4K Q32T16 read", "RND4K Q1T1 read", "SEQ1M Q8T1 write",
          "SEQ128K Q32T1 write", "RND4K Q32T16 write", "RND4K Q1T1 write"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(bench::profileName(c.profile));
        EXPECT_EQ(labels(bench::profileTests(c.profile, c.mixed)), c.tests);
        // The zero value may itself equal one of the profiles, so the ASSERT on the return value
        // is needed as well as the comparison after it.
        bench::Profile parsed{};
        ASSERT_TRUE(bench::profileFromName(bench::profileName(c.profile), parsed));
        EXPECT_EQ(parsed, c.profile);
    }
    // Starts from a profile other than Peak, so a parser that stored a result before refusing the
    // capitalised name would be noticed.
    bench::Profile unchanged = bench::Profile::Real;
    EXPECT_FALSE(bench::profileFromName("Peak", unchanged));
    EXPECT_EQ(unchanged, bench::Profile::Real);

    // The peak profile's tests are the classic four, with their command lines.
    const std::vector<bench::TestShape> peak = bench::profileTests(bench::Profile::Peak, false);
    // Ties position i of the profile to position i of kOrder, so reordering either one breaks
    // this. The table above already pins the profile at four tests; an empty list would pass this
    // loop unchecked.
    for (size_t i = 0; i < peak.size(); ++i) {
        EXPECT_EQ(peak[i], bench::shapeOf(bench::kOrder[i])) << i;
        EXPECT_EQ(bench::arguments(peak[i], 42, "/f"), bench::arguments(bench::kOrder[i], 42, "/f")) << i;
    }
    // Index 6 counts from zero through the Nvme row above: four reads, then the third write, RND4K
    // Q32T16.
    const bench::TestShape t16 = bench::profileTests(bench::Profile::Nvme, false)[6];
    // Q32 becomes -o32, T16 becomes -t16 and a pure write -w100; the call's 42 and 3 end up in
    // -A42 and -d3.
    const std::vector<std::string> expected = {"-b4K", "-o32", "-t16", "-W0",  "-S", "-w100", "-r",
                                               "-Z4K", "-ag",  "-d3",  "-A42", "-L", "/f"};
    EXPECT_EQ(bench::arguments(t16, 42, "/f", 3), expected);
    // The mix is appended after the writes, here for Peak too, so back() finds it. Element 5 is
    // the -w slot, as in the list above: 70/30 means 30 % writes. An argument inserted before it
    // would shift the index.
    const bench::TestShape mixed = bench::profileTests(bench::Profile::Peak, true).back();
    EXPECT_EQ(bench::arguments(mixed, 1, "/f")[5], "-w30");
    EXPECT_EQ(bench::testName(mixed), "random mix 70/30");
    // Test 1 uses 128 KiB blocks while MB is decimal: 128 * 1e6 / 131072 = 976.5625, which is 1e6
    // / 1024. Dividing by powers of two is exact in a double, so plain equality holds.
    EXPECT_EQ(bench::toIops(bench::profileTests(bench::Profile::Nvme, false)[1], 128.0), 1e6 / 1024);
}

TEST(CoreBenchmarkProfiles, sizesAndRoom)
{
    // Suffixes are binary, optional and accepted in either case. The last two rows have numbers
    // that fit 64 bits by themselves but overflow once multiplied: 16777216T is 2^24 * 2^40, one
    // past the largest uint64_t.
    const struct {
        const char *text;
        bool ok;
        uint64_t bytes;
    } cases[] = {
        {"1G", true, 1ull << 30},
        {"64m", true, 64ull << 20},
        {"16GiB", true, 16ull << 30},
        {"4096", true, 4096},
        {"0G", false, 0},
        {"", false, 0},
        {"G", false, 0},
        {"1.5G", false, 0},
        {"-1G", false, 0},
        {"1GB", false, 0},
        {"1 G", false, 0},
        {"99999999999999G", false, 0},
        {"16777216T", false, 0} /* 2^64 bytes */,
    };
    for (const auto &c : cases) {
        uint64_t bytes = 0;
        EXPECT_EQ(bench::parseByteSize(c.text, bytes), c.ok) << c.text;
        // For refused text the test makes no demand on what is left in bytes.
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes) << c.text;
        }
    }
    // The classic 1 GiB file needs strictly more than 1 GiB; a larger one more than itself.
    EXPECT_EQ(bench::neededFreeBytes(64), bench::kMinFreeBytes);
    // The argument is in MiB, the result in bytes.
    EXPECT_EQ(bench::neededFreeBytes(4096), 4ull << 30);
    // One volume has exactly the needed 4 GiB and the other a single byte more, so picking index 1
    // proves the comparison is strict.
    VolumeInfo volumes[2] = {};
    volumes[0].totalNumberOfFreeBytes = 4ull << 30;
    volumes[1].totalNumberOfFreeBytes = (4ull << 30) + 1;
    EXPECT_EQ(bench::chooseVolume(volumes, 2, bench::neededFreeBytes(4096)), 1);
    // With the default requirement both volumes qualify, and the first wins although the second
    // has more free space.
    EXPECT_EQ(bench::chooseVolume(volumes, 2), 0);

    // A quarter of the given space, up to a cap: 100 GiB gives 25 GiB, while 1000 GiB would give
    // 250 GiB and is cut to the maximum.
    EXPECT_EQ(bench::defaultSustainedBytes(100ull << 30), 25ull << 30);
    EXPECT_EQ(bench::defaultSustainedBytes(1000ull << 30), bench::kMaxSustainedBytes);
    // A quarter of 4 MiB + 7 bytes is 1 MiB + 1 byte, which is rounded down to 1 MiB.
    EXPECT_EQ(bench::defaultSustainedBytes((4ull << 20) + 7), 1ull << 20); // whole MiB
}

TEST(CoreBenchmarkSustained, theFallIsWhereTheSpeedStaysLow)
{
    // One speed per second, in MB/s. second is the index of the first slow sample and cacheBytes
    // the sum of what was written before it, 18800 MB in the first case; without a fall they are
    // -1 and 0.
    const struct {
        const char *name;
        std::vector<double> speeds;
        bool fell;
        int second;
        uint64_t cacheBytes;
    } cases[] = {
        // A slow first second (the start), 2000 MB/s for 9 more, then 500 MB/s.
        {"cache full after 10 s",
         {800, 2000, 2000, 2000, 2000, 2000, 2000, 2000, 2000, 2000, 500, 480, 510, 500},
         true,
         10,
         static_cast<uint64_t>((800 + 9 * 2000) * 1e6)},
        // One slow second among fast ones is no fall; nor is a dip of two.
        {"dips", {2000, 2000, 2000, 2000, 2000, 2000, 300, 2000, 2000, 300, 300, 2000, 2000, 2000}, false, -1, 0},
        {"steady", std::vector<double>(30, 1500), false, -1, 0},
        {"too short", {2000, 2000, 2000, 500, 500}, false, -1, 0},
        // A drop to 70 % is a slower phase, not a full cache.
        {"mild", {2000, 2000, 2000, 2000, 2000, 2000, 1400, 1400, 1400, 1400}, false, -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bench::SustainedFall fall = bench::findFall(c.speeds);
        EXPECT_EQ(fall.fell, c.fell);
        EXPECT_EQ(fall.second, c.second);
        EXPECT_EQ(fall.cacheBytes, c.cacheBytes);
        // These figures fit medians, not means: the ten samples before the fall average 1880 and
        // the four after it 497.5, yet exactly 2000 and 500 are expected. The slow start and the
        // jitter must not shift them. A second falling case would need its own columns for these
        // values.
        if (c.fell) {
            EXPECT_EQ(fall.before, 2000);
            EXPECT_EQ(fall.after, 500);
        }
    }
}

class CoreBenchmarkResults : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be a writable array, because mkdtemp replaces the X characters in place.
        char name[] = "/tmp/core-bench-results-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        path_ = dir_ + "/results.json";
    }
    void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0); }

    // The writer handed to the keeper. The temporary stream is closed at the end of its statement,
    // so the text is in the file before the keeper carries on.
    static bool write(const std::string &path, const std::string &text, std::string &)
    {
        std::ofstream(path, std::ios::binary) << text;
        return true;
    }
    static bench::KeptRun run(const std::string &drive, const std::string &profile, double mb)
    {
        bench::KeptRun r;
        r.drive = drive;
        r.profile = profile;
        r.time = "2027-01-04T10:00:00Z";
        r.fileMiB = 1024;
        // The comma and space check that a folder name comes back from the JSON file and into the
        // text report unaltered.
        r.folder = "/mnt/a, b";
        bench::KeptTest t;
        t.label = "SEQ1M Q8T1";
        t.kind = "read";
        t.mbPerSecond = mb;
        // Matches 1 MiB blocks with decimal megabytes: 500 MB/s is 500 / 1.048576, about 477 IOPS.
        t.iops = mb / 1.048576;
        r.tests.push_back(t);
        return r;
    }

    std::string dir_;
    std::string path_;
};

TEST_F(CoreBenchmarkResults, theLatestRunOfEachDriveAndProfileIsKept)
{
    bench::JsonFileKeeper keeper(path_, write);
    bench::KeptRun found;
    std::string error;
    // Having no results file yet is not an error: the lookup returns false and leaves the message
    // empty, unlike the damaged file in the next test.
    EXPECT_FALSE(keeper.previous("A 1", "peak", found, error));
    EXPECT_EQ(error, "");
    ASSERT_TRUE(keeper.keep(run("A 1", "peak", 500), error)) << error;
    ASSERT_TRUE(keeper.keep(run("A 1", "real", 100), error)) << error;
    ASSERT_TRUE(keeper.keep(run("B 2", "peak", 900), error)) << error;
    // Same drive and profile as the first run, so it replaces the 500; the two runs kept in
    // between must survive the rewrite.
    ASSERT_TRUE(keeper.keep(run("A 1", "peak", 520), error)) << error;
    ASSERT_TRUE(keeper.previous("A 1", "peak", found, error));
    ASSERT_EQ(found.tests.size(), 1u);
    EXPECT_EQ(found.tests[0].mbPerSecond, 520);
    EXPECT_EQ(found.folder, "/mnt/a, b");
    // found still holds the peak run here, so reading 100 also proves that previous() replaces the
    // old tests instead of appending to them.
    ASSERT_TRUE(keeper.previous("A 1", "real", found, error));
    EXPECT_EQ(found.tests[0].mbPerSecond, 100);
    EXPECT_FALSE(keeper.previous("A 1", "nvme", found, error));

    // Beside the previous run, as text and as CSV, with the same rounding.
    const bench::KeptRun now = run("A 1", "peak", 512.345);
    const bench::KeptRun before = run("A 1", "peak", 500);
    const std::string text = bench::resultsText(now, &before);
    EXPECT_NE(text.find("SEQ1M Q8T1 read: 512.35 MB/s, 489 IOPS; previous run 500.00 MB/s\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Test file: 1024 MiB in /mnt/a, b\n"), std::string::npos) << text;
    EXPECT_EQ(bench::resultsCsv(now, &before),
              "test,kind,MB/s,IOPS,previous MB/s,previous IOPS\nSEQ1M Q8T1,read,512.35,489,500.00,477\n");
    // Without an earlier run the two previous columns stay as empty fields, so the row still has
    // the header's six columns.
    EXPECT_EQ(bench::resultsCsv(now, nullptr),
              "test,kind,MB/s,IOPS,previous MB/s,previous IOPS\nSEQ1M Q8T1,read,512.35,489,,\n");
}

TEST_F(CoreBenchmarkResults, aDamagedFileIsReportedAndMovedAsideNotLost)
{
    bench::JsonFileKeeper keeper(path_, write);
    // Four kinds of damage: JSON cut short, valid JSON with the wrong top-level type, another
    // version number, and a run lacking most of its fields.
    for (const char *damaged : {"{ \"version\": 1, \"runs\": [", "[]", "{\"version\": 2, \"runs\": []}",
                                "{\"version\": 1, \"runs\": [{\"drive\": \"A\"}]}"}) {
        SCOPED_TRACE(damaged);
        // Overwrites the good file that the preceding round's keep() left behind.
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << damaged;
        bench::KeptRun found;
        std::string error;
        EXPECT_FALSE(keeper.previous("A", "peak", found, error));
        EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
        EXPECT_EQ(slurp(path_), damaged); // reading changes nothing
        // Success and a message can come together: keep() returns true and uses error to tell that
        // the old file was set aside. Callers can't take a non-empty error as failure.
        ASSERT_TRUE(keeper.keep(run("A", "peak", 1), error));
        EXPECT_NE(error.find("moved aside"), std::string::npos) << error;
        // From the second round on a .damaged file already exists, so this also checks that the
        // newer damaged text replaces it.
        EXPECT_EQ(slurp(path_ + ".damaged"), damaged);
        ASSERT_TRUE(keeper.previous("A", "peak", found, error)) << error;
    }
    // A write that fails leaves the file as it was and says why.
    bench::JsonFileKeeper failing(path_, [](const std::string &, const std::string &, std::string &why) {
        why = "disk full";
        return false;
    });
    // The last round left a readable file here, so the failure below comes from the writer alone.
    const std::string before = slurp(path_);
    std::string error;
    EXPECT_FALSE(failing.keep(run("B", "peak", 2), error));
    EXPECT_NE(error.find("disk full"), std::string::npos) << error;
    EXPECT_EQ(slurp(path_), before);
}
