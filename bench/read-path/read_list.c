/* SPDX-License-Identifier: GPL-3.0-or-later */
/* The library calls that `tarnwell-cli --json list` makes, in plain C and nothing else: the drive
 * list, then for each drive one read-only open, the bus type, identify and its analysis, features
 * and transfer mode, the S.M.A.R.T. read by the drive's route and its rating, the maker check. One
 * JSON-like line a drive on standard output, so that the work cannot be left out.
 * Usage: bench_read_list CONFIG_DIR (the folder holding smart_config.json, with a trailing /) */
#include <stdio.h>
#include <string.h>

#include "ostraAPI.h"

static int protocolOf(int bus)
{
    return bus == BUS_USB2SATA ? BUS_SATA : bus == BUS_USB2NVME ? BUS_NVME : bus;
}

static int readSmart(int bus, DEVICE_HANDLE h, unsigned char *data)
{
    switch (bus) {
    case BUS_USB2SATA:
        return ostra_scsi_ata_translation_smart_read_data(h, data, 512);
    case BUS_USB2NVME:
        return ostra_scsi_nvme_translation_get_log_page(h, data, 512);
    case BUS_SATA:
    case BUS_NVME:
        return ostra_smart(bus, h, data, 512);
    default:
        return ERR_NOT_SUPPORTED;
    }
}

static void readOne(const DiskInfo *disk, const char *configDir)
{
    static unsigned char identify[4096];
    static unsigned char data[512];
    static SmartInfo smart;
    IdentifyInfo id;
    int bus = 0, features = 0, mode = 0, health = HEALTH_UNKNOWN, maker = 0;
    DEVICE_HANDLE h = OSTRA_INVALID_HANDLE;
    int status = ostra_open_file_readonly(disk->diskPath, &h);
    memset(&id, 0, sizeof id);
    if (status == ST_OK) {
        status = ostra_get_bus_type(disk->diskPath, h, &bus, identify, sizeof identify);
    }
    if (status == ST_OK) {
        status = ostra_identify_device(bus, h, identify, sizeof identify);
    }
    if (status == ST_OK) {
        const int p = protocolOf(bus);
        char config[4096];
        ostra_analyse_identify_data(bus, identify, &id);
        ostra_analyse_feature_info(p, identify, &features);
        if (bus != BUS_USB2NVME) {
            ostra_analyse_transfer_mode(p, identify, &mode, disk->diskNumber);
        }
        memset(data, 0, sizeof data);
        if (readSmart(bus, h, data) == ST_OK) {
            snprintf(config, sizeof config, "%s%s", configDir,
                     p == BUS_SATA ? "smart_config.json" : "smart_nvme_config.json");
            if (ostra_analyse_smart_data_withdescribe(p, data, &smart, config, p == BUS_SATA ? "Q482" : "normal") ==
                ST_OK) {
                health = smart.healthState;
            }
        }
        maker = ostra_is_zelssd(id.mn, data);
    }
    if (h != OSTRA_INVALID_HANDLE) {
        ostra_close_file(h);
    }
    printf("{\"number\":%d,\"bus\":%d,\"model\":\"%.40s\",\"features\":%d,\"mode\":%d,\"health\":%d,\"maker\":%d,"
           "\"status\":%d}\n",
           disk->diskNumber, bus, id.mn, features, mode, health, maker, status);
}

int main(int argc, char **argv)
{
    static DiskInfo list[OSTRA_MAX_DISKS];
    int count = 0;
    int i;
    if (argc != 2) {
        fprintf(stderr, "usage: bench_read_list CONFIG_DIR/\n");
        return 2;
    }
    if (ostra_get_alldiskinfo(&count, list) != ST_OK) {
        return 1;
    }
    for (i = 0; i < count; ++i) {
        readOne(&list[i], argv[1]);
    }
    return 0;
}
