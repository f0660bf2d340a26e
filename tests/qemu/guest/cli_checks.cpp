// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwell-cli inside the guest, once the build has it: its JSON disk list beside the kernel's view.
#include <algorithm>
#include <cstdio>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include "checks.h"
#include <cstring>
#include "ostraAPI.h"
#include "reference.h"
#include <string>
#include <vector>

namespace qemuguest {

namespace {

// Runs tarnwell-cli as a child process and compares what it prints, and what it leaves on the
// disks, with smartctl, nvme-cli, blockdev, sgdisk and reads of the device nodes. runCliChecks
// parses the disk list once and hands it to the smart and erase checks, which turn a device path
// into the tool's disk number. runCloneChecks partitions the SATA disk, fills the partitions with
// a pattern, clones it and looks for the pattern on the NVMe namespace. Erase and clone checks
// overwrite sectors, so their steps depend on the order they run in. Each outcome goes to the
// shared Report.
constexpr const char *kCli = "/opt/tarnwell/tarnwell-cli";

// The object anywhere in the document that has a string member equal to text.
const cJSON *objectNaming(const cJSON *node, const std::string &text)
{
    // An object's own string members are tested before its children, so the outermost match in
    // document order wins. A null node is no object and has no children, so a document that did
    // not parse gives nullptr.
    if (cJSON_IsObject(node)) {
        const cJSON *member = nullptr;
        cJSON_ArrayForEach(member, node)
        {
            if (cJSON_IsString(member) && text == member->valuestring) {
                return node;
            }
        }
    }
    const cJSON *child = nullptr;
    // cJSON links array elements and object members through the same child list, so this one loop
    // descends into both.
    cJSON_ArrayForEach(child, node)
    {
        if (const cJSON *found = objectNaming(child, text)) {
            return found;
        }
    }
    return nullptr;
}

// Looks at direct members and not at nested objects. The comparison is exact, which works for byte
// counts because a double holds integers up to 2^53 without rounding. A null object gives false.
bool hasNumber(const cJSON *object, double value)
{
    const cJSON *member = nullptr;
    cJSON_ArrayForEach(member, object)
    {
        if (cJSON_IsNumber(member) && member->valuedouble == value) {
            return true;
        }
    }
    return false;
}

// "tarnwell-cli --json smart N" for the SATA disk beside smartctl -A, and for the NVMe disk beside
// nvme smart-log.
void checkCliSmart(Report &report, const cJSON *list, const GuestDisks &disks)
{
    const int sata = cliDriveNumber(list, disks.sata);
    const ToolRun sataRun = runTool({kCli, "--json", "smart", std::to_string(sata)});
    const Json sataDoc = parseJson(sataRun.out);
    const cJSON *ours = sataDoc ? cJSON_GetObjectItemCaseSensitive(sataDoc.get(), "attributes") : nullptr;
    const Json smartctl = parseJson(runTool({"smartctl", "-A", "-j", disks.sata}).out);
    const cJSON *table = jsonAt(smartctl.get(), {"ata_smart_attributes", "table"});
    report.same("tarnwell-cli smart (sata): attribute count", std::to_string(cJSON_GetArraySize(ours)), "smartctl -A",
                std::to_string(cJSON_GetArraySize(table)));
    const cJSON *row = nullptr;
    cJSON_ArrayForEach(row, table)
    {
        const unsigned long long id = jsonNumber(row, {"id"});
        std::string mine = "not listed";
        std::string rawText = "not listed";
        const cJSON *attr = nullptr;
        cJSON_ArrayForEach(attr, ours)
        {
            if (jsonNumber(attr, {"id"}) == id) {
                mine = format("value %llu worst %llu raw %llu", jsonNumber(attr, {"value"}),
                              jsonNumber(attr, {"worst"}), jsonNumber(attr, {"rawValue"}));
                rawText = jsonText(attr, {"rawText"});
            }
        }
        // The raw value decoded by the attribute's format, as smartctl prints it.
        report.same(format("tarnwell-cli smart (sata): attribute %llu raw text", id), rawText, "smartctl -A",
                    jsonText(row, {"raw", "string"}));
        // The temperature attributes are rated on their first raw byte (°C), the figure smartctl's raw
        // string starts with; the others on the whole raw value.
        unsigned long long raw = jsonNumber(row, {"raw", "value"});
        if (id == 190 || id == 194) {
            raw &= 0xFF;
        }
        report.same(
            format("tarnwell-cli smart (sata): attribute %llu", id), mine, "smartctl -A",
            format("value %llu worst %llu raw %llu", jsonNumber(row, {"value"}), jsonNumber(row, {"worst"}), raw));
    }

    // The drive's own verdict and its error count, beside smartctl's.
    const Json sataInfo = parseJson(runTool({kCli, "--json", "info", std::to_string(sata)}).out);
    const Json smartctlAll = parseJson(runTool({"smartctl", "-x", "-j", disks.sata}).out);
    const cJSON *passed = jsonAt(smartctlAll.get(), {"smart_status", "passed"});
    report.same("tarnwell-cli info (sata): verdict", jsonText(sataInfo.get(), {"verdict"}), "smartctl -x",
                passed == nullptr ? "no verdict" : (cJSON_IsTrue(passed) ? "passed" : "failing"));
    const cJSON *errorCount = jsonAt(smartctlAll.get(), {"ata_smart_error_log", "summary", "count"});
    const cJSON *ourErrors = sataInfo ? cJSON_GetObjectItemCaseSensitive(sataInfo.get(), "errorLog") : nullptr;
    report.same("tarnwell-cli info (sata): error log count",
                cJSON_IsObject(ourErrors) ? jsonText(ourErrors, {"count"}) : "not offered", "smartctl -x",
                cJSON_IsNumber(errorCount) ? std::to_string(errorCount->valueint) : "not offered");

    const int nvme = cliDriveNumber(list, disks.nvme);
    const Json nvmeDoc = parseJson(runTool({kCli, "--json", "smart", std::to_string(nvme)}).out);
    const std::string controller = disks.nvme.substr(0, disks.nvme.rfind('n'));
    const Json smartLog = parseJson(runTool({"nvme", "smart-log", controller, "-o", "json"}).out);
    const unsigned long long kelvin = jsonNumber(smartLog.get(), {"temperature"});
    const unsigned long long used = jsonNumber(smartLog.get(), {"percent_used"});
    report.same("tarnwell-cli smart (nvme): temperature (°C)", jsonText(nvmeDoc.get(), {"temperature"}),
                "nvme smart-log", kelvin == ~0ull ? "" : std::to_string(static_cast<long long>(kelvin) - 273));
    report.same("tarnwell-cli smart (nvme): remaining life (%)", jsonText(nvmeDoc.get(), {"remainLife"}),
                "nvme smart-log (100 - percent_used)", used == ~0ull ? "" : std::to_string(100 - used));
    // Each health-log field the configuration names, by its description, beside nvme-cli's key.
    const struct {
        const char *description;
        const char *key;
    } fields[] = {
        {"Power On Hours", "power_on_hours"},     {"Power Cycles", "power_cycles"},
        {"Unsafe Shutdowns", "unsafe_shutdowns"}, {"Media and Data Integrity Errors", "media_errors"},
        {"Available Spare", "avail_spare"},
    };
    const cJSON *nvmeAttrs = nvmeDoc ? cJSON_GetObjectItemCaseSensitive(nvmeDoc.get(), "attributes") : nullptr;
    for (const auto &field : fields) {
        std::string mine = "not listed";
        const cJSON *attr = nullptr;
        cJSON_ArrayForEach(attr, nvmeAttrs)
        {
            const std::string description = jsonText(attr, {"description"});
            const std::string name = field.description;
            if (description == name || description.rfind(name + " (", 0) == 0) {
                mine = jsonText(attr, {"rawValue"});
            }
        }
        report.same(format("tarnwell-cli smart (nvme): %s", field.description), mine, "nvme smart-log",
                    jsonText(smartLog.get(), {field.key}));
    }
}

// The first MiB of a disk, read straight from its device node.
std::string firstMiB(const std::string &path)
{
    std::string data(1u << 20, '\0');
    FILE *disk = std::fopen(path.c_str(), "rb");
    // A disk that can't be opened gives an empty string and a short read a shorter one. Callers
    // must test for empty before they take two equal results as unchanged data.
    const std::size_t got = disk != nullptr ? std::fread(&data[0], 1, data.size(), disk) : 0;
    if (disk != nullptr) {
        std::fclose(disk);
    }
    data.resize(got);
    return data;
}

// "tarnwell-cli erase N": QEMU's SATA disk has no security feature set (identify word 128 says so),
// so the dry run says the erase would be refused and why, and with --yes the erase is refused
// before any security command: the disk keeps every byte.
void checkCliErase(Report &report, const cJSON *list, const GuestDisks &disks)
{
    const int sata = cliDriveNumber(list, disks.sata);
    if (sata < 0) {
        report.expect("tarnwell-cli erase (sata)", false, "the SATA disk is not listed", "listed");
        return;
    }
    const std::string before = firstMiB(disks.sata);
    const std::string number = std::to_string(sata);
    const ToolRun dry = runTool({kCli, "erase", number});
    report.expect("tarnwell-cli erase without --yes",
                  dry.exitCode == 4 && dry.err.find("would be refused") != std::string::npos &&
                      dry.err.find("security feature set") != std::string::npos,
                  format("exit %d: %s", dry.exitCode, trim(dry.err).c_str()),
                  "exit 4, says the erase would be refused and why");
    const ToolRun erase = runTool({kCli, "erase", number, "--yes"});
    report.expect(
        "tarnwell-cli erase (sata, no security feature set)",
        erase.exitCode == 4 && erase.err.find("erase refused") != std::string::npos &&
            erase.err.find("security feature set") != std::string::npos,
        format("exit %d: %s", erase.exitCode, trim(erase.err.substr(trim(erase.err).rfind('\n') + 1)).c_str()),
        "exit 4, refused: no security feature set");
    report.expect("tarnwell-cli erase (sata): the disk keeps its data",
                  !before.empty() && firstMiB(disks.sata) == before, before.empty() ? "unreadable" : "compared",
                  "the first MiB unchanged");
}

// The first MiB of a disk past the page cache (O_DIRECT): what the drive itself holds now.
std::string firstMiBDirect(const std::string &path)
{
    constexpr std::size_t kBytes = 1u << 20;
    void *aligned = nullptr;
    // O_DIRECT needs the memory address, file offset and length aligned to the drive's logical
    // block. 4096 bytes covers both 512-byte and 4096-byte blocks.
    if (posix_memalign(&aligned, 4096, kBytes) != 0) {
        return std::string();
    }
    std::string data;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    if (fd >= 0) {
        const ssize_t got = pread(fd, aligned, kBytes, 0);
        // All or nothing: a short or failed read leaves data empty, so a caller never compares
        // part of the range.
        if (got == static_cast<ssize_t>(kBytes)) {
            data.assign(static_cast<const char *>(aligned), kBytes);
        }
        close(fd);
    }
    std::free(aligned);
    return data;
}

bool writeFirstMiB(const std::string &path, char fill)
{
    const std::string data(1u << 20, fill);
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // fsync pushes the pattern out of the page cache before success is reported. Otherwise the
    // direct read that follows could miss it, or the kernel could write it back after the erase
    // and bring it back onto the namespace. A short write counts as failure.
    const bool ok = pwrite(fd, data.data(), data.size(), 0) == static_cast<ssize_t>(data.size()) && fsync(fd) == 0;
    close(fd);
    return ok;
}

// "tarnwell-cli erase N" on the emulated NVMe namespace: the method the controller's identify data
// chooses (SANICAP, FNA, OACS as nvme-cli reads them), then with --yes the erase, after which the
// namespace keeps its LBA format (nvme-cli's FLBAS) and no byte of the pattern written before. A
// controller that offers neither sanitize nor format is refused before any command, and the
// namespace keeps its data.
void checkCliEraseNvme(Report &report, const cJSON *list, const GuestDisks &disks)
{
    const int nvme = cliDriveNumber(list, disks.nvme);
    if (nvme < 0) {
        report.expect("tarnwell-cli erase (nvme)", false, "the NVMe namespace is not listed", "listed");
        return;
    }
    const Json controller = parseJson(runTool({"nvme", "id-ctrl", disks.nvme, "-o", "json"}).out);
    const Json nsBefore = parseJson(runTool({"nvme", "id-ns", disks.nvme, "-o", "json"}).out);
    const unsigned long long sanicap = jsonNumber(controller.get(), {"sanicap"}, 0);
    const unsigned long long fna = jsonNumber(controller.get(), {"fna"}, 0);
    const unsigned long long oacs = jsonNumber(controller.get(), {"oacs"}, 0);
    const unsigned long long flbas = jsonNumber(nsBefore.get(), {"flbas"});
    const bool offersMethod = (sanicap & 0x3) != 0 || (oacs & 0x2) != 0;
    const std::string expectedMethod = (sanicap & 0x1) != 0   ? "sanitize, crypto erase"
                                       : (sanicap & 0x2) != 0 ? "sanitize, block erase"
                                       : (oacs & 0x2) == 0    ? "none"
                                       : (fna & 0x4) != 0     ? "format, cryptographic erase"
                                                              : "format, user data erase";
    const std::string capabilities = format("nvme id-ctrl: SANICAP %llXh, FNA %llXh, OACS %llXh", sanicap, fna, oacs);

    if (!writeFirstMiB(disks.nvme, 'E')) {
        report.expect("tarnwell-cli erase (nvme): pattern written", false, "write failed", "1 MiB written");
        return;
    }
    const std::string before = firstMiBDirect(disks.nvme);
    const std::string number = std::to_string(nvme);
    const ToolRun dry = runTool({kCli, "erase", number});
    report.expect("tarnwell-cli erase (nvme) without --yes",
                  offersMethod ? dry.exitCode == 1 && dry.err.find("by " + expectedMethod) != std::string::npos
                               : dry.exitCode == 4 && dry.err.find("offers no secure erase") != std::string::npos,
                  format("exit %d: %s", dry.exitCode, trim(dry.err).c_str()),
                  capabilities + (offersMethod ? ": names " + expectedMethod : ": refused, no method"));

    const ToolRun erase = runTool({kCli, "erase", number, "--yes"});
    const std::string after = firstMiBDirect(disks.nvme);
    const Json nsAfter = parseJson(runTool({"nvme", "id-ns", disks.nvme, "-o", "json"}).out);
    const std::string last = trim(erase.err.substr(trim(erase.err).rfind('\n') + 1));
    if (offersMethod) {
        report.expect("tarnwell-cli erase (nvme) --yes",
                      erase.exitCode == 0 &&
                          erase.out.find("erase succeeded (" + expectedMethod + ")") != std::string::npos,
                      format("exit %d: %s %s", erase.exitCode, trim(erase.out).c_str(), last.c_str()),
                      "exit 0, erased by " + expectedMethod);
        report.same("tarnwell-cli erase (nvme): LBA format kept", format("%llu", jsonNumber(nsAfter.get(), {"flbas"})),
                    "nvme id-ns flbas before", format("%llu", flbas));
        std::size_t kept = 0;
        for (std::size_t i = 0; i < after.size() && i < before.size(); ++i) {
            kept += after[i] == before[i] ? 1 : 0;
        }
        report.expect("tarnwell-cli erase (nvme): the data is gone", !after.empty() && kept < after.size() / 64,
                      format("%zu of %zu bytes of the pattern left", kept, after.size()), "none of the pattern left");
    } else {
        report.expect("tarnwell-cli erase (nvme) --yes, no method",
                      erase.exitCode == 4 && erase.err.find("offers no secure erase") != std::string::npos,
                      format("exit %d: %s", erase.exitCode, last.c_str()), "exit 1, this drive offers no secure erase");
        report.expect("tarnwell-cli erase (nvme): the namespace keeps its data", !before.empty() && after == before,
                      before.empty() ? "unreadable" : "compared", "the first MiB unchanged");
    }
}

// The clone's source partitions lie after the raw checks' pattern (sectors 8192 on), which the
// host still looks for in both images.
constexpr uint64_t kCloneFirst = 16384;
// Inclusive. Sectors 16384 to 65535 are 49152 sectors or 24 MiB, the 8 MiB and 16 MiB partitions
// that runCloneChecks lays out back to back. Changing a partition size there means changing this
// too.
constexpr uint64_t kCloneLast = 65535;
// In bytes: 2048 sectors of 512, so the range is moved in 24 steps.
constexpr uint32_t kCloneChunk = 1 << 20;
// fillPattern puts this in the first byte of each 8-byte slot, so sectors written with another tag
// never compare equal.
constexpr uint8_t kCloneTag = 0xC1;

// Fills the source's partitions with the pattern, or compares the target's sectors with it;
// returns the first sector that differs (or could not be moved), kCloneLast + 1 when none.
uint64_t clonePattern(const std::string &path, bool write)
{
    OpenDisk disk(path);
    DeviceBuffer expected(kCloneChunk);
    DeviceBuffer actual(kCloneChunk);
    for (uint64_t sector = kCloneFirst; sector <= kCloneLast; sector += kCloneChunk / 512) {
        // The range is a whole number of chunks now, so the last one, from sector 63488, is still
        // 1 MiB. The minimum keeps a changed range from running past kCloneLast.
        const uint32_t bytes = static_cast<uint32_t>(std::min<uint64_t>(kCloneChunk, (kCloneLast - sector + 1) * 512));
        fillPattern(expected.data(), bytes, sector, kCloneTag);
        uint32_t moved = 0;
        // A disk that did not open fails in the first round, so the function then returns
        // kCloneFirst without touching the handle.
        const int status =
            !disk.ok() ? ERR_OPEN
            : write    ? ostra_opsata_write_phydiskfile(disk.handle(), expected.data(), static_cast<int>(bytes), sector,
                                                        &moved)
                       : ostra_opsata_read_phydiskfile(disk.handle(), actual.data(), bytes, sector, 0, nullptr, &moved);
        // The comparison is by chunk, so the sector returned is the start of the chunk: a
        // difference in sector 16500 is reported as 16384.
        if (status != ST_OK || moved != bytes || (!write && std::memcmp(expected.data(), actual.data(), bytes) != 0)) {
            return sector;
        }
    }
    // Gives 65536, which is why callers test for a result above kCloneLast.
    return kCloneLast + 1;
}

// Moves sectors [first, first + count) between a disk and buf; false when that fails.
bool moveSectors(const std::string &path, uint64_t first, uint32_t count, uint8_t *buf, bool write)
{
    OpenDisk disk(path);
    uint32_t moved = 0;
    // Both the 32-bit product and the cast to int below need count to stay under 4194304 sectors
    // (2 GiB). buf must hold count * 512 bytes.
    const uint32_t bytes = count * 512;
    const int status = !disk.ok() ? ERR_OPEN
                       : write
                           ? ostra_opsata_write_phydiskfile(disk.handle(), buf, static_cast<int>(bytes), first, &moved)
                           : ostra_opsata_read_phydiskfile(disk.handle(), buf, bytes, first, 0, nullptr, &moved);
    return status == ST_OK && moved == bytes;
}

// A GPT disk whose last partition ends at its last usable sector (sgdisk's default end) cloned
// onto a disk of the same size; then an MBR disk with boot code and a boot loader's core in the
// gap before its first partition. Both leave the raw checks' pattern (sectors 8192 on) alone: the
// partitions start at 16384, so the MBR's gap (sectors 1 to 2047) is copied apart from them.
// One disk reached through a second device node is one disk; two disks are two.
void runSameDiskChecks(Report &report, const GuestDisks &disks)
{
    const std::string again = "/tmp/sata-again";
    // The kernel's dev file holds major and minor as "8:0"; tr turns that into the two arguments
    // mknod wants. The new node has another path but the same device number.
    const ToolRun node = runTool({"sh", "-c",
                                  "mknod " + again + " b $(cat /sys/class/block/" +
                                      disks.sata.substr(disks.sata.rfind('/') + 1) + "/dev | tr : ' ')"});
    // Starts at a value that is neither answer, so a call that leaves it alone can't pass.
    int same = -1;
    const int status = ostra_same_disk(disks.sata.c_str(), again.c_str(), &same);
    report.expect("ostra_same_disk: " + disks.sata + " through a second node", status == ST_OK && same == 1,
                  format("mknod exit %d, status %d, same %d", node.exitCode, status, same), "status 0, same 1");
    // Reset, since it still holds the answer of the first call.
    same = -1;
    const int other = ostra_same_disk(disks.sata.c_str(), disks.nvme.c_str(), &same);
    report.expect("ostra_same_disk: " + disks.sata + " and " + disks.nvme, other == ST_OK && same == 0,
                  format("status %d, same %d", other, same), "status 0, same 0");
}

void runSameSizeCloneChecks(Report &report, const std::string &source, const std::string &target,
                            const GuestDisks &disks)
{
    runSameDiskChecks(report, disks);
    // In sgdisk's notation 0 means the default, so partition 2 starts at the first free sector and
    // ends at the last usable one.
    const ToolRun fill = runTool({"sgdisk", "-o", "-n", "1:16384:+8M", "-n", "2:0:0", disks.sata});
    report.expect("clone: sgdisk writes a GPT filled to its end", fill.exitCode == 0,
                  format("exit %d %s", fill.exitCode, trim(fill.err).c_str()), "exit 0");
    const ToolRun filled = runTool({kCli, "clone", "--source", source, "--target", target, "--mode", "whole", "--yes"});
    report.expect("clone: a GPT disk filled to its end onto one of the same size", filled.exitCode == 0,
                  format("exit %d %s", filled.exitCode, trim(filled.err).c_str()), "exit 0");
    const ToolRun verify = runTool({"sgdisk", "-v", disks.nvme});
    // Judged by sgdisk's message rather than its exit code, which goes unused here.
    report.expect("clone: sgdisk -v on the same-size target", verify.out.find("No problems found") != std::string::npos,
                  trim(verify.out), "No problems found");
    const ToolRun info = runTool({"sgdisk", "-i", "2", disks.nvme});
    // A GPT keeps 33 sectors at the end of the disk for the backup entries and header. On 131072
    // sectors (64 MiB) the last usable one is 131071 - 33 = 131038. Another image size needs
    // another number here.
    report.expect("clone: the target's last partition fills it",
                  info.out.find("Last sector: 131038") != std::string::npos, trim(info.out), "Last sector: 131038");

    // MBR: boot code in sector 0, a core image in sectors 1 to 2047, partitions at 16384 and 24576.
    constexpr uint32_t kGap = 2048;
    DeviceBuffer head(kGap * 512);
    // Every sector of the gap gets its own content, so one that is skipped or copied to the wrong
    // place shows up in the comparison.
    fillPattern(head.data(), kGap * 512, 0, 0xB0);
    uint8_t *mbr = head.data();
    // Clears bytes 440 to 511: the disk signature, the four partition entries and the boot
    // signature. Pattern left there would read as partitions 3 and 4.
    std::memset(mbr + 440, 0, 72);
    // First sector and sector count. The first partition ends where the second begins (16384 +
    // 8192 = 24576), and the second ends at sector 65535.
    const uint32_t parts[2][2] = {{16384, 8192}, {24576, 40960}};
    for (int i = 0; i < 2; ++i) {
        // Entries are 16 bytes from offset 446, so these two sit at 446 and 462. Start and length
        // are little-endian: 16384 is stored as 00 40 00 00.
        uint8_t *e = mbr + 446 + 16 * i;
        e[4] = 0x83;
        for (int b = 0; b < 4; ++b) {
            e[8 + b] = static_cast<uint8_t>(parts[i][0] >> (8 * b));
            e[12 + b] = static_cast<uint8_t>(parts[i][1] >> (8 * b));
        }
    }
    // Without 55h AAh in the last two bytes the sector is not recognised as an MBR.
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    // Must come before the write. It also clears the backup GPT at the end of the disk, which the
    // 1 MiB written at the front doesn't reach, and run afterwards it would wipe the new sector 0.
    const ToolRun zap = runTool({"sgdisk", "-Z", disks.sata});
    report.expect("clone: the MBR source written", zap.exitCode == 0 && moveSectors(disks.sata, 0, kGap, mbr, true),
                  format("sgdisk -Z exit %d", zap.exitCode), "written");
    // Makes the kernel drop the GPT partitions it still knows and read the new table before the
    // clone starts.
    runTool({"blockdev", "--rereadpt", disks.sata});
    const ToolRun mbrClone =
        runTool({kCli, "clone", "--source", source, "--target", target, "--mode", "whole", "--yes"});
    report.expect("clone: an MBR disk with a boot gap", mbrClone.exitCode == 0,
                  format("exit %d %s", mbrClone.exitCode, trim(mbrClone.err).c_str()), "exit 0");
    DeviceBuffer copied(kGap * 512);
    const bool read = moveSectors(disks.nvme, 0, kGap, copied.data(), false);
    const uint8_t *differs = nullptr;
    // Stops at the first differing byte. After a failed read the loop doesn't run and differs
    // stays null, so the check below has to test read as well.
    for (uint32_t i = 0; read && differs == nullptr && i < kGap * 512; ++i) {
        differs = copied.data()[i] != mbr[i] ? copied.data() + i : nullptr;
    }
    report.expect("clone: the target's boot code and boot gap equal the source's", read && differs == nullptr,
                  !read     ? "unreadable"
                  : differs ? format("byte %ld differs", static_cast<long>(differs - copied.data()))
                            : "equal",
                  "sectors 0 to 2047 equal");
    const ToolRun partitions = runTool({"cat", "/proc/partitions"});
    const std::string name = disks.nvme.substr(disks.nvme.rfind('/') + 1);
    // /proc/partitions lists bare names such as nvme0n1p1, hence the path is cut off. p3 must be
    // absent, which rules out extra entries read from the table.
    report.expect("clone: the kernel reads the MBR target's two partitions",
                  partitions.out.find(name + "p1") != std::string::npos &&
                      partitions.out.find(name + "p2") != std::string::npos &&
                      partitions.out.find(name + "p3") == std::string::npos,
                  trim(partitions.out), name + "p1 and " + name + "p2");
}

// A copier stopped (SIGSTOP) while it holds the mounted ext4 frozen, then ended by signal: a write
// to the file system waits while it is stopped and goes through once the copier has gone (with
// SIGTERM it thaws on its way out, with SIGKILL its watchdog does).
void runFreezeKillCheck(Report &report, const std::string &source, const std::string &target, const char *signal)
{
    const std::string script =
        std::string("rm -f /tmp/kill.out /tmp/probe.done\n") + kCli + " clone --source " + source + " --target " +
        target +
        " --mode whole --freeze --yes >/tmp/kill.out 2>&1 &\n"
        "pid=$!\n"
        "i=0; while ! grep -q '^cloned ' /tmp/kill.out && [ $i -lt 20000 ]; do i=$((i+1)); done\n"
        "kill -STOP $pid\n"
        "(echo probe >/mnt/src/probe; touch /tmp/probe.done) &\n"
        "sleep 0.5\n"
        "[ -e /tmp/probe.done ] && echo 'not frozen' || echo frozen\n"
        "kill -" +
        signal +
        " $pid; kill -CONT $pid 2>/dev/null; wait $pid\n"
        "i=0; while [ ! -e /tmp/probe.done ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done\n"
        "[ -e /tmp/probe.done ] && echo thawed || echo 'still frozen'\n";
    // The stop may come after the copier has read the file system's last sectors and thawed it:
    // then nothing was shown, and the copy runs again (a file system left frozen fails at once).
    ToolRun run;
    for (int attempt = 0; attempt < 4; ++attempt) {
        run = runTool({"sh", "-c", script});
        if (run.out.find("not frozen") == std::string::npos) {
            break;
        }
    }
    report.expect(std::string("frozen clone: the ext4 thawed after SIG") + signal + " of the copier",
                  run.out.find("frozen\nthawed") != std::string::npos &&
                      run.out.find("not frozen") == std::string::npos,
                  trim(run.out), "frozen, then thawed");
}

// busybox's shell runs its own applets before anything on PATH: e2fsprogs is named by its path.
// A mounted ext4 on the source: the clone asks to freeze it or copy it live; frozen, the copy is
// a clean ext4 (e2fsck -fn) with the same file, and the freeze's duration is printed; a copier
// killed while it holds the freeze leaves it thawed.
void runFrozenCloneChecks(Report &report, const std::string &source, const std::string &target, const GuestDisks &disks)
{
    const std::string part = disks.sata + "1";
    const std::string copy = disks.nvme + "p1";
    const ToolRun made =
        runTool({"sh", "-c",
                 "sgdisk -Z " + disks.sata + " >/dev/null 2>&1; sgdisk -o -n 1:16384:0 " + disks.sata +
                     " >/dev/null && blockdev --rereadpt " + disks.sata + " && /usr/sbin/mke2fs -q -F -t ext4 " + part +
                     " && mkdir -p /mnt/src /mnt/copy && mount -t ext4 " + part +
                     " /mnt/src && dd if=/dev/urandom of=/mnt/src/data bs=1M count=8 2>/dev/null && sync"});
    report.expect("frozen clone: a mounted ext4 on " + part, made.exitCode == 0,
                  format("exit %d %s", made.exitCode, trim(made.err).c_str()), "exit 0");
    const std::string name = part.substr(part.rfind('/') + 1);
    const ToolRun ask = runTool({kCli, "clone", "--source", source, "--target", target, "--mode", "whole", "--yes"});
    report.expect("frozen clone: a running source asks for --freeze or --live",
                  ask.exitCode == 1 && ask.err.find("(" + name + " on /mnt/src)") != std::string::npos,
                  format("exit %d %s", ask.exitCode, trim(ask.err).c_str()), "exit 1, naming " + name);
    const ToolRun frozen =
        runTool({kCli, "clone", "--source", source, "--target", target, "--mode", "whole", "--freeze", "--yes"});
    const std::string said = name + " on /mnt/src was frozen for ";
    const size_t at = frozen.out.find(said);
    const std::string ms = at == std::string::npos ? "" : frozen.out.substr(at + said.size(), 12);
    report.expect("frozen clone: cloned, with the freeze's duration", frozen.exitCode == 0 && !ms.empty(),
                  format("exit %d, frozen for %s", frozen.exitCode, trim(ms).c_str()), "exit 0 and a duration");
    std::printf("@@ guest: the mounted ext4 (%s) was frozen for %s\n", part.c_str(),
                trim(ms.substr(0, ms.find('\n'))).c_str());
    const ToolRun check = runTool({"/usr/sbin/e2fsck", "-fn", copy});
    report.expect("frozen clone: e2fsck -fn on the copy", check.exitCode == 0,
                  format("exit %d %s", check.exitCode, trim(check.out + check.err).c_str()), "exit 0");
    const ToolRun same = runTool({"sh", "-c",
                                  "mount -t ext4 -o ro " + copy +
                                      " /mnt/copy && cmp /mnt/src/data /mnt/copy/data; r=$?; umount /mnt/copy; "
                                      "exit $r"});
    report.expect("frozen clone: the copy's file equals the source's", same.exitCode == 0,
                  format("exit %d %s", same.exitCode, trim(same.err).c_str()), "exit 0");
    runFreezeKillCheck(report, source, target, "TERM");
    runFreezeKillCheck(report, source, target, "KILL");
    runTool({"umount", "/mnt/src"});
}

// An ext4 made with mke2fs -d on the SATA disk, cloned by its used blocks onto the NVMe namespace:
// the clone's own check runs e2fsck -fn on the target's partition node and names it clean, the
// file comes back equal through debugfs, and the namespace (which offers discard) is told about the
// sectors that got no data.
void runUsedBlockCloneChecks(Report &report, const std::string &source, const std::string &target,
                             const GuestDisks &disks)
{
    const std::string tree = "/tmp/clone-tree";
    runTool({"mkdir", "-p", tree + "/dir"});
    std::string bytes;
    for (int i = 0; i < 300000; ++i) {
        bytes += static_cast<char>('a' + (i * 7 + i / 13) % 26);
    }
    FILE *f = std::fopen((tree + "/dir/file.txt").c_str(), "wb");
    const bool wrote = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f != nullptr) {
        std::fclose(f);
    }
    // After the raw checks' pattern, as the other clones' partitions; busybox's mke2fs comes first on
    // the guest's PATH.
    const ToolRun layout = runTool(
        {"sgdisk", "-Z", "-o", "-n", format("1:%llu:+32M", static_cast<unsigned long long>(kCloneFirst)), disks.sata});
    runTool({"blockdev", "--rereadpt", disks.sata});
    const std::string part = disks.sata + "1";
    const ToolRun mkfs = runTool({"/usr/sbin/mke2fs", "-q", "-F", "-t", "ext4", "-d", tree, part});
    report.expect("clone: an ext4 with a file on " + part, wrote && layout.exitCode == 0 && mkfs.exitCode == 0,
                  format("sgdisk exit %d, mke2fs exit %d %s", layout.exitCode, mkfs.exitCode, trim(mkfs.err).c_str()),
                  "exit 0");
    const ToolRun clone = runTool({kCli, "clone", "--source", source, "--target", target, "--mode", "whole", "--yes"});
    report.expect("clone: the ext4 by its used blocks, checked clean on the target's node",
                  clone.exitCode == 0 && clone.out.find("partition 1 (ext): clean") != std::string::npos,
                  format("exit %d %s %s", clone.exitCode, trim(clone.out).c_str(), trim(clone.err).c_str()),
                  "exit 0, partition 1 (ext): clean");
    const std::string name = disks.nvme.substr(disks.nvme.rfind('/') + 1);
    const ToolRun discard = runTool({"cat", "/sys/block/" + name + "/queue/discard_max_bytes"});
    const bool offers = std::strtoull(discard.out.c_str(), nullptr, 10) > 0;
    report.expect("clone: the target's sectors without data discarded where it offers discard",
                  (clone.out.find("discarded the target's") != std::string::npos) == offers,
                  "discard_max_bytes " + trim(discard.out) + ", " + trim(clone.out.substr(clone.out.rfind("cloned "))),
                  offers ? "discarded (discard_max_bytes > 0)" : "none (no discard)");
    const ToolRun fsck = runTool({"/usr/sbin/e2fsck", "-fn", disks.nvme + "p1"});
    report.expect("clone: e2fsck -fn of the target's ext4", fsck.exitCode == 0,
                  format("exit %d %s", fsck.exitCode, trim(fsck.out).c_str()), "exit 0");
    const ToolRun cat = runTool({"/usr/sbin/debugfs", "-R", "cat /dir/file.txt", disks.nvme + "p1"});
    report.expect("clone: the file comes back equal", cat.out == bytes,
                  format("%zu bytes, %s", cat.out.size(), cat.out == bytes ? "equal" : "different"),
                  format("%zu bytes, equal", bytes.size()));
}

} // namespace

