// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwell-cli [GLOBAL OPTIONS] COMMAND [ARGS]: the global options, the command table and the exit.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <memory>
#include <string>
#include <vector>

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
    cli::say("%s", why);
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
    cli::say("cannot write the output: %s", std::strerror(flushed ? EIO : err));
    return false;
}

int cmdHelp(const cli::Options &options, const cli::Args &args);

const cli::Command kCommands[] = {
    {"help", "[COMMAND]", "this help, or the help of one command with its options", cmdHelp},
    {"list", "", "every drive with its identity, size, health, remaining life and temperature", cli::cmdList},
    {"info", "DRIVE", "the drive with its features, transfer mode, WWN and volumes", cli::cmdInfo},
    {"smart", "DRIVE [--xlsx FILE]", "the S.M.A.R.T. attribute table of the drive, also as an Excel workbook",
     cli::cmdSmart},
    {"sysinfo", "[--xlsx FILE]",
     "operating system, user, host name, mainboard, BIOS, processor and memory, also as an Excel workbook",
     cli::cmdSysinfo},
    {"firmware-log", "DRIVE [--offset O] [--sectors S] --out FILE", "the firmware log of a maker drive into FILE",
     cli::cmdFirmwareLog},
    {"update", "DRIVE IMAGE [--fw REV] --yes", "write the firmware IMAGE to a maker drive", cli::cmdUpdate},
    {"bench", "DRIVE [--profile default|peak|real|nvme] [--mixed] [--size 1G] [--runs R] [--sustained SIZE|auto]",
     "the program's benchmark of the drive (profile peak unless told), or its sustained write: a test file on its "
     "first volume with room",
     cli::cmdBench},
    {"erase", "DRIVE --yes",
     "securely erase every byte of the drive (ATA security erase; NVMe sanitize or format); not the system disk",
     cli::cmdErase},
    {"clone", "--source DRIVE --target DRIVE --mode system|whole [--verify] [--freeze|--live] --yes",
     "copy the partitions of the source onto the target at the same sectors (destroys the target's contents)",
     cli::cmdClone},
    {"metrics", "[--out FILE] [--history FILE]",
     "every drive's health in the Prometheus text format; --out replaces FILE atomically (node exporter)",
     cli::cmdMetrics},
    {"record", "[--db FILE]", "keep a reading of every drive in the drive history (/var/lib/tarnwell/history.db)",
     cli::cmdRecord},
    {"history", "N [--since DATE] [--db FILE] [--json | --csv]",
     "drive N's kept readings, what changed and when its life runs out at this rate", cli::cmdHistory},
    {"selftest", "N|all [short|extended|conveyance [--wait] | abort]",
     "the self-tests drive N offers, a running one and its log; start one (--wait: to its result) or abort it; "
     "all: start one on every drive that offers it",
     cli::cmdSelftest},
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
    std::fprintf(to, "usage: tarnwell-cli [GLOBAL OPTIONS] COMMAND [ARGS]\n"
                     "       tarnwell-cli help COMMAND | COMMAND --help\n"
                     "       tarnwell-cli -V | --version\n\n"
                     "A DRIVE is a number from list, a /dev path (/dev/sda, /dev/nvme0n1) or a\n"
                     "/dev/disk/by-id path; lab drives also by their lab names.\n\n"
                     "global options (before or after the command):\n"
                     "  -j, --json        print one JSON object (errors included)\n"
                     "  -v, --verbose     show the library's progress lines on standard error\n"
                     "  --lab=FILE        use the virtual lab FILE instead of this machine's drives\n"
                     "                    (the same as setting TARNWELL_LAB=FILE)\n"
                     "  -V, --version     print the release and exit\n"
                     "  -h, --help        print this help and exit\n"
                     "  --                end of the options: what follows is an argument\n\ncommands:\n");
    for (const auto &c : kCommands) {
        const std::string call = std::string(c.name) + (c.usage[0] != '\0' ? " " : "") + c.usage;
        std::fprintf(to, "  %s\n      %s\n", call.c_str(), c.summary);
    }
    std::fprintf(to, "\nexit status (0 when all went well, else the sum of these bits):\n");
    for (const cli::ExitBit &b : cli::exitBits()) {
        std::fprintf(to, "  %-3d  %s\n", b.bit, b.meaning);
    }
}

int cmdHelp(const cli::Options &options, const cli::Args &args)
{
    if (args.empty()) {
        usage(cli::out());
        cli::answerIsText();
        return cli::kExitOk;
    }
    const cli::Command *c = args.size() == 1 ? cli::findCommand(args[0]) : nullptr;
    if (c == nullptr || c->run == cmdHelp) {
        cli::say("help: %s is not a command (see tarnwell-cli --help)", args[0].c_str());
        return cli::kExitUsage;
    }
    return c->run(options, {"--help"});
}

enum GlobalOption { kJson = 'j', kVerbose = 'v', kVersion = 'V', kHelp = 'h', kLab = 1000 };

