// SPDX-License-Identifier: LGPL-2.1-or-later
// Mainboard, BIOS, processor and memory from the SMBIOS tables, one dmidecode query per field.
// The text is handed over raw, line feeds included; splitting dumps into fields is the caller's work.
#include <cstring>
#include <vector>

#include "core/log.h"
#include "hostinfo/hostinfo.h"
#include "ostraAPI.h"

namespace {

struct Query {
    std::vector<const char *> switches;
    char *field;
    std::size_t size;
    const char *failureLine;
};

// Runs the queries in order; at the first failure writes its line and stops. Fields filled by the
// earlier queries stay filled.
int runQueries(const std::vector<Query> &queries)
{
    for (const Query &q : queries) {
        if (ostra::hostinfo::runDmidecodeQuery(q.switches, q.field, q.size) != 0) {
            ostra::log_error("%s", q.failureLine);
            return ERR_NOT_SUPPORTED;
        }
    }
    return 0;
}

} // namespace

extern "C" {

OSTRA_API int ostraapi_getboardinfo(BoardInfo *info)
{
    if (info == nullptr) {
        return ERR_NULL_ARG;
    }
    std::memset(info, 0, sizeof(*info));
    return runQueries({
        {{"-s", "baseboard-product-name"},
         info->product,
         sizeof(info->product),
         "baseboard-product-name readfile error\n"},
        {{"-s", "baseboard-serial-number"},
         info->serial,
         sizeof(info->serial),
         "baseboard-serial-number readfile error\n"},
        {{"-s", "baseboard-version"}, info->version, sizeof(info->version), "baseboard-version readfile error\n"},
    });
}

OSTRA_API int ostraapi_getbiosinfo(BiosInfo *info)
{
    if (info == nullptr) {
        return ERR_NULL_ARG;
    }
    std::memset(info, 0, sizeof(*info));
    return runQueries({
        {{"-s", "bios-version"}, info->version, sizeof(info->version), "bios-version readfile error\n"},
        {{"-s", "bios-release-date"},
         info->releaseDate,
         sizeof(info->releaseDate),
         "bios-release-date readfile error\n"},
        {{"-s", "bios-vendor"}, info->vendor, sizeof(info->vendor), "bios-vendor readfile error\n"},
    });
}

OSTRA_API int ostraapi_getcpuinfo(CpuInfo *info)
{
    if (info == nullptr) {
        return ERR_NULL_ARG;
    }
    std::memset(info, 0, sizeof(*info));
    return runQueries({
        {{"-s", "processor-version"}, info->version, sizeof(info->version), "processor-version readfile error\n"},
        {{"-s", "processor-frequency"},
         info->frequency,
         sizeof(info->frequency),
         "processor-frequency readfile error\n"},
        {{"-t", "processor"}, info->dump, sizeof(info->dump), "-t processor readfile error\n"},
    });
}

OSTRA_API int ostraapi_getmeminfo(MemInfo *info)
{
    if (info == nullptr) {
        return ERR_NULL_ARG;
    }
    std::memset(info, 0, sizeof(*info));
    return runQueries({
        {{"-t", "memory"}, info->dump, sizeof(info->dump), "-t memory readfile error\n"},
    });
}

} // extern "C"
