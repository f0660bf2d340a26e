/* SPDX-License-Identifier: GPL-3.0-or-later */
// Sizes of drives and volumes as text, one rule for the program and tarnwell-cli: decimal units
// (1 GB = 1000^3 bytes), as drives are labelled and as the system's disk tools show them, with one
// decimal rounded to the nearest tenth ("536.9 MB", "500.1 GB", "2.0 TB"). Below 1000 bytes the
// exact count ("512 B"). The text never depends on the process's locale.
#pragma once

#include <cstdint>
#include <string>

namespace core {

std::string sizeText(std::uint64_t bytes);

} // namespace core
