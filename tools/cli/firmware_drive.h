/* SPDX-License-Identifier: GPL-3.0-or-later */
// Helpers of the firmware subcommands.
#pragma once

#include <string>

#include "cli.h"

namespace cli {

// The listed drive with this number, which must be a SATA drive reached directly; kExitOk, else
// the exit code after a message on standard error.
int findSataDrive(const char *command, const std::string &number, DiskInfo &disk);
// The same drive, opened.
int openSataDrive(const char *command, const std::string &number, DiskInfo &disk, DEVICE_HANDLE *handle);

// A decimal or 0x-prefixed hexadecimal number not above max.
bool parseNumber(const std::string &text, unsigned long long max, unsigned long long *value);

} // namespace cli
