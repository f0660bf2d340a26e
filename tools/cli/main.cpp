// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwell-cli [--json] [--lab FILE] COMMAND [ARGS]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli.h"
#include "platform.h"
#include "tarnwell_version.h"

namespace cli {

FILE *out()
{
    return stdout;
}

} // namespace cli

namespace {

// The library's lines (its progress, and errors and warnings that repeat in its own terms what the
// command says clearly) reach the terminal only with --verbose, where the library writes them to
// standard error itself.
void dropLibraryLine(const char *, void *) {}

// A lab file that cannot be used ends every command with one line, as a missing one does.
bool labUsable()
{
    const char *lab = std::getenv("TARNWELL_LAB");
    if (lab == nullptr || lab[0] == '\0') {
        return true;
    }
    char why[1024] = {};
    if (ostra_get_lab_error(why, sizeof(why)) == ST_OK) {
        return true;
    }
    std::fprintf(stderr, "tarnwell-cli: %s\n", why);
    return false;
}

// The command's output must have reached standard output: a full disk or a closed pipe is a
// failure, not a success with the output lost.
bool outputWritten(FILE *to)
{
    const bool flushed = std::fflush(to) == 0;
    const int err = errno;
    if (flushed && std::ferror(to) == 0) {
        return true;
    }
    // An earlier failed write leaves only the stream's error flag.
    std::fprintf(stderr, "tarnwell-cli: cannot write the output: %s\n", std::strerror(flushed ? EIO : err));
    return false;
}

const cli::Command kCommands[] = {
    {"list", "", "every drive with its identity, size, health, remaining life and temperature", cli::cmdList},
    {"info", "N", "drive N with its features, transfer mode, WWN and volumes", cli::cmdInfo},
    {"smart", "N [--xlsx FILE]", "the S.M.A.R.T. attribute table of drive N, also as an Excel workbook", cli::cmdSmart},
    {"sysinfo", "[--xlsx FILE]",
     "operating system, user, host name, mainboard, BIOS, processor and memory, also as an Excel workbook",
     cli::cmdSysinfo},
    {"firmware-log", "N [--offset O] [--sectors S] --out FILE", "the firmware log of maker drive N into FILE",
     cli::cmdFirmwareLog},
    {"update", "N IMAGE [--fw REV] --yes", "write the firmware IMAGE to maker drive N", cli::cmdUpdate},
    {"bench", "N [--profile default|peak|real|nvme] [--mixed] [--size 1G] [--runs R] [--sustained SIZE|auto] [--json]",
     "the program's benchmark of drive N (profile peak unless told), or its sustained write: a test file on its "
     "first volume with room",
     cli::cmdBench},
    {"erase", "N --yes",
     "securely erase every byte of drive N (ATA security erase; NVMe sanitize or format); not the system disk",
     cli::cmdErase},
    {"clone", "--source N --target M --mode system|whole [--verify] --yes",
     "copy the partitions of drive N onto drive M at the same sectors (destroys drive M's contents)", cli::cmdClone},
    {"metrics", "[--out FILE]",
     "every drive's health in the Prometheus text format; --out replaces FILE atomically (node exporter)",
     cli::cmdMetrics},
};

// The commands that change a disk or create files: a stop signal must not end them half-way.
bool changesDisk(const std::string &command)
{
    for (const char *name : {"clone", "erase", "bench", "update"}) {
        if (command == name) {
            return true;
        }
    }
    return false;
}

void usage(FILE *to)
{
    std::fprintf(to, "usage: tarnwell-cli [--json] [--lab FILE] [--verbose] COMMAND [ARGS]\n"
                     "       tarnwell-cli --version\n\n"
                     "  --json      print one JSON document\n"
                     "  --verbose   show the library's progress lines on standard error\n"
                     "  --lab FILE  use the virtual lab FILE instead of this machine's drives\n"
                     "              (the same as setting TARNWELL_LAB=FILE)\n"
                     "  --version   print the release and exit\n\ncommands:\n");
    for (const auto &c : kCommands) {
        const std::string call = std::string(c.name) + (c.usage[0] != '\0' ? " " : "") + c.usage;
        std::fprintf(to, "  %-10s  %s\n", call.c_str(), c.summary);
    }
    std::fprintf(to, "\nexit status: 0 everything worked, 1 some drive or step failed, 2 usage error\n");
}

} // namespace

int main(int argc, char **argv)
{
    cli::Options options;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string opt = argv[i];
        if (opt == "--json") {
            options.json = true;
        } else if (opt == "--lab") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tarnwell-cli: --lab needs a lab file\n");
                return cli::kExitUsage;
            }
            const char *lab = argv[++i];
            if (const int err = cli::platform::readError(lab)) {
                std::fprintf(stderr, "tarnwell-cli: cannot read the lab file %s: %s\n", lab, std::strerror(err));
                return cli::kExitUsage;
            }
            // Read by the library when it first chooses its backend, so before any library call.
            if (!cli::platform::setEnvironment("TARNWELL_LAB", lab)) {
                std::fprintf(stderr, "tarnwell-cli: cannot use the lab file %s: %s\n", lab, std::strerror(errno));
                return cli::kExitUsage;
            }
        } else if (opt == "--verbose") {
            options.verbose = true;
        } else if (opt == "--version") {
            std::printf("tarnwell-cli %s\n", TARNWELL_VERSION);
            return outputWritten(stdout) ? cli::kExitOk : cli::kExitFailed;
        } else if (opt == "--help" || opt == "-h") {
            usage(stdout);
            return outputWritten(stdout) ? cli::kExitOk : cli::kExitFailed;
        } else {
            std::fprintf(stderr, "tarnwell-cli: unknown option %s\n\n", opt.c_str());
            usage(stderr);
            return cli::kExitUsage;
        }
    }
    if (i >= argc) {
        usage(stderr);
        return cli::kExitUsage;
    }
    const std::string name = argv[i];
    // Before any other thread exists, and kept until the command's last word has been written.
    const std::shared_ptr<void> stopSignals =
        changesDisk(name) ? cli::platform::holdStopSignals(name.c_str()) : nullptr;
    if (!options.verbose) {
        ostra_set_log_handler(dropLibraryLine, nullptr);
    }
    if (!labUsable()) {
        return cli::kExitUsage;
    }
    const cli::Args args(argv + i + 1, argv + argc);
    for (const auto &c : kCommands) {
        if (name == c.name) {
            const int code = c.run(options, args);
            if (!outputWritten(cli::out())) {
                return code == cli::kExitOk ? cli::kExitFailed : code;
            }
            return code;
        }
    }
    std::fprintf(stderr, "tarnwell-cli: unknown command %s\n\n", name.c_str());
    usage(stderr);
    return cli::kExitUsage;
}
