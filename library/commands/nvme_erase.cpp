// SPDX-License-Identifier: LGPL-2.1-or-later
// The NVMe commands of a secure erase (format with a secure erase setting, sanitize and its status
// log, the namespace's identify data) and the log pages, for NVMe drives and for NVMe drives behind
// the USB bridge.
#include "commands/bridge_commands.h"
#include "commands/nvme_commands.h"
#include "core/errorslot.h"
#include "platform/backend.h"
#include "platform/osdevice.h"

namespace {

using namespace ostra;

constexpr uint32_t kIdentifyBytes = 4096;
// Sanitize actions run from 1 to 4; these two constants are the bounds ostra_nvme_sanitize
// accepts.
constexpr int kSanitizeExitFailure = 1;
constexpr int kSanitizeCryptoErase = 4;
// These are positions in the export's flags argument, not in cdw10, where the two settings move to
// bits 3 and 9.
constexpr int kSanitizeFlags = 0x3; // AUSE, No-Deallocate

// One admin command to the drive, by its bus; data (dataLength bytes) is what the command reads.
int send(DEVICE_HANDLE handle, int busType, const NvmeCmd &cmd, uint8_t *data, uint32_t dataLength, uint32_t timeoutSec)
{
    if (busType == BUS_NVME) {
        // kQueryPassThrough marks the command as one no protocol query can stand for, so it needs
        // a platform with a general admin pass-through.
        return os_adminnvmecommand(handle, &zelerror, timeoutSec, &cmd, nvme::kCommandSize, data, dataLength,
                                   nvme::kQueryPassThrough.dataType, nvme::kQueryPassThrough.requestValue);
    }
    if (busType == BUS_USB2NVME) {
        return bridge::tunnelCommand(handle, cmd, data, dataLength, timeoutSec);
    }
    return ERR_NOT_SUPPORTED;
}

bool nvmeBus(int busType)
{
    return busType == BUS_NVME || busType == BUS_USB2NVME;
}

} // namespace