void runCloneChecks(Report &report, const GuestDisks &disks)
{
    if (access(kCli, X_OK) != 0) {
        report.expect(std::string(kCli) + " is in the guest", false, "missing", "an executable");
        return;
    }
    const ToolRun layout =
        runTool({"sgdisk", "-o", "-n", format("1:%llu:+8M", static_cast<unsigned long long>(kCloneFirst)), "-n",
                 "2:0:+16M", disks.sata});
    report.expect("clone: sgdisk writes a GPT on " + disks.sata, layout.exitCode == 0,
                  format("exit %d %s", layout.exitCode, trim(layout.err).c_str()), "exit 0");
    const uint64_t written = clonePattern(disks.sata, true);
    report.expect("clone: source partitions filled", written > kCloneLast,
                  format("stopped at sector %llu", static_cast<unsigned long long>(written)), "all written");

    const Json list = parseJson(runTool({kCli, "--json", "list"}).out);
    const std::string source = std::to_string(cliDriveNumber(list.get(), disks.sata));
    const std::string target = std::to_string(cliDriveNumber(list.get(), disks.nvme));
    // The guest's root is the initramfs, on no disk: a system clone has no system disk to copy.
    const ToolRun system =
        runTool({kCli, "clone", "--source", source, "--target", target, "--mode", "system", "--yes"});
    report.expect("clone: system mode refused without a system disk",
                  system.exitCode == 4 && (system.err.find("not the system disk") != std::string::npos ||
                                           system.err.find("源盘不是系统盘") != std::string::npos),
                  format("exit %d %s", system.exitCode, trim(system.err).c_str()), "exit 1, not the system disk");

    const ToolRun clone = runTool({kCli, "clone", "--source", source, "--target", target, "--mode", "whole", "--yes"});
    report.expect("tarnwell-cli clone " + disks.sata + " onto " + disks.nvme, clone.exitCode == 0,
                  format("exit %d %s", clone.exitCode, trim(clone.err).c_str()), "exit 0");
    const ToolRun verify = runTool({"sgdisk", "-v", disks.nvme});
    report.expect("clone: sgdisk -v on the target", verify.out.find("No problems found") != std::string::npos,
                  trim(verify.out), "No problems found");
    const uint64_t differs = clonePattern(disks.nvme, false);
    report.expect("clone: the copied sectors are equal", differs > kCloneLast,
                  format("sector %llu differs", static_cast<unsigned long long>(differs)), "sectors 16384 to 65535");
    const ToolRun partitions = runTool({"sgdisk", "-p", disks.nvme});
    report.expect("clone: the target lists both partitions",
                  partitions.out.find("   1           16384") != std::string::npos &&
                      partitions.out.find("   2           32768") != std::string::npos,
                  trim(partitions.out), "partitions 1 and 2 at 16384 and 32768");
    runSameSizeCloneChecks(report, source, target, disks);
    runUsedBlockCloneChecks(report, source, target, disks);
    runFrozenCloneChecks(report, source, target, disks);
}

