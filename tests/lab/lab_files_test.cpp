// SPDX-License-Identifier: GPL-3.0-or-later
// What a lab opens and what it changes. Images, side files and the microcode output are opened only
// as regular files, never through a symbolic link, and never by a path that may have changed since
// it was checked; a missing file is created only inside the lab's folder; an existing image is
// never grown; an erase zeroes the drive's range and nothing past it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lab/lab_drives.h"
#include "platform/sim/lab.h"

using namespace ostra;
using namespace ostra::testing;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t kDriveBytes = 1u << 20;

// Counts writes to watched files and closes after opening them for writing (inotify), which shows
// whether anything opened them so. Only the watched paths' own files are seen.
class WriteWatch {
public:
    explicit WriteWatch(const std::vector<std::string> &paths) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const auto &p : paths) {
            ok_ = ok_ && inotify_add_watch(fd_, p.c_str(), IN_CLOSE_WRITE | IN_MODIFY) >= 0;
        }
    }
    ~WriteWatch() { ::close(fd_); }
    WriteWatch(const WriteWatch &) = delete;
    WriteWatch &operator=(const WriteWatch &) = delete;

    bool ok() const { return fd_ >= 0 && ok_; }
    int writes()
    {
        alignas(inotify_event) char buf[4096];
        ssize_t n = 0;
        while ((n = ::read(fd_, buf, sizeof(buf))) > 0) {
            for (char *p = buf; p < buf + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                count_ += (event->mask & (IN_CLOSE_WRITE | IN_MODIFY)) != 0 ? 1 : 0;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return count_;
    }

private:
    int fd_;
    bool ok_ = true;
    int count_ = 0;
};

// A character device of the test's own: the far end of a pseudo-terminal that nothing else opens.
// It stands for a real device, which a test must never risk opening for writing.
struct OwnCharDevice {
    OwnCharDevice() : master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
            path = ptsname(master);
        }
    }
    ~OwnCharDevice() { ::close(master); }
    int master;
    std::string path;
};

std::string oneSataDrive(const std::string &image, const std::string &extra = "")
{
    return R"({"systemDisk":0,"drives":[{"number":0,"bus":"sata","image":")" + image + R"(","sizeBytes":)" +
           std::to_string(kDriveBytes) + extra + "}]}";
}

std::vector<uint8_t> fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string errorOf(const Backend &backend)
{
    return lab::loadError(backend);
}

// Runs makeLabBackend with its error line kept off the test's output.
std::unique_ptr<Backend> quietLab(const std::string &file)
{
    ::testing::internal::CaptureStderr();
    auto backend = makeLabBackend(file.c_str());
    ::testing::internal::GetCapturedStderr();
    return backend;
}

} // namespace

// Lab files whose image must be refused without creating or changing any file, beside the ones that
// may create their image: inside the lab's folder only, sized sparse to sizeBytes.
TEST(LabFiles, ImagesAreCreatedOnlyInsideTheLabFolderAndNeverGrown)
{
    struct Case {
        const char *name;
        std::function<std::string(const TempLab &lab, const TempLab &outside)> image; // sets up, gives "image"
        std::string message;                                                          // empty: the lab loads
        std::string created; // for a lab that loads: the image file it made, relative to the lab
    };
    const std::string sizeText = std::to_string(kDriveBytes);
    const Case cases[] = {
        {"missing, in the lab's folder", [](const TempLab &, const TempLab &) { return std::string("d0.img"); }, "",
         "d0.img"},
        {"missing, in a sub-folder",
         [](const TempLab &lab, const TempLab &) {
             fs::create_directory(lab.path("sub"));
             return std::string("sub/d0.img");
         },
         "", "sub/d0.img"},
        {"missing, beside the lab's folder",
         [](const TempLab &, const TempLab &outside) {
             return "../" + fs::path(outside.dir()).filename().string() + "/new.img";
         },
         "created only inside the lab's folder", ""},
        {"missing, absolute elsewhere", [](const TempLab &, const TempLab &outside) { return outside.path("new.img"); },
         "created only inside the lab's folder", ""},
        {"dangling link",
         [](const TempLab &lab, const TempLab &outside) {
             fs::create_symlink(outside.path("new.img"), lab.path("dangling.img"));
             return std::string("dangling.img");
         },
         "is not a regular file: it is a symbolic link", ""},
        {"sub-folder that is a link to elsewhere",
         [](const TempLab &lab, const TempLab &outside) {
             fs::create_directory_symlink(outside.dir(), lab.path("away"));
             return std::string("away/new.img");
         },
         "a folder on its way inside the lab's folder is a symbolic link", ""},
        {"existing text file",
         [](const TempLab &lab, const TempLab &) {
             lab.write("notes.txt", std::string("twenty bytes of text"));
             return std::string("notes.txt");
         },
         "notes.txt holds 20 bytes, fewer than sizeBytes " + sizeText, ""},
        {"the lab file itself", [](const TempLab &, const TempLab &) { return std::string("lab.json"); },
         "lab.json holds ", ""},
        {"existing text file elsewhere",
         [](const TempLab &, const TempLab &outside) { return outside.write("notes.txt", std::string("short")); },
         "notes.txt holds 5 bytes", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempLab lab;
        TempLab outside;
        const std::string file = lab.write("lab.json", oneSataDrive(c.image(lab, outside)));
        const uintmax_t labFileSize = fs::file_size(file);

        auto backend = quietLab(file);
        const std::string error = errorOf(*backend);
        if (c.message.empty()) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(backend->listDisks().size(), 1u);
            EXPECT_EQ(fs::file_size(lab.path(c.created)), kDriveBytes);
        } else {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            EXPECT_TRUE(backend->listDisks().empty());
        }
        EXPECT_EQ(fs::file_size(file), labFileSize) << "the lab file was changed";
        EXPECT_FALSE(fs::exists(outside.path("new.img"))) << "a file was created outside the lab's folder";
        if (fs::exists(lab.path("notes.txt"))) {
            EXPECT_EQ(fs::file_size(lab.path("notes.txt")), 20u);
        }
        if (fs::exists(outside.path("notes.txt"))) {
            EXPECT_EQ(fs::file_size(outside.path("notes.txt")), 5u);
        }
    }
}

