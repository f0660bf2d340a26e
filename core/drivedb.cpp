/* SPDX-License-Identifier: GPL-3.0-or-later */
// The drive database: a C array of five-string entries read as data. The text is split into string
// literals, braces and commas (comments and preprocessor lines dropped), the presets of every entry
// are parsed at once so that a bad database is refused whole, and the model and firmware patterns
// are compiled on the first lookup that reaches them.
#include "drivedb.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "posix_pattern.h"

namespace core::drivedb {

namespace {

// --- Presets -------------------------------------------------------------------------------------

struct Preset {
    int id = 0; // 0: every ID ("-v N,...")
    AttributeFormat format;
    // False when the argument gave no name; apply() then leaves the name the ID already has. "-v
    // 9,raw48" in a family entry changes how attribute 9 is read and keeps the name that the
    // DEFAULT entry gave it.
    bool named = false;
    DriveKind only = DriveKind::Unknown; // Unknown: both kinds
};

// Both lists stay in the order of the text. apply() walks them in that order, so of two presets
// for the same ID the later one decides.
struct Presets {
    std::vector<Preset> attributes;
    std::vector<std::string> flags;
};

struct FormatName {
    const char *name;
    RawFormat format;
};

// The text before a colon has to equal one of these names exactly, case and parentheses included.
const FormatName kFormats[] = {
    {"raw8", RawFormat::Raw8},
    {"raw16", RawFormat::Raw16},
    {"raw48", RawFormat::Raw48},
    {"raw56", RawFormat::Raw56},
    {"raw64", RawFormat::Raw64},
    {"hex48", RawFormat::Hex48},
    {"hex56", RawFormat::Hex56},
    {"hex64", RawFormat::Hex64},
    {"raw16(raw16)", RawFormat::Raw16Raw16},
    {"raw16(avg16)", RawFormat::Raw16Avg16},
    {"raw24(raw8)", RawFormat::Raw24Raw8},
    {"raw24/raw24", RawFormat::Raw24Raw24},
    {"raw24/raw32", RawFormat::Raw24Raw32},
    {"sec2hour", RawFormat::Sec2Hour},
    {"min2hour", RawFormat::Min2Hour},
    {"halfmin2hour", RawFormat::HalfMin2Hour},
    {"msec24hour32", RawFormat::Msec24Hour32},
    {"tempminmax", RawFormat::TempMinMax},
    {"temp10x", RawFormat::Temp10x},
};

// The arguments of -v from before FORMAT[,NAME] existed, as smartctl's manual page spells them out.
struct OldStyle {
    int id;
    const char *word;
    RawFormat format;
    const char *name; // "": keeps the name
};

// Looked up by ID and word together, so "temp" is accepted for 9 and 220 and refused for 194. The
// three time words for attribute 9 pick formats that decode to hours, though their names speak of
// minutes and seconds.
const OldStyle kOldStyle[] = {
    {9, "minutes", RawFormat::Min2Hour, "Power_On_Minutes"},
    {9, "seconds", RawFormat::Sec2Hour, "Power_On_Seconds"},
    {9, "halfminutes", RawFormat::HalfMin2Hour, "Power_On_Half_Minutes"},
    {9, "temp", RawFormat::TempMinMax, "Temperature_Celsius"},
    {192, "emergencyretractcyclect", RawFormat::Raw48, "Emerg_Retract_Cycle_Ct"},
    {193, "loadunload", RawFormat::Raw24Raw24, ""},
    {194, "10xCelsius", RawFormat::Temp10x, "Temperature_Celsius_x10"},
    {194, "unknown", RawFormat::Raw48, "Unknown_Attribute"},
    {197, "increasing", RawFormat::Raw48, "Total_Pending_Sectors"},
    {198, "increasing", RawFormat::Raw48, "Total_Offl_Uncorrectabl"},
    {198, "offlinescanuncsectorct", RawFormat::Raw48, "Offline_Scan_UNC_SectCt"},
    {200, "writeerrorcount", RawFormat::Raw48, "Write_Error_Count"},
    {201, "detectedtacount", RawFormat::Raw48, "Detected_TA_Count"},
    {220, "temp", RawFormat::TempMinMax, "Temperature_Celsius"},
};

// The byte order used when a preset gives no valid one. The digits are raw bytes, 5 the highest,
// and decodeRaw puts the first character on top. An 'r' in front makes a seven-byte value with
// slot byte 11 in bits 55:48; the trailing "wv" of the 64-bit formats puts slot bytes 4 and 3
// below the six raw bytes.
const char *defaultByteOrder(RawFormat format)
{
    switch (format) {
    case RawFormat::Raw56:
    case RawFormat::Hex56:
    case RawFormat::Raw24Raw32:
    case RawFormat::Msec24Hour32:
        return "r543210";
    case RawFormat::Raw64:
    case RawFormat::Hex64:
        return "543210wv";
    default:
        return "543210";
    }
}

// Eight characters is the limit because decodeRaw shifts one byte per character into a 64-bit
// number; a ninth would push the first one out. An empty order counts as not valid, which is how
// decodeRaw comes to use the default.
bool validByteOrder(const std::string &order)
{
    return !order.empty() && order.size() <= 8 && order.find_first_not_of("012345rvwz") == std::string::npos;
}

// Empty parts are kept: "5,raw48,,SSD" gives four parts with the third empty, and an empty text
// gives one empty part. The result therefore has at least one element, and the caller can tell a
// part left blank from one that is absent.
std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// One -v argument; "" when it is good, else why not.
std::string parseAttributeArgument(const std::string &argument, Preset &preset)
{
    const std::vector<std::string> parts = split(argument, ',');
    if (parts.size() < 2 || parts.size() > 4) {
        return "-v " + argument + " is not ID,FORMAT[,NAME[,HDD|SSD]]";
    }
    // "N" becomes 0, a number the check below refuses when it is written as an ID, so 0 can stand
    // for every ID without a clash.
    if (parts[0] == "N") {
        preset.id = 0;
    } else {
        char *end = nullptr;
        const long id = parts[0].empty() ? 0 : std::strtol(parts[0].c_str(), &end, 10);
        // The test for an empty part has to come first: strtol did not run in that case and end is
        // still null. Text after the digits, as in "9x", leaves end on the 'x' and is refused, and
        // a number too large for long comes back as LONG_MAX and fails the range.
        if (parts[0].empty() || *end != '\0' || id < 1 || id > 255) {
            return "-v " + argument + ": the ID is not 1 to 255 nor N";
        }
        preset.id = static_cast<int>(id);
    }
    // The old words are tried only for exactly two parts and before the format names. An argument
    // such as "9,raw48" finds no row here and goes on as ID,FORMAT. A row with an empty name,
    // "193,loadunload", sets the format and leaves named false.
    if (parts.size() == 2) {
        for (const OldStyle &old : kOldStyle) {
            if (old.id == preset.id && parts[1] == old.word) {
                preset.format.format = old.format;
                preset.format.name = old.name;
                preset.named = *old.name != '\0';
                return "";
            }
        }
    }
    // Without a colon the position is npos, and substr(0, npos) takes the whole part.
    // "raw48:012345" splits into the format raw48 and the byte order 012345.
    const std::string::size_type colon = parts[1].find(':');
    const std::string formatName = parts[1].substr(0, colon);
    bool known = false;
    for (const FormatName &f : kFormats) {
        if (formatName == f.name) {
            preset.format.format = f.format;
            known = true;
        }
    }
    if (!known) {
        return "-v " + argument + ": unknown raw format " + formatName;
    }
    // A colon with nothing after it is an error, since validByteOrder refuses an empty order.
    // Without a colon the order stays as AttributeFormat starts it.
    if (colon != std::string::npos) {
        preset.format.byteOrder = parts[1].substr(colon + 1);
        if (!validByteOrder(preset.format.byteOrder)) {
            return "-v " + argument + ": the byte order is not 1 to 8 of 012345rvwz";
        }
    }
    // A blank third part is allowed so that an argument can give a drive kind without a name:
    // "5,raw48,,SSD" limits the preset to SSDs and keeps the present name.
    if (parts.size() >= 3 && !parts[2].empty()) {
        preset.format.name = parts[2];
        preset.named = true;
    }
    if (parts.size() == 4) {
        if (parts[3] == "HDD") {
            preset.only = DriveKind::Hdd;
        } else if (parts[3] == "SSD") {
            preset.only = DriveKind::Ssd;
        } else {
            return "-v " + argument + ": " + parts[3] + " is not HDD or SSD";
        }
    }
    return "";
}

// The presets string of an entry; "" when it is good, else why not.
// The next word of text at or after at (white space between words), advancing at; false at the end.
bool nextWord(const std::string &text, std::size_t &at, std::string &word)
{
    static const char kBlanks[] = " \t\n\r\f\v";
    const std::size_t start = text.find_first_not_of(kBlanks, at);
    if (start == std::string::npos) {
        // Moves to the end of the text, so that another call fails the same way.
        at = text.size();
        return false;
    }
    const std::size_t end = text.find_first_of(kBlanks, start);
    word.assign(text, start, end == std::string::npos ? std::string::npos : end - start);
    at = end == std::string::npos ? text.size() : end;
    return true;
}

// Each option takes exactly one word as its argument, and there is no quoting, so names cannot
// hold white space. What was read before a problem stays in presets; both callers give up on the
// whole result when the returned text is not empty.
std::string parsePresets(const std::string &text, Presets &presets)
{
    std::size_t at = 0;
    std::string option;
    std::string argument;
    while (nextWord(text, at, option)) {
        if (option != "-v" && option != "-F" && option != "-d" && option != "-t") {
            return "unknown option " + option + " in the presets";
        }
        // Runs before the option is looked at, so the argument of -d and -t is consumed as well.
        // Left in place, it would be read as the next option and refused.
        if (!nextWord(text, at, argument)) {
            return option + " without an argument in the presets";
        }
        if (option == "-v") {
            Preset preset;
            const std::string problem = parseAttributeArgument(argument, preset);
            if (!problem.empty()) {
                return problem;
            }
            presets.attributes.push_back(std::move(preset));
        } else if (option == "-F") {
            presets.flags.push_back(argument);
        }
        // -d and -t are about how smartctl talks to the drive: nothing here.
    }
    return "";
}

// Lays presets over what the map already holds, so calling it with the defaults and then with a
// family's presets lets the family win. With an unknown kind neither test below skips anything:
// presets for HDDs and for SSDs both apply, and for the same ID the later one stays.
void apply(const Presets &presets, DriveKind kind, std::map<uint8_t, AttributeFormat> &attributes,
           std::vector<std::string> *flags)
{
    for (const Preset &p : presets.attributes) {
        if ((p.only == DriveKind::Hdd && kind == DriveKind::Ssd) ||
            (p.only == DriveKind::Ssd && kind == DriveKind::Hdd)) {
            continue;
        }
        // ID 0 widens to the range 1 to 255, any other ID to itself alone. A preset for "N" thus
        // creates a map entry for all 255 IDs.
        const int first = p.id == 0 ? 1 : p.id;
        const int last = p.id == 0 ? 255 : p.id;
        for (int id = first; id <= last; ++id) {
            // emplace leaves an existing entry untouched and returns it, so the same reference
            // serves new and known IDs. The bool tells them apart, and only a new one gets the
            // placeholder name.
            const auto inserted = attributes.emplace(static_cast<uint8_t>(id), AttributeFormat{});
            AttributeFormat &a = inserted.first->second;
            if (inserted.second) {
                a.name = "Unknown_Attribute"; // what smartctl calls an ID no one named
            }
            // Format and byte order are replaced together, even when the preset gives no order, so
            // an order from an earlier preset does not carry over to a new format. The name alone
            // depends on named.
            a.format = p.format.format;
            a.byteOrder = p.format.byteOrder;
            if (p.named) {
                a.name = p.format.name;
            }
        }
    }
    // standardAttributes passes null because it returns attributes only. For a lookup the flags
    // are appended, those of the DEFAULT entry before those of the family.
    if (flags != nullptr) {
        flags->insert(flags->end(), presets.flags.begin(), presets.flags.end());
    }
}

// The standard names when there is no database: the database's DEFAULT entry, and the SSD names
// most families give 170-174.
const char kStandardPresets[] = "-v 1,raw48,Raw_Read_Error_Rate -v 2,raw48,Throughput_Performance "
                                "-v 3,raw16(avg16),Spin_Up_Time -v 4,raw48,Start_Stop_Count "
                                "-v 5,raw16(raw16),Reallocated_Sector_Ct -v 6,raw48,Read_Channel_Margin,HDD "
                                "-v 7,raw48,Seek_Error_Rate,HDD -v 8,raw48,Seek_Time_Performance,HDD "
                                "-v 9,raw24(raw8),Power_On_Hours -v 10,raw48,Spin_Retry_Count,HDD "
                                "-v 11,raw48,Calibration_Retry_Count,HDD -v 12,raw48,Power_Cycle_Count "
                                "-v 13,raw48,Read_Soft_Error_Rate "
                                "-v 170,raw48,Available_Reservd_Space,SSD -v 171,raw48,Program_Fail_Count,SSD "
                                "-v 172,raw48,Erase_Fail_Count,SSD -v 174,raw48,Unexpect_Power_Loss_Ct,SSD "
                                "-v 175,raw48,Program_Fail_Count_Chip,SSD -v 176,raw48,Erase_Fail_Count_Chip,SSD "
                                "-v 177,raw48,Wear_Leveling_Count,SSD -v 178,raw48,Used_Rsvd_Blk_Cnt_Chip,SSD "
                                "-v 179,raw48,Used_Rsvd_Blk_Cnt_Tot,SSD -v 180,raw48,Unused_Rsvd_Blk_Cnt_Tot,SSD "
                                "-v 181,raw48,Program_Fail_Cnt_Total -v 182,raw48,Erase_Fail_Count_Total,SSD "
                                "-v 183,raw48,Runtime_Bad_Block -v 184,raw48,End-to-End_Error "
                                "-v 187,raw48,Reported_Uncorrect -v 188,raw48,Command_Timeout "
                                "-v 189,raw48,High_Fly_Writes,HDD -v 190,tempminmax,Airflow_Temperature_Cel "
                                "-v 191,raw48,G-Sense_Error_Rate,HDD -v 192,raw48,Power-Off_Retract_Count "
                                "-v 193,raw48,Load_Cycle_Count,HDD -v 194,tempminmax,Temperature_Celsius "
                                "-v 195,raw48,Hardware_ECC_Recovered -v 196,raw16(raw16),Reallocated_Event_Count "
                                "-v 197,raw48,Current_Pending_Sector -v 198,raw48,Offline_Uncorrectable "
                                "-v 199,raw48,UDMA_CRC_Error_Count -v 200,raw48,Multi_Zone_Error_Rate,HDD "
                                "-v 220,raw48,Disk_Shift,HDD -v 222,raw48,Loaded_Hours,HDD "
                                "-v 225,raw48,Load_Cycle_Count,HDD -v 231,raw48,Temperature_Celsius,HDD "
                                "-v 232,raw48,Available_Reservd_Space -v 233,raw48,Media_Wearout_Indicator,SSD "
                                "-v 240,raw24(raw8),Head_Flying_Hours,HDD -v 241,raw48,Total_LBAs_Written "
                                "-v 242,raw48,Total_LBAs_Read -v 250,raw48,Read_Error_Retry_Rate";

const Presets &standardPresets()
{
    // Parsed on the first call and kept, so that later calls of standardAttributes only have to
    // apply it. The initialisation of a local static runs once even when several threads arrive
    // together.
    static const Presets presets = [] {
        Presets p;
        if (!parsePresets(kStandardPresets, p).empty()) {
            std::abort(); // the built-in list is fixed text
        }
        return p;
    }();
    return presets;
}

// --- Patterns ------------------------------------------------------------------------------------

// Walks a pattern from `from`, past escaped characters and bracket expressions, and shows visit
// every other character with the depth of parentheses before it, until visit returns false.
template <typename Visit> void walkPattern(const std::string &pattern, std::size_t from, Visit visit)
{
    // The depth shown is the one before the character counts: in "a(b)" the '(' is seen at depth 0
    // and both 'b' and ')' at depth 1. closingParenthesis relies on this.
    int depth = 0;
    bool inBracket = false;
    for (std::size_t i = from; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (inBracket) {
            // A backslash is an ordinary character inside a POSIX bracket expression, so this test
            // comes before the one for escapes.
            inBracket = c != ']';
            continue;
        }
        if (c == '\\') {
            // Steps over the escaped character too, so that "\(" does not change the depth and
            // "\|" does not end a branch.
            ++i;
            continue;
        }
        if (c == '[') {
            inBracket = true;
            // "[]..." and "[^]...": the first ']' is a member, not the end.
            if (i + 1 < pattern.size() && pattern[i + 1] == '^') {
                ++i;
            }
            if (i + 1 < pattern.size() && pattern[i + 1] == ']') {
                ++i;
            }
            continue;
        }
        // The visit has to come before the depth changes, or a parenthesis would be shown with the
        // depth after it.
        if (!visit(i, c, depth)) {
            return;
        }
        depth += c == '(' ? 1 : (c == ')' ? -1 : 0);
    }
}

// Where the branches of an alternation at the top level of pattern begin and end.
std::vector<std::pair<std::size_t, std::size_t>> topLevelBranches(const std::string &pattern)
{
    // Pairs of begin and end, the end not included. "AB|C(D|E)" gives 0 to 2 and 3 to 9, as the
    // inner '|' stands at depth 1.
    std::vector<std::pair<std::size_t, std::size_t>> branches;
    std::size_t start = 0;
    walkPattern(pattern, 0, [&](std::size_t i, char c, int depth) {
        if (c == '|' && depth == 0) {
            branches.emplace_back(start, i);
            start = i + 1;
        }
        return true;
    });
    // The last branch has no '|' behind it and is added here. A pattern without alternation, even
    // an empty one, therefore gives one branch.
    branches.emplace_back(start, pattern.size());
    return branches;
}

// The index of the ')' that closes the '(' at open, or npos.
std::size_t closingParenthesis(const std::string &pattern, std::size_t open)
{
    // The walk starts at the '(' itself with depth 0, so its partner is the first ')' seen at
    // depth 1. In "((a)b)" the inner one is seen at depth 2, and the result is 5. When none
    // closes, npos remains.
    std::size_t close = std::string::npos;
    walkPattern(pattern, open, [&](std::size_t i, char c, int depth) {
        if (c == ')' && depth == 1) {
            close = i;
            return false;
        }
        return true;
    });
    return close;
}

bool isRepetition(char c)
{
    return c == '?' || c == '*' || c == '+' || c == '{';
}

// Literal texts one of which every string the pattern matches as a whole starts with: per branch
// of a top-level alternation, the characters before the first special one (less a last one that
// a repetition follows), or the texts of a group the branch starts with. An empty text among them
// means any string may match.
std::vector<std::string> literalPrefixes(const std::string &pattern, int nesting = 0)
{
    // The result may be too loose but must not be too strict: a prefix that is too short only
    // costs a run of the expression, while one that is too long would lose a drive that matches.
    // Every doubtful case below therefore ends in the empty text.
    static const char kSpecial[] = ".[]()|?*+{}\\^$";
    std::vector<std::string> prefixes;
    for (const auto &[from, to] : topLevelBranches(pattern)) {
        const std::string branch = pattern.substr(from, to - from);
        // From the fourth level of nesting on, a group is no longer opened. Its '(' then counts as
        // a special character at position 0, which leaves an empty prefix and so lets any string
        // through; this also bounds the recursion.
        if (!branch.empty() && branch[0] == '(' && nesting < 4) {
            const std::size_t close = closingParenthesis(branch, 0);
            // "(A)?B" also matches "B", so the texts of a group that may be absent say nothing
            // about the start. A '+' asks for the group at least once and does not make it
            // optional; '{' is counted as optional without reading its numbers. A group that does
            // not close is treated the same way.
            const bool optional =
                close == std::string::npos ||
                (close + 1 < branch.size() && branch[close + 1] != '+' && isRepetition(branch[close + 1]));
            if (optional) {
                // One empty prefix lets every string through, so the prefixes found for other
                // branches no longer matter and are dropped.
                return {std::string()};
            }
            // Takes the text between the parentheses: for "(ST|WD)1" close is 6, and the five
            // characters from 1 are "ST|WD", which give the prefixes "ST" and "WD". What follows
            // the group is not added to them.
            for (std::string &inner : literalPrefixes(branch.substr(1, close - 1), nesting + 1)) {
                if (inner.empty()) {
                    return {std::string()};
                }
                prefixes.push_back(std::move(inner));
            }
            continue;
        }
        const std::size_t end = branch.find_first_of(kSpecial);
        std::string prefix = branch.substr(0, end);
        // The repetition belongs to the last literal character, which may be absent. "AB?C" stops
        // at the '?' with "AB" and keeps "A", since "AC" matches too.
        if (end != std::string::npos && !prefix.empty() && isRepetition(branch[end])) {
            prefix.pop_back();
        }
        if (prefix.empty()) {
            return {std::string()};
        }
        prefixes.push_back(std::move(prefix));
    }
    return prefixes;
}

// A POSIX extended expression of the database, compiled on first use; the whole string must match.
// Most model patterns start with literal text: a model that does not start with it cannot match,
// which spares compiling and running the expressions of most of the database for every drive.
class Pattern {
public:
    // text_ is declared before prefixes_ and so is set first; literalPrefixes has to read the
    // member, because the argument has been moved from by then. Changing the order of the two
    // declarations would break this.
    explicit Pattern(std::string text) : text_(std::move(text)), prefixes_(literalPrefixes(text_)) {}
    // The once_flag can be neither copied nor moved. Entry holds its patterns through unique_ptr
    // for that reason, so that a vector of entries can still grow.
    Pattern(const Pattern &) = delete;
    Pattern &operator=(const Pattern &) = delete;

