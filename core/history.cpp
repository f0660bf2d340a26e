// SPDX-License-Identifier: GPL-3.0-or-later
#include "history.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "drive_figures.h"
#include "selftest.h"
#include "text.h"

namespace core {

namespace {

// Copies a character field that need not end in a NUL: reading stops at the first NUL or after
// size bytes, whichever comes first. Bytes outside printable ASCII become blanks, so they cannot
// reach an identity, and trimmedText then works on the result.
std::string fieldText(const char *field, std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size && field[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        text += c > 0x20 && c < 0x7F ? static_cast<char>(c) : ' ';
    }
    return trimmedText(text);
}

// Takes the bound from the array's own type, so a caller cannot pass a wrong size. It works for
// real arrays only; a plain pointer needs the form with a size.
template <std::size_t N> std::string fieldText(const char (&field)[N])
{
    return fieldText(field, N);
}

// Works on its own copy and changes each blank singly, so two blanks in a row give two
// underscores.
std::string underscored(std::string text)
{
    for (char &c : text) {
        if (c == ' ') {
            c = '_';
        }
    }
    return text;
}

// A decimal count saturated at INT64_MAX; empty when the text is no count.
std::optional<int64_t> countFrom(const std::optional<std::string> &text)
{
    // Checked before the conversion because strtoull would also take leading blanks and a sign,
    // and would turn "-1" into a huge count.
    if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise look like a new one.
    errno = 0;
    const unsigned long long value = std::strtoull(text->c_str(), nullptr, 10);
    // Two overflows end here: ERANGE for text beyond 64 bits, and the comparison for values that
    // fit unsigned but not signed.
    if (errno == ERANGE || value > static_cast<unsigned long long>(INT64_MAX)) {
        return INT64_MAX;
    }
    return static_cast<int64_t>(value);
}

// An absent figure stays absent rather than becoming 0, since eventsBetween would take a 0 as a
// real count and report growth from it.
std::optional<int64_t> countFrom(const std::optional<uint64_t> &value)
{
    if (!value) {
        return std::nullopt;
    }
    return *value > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(*value);
}

// Gives the first entry of that kind. The pointer leads into the caller's vector, so it holds only
// while that vector is unchanged.
const Accepted *acceptedFor(const std::vector<Accepted> &accepted, EventKind kind)
{
    for (const auto &a : accepted) {
        if (a.kind == kind) {
            return &a;
        }
    }
    return nullptr;
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Years are counted from March, which puts the leap day at the very end: January and February
    // belong to the year before.
    y -= m <= 2 ? 1 : 0;
    // Rounds down for negative years too, where plain division would round towards zero. An era is
    // 400 years, or 146097 days, after which the calendar repeats.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // The term with 153 gives the days before a month counted from March: 0 for March, 31 for
    // April, 61 for May.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the distance from 0000-03-01 to 1970-01-01. For 1970-01-01 itself: y is 1969, era
    // 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 is 0.
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, with the same March-based years and eras; parseIsoTime relies on
// the two agreeing.
void civilFromDays(int64_t z, int64_t &y, int64_t &m, int64_t &d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives a year of the era from
    // 0 to 399, even on a leap day.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Months 0 to 9 counted from March are March to December; 10 and 11 are January and February,
    // which get their calendar year back on the next line.
    m = mp + (mp < 10 ? 3 : -9);
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

} // namespace

std::string isoTime(int64_t time)
{
    // Rounds down so that secs stays within 0 to 86399 before the epoch as well: -1 gives day -1
    // and second 86399, or 1969-12-31T23:59:59Z.
    const int64_t days = (time >= 0 ? time : time - 86399) / 86400;
    const int64_t secs = time - days * 86400;
    int64_t y, m, d;
    civilFromDays(days, y, m, d);
    // Room for the widest case: six numbers of up to 20 characters, six separators and the NUL
    // make 127.
    char buf[128];
    std::snprintf(buf, sizeof(buf), "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(y),
                  static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(secs / 3600),
                  static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60));
    return buf;
}

bool parseIsoTime(const std::string &text, int64_t &time)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    // The final %c catches leftovers: "2027-1-004" has the right length, but its last 4 makes a
    // fourth conversion, so the count is not 3.
    const bool dateOnly = text.size() == 10 && std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &mo, &d, &tail) == 3;
    const bool full = text.size() == 20 &&
                      std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%c", &y, &mo, &d, &h, &mi, &s, &tail) == 6;
    if (!dateOnly && !full) {
        return false;
    }
    // The month must be in range before daysFromCivil uses it. The day has no upper limit here, as
    // the comparison with isoTime below settles it by month and leap year.
    if (y < 1970 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) {
        return false;
    }
    const int64_t t = daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
    // A day past the month's end (2027-02-30) comes back as another date.
    if (isoTime(t).compare(0, 10, text, 0, 10) != 0) {
        return false;
    }
    // Set only on success; after a false return the caller's value is untouched.
    time = t;
    return true;
}

