/* SPDX-License-Identifier: GPL-3.0-or-later */
// tarnwell-cli: the command table, the global options and the helpers the subcommands share.
// A subcommand is one function in its own file plus one line in the table of main.cpp.
#pragma once

#include <cjson/cJSON.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "drive.h"
#include "health.h"
#include "host.h"
#include "ostraAPI.h"

namespace core {
struct BenchmarkResult;
}

namespace cli {

// Exit status: bits that add up, as exit_status.cpp describes them (its table is what --help and
// the manual page show).
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1 << 0;              // the command line did not parse
constexpr int kExitOpen = 1 << 1;               // a drive (or the drive list) could not be found or opened
constexpr int kExitFailed = 1 << 2;             // a command to a drive, or a step of the command, failed
constexpr int kExitDriveFailing = 1 << 3;       // a drive reports itself failing (its own verdict)
constexpr int kExitPrefailThreshold = 1 << 4;   // a pre-failure attribute is at or below its threshold
constexpr int kExitAttributeThreshold = 1 << 5; // another attribute is, or an attribute's worst value was
constexpr int kExitErrorLog = 1 << 6;           // a drive's error log holds entries
constexpr int kExitHealthWarning = 1 << 7;      // a drive is rated warning

struct ExitBit {
    int bit;
    const char *name;    // a stable word for scripts ("usage")
    const char *meaning; // for --help and the manual page
};
// Every bit, lowest first.
const std::vector<ExitBit> &exitBits();
// The names of the bits set in status, lowest first.
std::vector<std::string> exitBitNames(int status);

struct Options {
    bool json = false;
    bool verbose = false; // the library's lines go to standard error
};

// Where the command's own output goes: standard output, which the library leaves to its caller, so
// that the output stays one clean text or JSON document.
FILE *out();

using Args = std::vector<std::string>;

struct Command {
    const char *name;
    const char *usage;   // arguments after the name
    const char *summary; // one line for the help text
    int (*run)(const Options &, const Args &);
};

// The command of this name in main's table; nullptr for none.
const Command *findCommand(const std::string &name);

// ---- a command's own options ----

// One option of a command, as --name or --name=VALUE (or --name VALUE).
struct OptionEntry {
    const char *name;  // without the dashes
    const char *value; // what the value is ("FILE"); nullptr for a flag
    const char *help;  // one line for CMD --help
};

// What parseArgs found: each given option (the last value when one is given twice) and the
// arguments that are not options, in their order ("--" ends the options).
struct ParsedArgs {
    std::vector<std::pair<std::string, std::string>> given;
    Args positional;
    bool helpShown = false; // --help printed the command's help; the command ends with kExitOk
    bool has(const char *name) const;
    int count(const char *name) const;
    std::string value(const char *name) const; // "" when not given
};

// Parses a command's arguments with getopt_long against its options (--help is added to every
// table): kExitOk, or kExitUsage after saying what is wrong. Options may stand before, between and
// after the other arguments.
int parseArgs(const char *command, const Args &args, const std::vector<OptionEntry> &options, ParsedArgs &parsed);
// The FILE of a command's --xlsx: "" when not given; kExitUsage after a message for an empty name
// or "-" (a workbook is binary: it goes to a file, not to standard output), and the code of
// notInThisBuild where the workbooks are not built.
int workbookPath(const char *command, const ParsedArgs &parsed, std::string &path);
// Prints the help of a command (its usage, summary and options) to standard output.
void printCommandHelp(const Command &command, const std::vector<OptionEntry> &options);

// ---- messages ----

// Says on standard error "tarnwell-cli: " and the text (printf format, no newline needed), and keeps
// the text for the "messages" of the JSON answer.
void say(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// The same for a line that only informs (a hint, what was left out).
void note(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

int cmdList(const Options &, const Args &);
int cmdInfo(const Options &, const Args &);
int cmdSmart(const Options &, const Args &);
int cmdSysinfo(const Options &, const Args &);
int cmdFirmwareLog(const Options &, const Args &);
int cmdUpdate(const Options &, const Args &);
int cmdBench(const Options &, const Args &);
int cmdErase(const Options &, const Args &);
int cmdClone(const Options &, const Args &);
int cmdMetrics(const Options &, const Args &);
int cmdRecord(const Options &, const Args &);
int cmdHistory(const Options &, const Args &);

// The drive history record and history use without --db (and metrics reads for the forecast).
std::string defaultHistoryPath();
// Keeps a finished benchmark's results in the drive history under the drive's identity; a history
// that cannot be written (a user without the right to root's) costs only a note.
void keepBenchmarksInHistory(const DiskInfo &disk, const std::vector<core::BenchmarkResult> &results);
int cmdSelftest(const Options &, const Args &);

// ---- reading a drive through the library ----

// A library status with what failed, and what the read path gives for one listed drive.
using Failure = core::Failure;
using DriveReport = core::DriveRead;

// Every drive the library lists; false (with the status) when the list itself fails.
bool listDrives(std::vector<DiskInfo> &disks, int *status);
// The same, saying on standard error why the list failed.
bool listDrivesOrSay(std::vector<DiskInfo> &disks);
// Reads one drive the way the program's registry does; withSmart false stops after the identity.
DriveReport readDrive(const DiskInfo &disk, bool withSmart = true);
// The names a drive goes by beside its number: the device ("/dev/sda", a lab drive's lab name) and
// the stable /dev/disk/by-id one ("" when it has none).
struct DriveNames {
    std::string device;
    std::string stable;
};
DriveNames driveNames(const DiskInfo &disk);
// The listed drive an argument names: its number, its device, its by-id name, or a path that
// resolves to its device (another link to it). False when none does; usageError when the argument
// is neither a number nor a path.
bool findDrive(const std::string &drive, DiskInfo &disk, int *status, bool *usageError);

// The one drive argument of a subcommand (a number, a device or by-id path): kExitOk with the drive, else the exit
// status after a message on standard error.
int driveFromArgs(const char *command, const Args &args, DiskInfo &disk);

// Says on standard error how to get rights when every failure was a refused open.
void hintAboutRights(const std::vector<DriveReport> &reports);

// ---- what needs the program's engines ----

// bench, erase, clone and the Excel workbooks run the core's Linux-only flows, which the Windows
// build does not have.
bool engineAvailable();
// Says on standard error that what is not in this build; the exit code for it.
int notInThisBuild(const char *what);

// The workbooks of the program's S.M.A.R.T. and system-information exports; false with the reason.
bool writeSmartWorkbook(const DriveReport &r, const std::string &path, std::string *why);
bool writeHostWorkbook(const core::HostSummary &host, const std::string &path, std::string *why);

// ---- files named on the command line ----

// Opens path when it is a regular file (for writing: creating a missing one, emptying an existing
// one after the check); -1 with why set, naming what the path is, otherwise.
int openRegular(const std::string &path, bool forWriting, std::string &why);
// Writes data as the new content of path (a regular file or nothing): beside it first, then in its
// place, so that a failure leaves what was at path as it was. False with why set.
bool writeFileReplacing(const std::string &path, const unsigned char *data, std::size_t size, std::string &why);
// Empty when path is a regular file or names nothing; else says what it is.
std::string notRegularFile(const std::string &path);
// Reads until the end or until data holds at least limit bytes; false with errno set.
bool readUpTo(int fd, std::size_t limit, std::vector<unsigned char> &data);
// Writes all of data; false with errno set.
bool writeAll(int fd, const unsigned char *data, std::size_t size);

// ---- text and JSON helpers ----

// A fixed-width field of the library without its padding blanks; bytes that are not printable
// ASCII become '?', so that garbage identify data cannot break a terminal or the JSON output.
std::string trimmed(const char *field, std::size_t size);
template <std::size_t N> std::string trimmed(const char (&field)[N])
{
    return trimmed(field, N);
}
std::string formatSize(uint64_t bytes); // "256.1 GB"
const char *statusName(int status);     // "ERR_OPEN"
const char *statusMeaning(int status);  // "a device or volume cannot be opened"
std::string failureText(const Failure &f);
const char *busName(int busType); // "sata", "usb-sata", "nvme", "usb-nvme"; nullptr for unknown
const char *healthName(int healthState);
const char *healthName(core::Health health); // the same words: "well", "normal", "warning", "unknown"
// The remaining life is known: read, and from a source (a worn maker attribute may give below 0).
bool lifeKnown(const DriveReport &r, const core::HealthView &view);
// "remaining life 40%, below 60% (+2 more)": the worst reason and how many follow; "" for none.
std::string reasonSummary(const core::HealthView &view);
// "maker_configuration", "drive_database", "standard_names"; nullptr for none.
const char *attributeNamesName(core::AttributeNames names);
const char *transferModeLabel(int transferMode);
std::vector<std::string> featureNames(int featureInfo);
std::string rawHex(const uint8_t raw[6]); // 12 digits, byte 5 first

// The command's JSON answer (taken over, freed later): main prints it at the end inside the
// envelope every JSON answer has ("json_format_version", "tarnwell" with the version, the
// arguments, the exit status and the messages). A document that is not an object goes under "result".
void printJson(cJSON *doc);
// Prints the answer with its envelope (an answer with only the envelope when the command gave none)
// and frees it; status is the exit status.
void printJsonAnswer(const std::vector<std::string> &argv, int status);
// The answer was text after all (a command's --help): no JSON is printed.
void answerIsText();
// The bits a read drive adds to the exit status: open or step failures, its own verdict, attributes
// at their thresholds, error-log entries and a warning rating.
int driveExitBits(const DriveReport &r);
// The drive's common keys, as `list` gives them.
cJSON *driveJson(const DriveReport &r);
cJSON *failureJson(const Failure &f);
// The reasons of the rating, worst first: [{code, text, value, limit[, attribute]}].
cJSON *reasonsJson(const core::HealthView &view);
// Device Statistics by name (only the statistics the drive marks valid); null when not read.
cJSON *deviceStatisticsJson(const DriveReport &r);
// The ATA error log, or for NVMe the Error Information log; null when not read.
cJSON *errorLogJson(const DriveReport &r);
// What info and smart add to driveJson about the health reading.
void addHealthDetails(cJSON *doc, const DriveReport &r);

} // namespace cli
