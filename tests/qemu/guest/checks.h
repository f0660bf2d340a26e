/* SPDX-License-Identifier: GPL-3.0-or-later */
// The check groups of the guest run, one per disk kind, plus the raw transfers across all three.
#pragma once

#include <cjson/cJSON.h>

#include "device.h"
#include "report.h"

namespace qemuguest {

void runSataChecks(Report &report, const std::string &path);
void runNvmeChecks(Report &report, const std::string &path);
void runUsbChecks(Report &report, const std::string &path);
void runRawChecks(Report &report, const GuestDisks &disks);
// The exports of the library, as far as this build has them.
void runExportChecks(Report &report, const GuestDisks &disks);
// SMART RETURN STATUS and the ATA and NVMe error logs beside smartctl and nvme-cli.
void runHealthChecks(Report &report, const GuestDisks &disks);
// tarnwell-cli, when the build has it.
void runCliChecks(Report &report, const GuestDisks &disks);
// The number tarnwell-cli's JSON list gives the disk at path, -1 when it is not listed.
int cliDriveNumber(const cJSON *list, const std::string &path);
// Self-tests through tarnwell-cli: short and extended on the SATA disk with its log beside
// smartctl's, the NVMe controller's test where it offers one (OACS bit 4), else the refusal.
void runSelfTestChecks(Report &report, const GuestDisks &disks);
// tarnwell-cli metrics beside smartctl and nvme-cli.
void runMetricsChecks(Report &report, const GuestDisks &disks);
// tarnwell-cli's read path: udev events after a listing, the time of reading one drive beside
// smartctl.
void runReadPathChecks(Report &report, const GuestDisks &disks);
// tarnwell-cli clone from the SATA disk onto the NVMe namespace, checked with sgdisk -v.
void runCloneChecks(Report &report, const GuestDisks &disks);

} // namespace qemuguest
