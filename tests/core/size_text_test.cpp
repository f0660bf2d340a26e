// SPDX-License-Identifier: GPL-3.0-or-later
// Sizes as text: decimal units, one decimal, rounded rather than cut off.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "size_text.h"

namespace {

struct SizeCase {
    std::uint64_t bytes;
    const char *text;
};

TEST(SizeText, DecimalUnitsRoundedToOneDecimal)
{
    const SizeCase cases[] = {
        {0, "0 B"},
        {999, "999 B"},
        {1000, "1.0 kB"},
        {1049, "1.0 kB"},
        {1050, "1.1 kB"},        // half a tenth rounds up
        {536870912, "536.9 MB"}, // a 512 MiB volume, which used to read "0GB"
        {999949999, "999.9 MB"},
        {999950000, "1.0 GB"},    // rounds to 1000.0 MB: the next unit instead
        {60ull << 20, "62.9 MB"}, // the lab's small drives
        {500107862016ull, "500.1 GB"},
        {256060514304ull, "256.1 GB"},
        {2000398934016ull, "2.0 TB"},
        {999999999999999999ull, "1.0 EB"},
        {std::numeric_limits<std::uint64_t>::max(), "18.4 EB"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(core::sizeText(c.bytes), c.text) << c.bytes;
    }
}

} // namespace