    const std::string &text() const { return text_; }

    // "" when the pattern compiles, else why not.
    const std::string &compile() const
    {
        // call_once makes this const method usable by several threads at once: one of them
        // compiles, the others wait, and afterwards compiled_ is only read. The members are
        // mutable because a lookup works on a const Database.
        std::call_once(once_, [this] { compiled_ = std::make_unique<PosixPattern>(text_); });
        return compiled_->error();
    }

    bool matchesWhole(const std::string &subject) const
    {
        // A model shorter than the prefix compares unequal, and an empty prefix compares equal to
        // anything. One fitting prefix is enough, as each stands for one branch of the pattern.
        const bool mayMatch = std::any_of(prefixes_.begin(), prefixes_.end(), [&](const std::string &prefix) {
            return subject.compare(0, prefix.size(), prefix) == 0;
        });
        if (!mayMatch) {
            return false;
        }
        // Has to run before compiled_ is used, which is null until then.
        compile();
        return compiled_->matchesWhole(subject); // a pattern that does not compile matches no drive
    }

private:
    std::string text_;
    std::vector<std::string> prefixes_;
    mutable std::once_flag once_;
    mutable std::unique_ptr<PosixPattern> compiled_;
};

struct Entry {
    std::string family;
    std::unique_ptr<Pattern> model;
    std::unique_ptr<Pattern> firmware; // null when the entry takes any firmware
    std::string warning;
    Presets presets;
    // The line of the entry's opening brace, which badPatterns puts into its messages.
    int line = 0;
};

// --- The text ------------------------------------------------------------------------------------

struct ParseError : std::runtime_error {
    // Puts the line number into the message itself, so Database::parse can store what() as the
    // error without keeping the number.
    ParseError(int line, const std::string &what) : std::runtime_error("line " + std::to_string(line) + ": " + what) {}
};

enum class TokenKind { String, Open, Close, Comma, Other, End };

struct Token {
    // A token starts out as End, so next() can return it as it is at the end of the text, and does
    // so again on each further call.
    TokenKind kind = TokenKind::End;
    std::string text; // String: the decoded literal
    int line = 0;
};

class Lexer {
public:
    // Keeps a reference and no copy: the text has to outlive the lexer. In parseInto it is the
    // caller's string, which does.
    explicit Lexer(const std::string &text) : text_(text) {}