std::string driveIdentity(const DriveRead &read)
{
    if (!read.identityKnown) {
        return {};
    }
    const std::string wwn = fieldText(read.ssd.identifyInfo.wwn);
    // A name of only zeros identifies no drive, and sharing it would merge the histories of
    // different drives; such a name falls through to model and serial.
    if (wwn.size() == 16 && wwn.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos &&
        wwn.find_first_not_of('0') != std::string::npos) {
        // One letter case, so that the same name reported in capitals still leads to the same
        // history.
        std::string lower = wwn;
        for (char &c : lower) {
            c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
        }
        return "wwn-0x" + lower;
    }
    const std::string model = fieldText(read.ssd.identifyInfo.mn);
    const std::string serial = fieldText(read.ssd.identifyInfo.sn);
    if (model.empty() && serial.empty()) {
        return {};
    }
    // With only one of the two known the underscore stays, as in "_SERIAL".
    return underscored(model) + "_" + underscored(serial);
}

int64_t historyNow()
{
    if (const char *clock = std::getenv("TARNWELL_CLOCK")) {
        char *end = nullptr;
        errno = 0;
        const long long value = std::strtoll(clock, &end, 10);
        // The override counts only when the whole text is a non-negative number in range;
        // otherwise the system clock is used.
        if (end != clock && *end == '\0' && errno == 0 && value >= 0) {
            return value;
        }
    }
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Reading readingOf(const DriveRead &read, int64_t time)
{
    Reading r;
    r.time = time;
    // Such a reading carries only its time, with health Unknown and empty figures, so
    // eventsBetween finds no change to or from it.
    if (!read.smartKnown) {
        return r;
    }
    const HealthView view = healthOf(read);
    r.health = view.health;
    // Without a source the life stays empty, so that the -1 for unknown is not kept as a
    // percentage.
    if (view.lifeSource != LifeSource::None) {
        r.life = view.remainingLife;
        r.lifeSource = lifeSourceName(view.lifeSource);
    }
    if (read.percentageUsed >= 0) {
        r.percentageUsed = read.percentageUsed;
    }
    // The temperature and its threshold are kept as a pair, because eventsBetween judges each
    // reading by the threshold stored with it.
    if (view.temperature >= 0) {
        r.temperature = view.temperature;
        r.warningTemperature = view.warningTemperature;
    }
    for (const HealthReason &reason : view.reasons) {
        r.reasons += (r.reasons.empty() ? "" : ",") + std::string(healthReasonName(reason.code));
    }
    const DriveFigures f = figuresOf(read);
    r.powerOnHours = countFrom(f.powerOnHours);
    r.hostBytesWritten = countFrom(f.hostBytesWritten);
    r.hostBytesRead = countFrom(f.hostBytesRead);
    r.reallocatedSectors = countFrom(f.reallocatedSectors);
    r.pendingSectors = countFrom(f.pendingSectors);
    // The reported figure only stands in for the offline one; the two are not added.
    r.uncorrectableSectors = countFrom(f.offlineUncorrectable ? f.offlineUncorrectable : f.reportedUncorrectable);
    r.mediaErrors = countFrom(f.mediaErrors);
    r.errorLogEntries = countFrom(f.errorLogEntries);
    return r;
}

const char *eventKindName(EventKind kind)
{
    switch (kind) {
    case EventKind::ReallocatedSectors:
        return "reallocated_sectors";
    case EventKind::PendingSectors:
        return "pending_sectors";
    case EventKind::UncorrectableSectors:
        return "uncorrectable_sectors";
    case EventKind::MediaErrors:
        return "media_errors";
    case EventKind::ErrorLogEntries:
        return "error_log_entries";
    case EventKind::HealthDown:
        return "health_down";
    case EventKind::TemperatureHigh:
        return "temperature_high";
    case EventKind::SelfTestFailed:
        return "self_test_failed";
    }
    return "";
}

// What previous means depends on the kind: the earlier count, the earlier rating, or for a
// temperature the threshold. It must be passed as the event stored it.
std::string eventText(EventKind kind, int64_t value, int64_t previous)
{
    const std::string v = std::to_string(value);
    const std::string more = std::to_string(value - previous) + " more than before";
    // The singular follows the new count, not the growth: 1 after 0 gives "1 pending sector, 1
    // more than before".
    const auto count = [&](const char *one, const char *many) {
        return v + " " + (value == 1 ? one : many) + ", " + more;
    };
    switch (kind) {
    case EventKind::ReallocatedSectors:
        return count("reallocated sector", "reallocated sectors");
    case EventKind::PendingSectors:
        return count("pending sector", "pending sectors");
    case EventKind::UncorrectableSectors:
        return count("uncorrectable sector", "uncorrectable sectors");
    case EventKind::MediaErrors:
        return count("media error", "media errors");
    case EventKind::ErrorLogEntries:
        return count("error in the drive's error log", "errors in the drive's error log");
    case EventKind::HealthDown: {
        const auto name = [](int64_t h) {
            switch (static_cast<Health>(h)) {
            case Health::Good:
                return "good";
            case Health::Normal:
                return "normal";
            case Health::Warning:
                return "warning";
            case Health::Unknown:
                break;
            }
            return "unknown";
        };
        return std::string("health went down from ") + name(previous) + " to " + name(value);
    }
    case EventKind::TemperatureHigh:
        return "temperature " + v + " °C, above the drive's threshold of " + std::to_string(previous) + " °C";
    case EventKind::SelfTestFailed:
        return "a self-test failed (result " + v + ")";
    }
    return {};
}

// Compares known figures only and keeps silenced events in the result with notify false, so they
// can still be recorded. Failed self-tests are not found here.
std::vector<Event> eventsBetween(const std::optional<Reading> &previous, const Reading &now,
                                 const std::vector<Accepted> &accepted)
{
    std::vector<Event> events;
    // A grown count, or a value past a threshold, is silenced by an accepted value at least as high.
    const auto add = [&](EventKind kind, int64_t value, int64_t before) {
        const Accepted *a = acceptedFor(accepted, kind);
        events.push_back({now.time, kind, value, before, a == nullptr || value > a->value});
    };
    if (previous) {
        const struct {
            EventKind kind;
            std::optional<int64_t> Reading::*count;
        } counts[] = {
            {EventKind::ReallocatedSectors, &Reading::reallocatedSectors},
            {EventKind::PendingSectors, &Reading::pendingSectors},
            {EventKind::UncorrectableSectors, &Reading::uncorrectableSectors},
            {EventKind::MediaErrors, &Reading::mediaErrors},
            {EventKind::ErrorLogEntries, &Reading::errorLogEntries},
        };
        for (const auto &c : counts) {
            const auto &before = (*previous).*c.count;
            const auto &after = now.*c.count;
            // Both counts must be known. A fall gives no event, but it becomes the new base, so a
            // later rise is told again.
            if (before && after && *after > *before) {
                add(c.kind, *after, *before);
            }
        }
        // Unknown is no rating: a drive that could not be read has not got worse.
        if (previous->health != Health::Unknown && now.health != Health::Unknown && now.health < previous->health) {
            // Does not use add, because ratings run the other way: lower is worse. With Normal (2)
            // accepted, a fall to Normal is silent, while one to Warning (1) notifies.
            const Accepted *a = acceptedFor(accepted, EventKind::HealthDown);
            events.push_back({now.time, EventKind::HealthDown, static_cast<int64_t>(now.health),
                              static_cast<int64_t>(previous->health),
                              a == nullptr || static_cast<int64_t>(now.health) < a->value});
        }
    }
    if (now.temperature && now.warningTemperature && *now.temperature > *now.warningTemperature) {
        // The earlier reading is judged by its own threshold, which may differ from today's.
        // Without an earlier reading this is false, so a first hot reading is reported.
        const bool wasAbove = previous && previous->temperature && previous->warningTemperature &&
                              *previous->temperature > *previous->warningTemperature;
        const Accepted *a = acceptedFor(accepted, EventKind::TemperatureHigh);
        // Told once when it rises past the threshold, and again when it rises past an accepted value.
        const bool pastAccepted = a != nullptr && previous && previous->temperature &&
                                  *previous->temperature <= a->value && *now.temperature > a->value;
        // With threshold 70 and 75 accepted, readings of 72, 74 and 76 give a silent event, none,
        // and then one that notifies.
        if (!wasAbove || pastAccepted) {
            add(EventKind::TemperatureHigh, *now.temperature, *now.warningTemperature);
        }
    }
    return events;
}

std::optional<SelfTestRecord> lastSelfTestOf(const DriveRead &read, int64_t now)
{
    const SelfTestStatus status = selfTestStatusOf(read);
    const SelfTestEntry *last = status.known ? status.last() : nullptr;
    if (last == nullptr) {
        return std::nullopt;
    }
    SelfTestRecord record;
    record.time = now;
    record.kind = selfTestKindName(last->kind);
    record.status = last->resultCode;
    // Only an outright failure counts; other results, such as an aborted test, leave this false,
    // though their code is kept in status.
    record.failed = last->result == SelfTestResult::Failed;
    // Limited while still unsigned, since converting a larger value first could make it negative.
    record.powerOnHours = static_cast<int64_t>(std::min<uint64_t>(last->powerOnHours, INT64_MAX));
    record.detail = selfTestResultName(last->result);
    // The failing LBA is the more exact place, so the segment is named only when no LBA is known;
    // a negative segment means none.
    if (last->lbaKnown) {
        record.detail += " at LBA " + std::to_string(last->failingLba);
    } else if (last->segment >= 0) {
        record.detail += " in segment " + std::to_string(last->segment);
    }
    return record;
}

} // namespace core