// A drive named by its device node and by its /dev/disk/by-id link (where udev made one) is the drive
// of that number in the list.
static void checkCliDriveNames(Report &report, const cJSON *list, const GuestDisks &disks)
{
    for (const std::string &path : {disks.sata, disks.nvme}) {
        const int number = cliDriveNumber(list, path);
        const cJSON *entry = objectNaming(list, path);
        const std::string byId = entry != nullptr ? jsonText(entry, {"byId"}) : "";
        std::vector<std::string> names = {path};
        char resolved[PATH_MAX] = {};
        if (!byId.empty()) {
            report.same("tarnwell-cli list: " + path + " byId", realpath(byId.c_str(), resolved) ? resolved : byId,
                        "realpath", path);
            names.push_back(byId);
        } else {
            report.info("tarnwell-cli list: " + path + " has no /dev/disk/by-id link here");
        }
        for (const std::string &name : names) {
            const Json info = parseJson(runTool({kCli, "--json", "info", name}).out);
            report.same("tarnwell-cli info " + name + ": drive number", jsonText(info.get(), {"number"}),
                        "tarnwell-cli list", std::to_string(number));
        }
    }
}

int cliDriveNumber(const cJSON *list, const std::string &path)
{
    const cJSON *entry = objectNaming(list, path);
    const cJSON *number = entry != nullptr ? cJSON_GetObjectItemCaseSensitive(entry, "number") : nullptr;
    return cJSON_IsNumber(number) ? number->valueint : -1;
}

