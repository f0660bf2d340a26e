// SPDX-License-Identifier: GPL-3.0-or-later
// The library's exports against the guest's drives, beside smartctl, nvme-cli and the kernel. Exports
// that this build does not have yet are weak references: their checks say so and are skipped.
#include <cstring>
#include <fstream>
#include <vector>

#include "checks.h"
#include "reference.h"

#pragma weak ostra_get_alldiskinfo
#pragma weak ostra_get_bus_type
#pragma weak ostra_get_basicinfo
#pragma weak ostra_smart
#pragma weak ostra_analyse_smart_data_withdescribe
#pragma weak ostra_opsata_ata_identify_device
#pragma weak ostra_opsata_ata_smart
#pragma weak ostra_opsata_ata_security_set_password
#pragma weak ostra_opsata_ata_security_erase_unit
#pragma weak ostra_opsata_ata_data_set_management
#pragma weak ostra_opsata_data_set_managment_Buf
#pragma weak ostra_opsata_read_phydiskfile
#pragma weak ostra_opsata_write_phydiskfile
#pragma weak ostra_opnvme_admin_identify_device
#pragma weak ostra_opnvme_admin_getlogpage
#pragma weak ostra_opnvme_admin_formatnvme
#pragma weak ostra_opnvme_admin_device_self_test
#pragma weak ostra_opnvme_admin_sanitize
#pragma weak ostra_opnvme_admin_get_features
#pragma weak ostra_analyse_identify_data