extern "C" {

// On the bridge the answer is fixed at namespace 1 and the device is not asked; on a native NVMe
// bus the platform backend supplies it.
OSTRA_API int ostra_nvme_namespace_id(DEVICE_HANDLE handle, int busType, uint32_t *nsid)
{
    if (nsid == nullptr) {
        return ERR_NULL_ARG;
    }
    if (busType == BUS_USB2NVME) {
        *nsid = nvme::kIoNamespace;
        return ST_OK;
    }
    if (busType != BUS_NVME) {
        return ERR_NOT_SUPPORTED;
    }
    int osError = 0;
    const int status = backend().nvmeNamespaceId(handle, nsid, &osError);
    // ERR_NOT_SUPPORTED is passed back without storing an error, so the slot keeps its previous
    // value; other failures record the system's code.
    if (status != ST_OK && status != ERR_NOT_SUPPORTED) {
        storeError(&zelerror, static_cast<uint32_t>(osError));
    }
    return status;
}

OSTRA_API int ostra_nvme_identify_namespace(DEVICE_HANDLE handle, int busType, uint32_t nsid, unsigned char *buf,
                                            int len)
{
    if (buf == nullptr) {
        return ERR_NULL_ARG;
    }
    if (len < static_cast<int>(kIdentifyBytes)) {
        return ERR_BUFFER_SIZE;
    }
    // Reads exactly 4096 bytes even if len is larger, so anything beyond that in buf is left
    // alone.
    return send(handle, busType, nvme::buildIdentifyNamespace(nsid), buf, kIdentifyBytes, kCommandTimeoutSec);
}

// Destroys the namespace's data. The range checks come before the narrowing casts: an flbas of
// 0x112 would otherwise be cut to 0x12 and select a valid but unintended layout.
OSTRA_API int ostra_nvme_format(DEVICE_HANDLE handle, int busType, uint32_t nsid, int flbas, int dps, int secureErase,
                                int timeoutSec)
{
    if (secureErase < 0 || secureErase > static_cast<int>(nvme::kSecureEraseCrypto) || timeoutSec <= 0 || flbas < 0 ||
        flbas > 0xFF || dps < 0 || dps > 0xFF) {
        return ERR_RANGE;
    }
    if (!nvmeBus(busType)) {
        return ERR_NOT_SUPPORTED;
    }
    const NvmeCmd cmd = nvme::buildFormatNvmKeeping(nsid, static_cast<uint8_t>(flbas), static_cast<uint8_t>(dps),
                                                    static_cast<uint32_t>(secureErase));
    // No data moves, so the null buffer is never used. Behind the bridge, timeoutSec applies to
    // the second tunnel phase only.
    return send(handle, busType, cmd, nullptr, 0, static_cast<uint32_t>(timeoutSec));
}

OSTRA_API int ostra_nvme_sanitize(DEVICE_HANDLE handle, int busType, int action, int flags)
{
    // The inverted mask rejects any bit other than 0 and 1, which also rules out negative flags.
    if (action < kSanitizeExitFailure || action > kSanitizeCryptoErase || (flags & ~kSanitizeFlags) != 0) {
        return ERR_RANGE;
    }
    if (!nvmeBus(busType)) {
        return ERR_NOT_SUPPORTED;
    }
    // Action 4 with flags 3 becomes 0x004 | 0x008 | 0x200 = 0x20C.
    const NvmeCmd cmd =
        nvme::buildSanitizeAction(static_cast<uint32_t>(action), (flags & 0x1) != 0, (flags & 0x2) != 0);
    // The drive completes the command once the sanitize has started, so the ordinary timeout is
    // enough; progress is read through ostra_nvme_sanitize_status.
    return send(handle, busType, cmd, nullptr, 0, kCommandTimeoutSec);
}

OSTRA_API int ostra_nvme_sanitize_status(DEVICE_HANDLE handle, int busType, unsigned char *buf, int len)
{
    if (buf == nullptr) {
        return ERR_NULL_ARG;
    }
    if (len < static_cast<int>(nvme::kSanitizeStatusBytes)) {
        return ERR_BUFFER_SIZE;
    }
    return send(handle, busType, nvme::buildGetSanitizeStatus(), buf, nvme::kSanitizeStatusBytes, kCommandTimeoutSec);
}

OSTRA_API int ostra_nvme_get_log(DEVICE_HANDLE handle, int busType, int lid, uint32_t nsid, unsigned char *buf, int len)
{
    if (lid < 0 || lid > static_cast<int>(nvme::kMaxLogId) || len < 4 || len > static_cast<int>(nvme::kMaxLogBytes) ||
        len % 4 != 0) {
        return ERR_RANGE;
    }
    if (buf == nullptr) {
        return ERR_NULL_ARG;
    }
    if (!nvmeBus(busType)) {
        return ERR_NOT_SUPPORTED;
    }
    const uint32_t length = static_cast<uint32_t>(len);
    const NvmeCmd cmd = nvme::buildGetLogPage(static_cast<uint32_t>(lid), nsid, length);
    if (busType == BUS_NVME) {
        // A platform whose only NVMe access is the protocol query reads log pages by their identifier.
        const nvme::Query query = nvme::queryLogPage(static_cast<uint32_t>(lid));
        return os_adminnvmecommand(handle, &zelerror, kCommandTimeoutSec, &cmd, nvme::kCommandSize, buf, length,
                                   query.dataType, query.requestValue);
    }
    return send(handle, busType, cmd, buf, length, kCommandTimeoutSec);
}

OSTRA_API int ostra_nvme_self_test(DEVICE_HANDLE handle, int busType, int code, uint32_t nsid)
{
    if (code != static_cast<int>(nvme::kSelfTestShort) && code != static_cast<int>(nvme::kSelfTestExtended) &&
        code != static_cast<int>(nvme::kSelfTestAbort)) {
        return ERR_RANGE;
    }
    const NvmeCmd cmd = nvme::buildDeviceSelfTestOf(static_cast<uint32_t>(code), nsid);
    if (busType == BUS_USB2NVME) {
        return bridge::tunnelNonDataCommand(handle, cmd, kCommandTimeoutSec);
    }
    return send(handle, busType, cmd, nullptr, 0, kCommandTimeoutSec);
}

} // extern "C"
