/* SPDX-License-Identifier: GPL-3.0-or-later */
// A drive's self-tests: which it offers and how long each takes, starting one, following it,
// aborting it, and its log. The drive runs the test itself; every call here opens the drive, sends
// its few commands and closes it again, so that the test goes on whoever asked and whatever follows
// it (a window closed, another process). Outcomes and results are codes with their figures; their
// texts come from one table (selfTestText), in English for the command line and as the program's
// translation sources.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drive.h"
#include "drive_logs.h"

namespace core {

// "short", "extended", "conveyance"; "" for Unknown.
const char *selfTestKindName(SelfTestKind kind);
// The kind a name stands for; false for another name.
bool selfTestKindByName(const std::string &name, SelfTestKind &kind);
// "passed", "failed", "aborted", "interrupted", "running".
const char *selfTestResultName(SelfTestResult result);

struct SelfTestOffer {
    SelfTestKind kind = SelfTestKind::Unknown;
    int minutes = 0; // how long the drive says it takes; 0 when it does not say
};

// What a drive tells of its self-tests.
struct SelfTestStatus {
    int bus = 0;
    bool known = false; // the drive was read; else failure says why
    Failure failure;
    std::vector<SelfTestOffer> offers; // empty: the drive offers none
    bool running = false;
    SelfTestKind runningKind = SelfTestKind::Unknown; // when the drive tells it
    int percentDone = 0;                              // while running
    int secondsLeft = -1;                             // while running, from the test's expected time; -1 unknown
    SelfTestLog log;                                  // finished tests, newest first

    const SelfTestOffer *offer(SelfTestKind kind) const;
    // The newest finished test; null when the log has none.
    const SelfTestEntry *last() const { return log.newest.empty() ? nullptr : &log.newest.front(); }
};

// The self-test fields of ATA S.M.A.R.T. data (512 bytes): the tests offered (byte 367 bits 4 and
// 5) with their polling minutes (bytes 372 to 376), and a test in progress (byte 363).
void takeAtaSelfTestStatus(const uint8_t *smartData, SelfTestStatus &status);
// The tests an NVMe controller offers (identify controller, 4096 bytes: OACS bit 4; EDSTT the
// extended test's minutes; a short test takes at most 2 minutes).
void takeNvmeSelfTestOffers(const uint8_t *identify, SelfTestStatus &status);

// How a request ended.
enum class SelfTestOutcome {
    Started,
    AbortSent,
    NothingRunning,   // an abort with no test running
    NotOffered,       // the drive does not offer this test (kind), or none (Unknown)
    AlreadyRunning,   // another test runs (kind when the drive tells it, percent done)
    BridgeRefuses,    // the USB bridge does not pass the self-test command to the drive
    NoRoute,          // the drive's bus carries no self-test
    OpenFailed,       // the drive could not be opened or its bus not told
    StatusUnreadable, // its self-test status could not be read (status)
    CommandFailed,    // the drive refused the command (status)
};

struct SelfTestReply {
    SelfTestOutcome outcome = SelfTestOutcome::OpenFailed;
    SelfTestKind kind = SelfTestKind::Unknown; // the test asked for, or the one running
    int percentDone = 0;                       // AlreadyRunning
    int minutes = 0;                           // Started: the expected time
    int status = ST_OK;                        // the library status of a failure
    SelfTestStatus before;                     // what the drive said before the command
    bool ok() const { return outcome == SelfTestOutcome::Started || outcome == SelfTestOutcome::AbortSent; }
};

// The self-test state that a drive read (readDrive) found, without a command: the log it read and
// a running test (ATA from the S.M.A.R.T. data, NVMe from the log); known false when the read kept
// no self-test log (the drive offers no self-tests, or it was not read).
SelfTestStatus selfTestStatusOf(const DriveRead &read);
// Reads the drive's self-test status and log.
SelfTestStatus readSelfTestStatus(const DiskInfo &disk);
// Why a status that is not known could not be read, as the refusal a request gets then (OpenFailed,
// NoRoute or StatusUnreadable).
SelfTestReply unreadableReply(const SelfTestStatus &status);
// What an NVMe test covers: the controller and every namespace, or the drive's own namespace.
enum class SelfTestScope { AllNamespaces, ThisNamespace };
// Starts a test after checking that the drive offers it and runs none.
SelfTestReply startSelfTest(const DiskInfo &disk, SelfTestKind kind,
                            SelfTestScope scope = SelfTestScope::AllNamespaces);
// Aborts the running test.
SelfTestReply abortSelfTest(const DiskInfo &disk);

// Reads the status every interval until no test runs (then the log holds its result), calling
// onStep with each reading; stops early, with the last reading, when stop is set or a read fails.
SelfTestStatus followSelfTest(const DiskInfo &disk, const std::function<void(const SelfTestStatus &)> &onStep,
                              int intervalMs = 1000, const std::atomic<bool> *stop = nullptr);

// The texts, one table for both languages' sources. %1 stands for a test's name (a kind text),
// %2 and %3 for figures.
enum class SelfTestText {
    KindShort,
    KindExtended,
    KindConveyance,
    KindUnknown,
    Started,
    AbortSent,
    NothingRunning,
    NotOffered,
    NoneOffered,
    AlreadyRunning,
    BridgeRefuses,
    NoRoute,
    OpenFailed,
    StatusUnreadable,
    CommandFailed,
    ResultPassed,
    ResultFailedAtLba,
    ResultFailedInSegment,
    ResultFailed,
    ResultAborted,
    ResultInterrupted,
    Running,
    RunningTimeLeft,
};

struct SelfTestTextEntry {
    const char *english;
    const char *source; // the program's translation source (its source language)
};
const SelfTestTextEntry &selfTestTextEntry(SelfTestText text);

// A text with what fills it.
struct SelfTestMessage {
    SelfTestText text = SelfTestText::OpenFailed;
    SelfTestKind kind = SelfTestKind::Unknown; // %1
    int64_t first = 0;                         // %2
    int64_t second = 0;                        // %3
};
SelfTestText kindText(SelfTestKind kind);
SelfTestMessage replyMessage(const SelfTestReply &reply);
SelfTestMessage resultMessage(const SelfTestEntry &entry);
// Running, with the time left when it is known.
SelfTestMessage runningMessage(const SelfTestStatus &status);
// Fills a text's placeholders: %1 with kindName, %2 and %3 with the figures.
std::string fillSelfTestText(const char *text, const std::string &kindName, int64_t first, int64_t second);
// The English of a message.
std::string selfTestEnglish(const SelfTestMessage &message);

} // namespace core