// The files a lab writes (the activity file, a drive's microcode output) may be none of the files
// it reads or keeps its drives in, however they are named: by another spelling, a hard link, a
// folder reached through a link, or, for a file not made yet, the path it would be made at. Such a
// lab loads no drive, names both fields, and leaves every file as it was, also when it goes.
TEST(LabFiles, OutputFilesThatAreTheLabsOwnFilesAreRefused)
{
    struct Outputs {
        std::string activity; // empty: none
        std::string microcode0;
        std::string microcode1;
    };
    struct Case {
        const char *name;
        std::function<Outputs(const TempLab &lab, const TempLab &outside)> outputs;
        std::string message; // empty: the lab loads
    };
    const auto plain = [](Outputs o) { return [o](const TempLab &, const TempLab &) { return o; }; };
    const Case cases[] = {
        {"activity and microcode of their own", plain({"activity.json", "d0.microcode", "d1.microcode"}), ""},
        {"activity over an image", plain({"d0.img", "", ""}),
         "activityFile: {dir}/d0.img is the same file as drives[0].image"},
        {"activity over the second drive's image, spelt otherwise", plain({"./sub/../d1.img", "", ""}),
         "is the same file as drives[1].image ({dir}/d1.img)"},
        {"activity over the lab file", plain({"lab.json", "", ""}),
         "activityFile: {dir}/lab.json is the same file as the lab file"},
        {"activity over a hard link of the lab file",
         [](const TempLab &lab, const TempLab &) {
             fs::create_hard_link(lab.path("lab.json"), lab.path("also.json"));
             return Outputs{"also.json", "", ""};
         },
         "activityFile: {dir}/also.json is the same file as the lab file"},
        {"activity through a link to the lab's folder",
         [](const TempLab &lab, const TempLab &outside) {
             fs::create_directory_symlink(lab.dir(), outside.path("here"));
             return Outputs{outside.path("here/d0.img"), "", ""};
         },
         "is the same file as drives[0].image"},
        {"activity over the identify file", plain({"d0.identify", "", ""}), "is the same file as drives[0].identify"},
        {"activity over the S.M.A.R.T. file", plain({"d0.smart", "", ""}), "is the same file as drives[0].smart"},
        {"activity over a log", plain({"d0.devstat", "", ""}), "is the same file as drives[0].logs.0x04"},
        {"activity over the vendor information", plain({"d0.info", "", ""}),
         "is the same file as drives[0].vendor.infoBlock"},
        {"activity over the security passwords", plain({"d0.img.security", "", ""}),
         "is the same file as drives[0].image's security file"},
        {"microcode over its own image", plain({"", "d0.img", ""}),
         "drives[0].vendor.microcodeOut: {dir}/d0.img is the same file as drives[0].image"},
        {"microcode over a hard link of the image",
         [](const TempLab &lab, const TempLab &) {
             fs::create_hard_link(lab.path("d0.img"), lab.path("d0.microcode"));
             return Outputs{"", "d0.microcode", ""};
         },
         "drives[0].vendor.microcodeOut: {dir}/d0.microcode is the same file as drives[0].image"},
        {"microcode over the other drive's image", plain({"", "", "d0.img"}),
         "drives[1].vendor.microcodeOut: {dir}/d0.img is the same file as drives[0].image"},
        {"two drives' microcode in one missing file", plain({"", "same.microcode", "./same.microcode"}),
         "drives[1].vendor.microcodeOut: {dir}/./same.microcode is the same file as drives[0].vendor.microcodeOut"},
        {"activity in the microcode's missing file", plain({"d0.microcode", "d0.microcode", ""}),
         "activityFile: {dir}/d0.microcode is the same file as drives[0].vendor.microcodeOut"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempLab lab;
        TempLab outside;
        fs::create_directory(lab.path("sub"));
        lab.write("d0.img", std::vector<uint8_t>(kDriveBytes, 0x5A));
        lab.write("d1.img", std::vector<uint8_t>(kDriveBytes, 0xA5));
        lab.write("d0.identify", std::vector<uint8_t>(512, 1));
        lab.write("d0.smart", std::vector<uint8_t>(512, 2));
        lab.write("d0.devstat", std::vector<uint8_t>(512, 3));
        lab.write("d0.info", std::vector<uint8_t>(4096, 4));
        lab.write("d0.img.security", std::vector<uint8_t>(64, 5));
        lab.write("lab.json", std::string("{}"));
        const Outputs out = c.outputs(lab, outside);
        const auto vendor = [](const std::string &extra, const std::string &microcode) {
            return R"("vendor":{)" + extra + (microcode.empty() ? "" : R"("microcodeOut":")" + microcode + "\"") + "}";
        };
        const std::string file = lab.write(
            "lab.json",
            R"({)" + (out.activity.empty() ? std::string() : R"("activityFile":")" + out.activity + R"(",)") +
                R"("drives":[{"bus":"sata","image":"d0.img","sizeBytes":)" + std::to_string(kDriveBytes) +
                R"(,"identify":"d0.identify","smart":"d0.smart","logs":{"0x04":"d0.devstat"},)" +
                vendor(R"("infoBlock":"d0.info")" + std::string(out.microcode0.empty() ? "" : ","), out.microcode0) +
                R"(},{"bus":"sata","image":"d1.img","sizeBytes":)" + std::to_string(kDriveBytes) + "," +
                vendor("", out.microcode1) + "}]}");
        std::map<std::string, std::vector<uint8_t>> before;
        for (const auto &entry : fs::directory_iterator(lab.dir())) {
            if (entry.is_regular_file()) {
                before[entry.path().string()] = fileBytes(entry.path().string());
            }
        }
        {
            auto backend = quietLab(file);
            const std::string error = errorOf(*backend);
            if (c.message.empty()) {
                EXPECT_EQ(error, "");
                EXPECT_EQ(backend->listDisks().size(), 2u);
                continue;
            }
            std::string message = c.message;
            if (const size_t at = message.find("{dir}"); at != std::string::npos) {
                message.replace(at, 5, fs::canonical(lab.dir()).string());
            }
            EXPECT_EQ(error.rfind("lab " + file + ": ", 0), 0u) << error;
            EXPECT_NE(error.find(message), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
            EXPECT_TRUE(backend->listDisks().empty());
        }
        for (const auto &[path, bytes] : before) {
            EXPECT_EQ(fileBytes(path), bytes) << path << " was changed";
        }
        EXPECT_FALSE(fs::exists(lab.path("same.microcode")));
    }
}

// The microcode output gets the checks of an image when the lab loads: a device, a FIFO (which
// would hang the update inside the drive's lock), a folder, a link or a place outside the lab's
// folder makes the lab unusable before anything is opened.
TEST(LabFiles, MicrocodeOutputMustBeARegularFileInTheLab)
{
    OwnCharDevice device;
    ASSERT_FALSE(device.path.empty()) << "no pseudo-terminal for a stand-in device";
    struct Case {
        const char *name;
        std::function<std::string(const TempLab &lab, const TempLab &outside)> out;
        std::string message;
    };
    const Case cases[] = {
        {"a character device", [&](const TempLab &, const TempLab &) { return device.path; },
         "is not a regular file: it is a character device"},
        {"a link to a device",
         [&](const TempLab &lab, const TempLab &) {
             fs::create_symlink(device.path, lab.path("dev.microcode"));
             return std::string("dev.microcode");
         },
         "is not a regular file: it is a symbolic link"},
        {"a FIFO",
         [](const TempLab &lab, const TempLab &) {
             ::mkfifo(lab.path("fifo.microcode").c_str(), 0600);
             return std::string("fifo.microcode");
         },
         "is not a regular file: it is a FIFO"},
        {"a folder",
         [](const TempLab &lab, const TempLab &) {
             fs::create_directory(lab.path("adir"));
             return std::string("adir");
         },
         "is not a regular file: it is a directory"},
        {"a link to a file elsewhere",
         [](const TempLab &lab, const TempLab &outside) {
             fs::create_symlink(outside.write("target.bin", std::string("keep")), lab.path("out.microcode"));
             return std::string("out.microcode");
         },
         "is not a regular file: it is a symbolic link"},
        {"missing, outside the lab's folder",
         [](const TempLab &, const TempLab &outside) { return outside.path("new.microcode"); },
         "created only inside the lab's folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempLab lab;
        TempLab outside;
        const std::string out = c.out(lab, outside);
        const std::string file =
            lab.write("lab.json", oneSataDrive("d0.img", R"(,"vendor":{"microcodeOut":")" + out + R"("})"));
        WriteWatch watch({device.path});
        ASSERT_TRUE(watch.ok());

        auto backend = quietLab(file);
        const std::string error = errorOf(*backend);
        EXPECT_NE(error.find("drives[0].vendor.microcodeOut: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(backend->listDisks().empty());
        EXPECT_EQ(watch.writes(), 0) << "the device was opened for writing";
        EXPECT_FALSE(fs::exists(outside.path("new.microcode")));
        if (fs::exists(outside.path("target.bin"))) {
            EXPECT_EQ(fileBytes(outside.path("target.bin")), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
        }
    }
}

// A microcode output that turns into something else after the lab loaded is refused by the
// download itself, without waiting on a FIFO and without writing through a link; once it is a
// plain missing path again, the download creates it.
TEST(LabFiles, MicrocodeDownloadOpensOnlyARegularFile)
{
    OwnCharDevice device;
    ASSERT_FALSE(device.path.empty());
    TempLab lab;
    TempLab outside;
    const std::string target = outside.write("target.bin", std::string("keep"));
    const std::string out = lab.path("d0.microcode");
    const std::string file =
        lab.write("lab.json", oneSataDrive("d0.img", R"(,"vendor":{"microcodeOut":"d0.microcode"})"));
    setBackendForTesting(makeLabBackend(file.c_str()));
    ASSERT_EQ(lab::loadError(), "");
    DEVICE_HANDLE h = OSTRA_INVALID_HANDLE;
    uint32_t slot = 0;
    ASSERT_EQ(os_openhandle("\\\\.\\PHYSICALDRIVE0", &h, &slot), ST_OK);
    const auto download = [&]() {
        std::vector<uint8_t> block(512, 0x5A);
        AtaCmd cmd = ataCommand(0x92, 0x03, 1, 0, 0, 0);
        return os_writeatacommand(h, &slot, kCommandTimeoutSec, &cmd, sizeof(cmd), block.data(), 512);
    };

    struct Swap {
        const char *name;
        std::function<void()> make;
    };
    int reader = -1;
    const Swap swaps[] = {
        {"a FIFO with a reader",
         [&] {
             ::mkfifo(out.c_str(), 0600);
             reader = ::open(out.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         }},
        {"a FIFO without a reader", [&] { ::mkfifo(out.c_str(), 0600); }},
        {"a link to a file elsewhere", [&] { fs::create_symlink(target, out); }},
        {"a link to a device", [&] { fs::create_symlink(device.path, out); }},
    };
    for (const auto &s : swaps) {
        SCOPED_TRACE(s.name);
        s.make();
        WriteWatch watch({device.path, target, out});
        ASSERT_TRUE(watch.ok());
        auto pending = std::async(std::launch::async, download);
        const bool prompt = pending.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
        EXPECT_TRUE(prompt) << "the download waits on the FIFO";
        // A reader lets a download that waits on the FIFO go on, so that the test ends either way.
        const int release = prompt ? -1 : ::open(out.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_EQ(pending.get(), ERR_DEVICE);
        if (release >= 0) {
            ::close(release);
        }
        EXPECT_EQ(watch.writes(), 0);
        EXPECT_EQ(fileBytes(target), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
        if (reader >= 0) {
            ::close(reader);
            reader = -1;
        }
        fs::remove(out);
    }
    EXPECT_EQ(download(), ST_OK);
    EXPECT_EQ(fileBytes(out), std::vector<uint8_t>(512, 0x5A));
    os_closehandle(h, nullptr);
    setBackendForTesting(nullptr);
}

// The image is swapped, in a loop, between a regular file, a link to a file outside the lab and a
// link to a device while labs are loaded from it: neither link target is ever opened for writing,
// and the labs that do load use the regular file.
TEST(LabFiles, ImageSwappedUnderTheLabNeverLeadsElsewhere)
{
    OwnCharDevice device;
    ASSERT_FALSE(device.path.empty());
    TempLab lab;
    TempLab outside;
    const std::string outsideImage = outside.write("outside.img", std::vector<uint8_t>(kDriveBytes, 0x11));
    lab.write("real.img", std::vector<uint8_t>(kDriveBytes, 0));
    const std::string image = lab.path("d0.img");
    fs::copy_file(lab.path("real.img"), image);
    const std::string file = lab.write("lab.json", oneSataDrive("d0.img"));
    WriteWatch watch({device.path, outsideImage});
    ASSERT_TRUE(watch.ok());

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const std::string next = lab.path("next");
        for (unsigned i = 0; !stop; ++i) {
            switch (i % 3) {
            case 0:
                ::link(lab.path("real.img").c_str(), next.c_str());
                break;
            case 1:
                ::symlink(outsideImage.c_str(), next.c_str());
                break;
            default:
                ::symlink(device.path.c_str(), next.c_str());
                break;
            }
            ::rename(next.c_str(), image.c_str());
        }
    });
    int loaded = 0;
    int refused = 0;
    const auto start = std::chrono::steady_clock::now();
    ::testing::internal::CaptureStderr();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1500)) {
        auto backend = makeLabBackend(file.c_str());
        (lab::loadError(*backend).empty() ? loaded : refused) += 1;
    }
    ::testing::internal::GetCapturedStderr();
    stop = true;
    swapper.join();

    EXPECT_GT(loaded + refused, 100);
    EXPECT_GT(refused, 0) << "the swaps were never seen";
    EXPECT_EQ(watch.writes(), 0) << "a link target was opened for writing";
    EXPECT_EQ(fs::file_size(outsideImage), kDriveBytes);
}

// Secure erase and NVMe format zero the drive's range; an image longer than the drive keeps its
// tail and its length, as opening it does.
TEST(LabFiles, EraseZeroesTheDrivesRangeOnly)
{
    struct Case {
        const char *name;
        const char *bus;
        std::function<int(DEVICE_HANDLE)> erase;
    };
    const Case cases[] = {
        {"ATA secure erase", "sata",
         [](DEVICE_HANDLE h) {
             std::vector<uint8_t> buffer(512, 0);
             int st = ostra_scsi_ata_translation_security_user(h, 0xF1, buffer.data(), 512, 30);
             st = st != ST_OK ? st : ostra_scsi_ata_translation_security_erase_perpare(h, buffer.data(), 512);
             return st != ST_OK ? st : ostra_scsi_ata_translation_security_user(h, 0xF4, buffer.data(), 512, 30);
         }},
        {"NVMe format", "nvme", [](DEVICE_HANDLE h) { return ostra_opnvme_admin_formatnvme(h, nullptr, 0); }},
    };
    constexpr size_t kTailBytes = 8192;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempLab lab;
        std::vector<uint8_t> content(kDriveBytes + kTailBytes, 0x33);
        std::fill(content.begin() + kDriveBytes, content.end(), 0x7E);
        const std::string image = lab.write("d0.img", content);
        const std::string file =
            lab.write("lab.json", R"({"systemDisk":0,"drives":[{"number":0,"bus":")" + std::string(c.bus) +
                                      R"(","image":"d0.img","sizeBytes":)" + std::to_string(kDriveBytes) + "}]}");
        setBackendForTesting(makeLabBackend(file.c_str()));
        DEVICE_HANDLE h = OSTRA_INVALID_HANDLE;
        ASSERT_EQ(ostra_open_file("\\\\.\\PHYSICALDRIVE0", &h), ST_OK);
        EXPECT_EQ(c.erase(h), ST_OK);
        ostra_close_file(h);
        setBackendForTesting(nullptr);

        const std::vector<uint8_t> after = fileBytes(image);
        ASSERT_EQ(after.size(), content.size());
        EXPECT_TRUE(std::all_of(after.begin(), after.begin() + kDriveBytes, [](uint8_t b) { return b == 0; }));
        EXPECT_TRUE(std::all_of(after.begin() + kDriveBytes, after.end(), [](uint8_t b) { return b == 0x7E; }));
    }
}
