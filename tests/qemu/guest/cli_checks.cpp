// tarnwell-cli inside the guest, once the build has it: its JSON disk list beside the kernel's view.
#include <unistd.h>

#include "checks.h"
#include "ostraAPI.h"
#include "reference.h"

namespace qemuguest {

namespace {

constexpr const char *kCli = "/opt/tarnwell/tarnwell-cli";

// The object anywhere in the document that has a string member equal to text.
const cJSON *objectNaming(const cJSON *node, const std::string &text)
{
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
    cJSON_ArrayForEach(child, node)
    {
        if (const cJSON *found = objectNaming(child, text)) {
            return found;
        }
    }
    return nullptr;
}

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

} // namespace

void runCliChecks(Report &report, const GuestDisks &disks)
{
    if (access(kCli, X_OK) != 0) {
        report.info("tarnwell-cli is not in this build yet: its checks wait for it");
        return;
    }
    const ToolRun list = runTool({kCli, "--json", "list"});
    const Json parsed = parseJson(list.out);
    // The USB disk answers neither probe: it is listed with its error, so the exit code says not
    // everything worked.
    report.expect("tarnwell-cli --json list", list.exitCode == 1 && parsed != nullptr,
                  format("exit %d, %s", list.exitCode, parsed ? "JSON" : "no JSON"), "exit 1, JSON");
    const cJSON *usbEntry = objectNaming(parsed.get(), disks.usb);
    const cJSON *usbError = usbEntry != nullptr ? cJSON_GetObjectItemCaseSensitive(usbEntry, "error") : nullptr;
    const cJSON *usbStatus = usbError != nullptr ? cJSON_GetObjectItemCaseSensitive(usbError, "status") : nullptr;
    report.same("tarnwell-cli list: " + disks.usb + " error status",
                cJSON_IsNumber(usbStatus) ? format("%d", usbStatus->valueint) : "none", "bridge answering no probe",
                format("%d", ERR_BUS_UNKNOWN));
    for (const std::string &path : {disks.sata, disks.nvme, disks.usb}) {
        const std::string size = trim(runTool({"blockdev", "--getsize64", path}).out);
        const cJSON *entry = objectNaming(parsed.get(), path);
        report.same("tarnwell-cli list: " + path,
                    entry == nullptr                                         ? "not listed"
                    : hasNumber(entry, std::stod(size.empty() ? "0" : size)) ? size
                                                                             : "listed without its size",
                    "blockdev --getsize64", size);
    }
    // "tarnwell-cli smart N" beside smartctl -A and nvme smart-log joins here with the CLI.
}

} // namespace qemuguest
