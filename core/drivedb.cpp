// SPDX-License-Identifier: GPL-3.0-or-later
// Placeholder until the database reader lands: standard names only.
#include "drivedb.h"

namespace core::drivedb {
struct Database::Impl {};
AttributeMeaning meaningOf(uint8_t id, const std::string &)
{
    switch (id) {
    case 5:
        return {Meaning::ReallocatedSectors, 0, 0};
    case 9:
        return {Meaning::PowerOnHours, 0, 0};
    case 12:
        return {Meaning::PowerCycles, 0, 0};
    case 194:
        return {Meaning::Temperature, 0, 0};
    case 197:
        return {Meaning::PendingSectors, 0, 0};
    default:
        return {};
    }
}
DecodedRaw decodeRaw(const AttributeFormat &, const uint8_t *slot)
{
    DecodedRaw d;
    for (int i = 5; i >= 0; --i) {
        d.value = (d.value << 8) | slot[5 + i];
    }
    d.text = std::to_string(d.value);
    return d;
}
Database Database::parse(const std::string &, const std::string &)
{
    return Database();
}
bool Database::loaded() const
{
    return false;
}
const std::string &Database::error() const
{
    static const std::string e = "not built yet";
    return e;
}
const std::string &Database::source() const
{
    return error();
}
std::size_t Database::entryCount() const
{
    return 0;
}
Family Database::lookup(const std::string &, const std::string &, DriveKind) const
{
    return {};
}
std::vector<std::string> Database::badPatterns() const
{
    return {};
}
const Database &installedDatabase()
{
    static const Database db;
    return db;
}
std::string problemLine()
{
    return "";
}
std::map<uint8_t, AttributeFormat> standardAttributes(DriveKind)
{
    return {};
}
} // namespace core::drivedb
