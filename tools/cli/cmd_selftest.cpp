// SPDX-License-Identifier: GPL-3.0-or-later
// selftest N [short|extended|conveyance [--wait] | abort]: a drive's self-tests through the core's
// flow. Without a test: the tests offered, a running one and the log. With one: starts it, and with
// --wait follows it (a bar on a terminal, a line per step otherwise) to its result, which gives the
// exit status. abort ends the running test. selftest all TEST starts TEST on every drive that
// offers it. --json gives one JSON document for each.
#include <string>
#include <vector>

#include "cli.h"
#include "platform.h"
#include "selftest.h"

namespace cli {

namespace {

// Width of the bar in characters; show() uses it both to scale the filled part and to pad the
// rest, so the closing bracket stays in place.
constexpr int kBarWidth = 30;
constexpr int kPollMs = 1000;

using core::SelfTestKind;
using core::SelfTestStatus;

// Messages that need no figures of a drive are passed as a braced SelfTestText, as printStatus
// does.
std::string english(const core::SelfTestMessage &m)
{
    return core::selfTestEnglish(m);
}

// The caller owns the returned object until it attaches it to a document: addStatus puts it in the
// log array, cmdSelftest under "result". Every key is present in every entry, with null where the
// value is not known, so readers need not test for missing keys.
cJSON *entryJson(const core::SelfTestEntry &e)
{
    cJSON *j = cJSON_CreateObject();
    if (e.kind != SelfTestKind::Unknown) {
        cJSON_AddStringToObject(j, "test", core::selfTestKindName(e.kind));
    } else {
        cJSON_AddNullToObject(j, "test");
    }
    // The code is written even when the kind is Unknown and "test" is null, so such entries can
    // still be told apart.
    cJSON_AddNumberToObject(j, "testCode", e.testCode);
    cJSON_AddStringToObject(j, "result", core::selfTestResultName(e.result));
    cJSON_AddNumberToObject(j, "resultCode", e.resultCode);
    cJSON_AddStringToObject(j, "text", english(core::resultMessage(e)).c_str());
    // cJSON keeps numbers as doubles, which hold whole numbers exactly up to 2^53.
    cJSON_AddNumberToObject(j, "powerOnHours", static_cast<double>(e.powerOnHours));
    // Address 0 is a valid block, so the flag decides and not the value.
    if (e.lbaKnown) {
        cJSON_AddNumberToObject(j, "failingLba", static_cast<double>(e.failingLba));
    } else {
        cJSON_AddNullToObject(j, "failingLba");
    }
    // A negative segment means none was given; 0 is written as a number.
    if (e.segment >= 0) {
        cJSON_AddNumberToObject(j, "segment", e.segment);
    } else {
        cJSON_AddNullToObject(j, "segment");
    }
    return j;
}

// Call it only with a known status, as cmdSelftest does. It adds "offers", "running" and "log" in
// each case: a null "running" means no test runs, a null "log" means that no log was read, and an
// empty array means a log without entries.
void addStatus(cJSON *doc, const SelfTestStatus &s)
{
    cJSON *offers = cJSON_AddArrayToObject(doc, "offers");
    for (const auto &o : s.offers) {
        cJSON *j = cJSON_CreateObject();
        cJSON_AddStringToObject(j, "test", core::selfTestKindName(o.kind));
        cJSON_AddNumberToObject(j, "minutes", o.minutes);
        cJSON_AddItemToArray(offers, j);
    }
    if (s.running) {
        cJSON *r = cJSON_AddObjectToObject(doc, "running");
        if (s.runningKind != SelfTestKind::Unknown) {
            cJSON_AddStringToObject(r, "test", core::selfTestKindName(s.runningKind));
        } else {
            cJSON_AddNullToObject(r, "test");
        }
        cJSON_AddNumberToObject(r, "percentDone", s.percentDone);
        // Negative stands for no estimate and becomes null, while 0 seconds stays a number.
        if (s.secondsLeft >= 0) {
            cJSON_AddNumberToObject(r, "secondsLeft", s.secondsLeft);
        } else {
            cJSON_AddNullToObject(r, "secondsLeft");
        }
    } else {
        cJSON_AddNullToObject(doc, "running");
    }
    if (s.log.state == core::LogState::Read) {
        cJSON *log = cJSON_AddArrayToObject(doc, "log");
        for (const auto &e : s.log.newest) {
            cJSON_AddItemToArray(log, entryJson(e));
        }
    } else {
        cJSON_AddNullToObject(doc, "log");
    }
}

// The text counterpart of addStatus, used only when no test or abort was asked for. It stops at
// the first thing that leaves nothing more to list: without offers, neither the running test nor
// the log is printed.
void printStatus(const SelfTestStatus &s)
{
    FILE *to = out();
    if (s.offers.empty()) {
        std::fprintf(to, "%s\n", english({core::SelfTestText::NoneOffered}).c_str());
        return;
    }
    // This line is left open for the offers; the next print after the loop starts with the newline
    // that ends it.
    std::fprintf(to, "self-tests offered:");
    for (const auto &o : s.offers) {
        std::fprintf(to, " %s (%d min)", core::selfTestKindName(o.kind), o.minutes);
    }
    std::fprintf(to, "\n%s\n",
                 s.running ? english(core::runningMessage(s)).c_str()
                           : english({core::SelfTestText::NothingRunning}).c_str());
    if (s.log.state != core::LogState::Read) {
        std::fprintf(to, "self-test log: not offered by the drive\n");
        return;
    }
    if (s.log.newest.empty()) {
        std::fprintf(to, "self-test log: empty\n");
        return;
    }
    // The column widths here and in the row format below must be changed together, or the headings
    // no longer stand over their columns.
    std::fprintf(to, "self-test log, newest first:\n  %-3s %-11s %-28s %s\n", "#", "test", "result", "power-on hours");
    int n = 1;
    for (const auto &e : s.log.newest) {
        const char *kind = e.kind != SelfTestKind::Unknown ? core::selfTestKindName(e.kind) : "other";
        std::fprintf(to, "  %-3d %-11s %-28s %llu\n", n++, kind, english(core::resultMessage(e)).c_str(),
                     static_cast<unsigned long long>(e.powerOnHours));
    }
}

// A running test's progress: a bar redrawn on a terminal, a line per change of its percent otherwise.
class Progress {
public:
    // The stream is borrowed and never closed here. Whether it is a terminal is asked once, so the
    // style of output cannot change midway.
    explicit Progress(FILE *to) : to_(to), terminal_(platform::isTerminal(to)) {}
    // Called with each status while a test is followed. One that is no longer running draws
    // nothing and only closes the bar's line.
    void show(const SelfTestStatus &s)
    {
        if (!s.running) {
            end();
            return;
        }
        if (terminal_) {
            // Integer division rounds down: 45 percent gives 45 * 30 / 100 = 13 marks, and only
            // 100 percent fills all 30. It relies on percentDone lying between 0 and 100.
            const int filled = s.percentDone * kBarWidth / 100;
            // The carriage return goes back to the start of the same line, so each bar overwrites
            // the last. The three trailing spaces wipe up to three characters left over from a
            // longer message.
            std::fprintf(to_, "\r[%-*s] %s   ", kBarWidth, std::string(filled, '#').c_str(),
                         english(core::runningMessage(s)).c_str());
            drawn_ = true;
        } else if (s.percentDone != shown_) {
            shown_ = s.percentDone;
            std::fprintf(to_, "%s\n", english(core::runningMessage(s)).c_str());
        }
        // The bar ends without a newline, so a buffered stream could hold it back until much
        // later.
        std::fflush(to_);
    }
    // May be called repeatedly: drawn_ is cleared with the newline, so the call from show() and
    // the one after following print just one between them.
    void end()
    {
        if (drawn_) {
            std::fprintf(to_, "\n");
            drawn_ = false;
        }
    }

private:
    FILE *to_;
    bool terminal_;
    bool drawn_ = false;
    // No percentage equals -1, so the first status is printed even at 0 percent.
    int shown_ = -1;
};

// A test started on every listed drive that offers it (the weekly timer): a line per drive. Drives
// that offer none, whose bridge keeps the command or that run a test already are passed over;
// only a drive that could not be read or refused the command fails the run.
int startOnEveryDrive(SelfTestKind kind, bool json)
{
    std::vector<DiskInfo> disks;
    // Checked before the document is created, so this return has nothing to free.
    if (!listDrivesOrSay(disks)) {
        return kExitOpen;
    }
    cJSON *doc = cJSON_CreateObject();
    cJSON_AddStringToObject(doc, "test", core::selfTestKindName(kind));
    cJSON *list = cJSON_AddArrayToObject(doc, "drives");
    int exit = kExitOk;
    for (const DiskInfo &disk : disks) {
        const core::SelfTestReply reply = core::startSelfTest(disk, kind);
        const std::string text = english(core::replyMessage(reply));
        // Only these three outcomes count as failures. Any other refusal still shows "ok" false in
        // the JSON but leaves the exit status alone.
        const bool failed = reply.outcome == core::SelfTestOutcome::OpenFailed ||
                            reply.outcome == core::SelfTestOutcome::StatusUnreadable ||
                            reply.outcome == core::SelfTestOutcome::CommandFailed;
        if (failed) {
            // Once set it stays set, and the loop goes on to the remaining drives.
            exit = kExitFailed;
        }
        cJSON *j = cJSON_CreateObject();
        cJSON_AddNumberToObject(j, "drive", disk.diskNumber);
        cJSON_AddBoolToObject(j, "ok", reply.ok());
        cJSON_AddStringToObject(j, "text", text.c_str());
        cJSON_AddItemToArray(list, j);
        // Failures are reported even with --json; the other lines are left out then, as the
        // document carries their text.
        if (failed) {
            say("selftest: drive %d: %s", disk.diskNumber, text.c_str());
        } else if (!json) {
            std::fprintf(out(), "drive %d: %s\n", disk.diskNumber, text.c_str());
        }
    }
    if (json) {
        printJson(doc);
    } else {
        cJSON_Delete(doc);
    }
    return exit;
}

// Returns the exit status so that callers can return the call itself. The text is used only during
// the call, so it may come from a temporary string.
int usageError(const char *why)
{
    say("selftest: %s", why);
    note("usage: tarnwell-cli selftest N [short|extended|conveyance [--wait] [--this-namespace] | abort] [--json]");
    return kExitUsage;
}

} // namespace

// All arguments are checked before any drive is touched. After that the JSON document is built on
// every path, printed only with --json, while status holds the latest known state of the drive and
// decides the ending.
int cmdSelftest(const Options &options, const Args &args)
{
    const bool json = options.json;
    ParsedArgs parsed;
    if (const int bad = parseArgs("selftest", args,
                                  {{"wait", nullptr, "follow the started test to its result"},
                                   {"this-namespace", nullptr, "NVMe: test only the drive's own namespace"}},
                                  parsed);
        bad != kExitOk || parsed.helpShown) {
        return bad;
    }
    const bool wait = parsed.has("wait");
    const core::SelfTestScope scope =
        parsed.has("this-namespace") ? core::SelfTestScope::ThisNamespace : core::SelfTestScope::AllNamespaces;
    const Args &rest = parsed.positional;
    if (rest.empty() || rest.size() > 2) {
        return usageError("expected a drive number and at most one test or abort");
    }
    // Stays Unknown both for a plain query and for abort; the checks for --wait and "all" below
    // rely on that.
    SelfTestKind kind = SelfTestKind::Unknown;
    const bool abort = rest.size() == 2 && rest[1] == "abort";
    if (rest.size() == 2 && !abort && !core::selfTestKindByName(rest[1], kind)) {
        return usageError(("\"" + rest[1] + "\" is no test (short, extended, conveyance) nor abort").c_str());
    }
    if (wait && kind == SelfTestKind::Unknown) {
        return usageError("--wait follows a test that it starts");
    }
    // Must come before driveFromArgs, which is given this word as the drive.
    if (rest[0] == "all") {
        if (kind == SelfTestKind::Unknown || wait) {
            return usageError("all starts a test (short, extended, conveyance) on every drive, without --wait");
        }
        return startOnEveryDrive(kind, json);
    }
    DiskInfo disk{};
    const int found = driveFromArgs("selftest", Args{rest[0]}, disk);
    if (found != kExitOk) {
        return found;
    }

    cJSON *doc = cJSON_CreateObject();
    cJSON_AddNumberToObject(doc, "drive", disk.diskNumber);
    int exit = kExitOk;
    SelfTestStatus status;
    if (rest.size() == 1) {
        status = core::readSelfTestStatus(disk);
    } else {
        const core::SelfTestReply reply = abort ? core::abortSelfTest(disk) : core::startSelfTest(disk, kind, scope);
        const std::string text = english(core::replyMessage(reply));
        cJSON *request = cJSON_AddObjectToObject(doc, "request");
        cJSON_AddStringToObject(request, "action", abort ? "abort" : core::selfTestKindName(kind));
        cJSON_AddBoolToObject(request, "ok", reply.ok());
        cJSON_AddStringToObject(request, "text", text.c_str());
        if (reply.outcome == core::SelfTestOutcome::NothingRunning) {
            // Nothing to abort is no failure: what was asked for holds.
        } else if (!reply.ok()) {
            exit = kExitFailed;
        }
        if (reply.outcome == core::SelfTestOutcome::NothingRunning) {
            note("selftest: %s", text.c_str());
        } else if (!reply.ok()) {
            say("selftest: %s", text.c_str());
        } else if (!json) {
            std::fprintf(out(), "%s\n", text.c_str());
        }
        // The state from before the request stands if it was refused; after a success it is
        // replaced below, by following the test or by reading again.
        status = reply.before;
        if (reply.ok() && wait) {
            // With --json the progress goes to stderr, so it does not mix with the document.
            Progress progress(json ? stderr : out());
            status = core::followSelfTest(
                disk, [&](const SelfTestStatus &s) { progress.show(s); }, kPollMs);
            progress.end();
            const core::SelfTestEntry *last = status.last();
            // Following can end without a usable result: status unknown, test still running or no
            // entry in the log. Each of these fails the command.
            if (!status.known || status.running || last == nullptr) {
                exit = kExitFailed;
            } else {
                // Failed, aborted and interrupted tests alike give the failing exit status.
                if (last->result != core::SelfTestResult::Passed) {
                    exit = kExitFailed;
                }
                cJSON_AddItemToObject(doc, "result", entryJson(*last));
                if (!json) {
                    std::fprintf(out(), "%s self-test: %s\n", core::selfTestKindName(last->kind),
                                 english(core::resultMessage(*last)).c_str());
                }
            }
        } else if (reply.ok()) {
            // Read again so that the document shows the drive after the start or abort, not before
            // it.
            status = core::readSelfTestStatus(disk);
        }
    }
    // A plain query never takes this branch, so an unknown status there ends in the error below.
    if (!status.known && !status.failure.failed() && rest.size() != 1) {
        // A refusal before the drive was read (no route) has said why already.
    } else if (!status.known) {
        cJSON_AddItemToObject(doc, "error", failureJson(status.failure));
        if (rest.size() == 1) {
            say("selftest: %s", failureText(status.failure).c_str());
        }
        // This holds even if the request itself succeeded and only the reading after it failed.
        exit = kExitFailed;
    } else {
        addStatus(doc, status);
        if (!json && rest.size() == 1) {
            printStatus(status);
        }
    }
    if (json) {
        printJson(doc);
    } else {
        cJSON_Delete(doc);
    }
    return exit;
}

} // namespace cli
