// SPDX-License-Identifier: GPL-3.0-or-later
// The drive database: small texts for the parser's corners and the lookups' rules, the machine's
// real drivedb.h for what the field ships, the raw formats byte by byte, the attribute meanings.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "drivedb.h"
#include "posix_pattern.h"

using namespace core::drivedb;

namespace {

// Present only where smartmontools is installed. The tests that read it skip when it gives no
// text, so they check whatever release the machine has and may expect only what its entries are
// known to hold.
const char kRealDatabase[] = "/usr/share/smartmontools/drivedb.h";

// A database as the field writes one: a commented-out declaration, preprocessor lines, comments
// between and inside entries, strings split into literals, a USB bridge entry whose pattern
// matches anything.
const char kSmall[] = R"db(/*
 * a header comment
 */
#include "something.h"
#define CONTINUED \
  "not a string of the database"
/*
const drive_settings builtin_knowndrives[] = {
 */
  { "VERSION: 7.3 test", "-", "-", "Version information", "" },
  { "DEFAULT",
    "-", "-",
    "Default settings",
    "-v 5,raw16(raw16),Reallocated_Sector_Ct " // a comment between literals
    "-v 7,raw48,Seek_Error_Rate,HDD "
    /* and another */ "-v 9,raw24(raw8),Power_On_Hours "
    "-v 177,raw48,Wear_Leveling_Count,SSD "
    "-v 194,tempminmax,Temperature_Celsius"
  },
  { "USB: Any; Bridge", ".*", "", "", "-d sat" },
  { "Quote \"Q\" \\ \x41\102", // escapes
    "ACME\\.[0-9]+|ACME (ONE|TWO)", "", "needs an\nupdate",
    "-v 9,minutes -v 194,raw48:012345 -F xerrorlba -d sat -t permissive"
  },
  { "$ left out", "LEFT.*", "", "", "" },
  { "Firmware one", "X1.*", "FW1", "", "-v 9,raw48,Hours_Fw1" },
  { "Any firmware", "X1.*", "", "", "-v 9,raw48 -v 200,raw48" },
  { "Never reached", "X1-2", "", "", "" },
  { "Kinds", "KIND", "", "", "-v 7,raw16,Own_Seek_Name -v 12,raw48,Hdd_Cycles,HDD -v 12,raw48,Ssd_Cycles,SSD" },
  { "All IDs", "ALL", "", "", "-v N,raw8 -v 1,raw48,First" },
/*
}; // builtin_knowndrives[]
 */
)db";

// The text is parsed once, on the first call in the process, and handed out by value, so a test
// can keep its own Database without parsing again. Parse errors are not checked here; the first
// test asserts loaded().
Database small()
{
    static const Database db = Database::parse(kSmall, "small.h");
    return db;
}

// kSmall is a raw string literal, so its backslashes and line ends reach the parser undecoded. The
// escapes are thus decoded by the parser under test and not by the C++ compiler.
TEST(DriveDbParse, SmallTextWithCommentsPreprocessorLinesAndSplitStrings)
{
    const Database db = small();
    ASSERT_TRUE(db.loaded()) << db.error();
    EXPECT_EQ(db.error(), "");
    EXPECT_EQ(db.source(), "small.h");
    // VERSION, DEFAULT, the USB bridge and the '$' entry are not drives.
    EXPECT_EQ(db.entryCount(), 6u);
    EXPECT_TRUE(db.badPatterns().empty());

    // "ACME.12" takes the first branch of the pattern, ACME\.[0-9]+. The empty firmware pattern in
    // that entry puts no condition on the firmware.
    const Family f = db.lookup("ACME.12", "", DriveKind::Unknown);
    ASSERT_TRUE(f.matched);
    EXPECT_EQ(f.name, "Quote \"Q\" \\ AB");
    EXPECT_EQ(f.warning, "needs an\nupdate");
    // "\\." reaches the pattern as "\.": a dot, not any character.
    EXPECT_FALSE(db.lookup("ACMEx12", "", DriveKind::Unknown).matched);
    // The entry's presets also hold -d sat and -t permissive. Both are accepted by the parser but
    // leave nothing in firmwareFlags, which takes the arguments of -F alone.
    EXPECT_EQ(f.firmwareFlags, std::vector<std::string>{"xerrorlba"});
}

// A lookup must pass over entries that do not describe drives. If the bridge entry took part, its
// ".*" would match first and hide every drive entry below it.
TEST(DriveDbParse, UsbBridgesAndLeftOutEntriesMatchNoDrive)
{
    // The USB entry's ".*" comes before every drive entry.
    const Family f = small().lookup("0x1234:0x5678", "", DriveKind::Unknown);
    EXPECT_FALSE(f.matched);
    // Without a match the family name is empty, but the attributes are still filled from DEFAULT,
    // so callers can name attributes without looking at matched.
    EXPECT_EQ(f.name, "");
    EXPECT_EQ(f.attributes.at(5).name, "Reallocated_Sector_Ct");
    // The pattern LEFT.* would match this model, so the miss shows that a '$' at the start of the
    // name takes the whole entry out of the lookup.
    EXPECT_FALSE(small().lookup("LEFT OUT", "", DriveKind::Unknown).matched);
}

