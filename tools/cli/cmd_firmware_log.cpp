// SPDX-License-Identifier: GPL-3.0-or-later
// firmware-log DRIVE [--offset O] [--sectors S] --out FILE: the maker drive's firmware log into a file.
// Without --sectors the whole log is read, as long as the drive reports it.
#include <cerrno>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "firmware_drive.h"

namespace cli {

namespace {

constexpr unsigned kSector = 512;
// A full read of the whole-log loop is 128 * 512 = 65536 bytes.
constexpr unsigned kSectorsPerRead = 128; // the command carries at most 255

int usageError(const char *why)
{
    say("firmware-log: %s"
        "usage: tarnwell-cli firmware-log DRIVE [--offset BYTES] [--sectors 1..255] --out FILE\n",
        why);
    return kExitUsage;
}

} // namespace

// Checks the arguments and the output path before it opens the drive, gathers the log in memory,
// closes the drive and only then writes the file. A failed read therefore returns before the
// output file is written.
int cmdFirmwareLog(const Options &options, const Args &args)
{
    ParsedArgs parsed;
    if (const int bad = parseArgs("firmware-log", args,
                                  {{"offset", "BYTES", "where in the log to start (0)"},
                                   {"sectors", "S", "read S sectors, 1 to 255 (else the whole log)"},
                                   {"out", "FILE", "the file the log is written to"}},
                                  parsed);
        bad != kExitOk || parsed.helpShown) {
        return bad;
    }
    unsigned long long offset = 0;
    unsigned long long sectors = 0;
    const bool sectorsGiven = parsed.has("sectors");
    // The limit keeps the offset within 32 bits, so the casts to unsigned in the read calls lose
    // nothing.
    if (parsed.has("offset") && !parseNumber(parsed.value("offset"), 0xFFFFFFFFull, &offset)) {
        return usageError("--offset needs a number of bytes below 4 GiB");
    }
    if (sectorsGiven && (!parseNumber(parsed.value("sectors"), 255, &sectors) || sectors == 0)) {
        return usageError("--sectors needs a number from 1 to 255");
    }
    const std::string outPath = parsed.value("out");
    if (parsed.positional.size() > 1) {
        return usageError(("unexpected argument " + parsed.positional[1]).c_str());
    }
    const std::string number = parsed.positional.empty() ? std::string() : parsed.positional[0];
    if (number.empty() || outPath.empty()) {
        return usageError("a drive and --out FILE are needed");
    }
    if (const std::string why = notRegularFile(outPath); !why.empty()) {
        say("firmware-log: %s", why.c_str());
        return kExitFailed;
    }

    DiskInfo disk{};
    DEVICE_HANDLE handle = OSTRA_INVALID_HANDLE;
    // From here on the handle is open, and nothing returns before the ostra_close_file below.
    const int opened = openSataDrive("firmware-log", number, disk, &handle);
    if (opened != kExitOk) {
        return opened;
    }

    Failure failure;
    std::vector<unsigned char> log;
    // Stays -1 when --sectors is given, since the size is not asked for then; the JSON document
    // leaves "logSize" out in that case.
    int logSize = -1;
    if (sectorsGiven) {
        log.resize(sectors * kSector);
        failure.status =
            ostra_opsata_get_firmware_log(handle, static_cast<int>(sectors), static_cast<unsigned>(offset), log.data());
        failure.step = "the firmware log read";
    } else {
        unsigned char flag = 0;
        failure.status = ostra_opsata_get_firmware_logsize(handle, &logSize, &flag);
        failure.step = "the firmware log size";
        // A size of zero or less counts as an empty log: the loop does not run, and the empty-log
        // message further down answers.
        const unsigned long long end = logSize > 0 ? static_cast<unsigned long long>(logSize) : 0;
        for (unsigned long long at = offset; !failure.failed() && at < end;) {
            // Rounds up to whole sectors. For a log of 100000 bytes read from 0, left is 196, so
            // 128 sectors are read; at 65536 left is 68, and those end at 100352, past the end of
            // the log.
            const unsigned long long left = (end - at + kSector - 1) / kSector;
            const unsigned n = static_cast<unsigned>(left < kSectorsPerRead ? left : kSectorsPerRead);
            const std::size_t before = log.size();
            // Growing the vector may move its storage, so the address for the read is taken after
            // the resize. Since at is below end, n is at least 1 and &log[before] exists.
            log.resize(before + n * kSector);
            failure.status =
                ostra_opsata_get_firmware_log(handle, static_cast<int>(n), static_cast<unsigned>(at), &log[before]);
            failure.step = "the firmware log read";
            at += n * kSector;
        }
        // Cuts the excess of the last sector, 100352 to 100000 bytes in the example above. The
        // comparison is needed because the values are unsigned: with an offset past the end, end -
        // offset would wrap to a huge size.
        if (!failure.failed() && offset < end) {
            log.resize(end - offset); // the last read ends on a whole sector
        }
    }
    // Closed before the status is looked at, so success and failure share the one close.
    ostra_close_file(handle);

    if (failure.failed()) {
        say("firmware-log: %s", failureText(failure).c_str());
        return kExitFailed;
    }
    // Only a whole-log read can get here with nothing, from an empty log or an offset at or past
    // its end; --sectors asks for at least one sector.
    if (log.empty()) {
        say("firmware-log: the firmware log of drive %d is empty%s; %s was not written", disk.diskNumber,
            offset > 0 ? " from that offset on" : "", outPath.c_str());
        return kExitFailed;
    }
    std::string why;
    if (!writeFileReplacing(outPath, log.data(), log.size(), why)) {
        say("firmware-log: %s", why.c_str());
        return kExitFailed;
    }
    if (options.json) {
        cJSON *doc = cJSON_CreateObject();
        cJSON_AddNumberToObject(doc, "drive", disk.diskNumber);
        cJSON_AddNumberToObject(doc, "offset", static_cast<double>(offset));
        cJSON_AddNumberToObject(doc, "bytes", static_cast<double>(log.size()));
        if (logSize >= 0) {
            cJSON_AddNumberToObject(doc, "logSize", logSize);
        }
        cJSON_AddStringToObject(doc, "file", outPath.c_str());
        printJson(doc);
    } else {
        std::fprintf(out(), "Wrote %zu bytes of the firmware log of drive %d (from offset %llu) to %s\n", log.size(),
                     disk.diskNumber, offset, outPath.c_str());
    }
    return kExitOk;
}

} // namespace cli
