/* SPDX-License-Identifier: LGPL-2.1-or-later */
// The configuration-driven S.M.A.R.T. analysis behind the analysis exports, split so that a family
// loaded once can rate many tables (the fuzz target does; the exports load theirs on every call).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ostraAPI.h"

namespace ostra::smart {

enum class Protocol { Sata, Nvme };

// One attribute of a family: its id, the raw bytes [start, end] of its value, the offset of the
// field in the NVMe health log, and its description.
struct ConfEntry {
    int id = 0;
    int start = 0;
    int end = 0;
    int offset = 0;
    std::string describe;
};

// Loads one family of a configuration file: 0, or ERR_NOT_SUPPORTED with one log line.
int loadFamily(const char *path, const char *smarttype, Protocol p, std::vector<ConfEntry> &entries);
// The same for a configuration's text that was read already; path names it in the log lines.
int loadFamilyFromText(const std::string &text, const char *path, const char *smarttype, Protocol p,
                       std::vector<ConfEntry> &entries);

// Rates a 512-byte S.M.A.R.T. data table.
void analyseSata(const uint8_t *buf, SmartInfo *out, const std::vector<ConfEntry> &entries);
// Rates a 512-byte NVMe health log; buf is replaced by the attribute table made from it.
void analyseNvme(uint8_t *buf, SmartInfo *out, const std::vector<ConfEntry> &entries);

} // namespace ostra::smart