// A parse either succeeds as a whole or yields nothing of the text. Each case pins the exact
// message, then checks that lookups fall back to the built-in names.
TEST(DriveDbParse, MalformedTextsGiveOneLineAndTheStandardNames)
{
    const std::string def = "{ \"DEFAULT\", \"-\", \"-\", \"\", \"-v 5,raw48,Realloc_From_Text\" },\n";
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {def + "{ \"A\", \"B\", \"\", \"\", \"\" \n", "line 2: an entry is not closed"},
        {def + "{ \"A\", \"B\n\", \"\", \"\", \"\" },", "line 2: a string is not closed"},
        {def + "/* open\n\n", "line 2: a comment is not closed"},
        {def + "{ \"A\", \"B\", \"\", \"\" },", "line 2: an entry of 4 strings instead of 5"},
        {def + "{ \"A\", \"B\", \"\", \"\", \"\", \"F\" },", "line 2: an entry of 6 strings instead of 5"},
        {def + "{ \"A\", \"B\", \"\", \"\", 0 },", "line 2: a string expected in an entry, not '0'"},
        {def + "{ \"A\" \"B\" ; },", "line 2: ',' or '}' expected in an entry, not ';'"},
        {def + "{ \"A\\q\", \"B\", \"\", \"\", \"\" },", "line 2: unknown escape \\q in a string"},
        {def + "\"stray\"", "line 2: a string outside an entry"},
        {def + "{ \"A\", \"B\", \"\", \"\",\n \"-v 9,raw99,X\" },", "line 3: -v 9,raw99,X: unknown raw format raw99"},
        {def + "{ \"A\", \"B\", \"\", \"\", \"-v 9,raw48:54x,X\" },",
         "line 2: -v 9,raw48:54x,X: the byte order is not 1 to 8 of 012345rvwz"},
        {def + "{ \"A\", \"B\", \"\", \"\", \"-v 256,raw48,X\" },",
         "line 2: -v 256,raw48,X: the ID is not 1 to 255 nor N"},
        {def + "{ \"A\", \"B\", \"\", \"\", \"-v 5,minutes\" },", "line 2: -v 5,minutes: unknown raw format minutes"},
        {def + "{ \"A\", \"B\", \"\", \"\", \"-v 9,raw48,X,NVME\" },",
         "line 2: -v 9,raw48,X,NVME: NVME is not HDD or SSD"},
        {def + "{ \"A\", \"B\", \"\", \"\", \"-v 9\" },", "line 2: -v 9 is not ID,FORMAT[,NAME[,HDD|SSD]]"},
        {def + "{ \"A\", \"B\", \"\", \"\", \"-P showall\" },", "line 2: unknown option -P in the presets"},
        {def + "{ \"A\", \"B\", \"\", \"\", \"-F\" },", "line 2: -F without an argument in the presets"},
        {"{ \"A\", \"B\", \"\", \"\", \"\" },", "line 1: no DEFAULT entry"},
        {"", "line 1: no DEFAULT entry"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const Database db = Database::parse(c.text, "bad.h");
        EXPECT_FALSE(db.loaded());
        EXPECT_EQ(db.error(), c.error);
        EXPECT_EQ(db.source(), "bad.h");
        // Most cases hold an entry with the pattern B, so this model would match if entries read
        // before the error were kept.
        const Family f = db.lookup("B", "", DriveKind::Ssd);
        EXPECT_FALSE(f.matched);
        // The built-in names, not the ones of the broken text.
        EXPECT_EQ(f.attributes.at(5).name, "Reallocated_Sector_Ct");
        // 177 is named for SSDs and 7 for HDDs, so with DriveKind::Ssd the two checks show that
        // the built-in names are filtered by kind just like those of a parsed text.
        EXPECT_EQ(f.attributes.at(177).name, "Wear_Leveling_Count");
        EXPECT_EQ(f.attributes.count(7), 0u); // an HDD name
    }
}

// A default-constructed Database is usable: it reports itself as not loaded, has its own error
// text, and answers lookups from the built-in names.
TEST(DriveDbParse, DatabaseNotParsedGivesTheStandardNames)
{
    const Database db;
    EXPECT_FALSE(db.loaded());
    EXPECT_EQ(db.error(), "no drive database parsed");
    EXPECT_EQ(db.entryCount(), 0u);
    EXPECT_EQ(db.lookup("ANY", "", DriveKind::Hdd).attributes.at(193).name, "Load_Cycle_Count");
}

// The order of the entries decides, not how exact a pattern is. "X1-2" fits three entries, and the
// one that spells it out in full comes last and is never returned.
TEST(DriveDbLookup, FirstMatchWinsAndTheFirmwarePatternNarrowsIt)
{
    const Database db = small();
    // Both the model X1.* and the firmware FW1 fit here. With FW2 the first entry drops out on the
    // firmware, and the search goes on to the next one, whose firmware pattern is empty.
    EXPECT_EQ(db.lookup("X1-2", "FW1", DriveKind::Unknown).name, "Firmware one");
    EXPECT_EQ(db.lookup("X1-2", "FW2", DriveKind::Unknown).name, "Any firmware");
    // The firmware pattern too must match the whole firmware.
    EXPECT_EQ(db.lookup("X1-2", "FW10", DriveKind::Unknown).name, "Any firmware");
    // Both X1.* entries set attribute 9, but only the first gives it a name. Hours_Fw1 therefore
    // shows that the presets come from the same entry as the family name.
    EXPECT_EQ(db.lookup("X1-2", "FW1", DriveKind::Unknown).attributes.at(9).name, "Hours_Fw1");
}