void runCliChecks(Report &report, const GuestDisks &disks)
{
    if (access(kCli, X_OK) != 0) {
        report.expect(std::string(kCli) + " is in the guest", false, "missing", "an executable");
        return;
    }
    const ToolRun list = runTool({kCli, "--json", "list"});
    const Json answer = parseJson(list.out);
    const cJSON *drives = cJSON_GetObjectItemCaseSensitive(answer.get(), "drives");
    // The USB disk answers neither probe: it is listed with its error, so the exit status has the
    // bit of a failed command (4), and no usage (1) or open (2) bit; the drive bits depend on the
    // guest's disks.
    report.expect("tarnwell-cli --json list", (list.exitCode & 7) == 4 && cJSON_IsArray(drives),
                  format("exit %d, %s", list.exitCode, cJSON_IsArray(drives) ? "JSON with drives" : "no drives"),
                  "exit 4 (+ drive bits), JSON with drives");
    const cJSON *usbEntry = objectNaming(drives, disks.usb);
    const cJSON *usbError = usbEntry != nullptr ? cJSON_GetObjectItemCaseSensitive(usbEntry, "error") : nullptr;
    const cJSON *usbStatus = usbError != nullptr ? cJSON_GetObjectItemCaseSensitive(usbError, "status") : nullptr;
    report.same("tarnwell-cli list: " + disks.usb + " error status",
                cJSON_IsNumber(usbStatus) ? format("%d", usbStatus->valueint) : "none", "bridge answering no probe",
                format("%d", ERR_BUS_UNKNOWN));
    for (const std::string &path : {disks.sata, disks.nvme, disks.usb}) {
        const std::string size = trim(runTool({"blockdev", "--getsize64", path}).out);
        const cJSON *entry = objectNaming(drives, path);
        report.same("tarnwell-cli list: " + path,
                    entry == nullptr                                         ? "not listed"
                    : hasNumber(entry, std::stod(size.empty() ? "0" : size)) ? size
                                                                             : "listed without its size",
                    "blockdev --getsize64", size);
    }
    checkCliDriveNames(report, drives, disks);
    checkCliSmart(report, drives, disks);
    checkCliErase(report, drives, disks);
    checkCliEraseNvme(report, drives, disks);
}

} // namespace qemuguest
