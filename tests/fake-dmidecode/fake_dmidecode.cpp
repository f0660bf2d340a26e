// SPDX-License-Identifier: GPL-3.0-or-later
// Stand-in dmidecode for the host-information tests. The scenario is the name it is started
// under (the tests link it as "normal", "long", "failvendor", "emptyvendor", "failing", "hang"):
//   normal       a board whose serial is "Not Specified", two processors, two memory devices
//   long         every answer longer than the field it goes to
//   failvendor   as normal, but "-s bios-vendor" fails (message on stderr, exit 1)
//   emptyvendor  as normal, but "-s bios-vendor" prints nothing and exits 0
//   failing      every query prints the header and exits 1, as without the rights to read SMBIOS
//   hang         never answers
//   grandchild   as normal, but first starts a process that keeps standard output open for 30 s
//                (as a wrapper's leftover would) and writes its pid to grandchild.pid beside itself
//   hanggrandchild  the same leftover, and never answers
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/types.h>
#include <unistd.h>

namespace {

const char *kProcessorDump = "# dmidecode 3.4\n"
                             "Getting SMBIOS data from sysfs.\n"
                             "SMBIOS 3.3.0 present.\n"
                             "\n"
                             "Handle 0x0004, DMI type 4, 48 bytes\n"
                             "Processor Information\n"
                             "\tSocket Designation: CPU0\n"
                             "\tVersion: Example Octa Processor 3.4GHz\n"
                             "\tCurrent Speed: 3400 MHz\n"
                             "\tCore Count: 8\n"
                             "\tThread Count: 16\n"
                             "\n"
                             "Handle 0x0005, DMI type 4, 48 bytes\n"
                             "Processor Information\n"
                             "\tSocket Designation: CPU1\n"
                             "\tVersion: Example Octa Processor 3.4GHz\n"
                             "\tCurrent Speed: 3400 MHz\n"
                             "\tCore Count: 8\n"
                             "\tThread Count: 16\n"
                             "\n";

const char *kMemoryDump = "# dmidecode 3.4\n"
                          "Getting SMBIOS data from sysfs.\n"
                          "SMBIOS 3.3.0 present.\n"
                          "\n"
                          "Handle 0x0010, DMI type 17, 92 bytes\n"
                          "Memory Device\n"
                          "\tSize: 16 GB\n"
                          "\tSpeed: 3200 MT/s\n"
                          "\tManufacturer: Example Memory\n"
                          "\tSerial Number: 0000A1B2\n"
                          "\tPart Number: EXM-16G-3200\n"
                          "\n"
                          "Handle 0x0011, DMI type 17, 92 bytes\n"
                          "Memory Device\n"
                          "\tSize: No Module Installed\n"
                          "\n";

std::string answer(const std::string &query)
{
    if (query == "baseboard-product-name") {
        return "TB-100 Test Board\n";
    }
    if (query == "baseboard-serial-number") {
        return "Not Specified\n";
    }
    if (query == "baseboard-version") {
        return "1.0\n";
    }
    if (query == "bios-version") {
        return "F12\n";
    }
    if (query == "bios-release-date") {
        return "05/12/2023\n";
    }
    if (query == "bios-vendor") {
        return "Example Firmware Inc.\n";
    }
    if (query == "processor-version") {
        return "Example Octa Processor 3.4GHz\nExample Octa Processor 3.4GHz\n";
    }
    if (query == "processor-frequency") {
        return "3400 MHz\n3400 MHz\n";
    }
    if (query == "processor") {
        return kProcessorDump;
    }
    if (query == "memory") {
        return kMemoryDump;
    }
    return "";
}

} // namespace

int main(int argc, char **argv)
{
    const char *slash = std::strrchr(argv[0], '/');
    const std::string scenario = slash != nullptr ? slash + 1 : argv[0];
    if (argc != 3 || (std::strcmp(argv[1], "-s") != 0 && std::strcmp(argv[1], "-t") != 0)) {
        std::fprintf(stderr, "usage: %s -s KEYWORD | -t TYPE\n", argv[0]);
        return 2;
    }
    const std::string query = argv[2];

    if (scenario == "grandchild" || scenario == "hanggrandchild") {
        const pid_t leftover = fork();
        if (leftover == 0) {
            sleep(30);
            _exit(0);
        }
        const std::string dir =
            slash != nullptr ? std::string(argv[0], static_cast<std::size_t>(slash - argv[0])) : ".";
        if (FILE *f = std::fopen((dir + "/grandchild.pid").c_str(), "w")) {
            std::fprintf(f, "%d\n", static_cast<int>(leftover));
            std::fclose(f);
        }
    }
    if (scenario == "hang" || scenario == "hanggrandchild") {
        for (;;) {
            pause();
        }
    }
    if (scenario == "failing") {
        std::fputs("# dmidecode 3.4\nScanning /dev/mem for entry point.\n", stdout);
        std::fputs("/dev/mem: Permission denied\n", stderr);
        return 1;
    }
    if (query == "bios-vendor" && scenario == "failvendor") {
        std::fputs("/sys/firmware/dmi/tables/DMI: Permission denied\n", stderr);
        return 1;
    }
    if (query == "bios-vendor" && scenario == "emptyvendor") {
        return 0;
    }
    if (scenario == "long") {
        // 20000 bytes: longer than every field and than the tool buffer, so the reader must drain.
        std::string text;
        for (int i = 0; text.size() < 20000; ++i) {
            text += "line " + std::to_string(i) + " of a very long " + query + " answer\n";
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    const std::string text = answer(query);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