// A match has to span the model from its first to its last character. The misses cover a character
// before, a space after, the digits that + requires missing, and both words of an alternation at
// once.
TEST(DriveDbLookup, PatternsMatchTheWholeModel)
{
    const Database db = small();
    const struct {
        const char *model;
        bool matched;
    } cases[] = {
        {"ACME.1", true},   {"ACME ONE", true}, {"ACME TWO", true}, {"ACME ONETWO", false},
        {"xACME.1", false}, {"ACME.1 ", false}, {"ACME.", false},   {"", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(db.lookup(c.model, "", DriveKind::Unknown).matched, c.matched) << c.model;
    }
}

TEST(DriveDbLookup, DefaultMergedUnderTheEntry)
{
    // The HDD kind matters: DEFAULT names attribute 7 for HDDs only, and the last check of this
    // test needs it.
    const Family f = small().lookup("ACME.7", "", DriveKind::Hdd);
    ASSERT_TRUE(f.matched);
    // 9,minutes: the old spelling of min2hour,Power_On_Minutes.
    EXPECT_EQ(f.attributes.at(9).format, RawFormat::Min2Hour);
    // The old spelling brings both a format and a name, so it replaces DEFAULT's Power_On_Hours. A
    // preset with a plain format and no name would have kept that name.
    EXPECT_EQ(f.attributes.at(9).name, "Power_On_Minutes");
    // A byte order without a name: the format changes, DEFAULT's name stays.
    EXPECT_EQ(f.attributes.at(194).format, RawFormat::Raw48);
    // A byte order lists raw bytes from the highest place down, so 012345 makes byte 0 the most
    // significant one, the reverse of the usual order.
    EXPECT_EQ(f.attributes.at(194).byteOrder, "012345");
    EXPECT_EQ(f.attributes.at(194).name, "Temperature_Celsius");
    // DEFAULT's own.
    EXPECT_EQ(f.attributes.at(5).format, RawFormat::Raw16Raw16);
    // An empty byte order means that the preset gave none. The decoder then uses the order
    // belonging to the format.
    EXPECT_EQ(f.attributes.at(5).byteOrder, "");
    EXPECT_EQ(f.attributes.at(7).name, "Seek_Error_Rate");
}

TEST(DriveDbLookup, VendorAttributeWithoutNameKeepsTheName)
{
    // "X1-9" with an empty firmware fails FW1 and lands on "Any firmware", whose two presets both
    // lack a name: 9 is named by DEFAULT, 200 by nobody.
    const Family f = small().lookup("X1-9", "", DriveKind::Unknown);
    EXPECT_EQ(f.name, "Any firmware");
    // DEFAULT has raw24(raw8) for this ID, so the format is overridden even though the name is
    // inherited.
    EXPECT_EQ(f.attributes.at(9).format, RawFormat::Raw48);
    EXPECT_EQ(f.attributes.at(9).name, "Power_On_Hours");
    // An ID nobody named gets the name smartctl prints for it.
    EXPECT_EQ(f.attributes.at(200).name, "Unknown_Attribute");
}

// A preset ending in HDD or SSD applies to drives of that kind and to drives of unknown kind; one
// without a suffix applies to all. The filter works on DEFAULT's presets as well as on the
// entry's.
TEST(DriveDbLookup, HddAndSsdPresetsFollowTheKind)
{
    const Database db = small();
    const struct {
        DriveKind kind;
        const char *seek;   // 7: DEFAULT's is HDD only, the entry's for both
        const char *cycles; // 12: one name per kind, the last wins on a drive of unknown kind
        bool wear;          // 177: DEFAULT's SSD name
    } cases[] = {
        {DriveKind::Hdd, "Own_Seek_Name", "Hdd_Cycles", false},
        {DriveKind::Ssd, "Own_Seek_Name", "Ssd_Cycles", true},
        {DriveKind::Unknown, "Own_Seek_Name", "Ssd_Cycles", true},
    };
    for (const auto &c : cases) {
        const Family f = db.lookup("KIND", "", c.kind);
        // For an SSD, DEFAULT's preset for 7 is dropped, but the entry's has no kind and still
        // adds the attribute.
        EXPECT_EQ(f.attributes.at(7).name, c.seek);
        EXPECT_EQ(f.attributes.at(7).format, RawFormat::Raw16);
        // An unknown kind lets both presets for 12 through. They are applied in the order written,
        // so the SSD name overwrites the HDD one.
        EXPECT_EQ(f.attributes.at(12).name, c.cycles);
        EXPECT_EQ(f.attributes.count(177), c.wear ? 1u : 0u);
    }
    // Unmatched: DEFAULT alone, filtered the same way.
    EXPECT_EQ(db.lookup("NONE", "", DriveKind::Ssd).attributes.count(7), 0u);
    EXPECT_EQ(db.lookup("NONE", "", DriveKind::Hdd).attributes.count(177), 0u);
    // With nothing filtered, DEFAULT contributes its five IDs 5, 7, 9, 177 and 194. A preset added
    // to DEFAULT in kSmall changes this count.
    EXPECT_EQ(db.lookup("NONE", "", DriveKind::Unknown).attributes.size(), 5u);
}

// N in place of an ID stands for 1 to 255. Presets run from left to right, so the one for
// attribute 1 has to come after N, or N would overwrite its format.
TEST(DriveDbLookup, EveryIdPresetAndALaterOneOverIt)
{
    const Family f = small().lookup("ALL", "", DriveKind::Unknown);
    ASSERT_EQ(f.attributes.size(), 255u);
    EXPECT_EQ(f.attributes.at(1).format, RawFormat::Raw48);
    EXPECT_EQ(f.attributes.at(1).name, "First");
    // DEFAULT gave 5 the format raw16(raw16). The N preset replaces that format but carries no
    // name, so DEFAULT's name survives.
    EXPECT_EQ(f.attributes.at(5).format, RawFormat::Raw8);
    EXPECT_EQ(f.attributes.at(5).name, "Reallocated_Sector_Ct");
    EXPECT_EQ(f.attributes.at(255).name, "Unknown_Attribute");
}

// Old-style presets use a word where a format is expected, and what a word means can depend on the
// ID: "increasing" gives Total_Pending_Sectors on 197 but Total_Offl_Uncorrectabl on 198.
TEST(DriveDbLookup, OldStyleVendorAttributes)
{
    const struct {
        const char *argument;
        uint8_t id;
        RawFormat format;
        const char *name;
    } cases[] = {
        {"9,minutes", 9, RawFormat::Min2Hour, "Power_On_Minutes"},
        {"9,seconds", 9, RawFormat::Sec2Hour, "Power_On_Seconds"},
        {"9,halfminutes", 9, RawFormat::HalfMin2Hour, "Power_On_Half_Minutes"},
        {"9,temp", 9, RawFormat::TempMinMax, "Temperature_Celsius"},
        {"192,emergencyretractcyclect", 192, RawFormat::Raw48, "Emerg_Retract_Cycle_Ct"},
        {"193,loadunload", 193, RawFormat::Raw24Raw24, "Load_Cycle_Count"},
        {"194,10xCelsius", 194, RawFormat::Temp10x, "Temperature_Celsius_x10"},
        {"194,unknown", 194, RawFormat::Raw48, "Unknown_Attribute"},
        {"197,increasing", 197, RawFormat::Raw48, "Total_Pending_Sectors"},
        {"198,increasing", 198, RawFormat::Raw48, "Total_Offl_Uncorrectabl"},
        {"198,offlinescanuncsectorct", 198, RawFormat::Raw48, "Offline_Scan_UNC_SectCt"},
        {"200,writeerrorcount", 200, RawFormat::Raw48, "Write_Error_Count"},
        {"201,detectedtacount", 201, RawFormat::Raw48, "Detected_TA_Count"},
        {"220,temp", 220, RawFormat::TempMinMax, "Temperature_Celsius"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.argument);
        // The DEFAULT entry is needed because a text without one does not load. It names 193
        // alone, so in the other rows the expected name has to come from the old spelling or from
        // the fallback for unnamed IDs.
        const std::string text = std::string("{ \"DEFAULT\", \"-\", \"-\", \"\", \"-v 193,raw48,Load_Cycle_Count\" },"
                                             "{ \"F\", \"M\", \"\", \"\", \"-v ") +
                                 c.argument + "\" },";
        const Database db = Database::parse(text, "old.h");
        ASSERT_TRUE(db.loaded()) << db.error();
        const Family f = db.lookup("M", "", DriveKind::Unknown);
        EXPECT_EQ(f.attributes.at(c.id).format, c.format);
        EXPECT_EQ(f.attributes.at(c.id).name, c.name);
    }
}

// --- The real database -------------------------------------------------------------------------

std::string readFile(const char *path)
{
    // A file that cannot be opened reads as an empty string, not as an error; the callers take an
    // empty text as their reason to skip. Binary mode keeps the bytes as they are on disk.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A check that the installed file parses, together with a rough timing. The times are printed for
// information and not asserted, so a slow machine cannot fail the test.
TEST(DriveDbReal, ParsesAndEveryPatternCompiles)
{
    const std::string text = readFile(kRealDatabase);
    if (text.empty()) {
        GTEST_SKIP() << kRealDatabase << " is missing";
    }
    // steady_clock never jumps backwards, so a change of the system time during the run cannot
    // spoil the differences.
    const auto start = std::chrono::steady_clock::now();
    const Database db = Database::parse(text, kRealDatabase);
    const auto parsed = std::chrono::steady_clock::now();
    ASSERT_TRUE(db.loaded()) << db.error();
    EXPECT_EQ(db.error(), "");
    // A loose lower bound: the number of entries differs between smartmontools releases, and an
    // exact count would break with each update.
    EXPECT_GT(db.entryCount(), 100u);
    // 26 lookups, the first of which compiles the model patterns on its way.
    const char *models[] = {"Samsung SSD 860 EVO 500GB", "CT500MX500SSD1",     "INTEL SSDSC2BB480G4",
                            "WDC WD40EFRX-68N32N0",      "ST3000DM001-9YN166", "NO SUCH DRIVE"};
    std::size_t matched = 0;
    for (int i = 0; i < 26; ++i) {
        // The index runs through the six models in turn. NO SUCH DRIVE has index 5 and comes up at
        // i = 5, 11, 17 and 23, which leaves 26 - 4 = 22 matches. All models share one firmware,
        // so the known ones must match with it too.
        matched += db.lookup(models[i % 6], "CC4H", DriveKind::Unknown).matched ? 1 : 0;
    }
    const auto looked = std::chrono::steady_clock::now();
    // Durations are counted in a type the library chooses, hence the casts to long long for %lld
    // at the call.
    const auto us = [](auto d) { return std::chrono::duration_cast<std::chrono::microseconds>(d).count(); };
    std::printf("drivedb: %zu drive entries; parse %lld us, 26 lookups %lld us\n", db.entryCount(),
                static_cast<long long>(us(parsed - start)), static_cast<long long>(us(looked - parsed)));
    EXPECT_EQ(matched, 22u); // all but the 4 of NO SUCH DRIVE

    // Asked for after the timed part, so work done to check the remaining patterns stays out of
    // the printed lookup time.
    const std::vector<std::string> bad = db.badPatterns();
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(bad.empty()) << bad.front();
}

// Spot checks of real entries. The expected names and formats are those of the installed file, so
// an update of smartmontools may require changes here without any change in the parser.
TEST(DriveDbReal, KnownFamilies)
{
    const std::string text = readFile(kRealDatabase);
    if (text.empty()) {
        GTEST_SKIP() << kRealDatabase << " is missing";
    }
    const Database db = Database::parse(text, kRealDatabase);
    ASSERT_TRUE(db.loaded()) << db.error();
    struct Named {
        uint8_t id;
        RawFormat format;
        const char *byteOrder;
        const char *name;
    };
    const struct {
        const char *model;
        const char *firmware;
        DriveKind kind;
        const char *family;
        // Only the presence of a warning is compared, since its wording belongs to the database.
        bool warned;
        // A selection, not the full set: attributes that are not listed here are not checked.
        std::vector<Named> names;
        // Compared as a whole, so an extra flag or a different order fails the test.
        std::vector<std::string> flags;
    } cases[] = {
        {"Samsung SSD 860 EVO 500GB",
         "RVT01B6Q",
         DriveKind::Ssd,
         "Samsung based SSDs",
         false,
         {{177, RawFormat::Raw48, "", "Wear_Leveling_Count"},
          {241, RawFormat::Raw48, "", "Total_LBAs_Written"},
          {9, RawFormat::Raw24Raw8, "", "Power_On_Hours"}},
         {}},
        {"CT500MX500SSD1",
         "M3CR023",
         DriveKind::Ssd,
         "Crucial/Micron Client SSDs",
         false,
         {{5, RawFormat::Raw48, "", "Reallocate_NAND_Blk_Cnt"},
          {197, RawFormat::Raw48, "", "Current_Pending_ECC_Cnt"},
          {202, RawFormat::Raw48, "", "Percent_Lifetime_Remain"}},
         {}},
        {"INTEL SSDSC2BB480G4",
         "D2010355",
         DriveKind::Ssd,
         "Intel 730 and DC S35x0/3610/3700 Series SSDs",
         false,
         {{190, RawFormat::TempMinMax, "", "Temperature_Case"},
          {192, RawFormat::Raw48, "", "Unsafe_Shutdown_Count"},
          {225, RawFormat::Raw48, "", "Host_Writes_32MiB"},
          {234, RawFormat::Raw24Raw32, "04321", "Thermal_Throttle"}},
         {"xerrorlba"}},
        {"INTEL SSDSC2CW120A3",
         "400i",
         DriveKind::Ssd,
         "Intel 520 Series SSDs",
         false,
         {{9, RawFormat::Msec24Hour32, "", "Power_On_Hours_and_Msec"}},
         {}},
        {"WDC WD40EFRX-68N32N0",
         "82.00A82",
         DriveKind::Hdd,
         "Western Digital Red",
         false,
         {{22, RawFormat::Raw48, "", "Helium_Level"}, {7, RawFormat::Raw48, "", "Seek_Error_Rate"}},
         {}},
        // Three entries for one model, told apart by the firmware.
        {"ST3000DM001-9YN166",
         "CC4H",
         DriveKind::Hdd,
         "Seagate Barracuda 7200.14 (AF)",
         false,
         {{188, RawFormat::Raw16, "", "Command_Timeout"}, {240, RawFormat::Msec24Hour32, "", "Head_Flying_Hours"}},
         {}},
        {"ST3000DM001-9YN166",
         "CC46",
         DriveKind::Hdd,
         "Seagate Barracuda 7200.14 (AF)",
         true,
         {{188, RawFormat::Raw16, "", "Command_Timeout"}},
         {}},
        // An entry with no family name, old-style presets and a firmware flag.
        {"SAMSUNG SV0412H",
         "SK100-01",
         DriveKind::Hdd,
         "",
         false,
         {{9, RawFormat::HalfMin2Hour, "", "Power_On_Half_Minutes"},
          {194, RawFormat::Temp10x, "", "Temperature_Celsius_x10"}},
         {"samsung"}},
    };
    for (const auto &c : cases) {
        // The firmware is part of the trace because ST3000DM001-9YN166 appears twice, differing
        // only there: CC4H gives no warning, CC46 does.
        SCOPED_TRACE(std::string(c.model) + "/" + c.firmware);
        const Family f = db.lookup(c.model, c.firmware, c.kind);
        ASSERT_TRUE(f.matched);
        EXPECT_EQ(f.name, c.family);
        EXPECT_EQ(!f.warning.empty(), c.warned);
        for (const Named &n : c.names) {
            // Stops the test before the at() calls below, which would throw on a missing ID. The
            // cast makes the message show a number, as a uint8_t is streamed as a character.
            ASSERT_EQ(f.attributes.count(n.id), 1u) << int(n.id);
            EXPECT_EQ(f.attributes.at(n.id).format, n.format) << int(n.id);
            EXPECT_EQ(f.attributes.at(n.id).byteOrder, n.byteOrder) << int(n.id);
            EXPECT_EQ(f.attributes.at(n.id).name, n.name) << int(n.id);
        }
        EXPECT_EQ(f.firmwareFlags, c.flags);
    }
    // An unknown drive gets DEFAULT's names.
    const Family none = db.lookup("NO SUCH DRIVE", "", DriveKind::Ssd);
    EXPECT_FALSE(none.matched);
    EXPECT_EQ(none.attributes.at(233).name, "Media_Wearout_Indicator");
    // 193 is left out for an SSD because DEFAULT names it for HDDs.
    EXPECT_EQ(none.attributes.count(193), 0u);
}

// installedDatabase() loads once and keeps the result for the life of the process, so
// TARNWELL_DRIVEDB must be set before its first call. A test in the same process that loaded the
// database earlier would make this one see the wrong file.
TEST(DriveDbInstalled, MalformedFileGivesOneProblemLineAndStandardNames)
{
    // Each test runs in its own process under CTest: this one is the first to load the database.
    const std::string path = ::testing::TempDir() + "drivedb_broken.h";
    {
        std::ofstream out(path);
        out << "{ \"DEFAULT\", \"-\", \"-\", \"\", \"\" },\n{ \"A\", \"B\", \"\" },\n";
    }
    ::setenv("TARNWELL_DRIVEDB", path.c_str(), 1);
    // One slot for each thread. No two threads write to the same element, and the main thread
    // reads them only after the joins, so no lock is needed.
    const Database *seen[4] = {};
    std::vector<std::thread> threads;
    for (auto &s : seen) {
        // The threads race for the first call on purpose. The lambda keeps a reference to its
        // slot, which stays valid because all threads are joined before the array goes out of
        // scope.
        threads.emplace_back([&s] { s = &installedDatabase(); });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    for (const Database *s : seen) {
        EXPECT_EQ(s, seen[0]); // one load for the process
    }
    const Database &db = installedDatabase();
    EXPECT_FALSE(db.loaded());
    EXPECT_EQ(db.source(), path);
    // The line is made of the path, the parse error with its line number, and a note that the
    // built-in names are in use.
    EXPECT_EQ(problemLine(),
              "drive database " + path + ": line 2: an entry of 3 strings instead of 5 (standard names used)");
    // The broken file's DEFAULT has no presets at all, so this name can only come from the
    // built-in set.
    EXPECT_EQ(db.lookup("B", "", DriveKind::Hdd).attributes.at(9).name, "Power_On_Hours");
    // The database stays in memory, so removing the file does not affect later calls in this
    // process.
    std::remove(path.c_str());
}

// --- Raw values --------------------------------------------------------------------------------

TEST(DriveDbDecode, FormatsAndByteOrders)
{
    // Each row builds one SMART attribute slot and checks both results of decodeRaw: the text to
    // show and the single number to compute with.
    const struct {
        RawFormat format;
        // Highest byte first: 0 to 5 are raw bytes, r the reserved byte, v the value, w the worst,
        // z a zero. For example z54z10 on 0x010200000304 gives 0x000102 and 0x000304, shown as
        // 258/772. Bytes left out are dropped: 54321 turns 0x112233445566 into 0x1122334455.
        const char *order;
        uint64_t raw; // bytes 0-5 of the raw value, byte 0 lowest
        // Used only by orders that reach beyond the six raw bytes. Raw64 with no order appends
        // worst and value below the raw bytes, so raw 1, worst 2 and value 3 give 0x010203.
        uint8_t value, worst, reserved;
        // The leading number of the text in the unit shown: 125 minutes give 2 for "2h+05m", and
        // 421 tenths give 42 for "42.1". A negative temperature is sign-extended to 64 bits, so
        // byte 0xfb becomes -5 cast to uint64_t.
        uint64_t expected;
        const char *text;
    } cases[] = {
        {RawFormat::Raw48, "", 1234, 100, 100, 0, 1234, "1234"},
        {RawFormat::Raw48, "", 0xffffffffffff, 100, 100, 0xff, 0xffffffffffff, "281474976710655"},
        {RawFormat::Raw48, "012345", 0x01, 0, 0, 0, 0x010000000000, "1099511627776"},
        {RawFormat::Raw48, "54321", 0x112233445566, 0, 0, 0, 0x1122334455, "73588229205"},
        {RawFormat::Raw56, "", 0x02, 0, 0, 0x01, 0x01000000000002, "281474976710658"},
        {RawFormat::Raw64, "", 0x01, 0x03, 0x02, 0, 0x010203, "66051"},
        {RawFormat::Hex48, "", 0xabc, 0, 0, 0, 0xabc, "0x000000000abc"},
        {RawFormat::Hex56, "", 0x01, 0, 0, 0xff, 0xff000000000001, "0xff000000000001"},
        {RawFormat::Hex64, "", 0x01, 0x03, 0x02, 0, 0x010203, "0x0000000000010203"},
        {RawFormat::Hex64, "w012345r", 0x060504030201, 0x55, 0x64, 0x07, 0x6401020304050607, "0x6401020304050607"},
        {RawFormat::Raw8, "", 0x0102030405ff, 0, 0, 0, 1, "1 2 3 4 5 255"},
        {RawFormat::Raw16, "", 0x000100020003, 0, 0, 0, 1, "1 2 3"},
        {RawFormat::Raw16Raw16, "", 5, 0, 0, 0, 5, "5"},
        {RawFormat::Raw16Raw16, "", 0x000200010005, 0, 0, 0, 5, "5 (2 1)"},
        {RawFormat::Raw16Raw16, "", 0x000200000005, 0, 0, 0, 5, "5 (2 0)"},
        {RawFormat::Raw16Avg16, "", 0x30, 0, 0, 0, 48, "48"},
        {RawFormat::Raw16Avg16, "", 0x000001900030, 0, 0, 0, 48, "48 (Average 400)"},
        {RawFormat::Raw24Raw8, "", 10000, 0, 0, 0, 10000, "10000"},
        {RawFormat::Raw24Raw8, "", 0x030201001000, 0, 0, 0, 4096, "4096 (3 2 1)"},
        {RawFormat::Raw24Raw24, "", 0x0000640000c8, 0, 0, 0, 100, "100/200"},
        {RawFormat::Raw24Raw24, "z54z10", 0x010200000304, 0, 0, 0, 258, "258/772"},
        {RawFormat::Raw24Raw32, "", 0x000500000064, 0, 0, 0x01, 0x010005, "65541/100"},
        {RawFormat::Raw24Raw32, "04321", 0x00000000100a, 0, 0, 0, 10, "10/16"},
        {RawFormat::Min2Hour, "", 125, 0, 0, 0, 2, "2h+05m"},
        {RawFormat::Sec2Hour, "", 3725, 0, 0, 0, 1, "1h+02m+05s"},
        {RawFormat::HalfMin2Hour, "", 245, 0, 0, 0, 2, "2h+02m"},
        // 1000 hours and 123456 ms (0x01e240: the reserved byte and bytes 5-4).
        {RawFormat::Msec24Hour32, "", 0xe240000003e8, 0, 0, 0x01, 1000, "1000h+02m+03.456s"},
        {RawFormat::Msec24Hour32, "", 0x0000000003e8, 0, 0, 0, 1000, "1000h+00m+00.000s"},
        {RawFormat::Temp10x, "", 421, 0, 0, 0, 42, "42.1"},
        {RawFormat::TempMinMax, "", 0x28, 0, 0, 0, 40, "40"},
        {RawFormat::TempMinMax, "", 0, 0, 0, 0, 0, "0"},
        {RawFormat::TempMinMax, "", 0x003200140028, 0, 0, 0, 40, "40 (Min/Max 20/50)"},      // 00 HH 00 LL 00 TT
        {RawFormat::TempMinMax, "", 0x001400320028, 0, 0, 0, 40, "40 (Min/Max 20/50)"},      // 00 LL 00 HH 00 TT
        {RawFormat::TempMinMax, "", 0x000032140728, 0, 0, 0, 40, "40 (Min/Max 20/50)"},      // 00 00 HH LL xx TT
        {RawFormat::TempMinMax, "", 0x000000321428, 0, 0, 0, 40, "40 (Min/Max 20/50)"},      // 00 00 00 HH LL TT
        {RawFormat::TempMinMax, "", 0x010232140028, 0, 0, 0, 40, "40 (Min/Max 20/50 #258)"}, // CC CC HH LL xx TT
        // A maximum under the current temperature is no min/max.
        {RawFormat::TempMinMax, "", 0x00000a050028, 0, 0, 0, 40, "40"},
        {RawFormat::TempMinMax, "", 0x0000001ef6fb, 0, 0, 0, static_cast<uint64_t>(-5), "-5 (Min/Max -10/30)"},
        // The byte order comes first: the temperature in byte 5.
        {RawFormat::TempMinMax, "012345", 0x280000000000, 0, 0, 0, 40, "40"},
    };
    for (const auto &c : cases) {
        // The layout of a slot: ID in byte 0, flags in 1 and 2, value in 3, worst in 4, raw bytes
        // in 5 to 10, reserved byte in 11. The ID stays 194 in all rows, so the differences come
        // from the format and not from the attribute.
        uint8_t slot[12] = {194, 0x22, 0x00, c.value, c.worst};
        for (int i = 0; i < 6; ++i) {
            // The lowest byte goes first. For 0xe240000003e8, slot[5] is 0xe8, slot[6] is 0x03,
            // slot[9] is 0x40 and slot[10] is 0xe2; with a reserved byte of 1 the top three bytes
            // make 0x01e240, or 123456 ms.
            slot[5 + i] = static_cast<uint8_t>(c.raw >> (8 * i));
        }
        slot[11] = c.reserved;
        AttributeFormat format;
        format.format = c.format;
        format.byteOrder = c.order;
        const DecodedRaw decoded = decodeRaw(format, slot);
        EXPECT_EQ(decoded.text, c.text) << c.text;
        EXPECT_EQ(decoded.value, c.expected) << c.text;
    }
}

// --- Meanings ----------------------------------------------------------------------------------

TEST(DriveDbMeaning, NamesTheDatabaseGives)
{
    // Binary units, kept apart from the decimal one: a name ending in GB counts 1000000000 bytes,
    // one ending in GiB 1073741824, about 7 percent more.
    constexpr uint64_t MiB = 1ull << 20;
    constexpr uint64_t GiB = 1ull << 30;
    const struct {
        uint8_t id;
        const char *name;
        Meaning meaning;
        // Bytes for one count of the raw value, set for host reads and writes and 0 for everything
        // else. LBAs count as 512 bytes.
        uint64_t unit;
        // Ranks attributes that share a meaning, with 0 for no meaning. Despite the field's name
        // it is not limited to life left: temperature has 1 on 194 and 2 on 190, and a retract
        // count ranks 2 where a true unsafe shutdown count has 1.
        int priority;
    } cases[] = {
        {5, "Reallocated_Sector_Ct", Meaning::ReallocatedSectors, 0, 1},
        {5, "Reallocate_NAND_Blk_Cnt", Meaning::ReallocatedSectors, 0, 1},
        {5, "Retired_Block_Count", Meaning::ReallocatedSectors, 0, 1},
        {196, "Reallocated_Event_Count", Meaning::None, 0, 0},
        {9, "Reallocated_Sector_Ct", Meaning::None, 0, 0},
        {187, "Reported_Uncorrect", Meaning::ReportedUncorrectable, 0, 1},
        {187, "Uncorrectable_Error_Cnt", Meaning::ReportedUncorrectable, 0, 1},
        {188, "Command_Timeout", Meaning::CommandTimeouts, 0, 1},
        {197, "Current_Pending_Sector", Meaning::PendingSectors, 0, 1},
        {197, "Current_Pending_ECC_Cnt", Meaning::PendingSectors, 0, 1},
        {197, "Read_Failure_Blk_Ct", Meaning::None, 0, 0},
        {198, "Offline_Uncorrectable", Meaning::OfflineUncorrectable, 0, 1},
        {198, "Offline_Scan_UNC_SectCt", Meaning::OfflineUncorrectable, 0, 1},
        {198, "Uncor_Read_Error_Ct", Meaning::OfflineUncorrectable, 0, 1},
        {198, "Host_Reads_GiB", Meaning::HostReads, GiB, 1},
        {197, "Offline_Uncorrectable", Meaning::None, 0, 0},
        {9, "Power_On_Hours", Meaning::PowerOnHours, 0, 1},
        {9, "Power_On_Hours_and_Msec", Meaning::PowerOnHours, 0, 1},
        {9, "Power_On_Half_Minutes", Meaning::PowerOnHours, 0, 1},
        {12, "Power_Cycle_Count", Meaning::PowerCycles, 0, 1},
        {12, "Device_Power_Cycle_Cnt", Meaning::PowerCycles, 0, 1},
        {174, "Unexpect_Power_Loss_Ct", Meaning::UnsafeShutdowns, 0, 1},
        {174, "Unexpected_Pwr_Loss_Cnt", Meaning::UnsafeShutdowns, 0, 1},
        {192, "Unsafe_Shutdown_Count", Meaning::UnsafeShutdowns, 0, 1},
        {192, "Power-Off_Retract_Count", Meaning::UnsafeShutdowns, 0, 2},
        {228, "Power-off_Retract_Count", Meaning::None, 0, 0},
        {194, "Temperature_Celsius", Meaning::Temperature, 0, 1},
        {194, "Temperature_Celsius_x10", Meaning::Temperature, 0, 1},
        {194, "Unknown_Attribute", Meaning::None, 0, 0},
        {190, "Airflow_Temperature_Cel", Meaning::Temperature, 0, 2},
        {190, "Temperature_Case", Meaning::Temperature, 0, 2},
        {190, "Drive_Temp_Warning", Meaning::None, 0, 0},
        {233, "Media_Wearout_Indicator", Meaning::LifeLeft, 0, 1},
        {231, "SSD_Life_Left", Meaning::LifeLeft, 0, 1},
        {202, "Percent_Lifetime_Remain", Meaning::LifeLeft, 0, 1},
        {169, "Remaining_Lifetime_Perc", Meaning::LifeLeft, 0, 1},
        {178, "SSD_LifeLeft(0.01%)", Meaning::LifeLeft, 0, 1},
        {202, "Perc_Rated_Life_Used", Meaning::LifeLeft, 0, 2},
        {177, "Wear_Leveling_Count", Meaning::LifeLeft, 0, 3},
        {177, "Wear_Range_Delta", Meaning::None, 0, 0},
        {226, "Workld_Media_Wear_Indic", Meaning::None, 0, 0},
        {241, "Total_LBAs_Written", Meaning::HostWrites, 512, 1},
        {225, "Host_Writes_32MiB", Meaning::HostWrites, 32 * MiB, 1},
        {241, "Lifetime_Writes_GiB", Meaning::HostWrites, GiB, 1},
        {241, "Total_Writes_GB", Meaning::HostWrites, 1000000000, 1},
        {175, "Host_Writes_MiB", Meaning::HostWrites, MiB, 1},
        {242, "Total_LBAs_Read", Meaning::HostReads, 512, 1},
        {242, "Host_Reads_32MiB", Meaning::HostReads, 32 * MiB, 1},
        // What the flash takes, not what the host sends.
        {233, "Flash_Writes_GiB", Meaning::None, 0, 0},
        {249, "NAND_Writes_1GiB", Meaning::None, 0, 0},
        {241, "Total_LBAs_Written_Low", Meaning::None, 0, 0},
        {1, "Raw_Read_Error_Rate", Meaning::None, 0, 0},
        {1, "", Meaning::None, 0, 0},
    };
    for (const auto &c : cases) {
        const AttributeMeaning m = meaningOf(c.id, c.name);
        // The cast prints the ID as a number; a uint8_t would appear as a character.
        EXPECT_EQ(m.meaning, c.meaning) << int(c.id) << " " << c.name;
        EXPECT_EQ(m.unitBytes, c.unit) << int(c.id) << " " << c.name;
        EXPECT_EQ(m.lifePriority, c.priority) << int(c.id) << " " << c.name;
    }
}

} // namespace

// The texts a lookup tests before it runs a pattern must never turn away a model the pattern
// matches: every string here matches its pattern, and must start with one of the texts.
TEST(DriveDbLookup, PatternPrefixesNeverTurnAwayAMatch)
{
    // The rows cover what ends a literal text or makes it optional: a bracket, an escape, ?, a
    // {0,2} repeat, an optional group, an empty alternative, and a bar inside brackets that
    // separates nothing.
    const struct {
        const char *pattern;
        const char *model;
        // One text for each alternative, in pattern order. A character that may occur zero times
        // is not part of it: AB{0,2}C gives only A, since AC matches. A single empty text admits
        // every model, so the pattern itself has to decide.
        std::vector<std::string> prefixes;
    } cases[] = {
        {"Samsung SSD 8[56]0 .*", "Samsung SSD 860 EVO 500GB", {"Samsung SSD 8"}},
        {"INTEL SSDSC2K?W.*", "INTEL SSDSC2W120", {"INTEL SSDSC2"}},
        {"AB{0,2}C", "AC", {"A"}},
        {"(Crucial_)?CT.*", "CT500MX500SSD1", {""}},
        {"(CT|MTFD).*", "MTFDDAK480", {"CT", "MTFD"}},
        {"((KINGSTON )?SA400|SV300).*", "SV300S37A", {""}},
        {"(KINGSTON SA400|SV300)+X", "SV300X", {"KINGSTON SA400", "SV300"}},
        {"ST1000|WDC .*", "WDC X", {"ST1000", "WDC "}},
        {"[|]abc|x", "|abc", {""}},
        {"A\\.B.*", "A.B1", {"A"}},
        {"a|", "", {""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        // Guards the row itself: a model that does not match its pattern would prove nothing about
        // the prefixes.
        ASSERT_TRUE(core::PosixPattern(c.pattern).matchesWhole(c.model));
        const std::vector<std::string> prefixes = core::drivedb::patternPrefixes(c.pattern);
        // Fixes the exact texts, so a change that makes them shorter, and the filter weaker, is
        // noticed although it would still pass the check below.
        EXPECT_EQ(prefixes, c.prefixes);
        const bool admitted = std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string &p) {
            // True when the model starts with p. A model shorter than p compares as different
            // without throwing, and an empty p equals the empty start of any model.
            return std::string(c.model).compare(0, p.size(), p) == 0;
        });
        EXPECT_TRUE(admitted);
    }
}
