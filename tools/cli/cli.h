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

namespace cli {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1; // some drive or step failed
constexpr int kExitUsage = 2;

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
// The listed drive with this number; false when there is none.
bool findDrive(const std::string &numberText, DiskInfo &disk, int *status, bool *usageError);

// The one drive-number argument of a subcommand: kExitOk with the drive, else the exit code after
// a message on standard error.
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

// Prints a JSON document (and frees it).
void printJson(cJSON *doc);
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
