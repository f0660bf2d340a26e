/* SPDX-License-Identifier: GPL-3.0-or-later */
// The field's drive database (smartmontools' drivedb.h), read as data at run time: which model
// family a drive belongs to, the names and raw formats its family gives the S.M.A.R.T. attributes,
// the raw values decoded as smartctl -A prints them, and what kind of figure each attribute is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace core::drivedb {

enum class DriveKind { Unknown, Ssd, Hdd };

enum class RawFormat {
    Raw8,
    Raw16,
    Raw48,
    Raw56,
    Raw64,
    Hex48,
    Hex56,
    Hex64,
    Raw16Raw16,
    Raw16Avg16,
    Raw24Raw8,
    Raw24Raw24,
    Raw24Raw32,
    Sec2Hour,
    Min2Hour,
    HalfMin2Hour,
    Msec24Hour32,
    TempMinMax,
    Temp10x
};

struct AttributeFormat {
    RawFormat format = RawFormat::Raw48;
    std::string byteOrder; // empty: the format's default
    std::string name;
};

// What kind of figure an attribute is, from its ID and the name the family gives it.
enum class Meaning {
    None,
    ReallocatedSectors,
    ReportedUncorrectable,
    CommandTimeouts,
    PendingSectors,
    OfflineUncorrectable,
    PowerOnHours,
    PowerCycles,
    UnsafeShutdowns,
    Temperature,
    LifeLeft, // normalized value = % of life left
    HostWrites,
    HostReads
};

struct AttributeMeaning {
    Meaning meaning = Meaning::None;
    uint64_t unitBytes = 0; // HostWrites/HostReads: bytes per raw unit (512 for LBAs, 32 MiB, 1 GiB, ...)
    // LifeLeft: lower wins when a family names several. The other meanings rank their attributes the
    // same way (194 before 190 for the temperature, a named power-loss count before 192's default name).
    int lifePriority = 0;
};

AttributeMeaning meaningOf(uint8_t id, const std::string &name);

struct DecodedRaw {
    uint64_t value = 0; // the figure smartctl -A prints first in RAW_VALUE
    std::string text;   // RAW_VALUE exactly as smartctl -A prints it
};

// slot: the 12-byte attribute entry of SMART READ DATA (byte 0 id, 1-2 flags, 3 value, 4 worst,
// 5-10 raw, 11 reserved).
DecodedRaw decodeRaw(const AttributeFormat &format, const uint8_t *slot);

struct Family {
    bool matched = false;                          // an entry besides DEFAULT matched the drive
    std::string name;                              // its model family
    std::string warning;                           // its warning message
    std::map<uint8_t, AttributeFormat> attributes; // every ID the database names for this drive
    std::vector<std::string> firmwareFlags;        // -F values ("nologdir", "xerrorlba", ...)
};

class Database {
public:
    // Parses the text of a drivedb.h; on a malformed text returns a database with loaded() false and
    // error set to one line ("line N: ..."), whose lookups give the standard names.
    static Database parse(const std::string &text, const std::string &source);

    bool loaded() const;
    const std::string &error() const;
    const std::string &source() const;
    // Drive entries parsed (DEFAULT, VERSION and USB entries not counted), for tests and notes.
    std::size_t entryCount() const;
    Family lookup(const std::string &model, const std::string &firmware, DriveKind kind) const;
    // Compiles every pattern at once (lookups compile them one by one as they go): one line
    // ("line N: ...") for each that is not a valid POSIX extended expression. For tests and checks.
    std::vector<std::string> badPatterns() const;

    struct Impl;

private:
    std::shared_ptr<const Impl> impl_; // shared by copies; the compiled patterns are cached in it
};

// The database of this machine, read and parsed once per process (thread-safe): $TARNWELL_DRIVEDB
// when set (tests), else /var/lib/smartmontools/drivedb/drivedb.h (update-smart-drivedb's copy; also
// /var/lib/smartmontools/drivedb.h), else /usr/share/smartmontools/drivedb.h. Missing or malformed: a
// database whose lookups give the standard names; the problem is one line (problemLine()) that
// callers print once.
const Database &installedDatabase();
std::string problemLine(); // "" when the installed database loaded

// The standard names of the common attributes when there is no database (1, 5, 9, 12, 170-184, 187,
// 188, 190, 192, 194-199, 231-233, 241, 242, ...), as a drive of the given kind gets them.
std::map<uint8_t, AttributeFormat> standardAttributes(DriveKind kind);

// Texts one of which every string a database pattern matches as a whole starts with (an empty text
// among them: any string may match). Lookups test them before they run the pattern.
std::vector<std::string> patternPrefixes(const std::string &pattern);

} // namespace core::drivedb