    Token next()
    {
        // Blanks go first so that token.line is the line the token starts on. A string that
        // continues over several lines keeps the line of its opening quote.
        skipBlanks();
        Token token;
        token.line = line_;
        if (pos_ >= text_.size()) {
            return token;
        }
        const char c = text_[pos_];
        if (c == '"') {
            token.kind = TokenKind::String;
            token.text = readString();
            return token;
        }
        ++pos_;
        // Anything else comes out one character at a time, so a keyword of five letters is five
        // Other tokens. parseInto passes over them between entries, and readEntry refuses them
        // inside one.
        token.kind = c == '{'   ? TokenKind::Open
                     : c == '}' ? TokenKind::Close
                     : c == ',' ? TokenKind::Comma
                                : TokenKind::Other;
        token.text = std::string(1, c);
        return token;
    }

private:
    void skipBlanks()
    {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
                lineStart_ = true;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                // Stops on the newline and does not pass it, so that the branch above counts the
                // line and sets lineStart_.
                pos_ = text_.find('\n', pos_);
                if (pos_ == std::string::npos) {
                    pos_ = text_.size();
                }
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
                const int start = line_;
                const std::string::size_type end = text_.find("*/", pos_ + 2);
                if (end == std::string::npos) {
                    throw ParseError(start, "a comment is not closed");
                }
                countLines(pos_, end + 2);
                pos_ = end + 2;
            } else if (c == '#' && lineStart_) {
                // A preprocessor line, with its backslash continuations.
                while (pos_ < text_.size() && text_[pos_] != '\n') {
                    // The two steps carry pos_ over the backslash and the newline, so the loop
                    // goes on into the continued line where a bare newline would have ended it.
                    if (text_[pos_] == '\\' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
                        ++line_;
                        ++pos_;
                    }
                    ++pos_;
                }
            } else {
                // The first character of a token ends the start of the line. A '#' further along
                // the same line is then an Other token and not a preprocessor line; blanks and
                // comments before the '#' do not matter.
                lineStart_ = false;
                return;
            }
        }
    }

