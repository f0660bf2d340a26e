/* SPDX-License-Identifier: GPL-3.0-or-later */
// The reference tools (smartctl, nvme-cli, sgdisk, our own tarnwell-cli): started with an argument
// list, their output captured, JSON output parsed with cJSON.
#pragma once

#include <cjson/cJSON.h>

#include <memory>
#include <string>
#include <vector>

namespace qemuguest {

struct ToolRun {
    int exitCode = -1; // the exit status, -1 when the program could not be started or was killed
    std::string out;   // standard output
    std::string err;   // standard error
};

ToolRun runTool(const std::vector<std::string> &argv);

using Json = std::unique_ptr<cJSON, void (*)(cJSON *)>;

// The parsed document, or a null Json when the text is no JSON.
Json parseJson(const std::string &text);

// Member lookups along a path of object keys; null when a step is missing.
const cJSON *jsonAt(const cJSON *root, std::initializer_list<const char *> path);
// The value as text: strings trimmed, numbers in decimal; "" when missing.
std::string jsonText(const cJSON *root, std::initializer_list<const char *> path);
// The value as an unsigned number; fallback when missing or not a number.
unsigned long long jsonNumber(const cJSON *root, std::initializer_list<const char *> path,
                              unsigned long long fallback = ~0ull);

// Leading and trailing blanks removed.
std::string trim(const std::string &text);

} // namespace qemuguest