namespace qemuguest {

namespace {

// Whether the build has the export; a missing export fails its check.
bool have(Report &report, const void *function, const char *name)
{
    // Records a result in both cases, so a present export adds a passed line to the report.
    // Callers hand in the address of a weak symbol, which is null when nothing defines it; a call
    // through a null address would crash, so the returned value must be tested before the export
    // is used.
    report.expect(format("the library exports %s", name), function != nullptr,
                  function != nullptr ? "present" : "missing", "present");
    return function != nullptr;
}

// Reads a fixed-size character field. strnlen stops at the first NUL or at size, so a field filled
// to its last byte without a terminator is not read past its end. Trimming then drops the padding
// that would upset a comparison with a tool's text.
std::string fixedText(const char *field, size_t size)
{
    return trim(std::string(field, strnlen(field, size)));
}

// The size in bytes as the kernel sees it, kept as text because it is compared with a decimal
// string. The trim removes the newline that blockdev prints.
std::string kernelSize(const std::string &path)
{
    return trim(runTool({"blockdev", "--getsize64", path}).out);
}

void checkEnumeration(Report &report, const GuestDisks &disks)
{
    if (!have(report, reinterpret_cast<const void *>(&ostra_get_alldiskinfo), "ostra_get_alldiskinfo")) {
        return;
    }
    // The preset -1 cannot be mistaken for an answer: if the call leaves the count alone, the
    // check fails and the loop over the list runs zero times.
    int count = -1;
    DiskInfo list[OSTRA_MAX_DISKS] = {};
    const int rc = ostra_get_alldiskinfo(&count, list);
    report.expect("enumeration: ostra_get_alldiskinfo", rc == ST_OK && count == 3, format("rc %d, %d disks", rc, count),
                  "rc 0, 3 disks (the guest has no other)");
    // Each guest disk is looked up separately, so one absent disk shows as its own failed line
    // beside the wrong total.
    for (const std::string &path : {disks.sata, disks.nvme, disks.usb}) {
        std::string ours = "not listed";
        // The count comes from the library and may exceed the array, so the second bound keeps the
        // index inside list whatever was reported.
        for (int i = 0; i < count && i < OSTRA_MAX_DISKS; ++i) {
            // The whole path must match character for character, so the paths given to the program
            // have to be spelled as the library lists them.
            if (path == list[i].diskPath) {
                ours = std::to_string(list[i].diskSize);
            }
        }
        report.same("enumeration: size of " + path, ours, "blockdev --getsize64", kernelSize(path));
    }
}

// One disk with the outcome the library must give for it. The smartctl command line only supplies
// text shown beside the expectation; it does not decide the result.
struct BusCase {
    const char *kind;
    std::string path;
    int rc;
    int busType; // expected; the preset value when the call must leave it alone
    std::vector<std::string> smartctl;
};

void checkBusTypes(Report &report, const GuestDisks &disks)
{
    if (!have(report, reinterpret_cast<const void *>(&ostra_get_bus_type), "ostra_get_bus_type")) {
        return;
    }
    // A marker preset in busType before the call. If it is still there afterwards, the library
    // wrote nothing, which is what the USB case demands together with ERR_BUS_UNKNOWN; for the
    // other two disks a leftover marker fails the comparison.
    constexpr int kUntouched = 0x7777;
    const BusCase cases[] = {
        {"sata", disks.sata, ST_OK, BUS_SATA, {"smartctl", "-i", "-j", disks.sata}},
        {"nvme", disks.nvme, ST_OK, BUS_NVME, {"smartctl", "-i", "-j", disks.nvme}},
        {"usb", disks.usb, ERR_BUS_UNKNOWN, kUntouched, {"smartctl", "-i", "-j", disks.usb}},
    };
    for (const BusCase &c : cases) {
        OpenDisk disk(c.path);
        // Made anew for each disk, so probe data of one disk cannot remain for the next. Its size
        // has to agree with the 4096 passed to the call.
        DeviceBuffer probe(4096);
        int busType = kUntouched;
        const int rc = ostra_get_bus_type(c.path.c_str(), disk.handle(), &busType, probe.data(), 4096);
        const Json smartctl = parseJson(runTool(c.smartctl).out);
        std::string theirs = jsonText(smartctl.get(), {"device", "type"});
        const cJSON *messages = jsonAt(smartctl.get(), {"smartctl", "messages"});
        // When smartctl cannot tell the device type, its first message is shown instead. A missing
        // messages array is harmless here, as cJSON gives a null array the size 0.
        if (theirs.empty() && cJSON_GetArraySize(messages) > 0) {
            theirs = jsonText(cJSON_GetArrayItem(messages, 0), {"string"});
        }
        report.expect(
            format("bus type of the %s disk", c.kind), rc == c.rc && busType == c.busType,
            format("rc %d, busType %s", rc, busType == kUntouched ? "untouched" : std::to_string(busType).c_str()),
            format("rc %d, busType %s (smartctl: %s)", c.rc,
                   c.busType == kUntouched ? "untouched" : std::to_string(c.busType).c_str(), theirs.c_str()));
    }
}

// smartctl's size, feature and speed readings of the SATA disk in our terms.
int sataFeatureBitsFromSmartctl(const cJSON *smartctl)
{
    // Starts from no features and adds a bit for each one smartctl confirms. cJSON_IsTrue is false
    // for a null item, so a key that is absent from the output leaves its bit clear, just as an
    // explicit false does.
    int bits = 0;
    if (cJSON_IsTrue(jsonAt(smartctl, {"smart_support", "available"}))) {
        bits |= FEATURE_SMART;
    }
    if (cJSON_IsTrue(jsonAt(smartctl, {"trim", "supported"}))) {
        bits |= FEATURE_TRIM;
    }
    // The WWN is an object with several numbers and not a flag, so its presence alone sets the
    // bit.
    if (jsonAt(smartctl, {"wwn"}) != nullptr) {
        bits |= FEATURE_WWN;
    }
    return bits;
}

// Takes the three disks in turn, SATA beside smartctl and NVMe beside nvme-cli and sysfs. The USB
// disk has nothing to compare, since the expected result there is the error code itself.
void checkBasicInfo(Report &report, const GuestDisks &disks)
{
    if (!have(report, reinterpret_cast<const void *>(&ostra_get_basicinfo), "ostra_get_basicinfo")) {
        return;
    }
    SsdInfo sata{};
    int rc = ostra_get_basicinfo(disks.sata.c_str(), &sata);
    report.expect("basic information of the SATA disk", rc == ST_OK && sata.busType == BUS_SATA,
                  format("rc %d, busType %d", rc, sata.busType), "rc 0, busType 1");
    const Json smartctl = parseJson(runTool({"smartctl", "-i", "-j", disks.sata}).out);
    const IdentifyInfo &id = sata.identifyInfo;
    report.same("basic info: sata model", fixedText(id.mn, sizeof(id.mn)), "smartctl -i",
                jsonText(smartctl.get(), {"model_name"}));
    report.same("basic info: sata serial", fixedText(id.sn, sizeof(id.sn)), "smartctl -i",
                jsonText(smartctl.get(), {"serial_number"}));
    report.same("basic info: sata firmware", fixedText(id.fw, sizeof(id.fw)), "smartctl -i",
                jsonText(smartctl.get(), {"firmware_version"}));
    // Stays empty when smartctl shows no WWN. Otherwise the three parts are padded to 1, 6 and 9
    // hex digits, 16 in all: naa 5, oui C500h and id 123h give 500C500000000123. Without the
    // padding, leading zeros of the inner parts would be lost and the digits would shift.
    std::string theirWwn;
    if (jsonAt(smartctl.get(), {"wwn"}) != nullptr) {
        theirWwn = format("%llX%06llX%09llX", jsonNumber(smartctl.get(), {"wwn", "naa"}),
                          jsonNumber(smartctl.get(), {"wwn", "oui"}), jsonNumber(smartctl.get(), {"wwn", "id"}));
    }
    report.same("basic info: sata WWN", fixedText(id.wwn, sizeof(id.wwn)), "smartctl -i", theirWwn);
    // Only these three bits can be checked against smartctl. The whole feature word is printed on
    // both sides from our own value, so it informs the reader but can never cause a difference.
    const int shared = FEATURE_SMART | FEATURE_TRIM | FEATURE_WWN;
    report.same("basic info: sata feature word, the bits smartctl shows (S.M.A.R.T., TRIM, WWN)",
                format("%03Xh (whole word %03Xh)", sata.featureInfo & shared, sata.featureInfo), "smartctl -i",
                format("%03Xh (whole word %03Xh)", sataFeatureBitsFromSmartctl(smartctl.get()), sata.featureInfo));
    // The speed is matched by its beginning, as rfind with position 0 looks only there: "6.0 Gb/s"
    // gives TRANSFER_SATA_600. A missing or different speed ends in TRANSFER_UNKNOWN.
    const std::string speed = jsonText(smartctl.get(), {"interface_speed", "max", "string"});
    const int theirMode = speed.rfind("6.0", 0) == 0   ? TRANSFER_SATA_600
                          : speed.rfind("3.0", 0) == 0 ? TRANSFER_SATA_300
                          : speed.rfind("1.5", 0) == 0 ? TRANSFER_SATA_150
                                                       : TRANSFER_UNKNOWN;
    report.same("basic info: sata transfer mode", std::to_string(sata.transferMode), "smartctl -i (" + speed + ")",
                std::to_string(theirMode));

    SsdInfo nvme{};
    rc = ostra_get_basicinfo(disks.nvme.c_str(), &nvme);
    report.expect("basic information of the NVMe disk", rc == ST_OK && nvme.busType == BUS_NVME,
                  format("rc %d, busType %d", rc, nvme.busType), "rc 0, busType 3");
    // Cuts the namespace part off at the last 'n', so /dev/nvme0n1 becomes /dev/nvme0. The search
    // has to run from the end because "nvme" itself begins with that letter.
    const std::string controller = disks.nvme.substr(0, disks.nvme.rfind('n'));
    const Json idCtrl = parseJson(runTool({"nvme", "id-ctrl", controller, "-o", "json"}).out);
    const IdentifyInfo &nid = nvme.identifyInfo;
    report.same("basic info: nvme model", fixedText(nid.mn, sizeof(nid.mn)), "nvme id-ctrl",
                jsonText(idCtrl.get(), {"mn"}));
    report.same("basic info: nvme serial", fixedText(nid.sn, sizeof(nid.sn)), "nvme id-ctrl",
                jsonText(idCtrl.get(), {"sn"}));
    report.same("basic info: nvme firmware", fixedText(nid.fw, sizeof(nid.fw)), "nvme id-ctrl",
                jsonText(idCtrl.get(), {"fr"}));
    report.expect("basic info: nvme feature word", nvme.featureInfo == (FEATURE_SMART | FEATURE_TRIM),
                  format("%03Xh", nvme.featureInfo), "021h (S.M.A.R.T. and TRIM)");
    // substr(5) drops "/dev/", so /dev/nvme0 leads to
    // /sys/class/nvme/nvme0/device/current_link_width. If the file cannot be read, width stays
    // empty.
    std::ifstream widthFile("/sys/class/nvme/" + controller.substr(5) + "/device/current_link_width");
    std::string width;
    std::getline(widthFile, width);
    // An empty width must be caught before std::stoi, which throws on it. Width 1 maps to
    // TRANSFER_PCIE_X1 and every other width to the value one above it, so the expectation relies
    // on those two constants being neighbours.
    report.same("basic info: nvme transfer mode", std::to_string(nvme.transferMode),
                "sysfs current_link_width " + width,
                width.empty() ? "" : std::to_string(TRANSFER_PCIE_X1 + (std::stoi(width) == 1 ? 0 : 1)));

    // A fresh structure, so nothing from the NVMe call carries over. The fields are not examined;
    // only the return code counts.
    SsdInfo usb{};
    rc = ostra_get_basicinfo(disks.usb.c_str(), &usb);
    report.expect("basic information of the USB disk", rc == ERR_BUS_UNKNOWN, format("rc %d", rc),
                  "rc -8 (the bridge answers neither probe)");
}

void checkSmart(Report &report, const GuestDisks &disks)
{
    if (!have(report, reinterpret_cast<const void *>(&ostra_smart), "ostra_smart") ||
        !have(report, reinterpret_cast<const void *>(&ostra_analyse_smart_data_withdescribe),
              "ostra_analyse_smart_data_withdescribe")) {
        return;
    }
    {
        // The block limits the life of the handle: the SATA disk is closed again before the NVMe
        // disk is opened.
        OpenDisk disk(disks.sata);
        DeviceBuffer data(512);
        const int rc = ostra_smart(BUS_SATA, disk.handle(), data.data(), 512);
        SmartInfo info{};
        // The analysis works on the buffer that ostra_smart has just filled, so the order of the
        // two calls matters. The configuration path is relative, hence the program must be started
        // in the directory that holds the file.
        const int arc =
            ostra_analyse_smart_data_withdescribe(BUS_SATA, data.data(), &info, "./smart_config.json", "Q482");
        report.expect("S.M.A.R.T.: ostra_smart and the analysis, SATA", rc == ST_OK && arc == ST_OK,
                      format("rc %d, analysis rc %d, %d attributes", rc, arc, info.attrCount), "rc 0, rc 0");
        const Json smartctl = parseJson(runTool({"smartctl", "-A", "-j", disks.sata}).out);
        const cJSON *table = jsonAt(smartctl.get(), {"ata_smart_attributes", "table"});
        // As in the enumeration, the reported count is not trusted to stay within the array, so
        // both limits apply.
        for (int i = 0; i < info.attrCount && i < OSTRA_MAX_SMART_ATTRS; ++i) {
            const SmartAttr &a = info.attrs[i];
            std::string theirs;
            const cJSON *row = nullptr;
            // Finds smartctl's row by attribute id and not by position, so the two lists may be
            // ordered differently. The macro does nothing on a null table, and theirs then stays
            // empty.
            cJSON_ArrayForEach(row, table)
            {
                if (jsonNumber(row, {"id"}) == a.id) {
                    theirs = format("value %llu worst %llu raw %llu", jsonNumber(row, {"value"}),
                                    jsonNumber(row, {"worst"}), jsonNumber(row, {"raw", "value"}));
                }
            }
            // The raw field is read as six little-endian bytes to give one number like smartctl's:
            // 10 27 00 00 00 00 becomes 2710h, printed as 10000.
            report.same(format("S.M.A.R.T.: sata attribute %u (%s)", a.id, a.describe),
                        format("value %u worst %u raw %llu", a.attribute, a.worst,
                               static_cast<unsigned long long>(littleEndian(a.raw, 6))),
                        "smartctl -A", theirs);
        }
    }
    {
        OpenDisk disk(disks.nvme);
        DeviceBuffer data(512);
        const int rc = ostra_smart(BUS_NVME, disk.handle(), data.data(), 512);
        // The composite temperature sits in bytes 1 and 2 of the health log, low byte first and in
        // kelvin: 2C 01 is 300. It is taken from the raw log, so that the log and the analysed
        // value are checked separately.
        const uint64_t kelvin = littleEndian(data.data() + 1, 2);
        SmartInfo info{};
        const int arc =
            ostra_analyse_smart_data_withdescribe(BUS_NVME, data.data(), &info, "./smart_nvme_config.json", "normal");
        report.expect("S.M.A.R.T.: ostra_smart and the analysis, NVMe", rc == ST_OK && arc == ST_OK,
                      format("rc %d, analysis rc %d, %d attributes", rc, arc, info.attrCount), "rc 0, rc 0");
        const std::string controller = disks.nvme.substr(0, disks.nvme.rfind('n'));
        const Json smartLog = parseJson(runTool({"nvme", "smart-log", controller, "-o", "json"}).out);
        // The value ~0 is treated as "no number found" and gives an empty expectation. The cast to
        // a signed type comes before the subtraction, so 270 K becomes -3 and does not wrap to a
        // huge unsigned value.
        const unsigned long long theirKelvin = jsonNumber(smartLog.get(), {"temperature"});
        report.same("S.M.A.R.T.: nvme health log temperature (K)", std::to_string(kelvin), "nvme smart-log",
                    jsonText(smartLog.get(), {"temperature"}));
        report.same("S.M.A.R.T.: nvme temperature (°C)", std::to_string(info.tempeaure), "nvme smart-log",
                    theirKelvin == ~0ull ? "" : std::to_string(static_cast<long long>(theirKelvin) - 273));
        // The log counts wear upwards while remainLife counts down, so 3 percent used must appear
        // as 97.
        const unsigned long long used = jsonNumber(smartLog.get(), {"percent_used"});
        report.same("S.M.A.R.T.: nvme remaining life (%)", std::to_string(info.remainLife),
                    "nvme smart-log (100 - percent_used)", used == ~0ull ? "" : std::to_string(100 - used));
    }
}

void checkCommandExports(Report &report, const GuestDisks &disks)
{
    if (!have(report, reinterpret_cast<const void *>(&ostra_opsata_ata_identify_device),
              "ostra_opsata_ata_identify_device")) {
        return;
    }
    {
        OpenDisk disk(disks.sata);
        DeviceBuffer buf(512);
        int rc = ostra_opsata_ata_identify_device(disk.handle(), buf.data(), 512);
        IdentifyInfo info{};
        // The analysis is optional within this group. Without it info keeps its zeroes, the model
        // below comes out empty, and the remaining commands still run.
        if (have(report, reinterpret_cast<const void *>(&ostra_analyse_identify_data), "ostra_analyse_identify_data")) {
            ostra_analyse_identify_data(BUS_SATA, buf.data(), &info);
        }
        const Json smartctl = parseJson(runTool({"smartctl", "-i", "-j", disks.sata}).out);
        report.expect("export: ostra_opsata_ata_identify_device", rc == ST_OK, format("rc %d", rc), "rc 0");
        report.same("export: identify analysis, sata model", fixedText(info.mn, sizeof(info.mn)), "smartctl -i",
                    jsonText(smartctl.get(), {"model_name"}));

        // The two security commands share one signature, which lets a single loop send both
        // through a function pointer.
        struct Refused {
            const char *name;
            int (*send)(DEVICE_HANDLE, unsigned char *, int);
        };
        const Refused refused[] = {
            {"ostra_opsata_ata_security_set_password", ostra_opsata_ata_security_set_password},
            {"ostra_opsata_ata_security_erase_unit", ostra_opsata_ata_security_erase_unit},
        };
        for (const Refused &r : refused) {
            // Here the refusal is the pass. The buffer still holds the identify data, as no
            // password block is prepared for a command that is expected to be aborted.
            rc = r.send(disk.handle(), buf.data(), 512);
            report.expect(format("export: %s", r.name), rc == ERR_DEVICE, format("rc %d", rc),
                          "rc -6 (QEMU aborts the security feature set)");
        }

        // The identify data must go first: the TRIM command reads the whole 512-byte block as a
        // list of 8-byte ranges, and only one range is filled in. Zeroed entries have length 0 and
        // trim nothing, whereas stale bytes could name other sectors. Sectors 4096 to 4103 lie
        // below kRawFirstSector (8192), clear of the raw pattern.
        buf.clear();
        const int frc = ostra_opsata_data_set_managment_Buf(buf.data(), 4096, 8, 0, 1);
        rc = ostra_opsata_ata_data_set_management(disk.handle(), buf.data(), 512);
        report.expect("export: ostra_opsata_ata_data_set_management (TRIM of 8 sectors at 4096)",
                      frc == ST_OK && rc == ST_OK, format("range rc %d, rc %d", frc, rc), "rc 0, rc 0");
    }
    {
        OpenDisk disk(disks.nvme);
        DeviceBuffer buf(4096);
        struct NvmeCase {
            const char *name;
            int rc;
            int expected;
        };
        // The commands are sent while this array is being built, in the order written, because
        // braced initialisers are evaluated from left to right. The format therefore runs last,
        // and the loop below only reports codes already collected. Moving an entry changes the
        // order in which the device sees the commands.
        const NvmeCase cases[] = {
            {"ostra_opnvme_admin_identify_device", ostra_opnvme_admin_identify_device(disk.handle(), buf.data(), 4096),
             ST_OK},
            {"ostra_opnvme_admin_getlogpage", ostra_opnvme_admin_getlogpage(disk.handle(), buf.data(), 512), ST_OK},
            {"ostra_opnvme_admin_get_features (number of queues)",
             ostra_opnvme_admin_get_features(disk.handle(), buf.data(), 0, 7, 0), ST_OK},
            {"ostra_opnvme_admin_device_self_test", ostra_opnvme_admin_device_self_test(disk.handle(), buf.data(), 0),
             ERR_DEVICE},
            {"ostra_opnvme_admin_sanitize (block erase)", ostra_opnvme_admin_sanitize(disk.handle(), buf.data(), 0, 2),
             ERR_DEVICE},
            {"ostra_opnvme_admin_formatnvme", ostra_opnvme_admin_formatnvme(disk.handle(), buf.data(), 0), ST_OK},
        };
        for (const NvmeCase &c : cases) {
            report.expect(format("export: %s", c.name), c.rc == c.expected, format("rc %d", c.rc),
                          format("rc %d (QEMU: %s)", c.expected, c.expected == ST_OK ? "success" : "Invalid Opcode"));
        }
    }
}

void checkRawExports(Report &report, const GuestDisks &disks)
{
    if (!have(report, reinterpret_cast<const void *>(&ostra_opsata_read_phydiskfile),
              "ostra_opsata_read_phydiskfile")) {
        return;
    }
    // 8192 + 131072 / 512 = 8448, the first sector behind the pattern. With 64 KiB, or 128
    // sectors, this check writes sectors 8448 to 8575.
    constexpr uint64_t kSector = kRawFirstSector + kRawBytes / 512; // after the pattern the host checks
    constexpr uint32_t kBytes = 64 * 1024;
    for (const std::string &path : {disks.sata, disks.nvme, disks.usb}) {
        OpenDisk disk(path);
        DeviceBuffer data(kBytes);
        DeviceBuffer readBack(kBytes);
        // The pattern carries the sector numbers from kSector on, so data read from a wrong place
        // on the disk would differ from it.
        fillPattern(data.data(), kBytes, kSector, 0x33);
        uint32_t written = 0;
        uint32_t read = 0;
        const int wrc = ostra_opsata_write_phydiskfile(disk.handle(), data.data(), kBytes, kSector, &written);
        const int rrc =
            ostra_opsata_read_phydiskfile(disk.handle(), readBack.data(), kBytes, kSector, 1, data.data(), &read);
        // Only the memory copy changes, not the disk. Altering the very last byte forces the
        // comparison to cover the full 64 KiB: a read that skipped verification or stopped early
        // would return ST_OK and not ERR_VERIFY.
        data.data()[kBytes - 1] ^= 0xFF; // the last byte no longer what the disk holds
        const int mismatch =
            ostra_opsata_read_phydiskfile(disk.handle(), readBack.data(), kBytes, kSector, 1, data.data(), &read);
        report.expect("export: raw write and verified read on " + path,
                      wrc == ST_OK && rrc == ST_OK && written == kBytes && mismatch == ERR_VERIFY,
                      format("write rc %d (%u bytes), verified read rc %d, read against altered data rc %d", wrc,
                             written, rrc, mismatch),
                      format("rc 0 (%u bytes), rc 0, rc -14", kBytes));
    }
}

} // namespace

void runExportChecks(Report &report, const GuestDisks &disks)
{
    checkEnumeration(report, disks);
    checkBusTypes(report, disks);
    checkBasicInfo(report, disks);
    checkSmart(report, disks);
    // The groups above only query the disks. This one trims sectors and formats the NVMe
    // namespace, and the next writes raw sectors, so whatever a later check needs on the disks has
    // to be written after them.
    checkCommandExports(report, disks);
    checkRawExports(report, disks);
}

} // namespace qemuguest