    void countLines(std::string::size_type from, std::string::size_type to)
    {
        for (std::string::size_type i = from; i < to; ++i) {
            if (text_[i] == '\n') {
                ++line_;
            }
        }
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    }

    std::string readString()
    {
        // Starts on the opening quote and returns with pos_ just behind the closing one. A bare
        // line end inside the literal is an error, which reports a forgotten quote on its own line
        // and not somewhere further down.
        std::string out;
        ++pos_; // the opening quote
        for (;;) {
            // Plain characters up to the next quote, escape or line end, at once.
            const std::size_t stop = text_.find_first_of("\"\\\n", pos_);
            out.append(text_, pos_, (stop == std::string::npos ? text_.size() : stop) - pos_);
            pos_ = stop == std::string::npos ? text_.size() : stop;
            if (pos_ >= text_.size() || text_[pos_] == '\n') {
                throw ParseError(line_, "a string is not closed");
            }
            const char c = text_[pos_++];
            if (c == '"') {
                return out;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) {
                throw ParseError(line_, "a string is not closed");
            }
            const char e = text_[pos_++];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'v':
                out += '\v';
                break;
            case '\\':
            case '"':
            case '\'':
            case '?':
                out += e;
                break;
            case '\n':
                // Adds nothing to the string, but the line has to be counted, or the messages
                // after it would name lines too low.
                ++line_;
                break; // a continued line
            case 'x': {
                int value = 0;
                int digits = 0;
                while (pos_ < text_.size() && hexDigit(text_[pos_]) >= 0) {
                    // Takes as many hex digits as follow, as C does, and keeps the low eight bits
                    // at each step, so the number cannot overflow: "\x123" ends as 0x23.
                    value = (value * 16 + hexDigit(text_[pos_++])) & 0xff;
                    ++digits;
                }
                if (digits == 0) {
                    throw ParseError(line_, "\\x without hex digits in a string");
                }
                out += static_cast<char>(value);
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    // At most two digits more, three in all. "\101" is 65, the letter A, and
                    // "\777" is 511, of which the mask below keeps 255.
                    for (int i = 0; i < 2 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7'; ++i) {
                        value = value * 8 + (text_[pos_++] - '0');
                    }
                    out += static_cast<char>(value & 0xff);
                } else {
                    // A pattern's own backslash has to be written twice in the database, "\\." for
                    // an escaped dot; a single one before a character not listed here refuses the
                    // file.
                    throw ParseError(line_, std::string("unknown escape \\") + e + " in a string");
                }
            }
        }
    }

    const std::string &text_;
    std::string::size_type pos_ = 0;
    int line_ = 1;
    bool lineStart_ = true;
};

