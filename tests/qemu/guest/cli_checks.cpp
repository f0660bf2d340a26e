// tarnwell-cli inside the guest, once the build has it: its JSON disk list beside the kernel's view.
#include <unistd.h>

#include "checks.h"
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
    report.expect("tarnwell-cli --json list", list.exitCode == 0 && parsed != nullptr,
                  format("exit %d, %s", list.exitCode, parsed ? "JSON" : "no JSON"), "exit 0, JSON");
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