const struct option kGlobalOptions[] = {
    {"json", no_argument, nullptr, kJson},       {"verbose", no_argument, nullptr, kVerbose},
    {"version", no_argument, nullptr, kVersion}, {"help", no_argument, nullptr, kHelp},
    {"lab", required_argument, nullptr, kLab},   {nullptr, 0, nullptr, 0},
};

// What the global options ask for, wherever they stand.
struct Globals {
    cli::Options options;
    std::string lab;
    bool labGiven = false;
    bool version = false;
    bool help = false;
};

// The global options behind the command's name, taken out of its arguments (up to a "--", which
// stays for the command). False after a message when one is wrong.
bool takeGlobals(std::vector<std::string> &args, Globals &g)
{
    std::vector<std::string> left;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--") {
            left.insert(left.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        if (a == "--json" || a == "-j") {
            g.options.json = true;
        } else if (a == "--verbose" || a == "-v") {
            g.options.verbose = true;
        } else if (a == "--lab") {
            if (i + 1 >= args.size()) {
                cli::say("--lab needs a lab file");
                return false;
            }
            g.lab = args[++i];
            g.labGiven = true;
        } else if (a.rfind("--lab=", 0) == 0) {
            g.lab = a.substr(6);
            g.labGiven = true;
        } else {
            left.push_back(a);
        }
    }
    args = left;
    return true;
}

// Sets the lab up; false after a message when it cannot be used.
bool useLab(const std::string &lab)
{
    if (lab.empty()) {
        cli::say("--lab needs a lab file");
        return false;
    }
    if (const int err = cli::platform::readError(lab.c_str())) {
        cli::say("cannot read the lab file %s: %s", lab.c_str(), std::strerror(err));
        return false;
    }
    // Read by the library when it first chooses its backend, so before any library call.
    if (!cli::platform::setEnvironment("TARNWELL_LAB", lab.c_str())) {
        cli::say("cannot use the lab file %s: %s", lab.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// Runs the command line; the exit status. stopSignals is held until the last word is written.
int run(int argc, char **argv, Globals &g, std::shared_ptr<void> &stopSignals)
{
    int c = 0;
    // '+': the options before the command only; the command's own follow it.
    while ((c = getopt_long(argc, argv, "+:jvVh", kGlobalOptions, nullptr)) != -1) {
        switch (c) {
        case kJson:
            g.options.json = true;
            break;
        case kVerbose:
            g.options.verbose = true;
            break;
        case kVersion:
            g.version = true;
            break;
        case kHelp:
            g.help = true;
            break;
        case kLab:
            g.lab = optarg;
            g.labGiven = true;
            break;
        case ':':
            cli::say("%s needs a value", argv[optind - 1]);
            return cli::kExitUsage;
        default:
            if (optopt != 0) {
                cli::say("unknown option -%c (see tarnwell-cli --help)", optopt);
            } else {
                cli::say("unknown option %s (see tarnwell-cli --help)", argv[optind - 1]);
            }
            return cli::kExitUsage;
        }
    }
    if (g.version) {
        std::fprintf(cli::out(), "tarnwell-cli %s\n", TARNWELL_VERSION);
        cli::answerIsText();
        return cli::kExitOk;
    }
    if (g.help) {
        usage(cli::out());
        cli::answerIsText();
        return cli::kExitOk;
    }
    if (optind >= argc) {
        cli::say("no command given (see tarnwell-cli --help)");
        return cli::kExitUsage;
    }
    const std::string name = argv[optind];
    std::vector<std::string> args(argv + optind + 1, argv + argc);
    if (!takeGlobals(args, g)) {
        return cli::kExitUsage;
    }
    const cli::Command *command = cli::findCommand(name);
    if (command == nullptr) {
        cli::say("unknown command %s (see tarnwell-cli --help)", name.c_str());
        return cli::kExitUsage;
    }
    if (g.labGiven && !useLab(g.lab)) {
        return cli::kExitUsage;
    }
    // Before any other thread exists.
    stopSignals = changesDisk(name) ? cli::platform::holdStopSignals(name.c_str()) : nullptr;
    if (!g.options.verbose) {
        ostra_set_log_handler(dropLibraryLine, nullptr);
    }
    if (!labUsable()) {
        return cli::kExitUsage;
    }
    return command->run(g.options, args);
}

} // namespace

namespace cli {

const Command *findCommand(const std::string &name)
{
    for (const auto &c : kCommands) {
        if (name == c.name) {
            return &c;
        }
    }
    return nullptr;
}

} // namespace cli

int main(int argc, char **argv)
{
    Globals g;
    std::shared_ptr<void> stopSignals;
    int code = run(argc, argv, g, stopSignals);
    if (g.options.json) {
        cli::printJsonAnswer(std::vector<std::string>(argv, argv + argc), code);
    }
    if (!outputWritten(cli::out())) {
        code |= cli::kExitFailed;
    }
    return code;
}