std::string readFile(const std::string &path, bool &found)
{
    std::ifstream in(path, std::ios::binary);
    // Tells a file that does not open from one that is empty. Both give an empty text, but only
    // the first lets installed() go on to the next path.
    found = static_cast<bool>(in);
    if (!found) {
        return "";
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

struct Database::Impl {
    std::string source;
    // Empty means the database is good; loaded() tests nothing else once there is an Impl.
    std::string error;
    Presets defaults;
    std::vector<Entry> entries;
};

namespace {

struct Field {
    std::string text;
    int line = 0;
};

// One entry after its opening brace: five strings (each possibly split into adjacent literals),
// separated by commas, a comma allowed before the closing brace.
std::vector<Field> readEntry(Lexer &lexer, Token &token, int openLine)
{
    // Expects token to be the first string of the entry and leaves it on the closing brace, which
    // the caller has to step over. The number of strings is not checked here.
    std::vector<Field> fields;
    for (;;) {
        if (token.kind == TokenKind::End) {
            throw ParseError(openLine, "an entry is not closed");
        }
        if (token.kind != TokenKind::String) {
            throw ParseError(token.line, "a string expected in an entry, not '" + token.text + "'");
        }
        Field field;
        field.line = token.line;
        // Adjacent literals join as in C, with nothing put between them, so a blank between two
        // presets has to stand inside one of the literals. A comma forgotten between two fields
        // joins them as well, and the count in parseInto then comes out short.
        while (token.kind == TokenKind::String) {
            field.text += token.text;
            token = lexer.next();
        }
        fields.push_back(std::move(field));
        if (token.kind == TokenKind::Comma) {
            token = lexer.next();
            // In {"a", "b",} the comma before the brace does not start a third, empty field.
            if (token.kind == TokenKind::Close) {
                return fields;
            }
        } else if (token.kind == TokenKind::Close) {
            return fields;
        } else if (token.kind == TokenKind::End) {
            throw ParseError(openLine, "an entry is not closed");
        } else {
            throw ParseError(token.line, "',' or '}' expected in an entry, not '" + token.text + "'");
        }
    }
}

void parseInto(const std::string &text, Database::Impl &db)
{
    Lexer lexer(text);
    bool haveDefault = false;
    Token token = lexer.next();
    while (token.kind != TokenKind::End) {
        // Between entries everything but '{' and strings is skipped. A string here means that the
        // braces do not pair up as expected, and skipping it too would lose entries without a
        // word.
        if (token.kind == TokenKind::String) {
            throw ParseError(token.line, "a string outside an entry");
        }
        if (token.kind != TokenKind::Open) {
            token = lexer.next(); // the array's declaration, its braces and the commas between entries
            continue;
        }
        const int openLine = token.line;
        token = lexer.next();
        if (token.kind != TokenKind::String) {
            // The token after the brace is not consumed: in "{ {" the second brace is looked at by
            // the next round and opens the first entry.
            continue; // the brace that opens the array
        }
        std::vector<Field> fields = readEntry(lexer, token, openLine);
        // Steps over the closing brace before any of the continue statements below, which rely on
        // token being already at what follows the entry.
        token = lexer.next();
        if (fields.size() != 5) {
            throw ParseError(openLine, "an entry of " + std::to_string(fields.size()) + " strings instead of 5");
        }
        const std::string &family = fields[0].text;
        // rfind with position 0 looks at the start only, so these are prefix tests. Such entries
        // need their five strings but leave before parsePresets, so an option it does not know in
        // their last string does not refuse the database.
        if (family.rfind("VERSION:", 0) == 0 || family.rfind("USB:", 0) == 0 || family.rfind('$', 0) == 0) {
            continue; // not a drive: USB bridges are looked up by their USB IDs, '$' marks an entry left out
        }
        Presets presets;
        const std::string problem = parsePresets(fields[4].text, presets);
        if (!problem.empty()) {
            throw ParseError(fields[4].line, problem);
        }
        // Only the first DEFAULT supplies the defaults; another one would be kept as an ordinary
        // entry with its own model pattern.
        if (family == "DEFAULT" && !haveDefault) {
            haveDefault = true;
            db.defaults = std::move(presets);
            continue;
        }
        Entry entry;
        entry.family = family;
        entry.model = std::make_unique<Pattern>(fields[1].text);
        if (!fields[2].text.empty()) {
            entry.firmware = std::make_unique<Pattern>(fields[2].text);
        }
        entry.warning = fields[3].text;
        entry.presets = std::move(presets);
        entry.line = openLine;
        // The order of the file is kept, and lookup depends on it: the first entry that fits wins.
        db.entries.push_back(std::move(entry));
    }
    if (!haveDefault) {
        throw ParseError(1, "no DEFAULT entry");
    }
}

// Makes a new Impl instead of reusing the one being filled, so a refused database holds no entries
// and no defaults from before the error.
std::shared_ptr<Database::Impl> failed(const std::string &source, const std::string &error)
{
    auto impl = std::make_shared<Database::Impl>();
    impl->source = source;
    impl->error = error;
    return impl;
}

} // namespace

Database Database::parse(const std::string &text, const std::string &source)
{
    Database db;
    auto impl = std::make_shared<Impl>();
    impl->source = source;
    try {
        // A ParseError does not leave this function: callers get a Database either way and ask
        // loaded() and error() how it went.
        parseInto(text, *impl);
    } catch (const ParseError &e) {
        impl = failed(source, e.what());
    }
    db.impl_ = std::move(impl);
    return db;
}

namespace {

// What a database not made by parse() holds: no text, so no entries and the standard names.
const Database::Impl &unparsed()
{
    // The values follow the order of the members of Impl: source, error, defaults, entries. It is
    // static because error() and source() return references into it.
    static const Database::Impl impl{"", "no drive database parsed", {}, {}};
    return impl;
}

} // namespace

bool Database::loaded() const
{
    return impl_ && impl_->error.empty();
}

const std::string &Database::error() const
{
    return (impl_ ? *impl_ : unparsed()).error;
}

const std::string &Database::source() const
{
    return (impl_ ? *impl_ : unparsed()).source;
}

std::size_t Database::entryCount() const
{
    // Counts drive entries only: DEFAULT, the VERSION and USB entries and those marked with '$'
    // are not among them. A refused database gives 0.
    return impl_ ? impl_->entries.size() : 0;
}

Family Database::lookup(const std::string &model, const std::string &firmware, DriveKind kind) const
{
    Family family;
    if (!loaded()) {
        family.attributes = standardAttributes(kind);
        return family;
    }
    // The defaults go in first and the family's presets over them. If DEFAULT names attribute 9
    // Power_On_Hours and the family says "-v 9,minutes", the result is Power_On_Minutes read as
    // minutes; attributes the family does not mention stay as DEFAULT has them. Without a match
    // the defaults alone are the answer.
    apply(impl_->defaults, kind, family.attributes, &family.firmwareFlags);
    for (const Entry &entry : impl_->entries) {
        // The firmware is looked at only when the model fits and the entry restricts it. A failing
        // entry does not end the search, so several entries can share a model and differ in
        // firmware.
        if (!entry.model->matchesWhole(model) || (entry.firmware && !entry.firmware->matchesWhole(firmware))) {
            continue;
        }
        family.matched = true;
        family.name = entry.family;
        family.warning = entry.warning;
        apply(entry.presets, kind, family.attributes, &family.firmwareFlags);
        break;
    }
    return family;
}

std::vector<std::string> Database::badPatterns() const
{
    std::vector<std::string> bad;
    for (const Entry &entry : (impl_ ? *impl_ : unparsed()).entries) {
        for (const Pattern *p : {entry.model.get(), entry.firmware.get()}) {
            // Compiles every pattern, even those no lookup has reached. A pattern that fails to
            // compile makes its entry match nothing during lookups, and this list is where the
            // reason shows. The second call of compile() only returns the stored error.
            if (p != nullptr && !p->compile().empty()) {
                bad.push_back("line " + std::to_string(entry.line) + ": " + p->text() + ": " + p->compile());
            }
        }
    }
    return bad;
}

std::map<uint8_t, AttributeFormat> standardAttributes(DriveKind kind)
{
    std::map<uint8_t, AttributeFormat> attributes;
    apply(standardPresets(), kind, attributes, nullptr);
    return attributes;
}

// --- The installed database ----------------------------------------------------------------------

namespace {

struct Installed {
    Database db;
    // Empty when the database was read and is good; otherwise one line to show the user.
    std::string problem;
};

// Kept to the end of the process and never torn down: freeing the compiled patterns at exit is
// work for nothing.
const Installed &installed()
{
    static const Installed &once = *new Installed([] {
        Installed result;
        std::vector<std::string> candidates;
        // A variable that is set and not empty replaces the list of usual places: if its file does
        // not open, those are not tried. An empty value counts as not set.
        if (const char *env = std::getenv("TARNWELL_DRIVEDB"); env != nullptr && *env != '\0') {
            candidates.push_back(env);
        } else {
            candidates = {"/var/lib/smartmontools/drivedb/drivedb.h", "/var/lib/smartmontools/drivedb.h",
                          "/usr/share/smartmontools/drivedb.h"};
        }
        for (const std::string &path : candidates) {
            bool found = false;
            const std::string text = readFile(path, found);
            // The first file that opens decides, good or bad. A file that fails to parse is
            // reported and the standard names are used, without going on to the next path.
            if (found) {
                result.db = Database::parse(text, path);
                if (!result.db.loaded()) {
                    result.problem = "drive database " + path + ": " + result.db.error() + " (standard names used)";
                }
                return result;
            }
        }
        std::string tried;
        for (const std::string &path : candidates) {
            tried += (tried.empty() ? "" : ", ") + path;
        }
        // An empty text has no DEFAULT entry, so this database is not loaded and its lookups give
        // the standard names, while source() still tells which paths were tried.
        result.db = Database::parse("", tried);
        result.problem = "no drive database (" + tried + "): standard attribute names used";
        return result;
    }());
    return once;
}

} // namespace

const Database &installedDatabase()
{
    // The first call of this or of problemLine reads the file; later calls return the same object,
    // so a database changed on disk is seen only by a new process.
    return installed().db;
}

std::string problemLine()
{
    return installed().problem;
}

// --- Raw values ----------------------------------------------------------------------------------

namespace {

// The attribute lets the compiler check the arguments against the pattern as it does for printf.
std::string format(const char *pattern, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char *pattern, ...)
{
    char buffer[128];
    va_list args;
    va_start(args, pattern);
    // Cuts a longer text to the buffer and still ends it with a zero byte. The patterns in
    // decodeRaw print a few bounded numbers each and stay well under 128 characters.
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

using u64 = unsigned long long;

} // namespace

DecodedRaw decodeRaw(const AttributeFormat &attribute, const uint8_t *slot)
{
    // Reads slot up to byte 11, so the caller has to pass a whole 12-byte attribute record: the
    // raw bytes are 5 to 10, lowest first.
    std::string order = attribute.byteOrder;
    if (!validByteOrder(order)) {
        order = defaultByteOrder(attribute.format);
    }
    // The bytes in the order asked for, the first the most significant.
    uint64_t x = 0;
    // With the order 543210 and raw bytes 39 30 00 00 00 00 in hex, the loop ends with 0x3039, or
    // 12345. A 'z' fits none of the tests and shifts in a zero byte.
    for (const char c : order) {
        uint8_t byte = 0;
        if (c >= '0' && c <= '5') {
            byte = slot[5 + (c - '0')];
        } else if (c == 'r') {
            byte = slot[11];
        } else if (c == 'v') {
            byte = slot[3];
        } else if (c == 'w') {
            byte = slot[4];
        }
        x = x << 8 | byte;
    }
    // These count from the low end of the assembled number, after the byte order was applied, and
    // not from the start of slot.
    const auto byteAt = [x](int i) { return static_cast<unsigned>(x >> (8 * i) & 0xff); };
    const auto wordAt = [x](int i) { return static_cast<unsigned>(x >> (16 * i) & 0xffff); };

    DecodedRaw out;
    switch (attribute.format) {
    case RawFormat::Raw8:
        // Of the six numbers the text lists, the value is the first, the highest byte; Raw16 does
        // the same with its three words.
        out.value = byteAt(5);
        out.text = format("%u %u %u %u %u %u", byteAt(5), byteAt(4), byteAt(3), byteAt(2), byteAt(1), byteAt(0));
        break;
    case RawFormat::Raw16:
        out.value = wordAt(2);
        out.text = format("%u %u %u", wordAt(2), wordAt(1), wordAt(0));
        break;
    case RawFormat::Raw48:
    case RawFormat::Raw56:
    case RawFormat::Raw64:
        out.value = x;
        out.text = format("%llu", static_cast<u64>(x));
        break;
    case RawFormat::Hex48:
        out.value = x;
        out.text = format("0x%012llx", static_cast<u64>(x));
        break;
    case RawFormat::Hex56:
        out.value = x;
        out.text = format("0x%014llx", static_cast<u64>(x));
        break;
    case RawFormat::Hex64:
        out.value = x;
        out.text = format("0x%016llx", static_cast<u64>(x));
        break;
    case RawFormat::Raw16Raw16:
        out.value = wordAt(0);
        out.text = std::to_string(wordAt(0));
        // The upper words show only when one of them is set: 0x000200010005 gives "5 (2 1)", while
        // a plain 5 stays "5". The value is the low word in both cases.
        if (wordAt(1) != 0 || wordAt(2) != 0) {
            out.text += format(" (%u %u)", wordAt(2), wordAt(1));
        }
        break;
    case RawFormat::Raw16Avg16:
        out.value = wordAt(0);
        out.text = std::to_string(wordAt(0));
        if (wordAt(1) != 0) {
            out.text += format(" (Average %u)", wordAt(1));
        }
        break;
    case RawFormat::Raw24Raw8:
        // The count is the low 24 bits, so other data in the upper three bytes does not inflate
        // it: 0x050000003039 has the value 12345 and the text "12345 (5 0 0)".
        out.value = x & 0xffffff;
        out.text = std::to_string(out.value);
        if (byteAt(3) != 0 || byteAt(4) != 0 || byteAt(5) != 0) {
            out.text += format(" (%u %u %u)", byteAt(5), byteAt(4), byteAt(3));
        }
        break;
    case RawFormat::Raw24Raw24:
        // Two counters in one number, the upper 24 bits first: 0x0000640000C8 is "100/200" with
        // the value 100.
        out.value = x >> 24 & 0xffffff;
        out.text = format("%llu/%llu", static_cast<u64>(out.value), static_cast<u64>(x & 0xffffff));
        break;
    case RawFormat::Raw24Raw32:
        out.value = x >> 32 & 0xffffff;
        out.text = format("%llu/%llu", static_cast<u64>(out.value), static_cast<u64>(x & 0xffffffff));
        break;
    case RawFormat::Min2Hour:
        // The value is in whole hours, as it is for the other time formats, whatever unit the
        // drive counts in; the text keeps the rest. 125 minutes are "2h+05m" with the value 2.
        out.value = x / 60;
        out.text = format("%lluh+%02llum", static_cast<u64>(x / 60), static_cast<u64>(x % 60));
        break;
    case RawFormat::Sec2Hour:
        out.value = x / 3600;
        out.text = format("%lluh+%02llum+%02llus", static_cast<u64>(x / 3600), static_cast<u64>(x / 60 % 60),
                          static_cast<u64>(x % 60));
        break;
    case RawFormat::HalfMin2Hour:
        out.value = x / 120;
        // Halving gives minutes: 250 half minutes are 125 minutes, hence "2h+05m".
        out.text = format("%lluh+%02llum", static_cast<u64>(x / 120), static_cast<u64>(x / 2 % 60));
        break;
    case RawFormat::Msec24Hour32: {
        // The low 32 bits are hours and the 24 bits above them the milliseconds into the current
        // hour. 10 hours and 754321 ms print as "10h+12m+34.321s".
        const uint64_t hours = x & 0xffffffff;
        const unsigned ms = static_cast<unsigned>(x >> 32 & 0xffffff);
        out.value = hours;
        out.text = format("%lluh+%02um+%02u.%03us", static_cast<u64>(hours), ms / 60000, ms / 1000 % 60, ms % 1000);
        break;
    }
    case RawFormat::TempMinMax: {
        const auto s = [&](int i) { return static_cast<int>(static_cast<int8_t>(byteAt(i))); };
        const int t = s(0);
        // The sign is extended to 64 bits: -5 is stored as 2^64 - 5, and a cast back to int64_t
        // gives -5 again.
        out.value = static_cast<uint64_t>(static_cast<int64_t>(t));
        out.text = std::to_string(t);
        // Where drives keep the lowest and highest temperature (bytes 5 to 0, TT the current one):
        // 00 HH 00 LL 00 TT, 00 LL 00 HH 00 TT, 00 00 HH LL xx TT, 00 00 00 HH LL TT, CC CC HH LL xx TT.
        struct Layout {
            bool fits;
            int lo;
            int hi;
            bool counted;
        };
        const bool oddZero = byteAt(1) == 0 && byteAt(3) == 0 && byteAt(5) == 0;
        const bool topZero = byteAt(4) == 0 && byteAt(5) == 0;
        // Tried in this order, the first that fits wins. The strict ones, which need certain bytes
        // to be zero, stand before the last, which fits any bytes and takes the upper word for a
        // counter.
        const Layout layouts[] = {
            {oddZero, s(2), s(4), false}, {oddZero, s(4), s(2), false},
            {topZero, s(2), s(3), false}, {topZero && byteAt(3) == 0, s(1), s(2), false},
            {true, s(2), s(3), true},
        };
        // A layout is believed only if the current temperature lies within its range. The bytes 00
        // 2D 00 14 00 1E fit the first one with 20 and 45 around 30 and give "30 (Min/Max 20/45)".
        // When none fits, the text is the current temperature alone.
        for (const Layout &l : layouts) {
            // Both 0 is no record at all, not a range.
            if (l.fits && l.lo <= t && t <= l.hi && (l.lo != 0 || l.hi != 0)) {
                out.text += format(" (Min/Max %d/%d", l.lo, l.hi);
                if (l.counted) {
                    out.text += format(" #%u", wordAt(2));
                }
                out.text += ")";
                break;
            }
        }
        break;
    }
    case RawFormat::Temp10x:
        // The raw number is in tenths: 345 gives the text "34.5" and the value 34, the tenth being
        // dropped.
        out.value = wordAt(0) / 10;
        out.text = format("%u.%u", wordAt(0) / 10, wordAt(0) % 10);
        break;
    }
    return out;
}

// --- Meanings ------------------------------------------------------------------------------------

namespace {

// IDs are unsigned bytes, so -1 cannot be taken for one of them.
constexpr int kAnyId = -1;
constexpr uint64_t kMiB = 1ull << 20;
constexpr uint64_t kGiB = 1ull << 30;
constexpr uint64_t kGB = 1000000000ull;

struct MeaningRow {
    int id;            // kAnyId: the name alone decides
    const char *names; // a POSIX extended expression over the whole name
    Meaning meaning;
    // How many bytes one count of the raw value stands for; 0 in the rows that do not count bytes.
    uint64_t unitBytes;
    // Ranks attributes that share a meaning, the most direct first: for the temperature attribute
    // 194 has 1 and attribute 190 has 2.
    int priority;
};

// The names the database gives; the first row that fits wins. Wear and life names: only those whose
// normalized value counts the life left down from 100 (the "used" percentages do so too: their raw
// value is the part used), the most direct first.
const MeaningRow kMeanings[] = {
    {5,
     "Reallocated_Sector_Ct|Reallocated_Block_Count|Reallocate_NAND_Blk_Cnt|Retired_Block_Count|"
     "Runtime_Bad_Block|Later_Bad_Block|New_Bad_Blk_Cnt",
     Meaning::ReallocatedSectors, 0, 1},
    {187, "Reported_Uncorrect|Uncorrectable_Error_Cnt|Uncorrectable_ECC_Ct|Total_Unc_NAND_Reads",
     Meaning::ReportedUncorrectable, 0, 1},
    {188, "Command_Timeouts?", Meaning::CommandTimeouts, 0, 1},
    {197, "Current_Pending_Sector|Current_Pending_ECC_Cnt|Pending_Sector_Count|Total_Pending_Sectors",
     Meaning::PendingSectors, 0, 1},
    {198,
     "Offline_Uncorrectable|Offline_Scan_UNC_SectCt|Total_Offl_Uncorrectabl|Uncorrectable_Sector_Ct|"
     "Uncor_Read_Error_Ct",
     Meaning::OfflineUncorrectable, 0, 1},
    {9, "Power_On_.*", Meaning::PowerOnHours, 0, 1},
    {12, "(Device_)?Power_Cycle_(Count|Cnt|Ct)", Meaning::PowerCycles, 0, 1},
    {kAnyId,
     "Unexpect(ed)?_(Power_Loss|PwrLoss|Pwr_Loss|Power_Cycle)(_Ct|_Cnt|_Count)?|Unsafe_Shutdown_Count|"
     "Unclean_Shutdown_Ct",
     Meaning::UnsafeShutdowns, 0, 1},
    // An emergency head retract is a power loss without the unload command; SSDs that keep the
    // default name count their unexpected power losses there.
    {192, "Power-Off_Retract_Count|Emerg_Retract_Cycle_Ct", Meaning::UnsafeShutdowns, 0, 2},
    {194, ".*(Temperature|Celsius).*", Meaning::Temperature, 0, 1},
    {190, ".*(Temperature|_Cel).*", Meaning::Temperature, 0, 2},
    {kAnyId,
     "Media_Wearout_Indicator|SSD_Life_Left(_Perc)?|SSD_LifeLeft\\(0\\.01%\\)|Percent_Life(time)?_Remain(ing)?|"
     "Perc_Rated_Life_Remain|PCT_Life_Remaining|Remaining_Lifetime_Perc|Lifetime_Remaining%|"
     "Drive_?Life_Remaining%|Remaining_Life|Lifetime_Left",
     Meaning::LifeLeft, 0, 1},
    {kAnyId, "Perc_Rated_Life_Used|Percent_Life(time)?_Used|Drive_?Life_Used%", Meaning::LifeLeft, 0, 2},
    {177, "Wear_Leveling_Count", Meaning::LifeLeft, 0, 3},
    {173, "Wear_Leveling_Count", Meaning::LifeLeft, 0, 3},
    {kAnyId, "Total_LBAs_Written|Write_Sectors_Tot_Ct", Meaning::HostWrites, 512, 1},
    {kAnyId, "Host_Writes_32MiB", Meaning::HostWrites, 32 * kMiB, 1},
    {kAnyId, "Host_Writes_MiB", Meaning::HostWrites, kMiB, 1},
    {kAnyId, "Host_Writes_GiB|Lifetime_Writes_GiB|Total_Writes_GiB", Meaning::HostWrites, kGiB, 1},
    {kAnyId, "Total_Writes_GB|Lifetime_Wts_Frm_Hst_GB", Meaning::HostWrites, kGB, 1},
    {kAnyId, "Total_LBAs_Read|Read_Sectors_Tot_Ct", Meaning::HostReads, 512, 1},
    {kAnyId, "Host_Reads_32MiB", Meaning::HostReads, 32 * kMiB, 1},
    {kAnyId, "Host_Reads_MiB", Meaning::HostReads, kMiB, 1},
    {kAnyId, "Host_Reade?s_GiB|Lifetime_Reads_GiB|Total_Reads_GiB", Meaning::HostReads, kGiB, 1},
    {kAnyId, "Total_Reads_GB|Lifetime_Rds_Frm_Hst_GB", Meaning::HostReads, kGB, 1},
};

constexpr std::size_t kMeaningRows = sizeof kMeanings / sizeof kMeanings[0];

struct CompiledMeanings {
    // Expression i belongs to row i of kMeanings; meaningOf walks both with one index.
    std::vector<std::unique_ptr<PosixPattern>> re;
    CompiledMeanings()
    {
        for (const MeaningRow &row : kMeanings) {
            // The parentheses hold the alternatives of a row together as one group.
            re.push_back(std::make_unique<PosixPattern>(std::string("(") + row.names + ")"));
            if (!re.back()->error().empty()) {
                std::abort(); // fixed text
            }
        }
    }
};

} // namespace

AttributeMeaning meaningOf(uint8_t id, const std::string &name)
{
    // A listing asks for the same few names on every drive: each is matched once.
    static std::mutex mutex;
    static std::map<std::pair<uint8_t, std::string>, AttributeMeaning> known;
    {
        // The lock covers the search only, so matching runs without it. Two threads may work out
        // the same name at the same time; they reach the same answer, and emplace below keeps the
        // first.
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = known.find({id, name});
        if (found != known.end()) {
            return found->second;
        }
    }
    static const CompiledMeanings compiled;
    AttributeMeaning meaning;
    for (std::size_t i = 0; i < kMeaningRows; ++i) {
        const MeaningRow &row = kMeanings[i];
        // Both the ID and the whole name have to fit: "Runtime_Bad_Block" counts as reallocated
        // sectors under ID 5 and has no meaning under 183. Without a fitting row the default
        // meaning is returned, and it is remembered like the others.
        if ((row.id == kAnyId || row.id == id) && compiled.re[i]->matchesWhole(name)) {
            meaning = {row.meaning, row.unitBytes, row.priority};
            break;
        }
    }
    std::lock_guard<std::mutex> lock(mutex);
    constexpr std::size_t kMaxKnown = 4096; // names come from drives: keep a hostile one from growing it
    // Once the map is full it keeps what it has, and a name it does not hold is matched again on
    // every call. The answer is the same either way.
    if (known.size() < kMaxKnown) {
        known.emplace(std::make_pair(id, name), meaning);
    }
    return meaning;
}

std::vector<std::string> patternPrefixes(const std::string &pattern)
{
    // Makes the prefixes that Pattern filters by available outside the unnamed namespace, starting
    // at nesting level 0.
    return literalPrefixes(pattern);
}

} // namespace core::drivedb
