// SPDX-License-Identifier: GPL-3.0-or-later
// The usb-storage disk: a bridge that carries neither ATA PASS-THROUGH nor the vendor NVMe tunnel.
#include "checks.h"
#include "platform/osdevice.h"
#include "reference.h"

namespace qemuguest {

namespace {

constexpr uint32_t kTimeoutSec = 30;

ScsiCommand scsiBlock(std::initializer_list<uint8_t> bytes)
{
    ScsiCommand cmd{};
    size_t i = 0;
    for (uint8_t b : bytes) {
        cmd.cdb[i++] = b;
    }
    return cmd;
}

} // namespace

void runUsbChecks(Report &report, const std::string &path)
{
    OpenDisk disk(path);
    report.expect("usb open " + path, disk.ok(), format("rc %d", disk.status()), "rc 0");
    if (!disk.ok()) {
        return;
    }
    uint32_t slot = 0;
    DeviceBuffer buf(4096);

    // smartctl's reading of the same question: SAT identify through the bridge.
    // smartctl's reading of the same drive: what it makes of the bridge on its own, and whether the
    // bridge answers a SAT identify when told to use one.
    const ToolRun probe = runTool({"smartctl", "-i", "-j", path});
    const Json probeJson = parseJson(probe.out);
    const cJSON *messages = jsonAt(probeJson.get(), {"smartctl", "messages"});
    const std::string bridgeVerdict =
        cJSON_GetArraySize(messages) > 0 ? jsonText(cJSON_GetArrayItem(messages, 0), {"string"}) : "";
    const ToolRun sat = runTool({"smartctl", "-d", "sat", "-i", "-j", path});
    const Json satJson = parseJson(sat.out);
    const std::string smartctlSays = format("smartctl -d sat: exit %d, model \"%s\"; smartctl: %s", sat.exitCode,
                                            jsonText(satJson.get(), {"model_name"}).c_str(), bridgeVerdict.c_str());

    AtaCmd identify{};
    identify.sectorCount = 1;
    identify.command = 0xEC;
    int rc = ostra::os_readatacommand(disk.handle(), &slot, kTimeoutSec, &identify, sizeof(identify), buf.data(), 512);
    report.expect("usb IDENTIFY DEVICE through ATA PASS-THROUGH is refused", rc != ST_OK, format("rc %d", rc),
                  "an error (" + smartctlSays + ")");

    const ScsiCommand satIdentify = scsiBlock({0xA1, 0x08, 0x0B, 0x00, 0x01, 0x00, 0x00, 0x00, 0xE0, 0xEC, 0x00, 0x00});
    buf.clear();
    rc = ostra::os_readscsicommand(disk.handle(), &slot, kTimeoutSec, &satIdentify, 12, buf.data(), 512);
    report.expect("usb SAT identify (A1h ... ECh) is not answered", rc != ST_OK, format("rc %d", rc),
                  "an error (" + smartctlSays + ")");

    // The bridge tunnel: the 512-byte "NVME" header out, then the data in.
    const ScsiCommand headerOut = scsiBlock({0xA1, 0x80, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    const ScsiCommand dataIn = scsiBlock({0xA1, 0x82, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    buf.clear();
    const uint8_t header[] = {'N', 'V', 'M', 'E'};
    for (size_t i = 0; i < sizeof(header); ++i) {
        buf.data()[i] = header[i];
    }
    buf.data()[8] = 0x06;  // identify
    buf.data()[48] = 0x01; // controller data structure
    rc = ostra::os_writescsicommand(disk.handle(), &slot, kTimeoutSec, &headerOut, 12, buf.data(), 512);
    int dataRc = rc;
    if (rc == ST_OK) {
        buf.clear();
        dataRc = ostra::os_readscsicommand(disk.handle(), &slot, kTimeoutSec, &dataIn, 12, buf.data(), 4096);
    }
    report.expect("usb NVMe tunnel identify is not answered", rc != ST_OK || dataRc != ST_OK,
                  format("header rc %d, data rc %d", rc, dataRc), "an error");
}

} // namespace qemuguest
