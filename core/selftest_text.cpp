// SPDX-License-Identifier: GPL-3.0-or-later
// The self-test texts: the English of the command line beside the program's translation sources,
// which lupdate collects from this table (context "SelfTest").
#include "selftest.h"

#ifndef QT_TRANSLATE_NOOP
// When Qt's own macro has not been defined before this point, the marker shrinks to the bare
// literal, so the table compiles without any Qt header and still holds the source string in its
// second column.
#define QT_TRANSLATE_NOOP(context, text) text
#endif

namespace core {

namespace {

// Looked up by position alone: a row put in the wrong place compiles and shows the wrong sentence.
// In "%2% done" only "%2" is a placeholder, and the second percent sign is printed as it stands,
// so 40 gives "40% done".
const SelfTestTextEntry kTexts[] = {
    // SelfTestText order.
    {"short", QT_TRANSLATE_NOOP("SelfTest", "简短")},
    {"extended", QT_TRANSLATE_NOOP("SelfTest", "扩展")},
    {"conveyance", QT_TRANSLATE_NOOP("SelfTest", "传输")},
    {"unknown", QT_TRANSLATE_NOOP("SelfTest", "未知")},
    {"%1 self-test started, expected to take %2 min", QT_TRANSLATE_NOOP("SelfTest", "%1自检已开始，预计需要 %2 分钟")},
    {"the running self-test was aborted", QT_TRANSLATE_NOOP("SelfTest", "正在运行的自检已中止")},
    {"no self-test is running", QT_TRANSLATE_NOOP("SelfTest", "没有正在运行的自检")},
    {"the drive does not offer the %1 self-test", QT_TRANSLATE_NOOP("SelfTest", "磁盘不提供%1自检")},
    {"the drive offers no self-test", QT_TRANSLATE_NOOP("SelfTest", "磁盘不提供自检")},
    {"a self-test is already running (%1, %2% done)",
     QT_TRANSLATE_NOOP("SelfTest", "已有自检正在运行（%1，已完成 %2%）")},
    {"the USB bridge does not pass the self-test command to the drive",
     QT_TRANSLATE_NOOP("SelfTest", "USB 桥接芯片不向磁盘转发自检命令")},
    {"self-tests cannot be run on this bus", QT_TRANSLATE_NOOP("SelfTest", "此总线上无法运行自检")},
    {"the drive could not be opened", QT_TRANSLATE_NOOP("SelfTest", "无法打开磁盘")},
    {"the self-test status could not be read (status %2)",
     QT_TRANSLATE_NOOP("SelfTest", "无法读取自检状态（状态 %2）")},
    {"the drive refused the self-test command (status %2)",
     QT_TRANSLATE_NOOP("SelfTest", "磁盘拒绝了自检命令（状态 %2）")},
    {"passed", QT_TRANSLATE_NOOP("SelfTest", "通过")},
    {"failed at LBA %2", QT_TRANSLATE_NOOP("SelfTest", "失败，出错 LBA %2")},
    {"failed in segment %2", QT_TRANSLATE_NOOP("SelfTest", "失败，出错段 %2")},
    {"failed (result code %2)", QT_TRANSLATE_NOOP("SelfTest", "失败（结果代码 %2）")},
    {"aborted", QT_TRANSLATE_NOOP("SelfTest", "已中止")},
    {"interrupted by a reset", QT_TRANSLATE_NOOP("SelfTest", "被复位中断")},
    {"%1 self-test running, %2% done", QT_TRANSLATE_NOOP("SelfTest", "%1自检正在运行，已完成 %2%")},
    {"%1 self-test running, %2% done, about %3 s left",
     QT_TRANSLATE_NOOP("SelfTest", "%1自检正在运行，已完成 %2%，约剩 %3 秒")},
};

// This catches a missing or surplus row, but not two rows swapped. It counts up to
// RunningTimeLeft, so a text added to the enumeration after that one has to be named here instead.
static_assert(sizeof kTexts / sizeof kTexts[0] == static_cast<std::size_t>(SelfTestText::RunningTimeLeft) + 1,
              "one entry per SelfTestText");

} // namespace

// The value is used as an index without a range check, so it must be one of the enumerators. The
// reference points into a constant table and stays valid for the whole run.
const SelfTestTextEntry &selfTestTextEntry(SelfTestText text)
{
    return kTexts[static_cast<std::size_t>(text)];
}

SelfTestText kindText(SelfTestKind kind)
{
    // There is no default case, so a compiler that checks enumeration switches can point out a
    // kind added later. Until it is handled here, such a kind reads as "unknown".
    switch (kind) {
    case SelfTestKind::Short:
        return SelfTestText::KindShort;
    case SelfTestKind::Extended:
        return SelfTestText::KindExtended;
    case SelfTestKind::Conveyance:
        return SelfTestText::KindConveyance;
    case SelfTestKind::Unknown:
        break;
    }
    return SelfTestText::KindUnknown;
}

SelfTestMessage replyMessage(const SelfTestReply &reply)
{
    SelfTestMessage m;
    // The kind is copied for each outcome, though only texts containing %1 show it. Outcomes that
    // set no figure leave first at 0, and their texts have no %2.
    m.kind = reply.kind;
    switch (reply.outcome) {
    case SelfTestOutcome::Started:
        m.text = SelfTestText::Started;
        m.first = reply.minutes;
        break;
    case SelfTestOutcome::AbortSent:
        m.text = SelfTestText::AbortSent;
        break;
    case SelfTestOutcome::NothingRunning:
        m.text = SelfTestText::NothingRunning;
        break;
    case SelfTestOutcome::NotOffered:
        // One outcome covers two sentences: with Unknown the drive has no self-tests at all, while
        // with a named kind just that test is missing.
        m.text = reply.kind == SelfTestKind::Unknown ? SelfTestText::NoneOffered : SelfTestText::NotOffered;
        break;
    case SelfTestOutcome::AlreadyRunning:
        m.text = SelfTestText::AlreadyRunning;
        m.first = reply.percentDone;
        break;
    case SelfTestOutcome::BridgeRefuses:
        m.text = SelfTestText::BridgeRefuses;
        break;
    case SelfTestOutcome::NoRoute:
        m.text = SelfTestText::NoRoute;
        break;
    case SelfTestOutcome::OpenFailed:
        m.text = SelfTestText::OpenFailed;
        break;
    case SelfTestOutcome::StatusUnreadable:
        m.text = SelfTestText::StatusUnreadable;
        m.first = reply.status;
        break;
    case SelfTestOutcome::CommandFailed:
        m.text = SelfTestText::CommandFailed;
        m.first = reply.status;
        break;
    }
    return m;
}

SelfTestMessage resultMessage(const SelfTestEntry &entry)
{
    SelfTestMessage m;
    m.kind = entry.kind;
    switch (entry.result) {
    case SelfTestResult::Passed:
        m.text = SelfTestText::ResultPassed;
        break;
    case SelfTestResult::Failed:
        // The most precise detail wins: the failing LBA if there is one, then the segment, where a
        // negative number means none was given, and last the bare result code. An entry with both
        // an LBA and a segment therefore shows the LBA alone.
        if (entry.lbaKnown) {
            m.text = SelfTestText::ResultFailedAtLba;
            m.first = static_cast<int64_t>(entry.failingLba);
        } else if (entry.segment >= 0) {
            m.text = SelfTestText::ResultFailedInSegment;
            m.first = entry.segment;
        } else {
            m.text = SelfTestText::ResultFailed;
            m.first = entry.resultCode;
        }
        break;
    case SelfTestResult::Aborted:
        m.text = SelfTestText::ResultAborted;
        break;
    case SelfTestResult::Interrupted:
        m.text = SelfTestText::ResultInterrupted;
        break;
    case SelfTestResult::Running:
        m.text = SelfTestText::Running;
        // The entry counts what is left while the text wants what is done: 30 percent left gives
        // 70 done. A negative percentLeft means it is not known, and shows as 0 done.
        m.first = entry.percentLeft >= 0 ? 100 - entry.percentLeft : 0;
        break;
    }
    return m;
}

SelfTestMessage runningMessage(const SelfTestStatus &status)
{
    SelfTestMessage m;
    m.kind = status.runningKind;
    m.text = status.secondsLeft >= 0 ? SelfTestText::RunningTimeLeft : SelfTestText::Running;
    m.first = status.percentDone;
    // Copied even when it is -1: the Running text chosen in that case has no %3, so the figure
    // does not appear.
    m.second = status.secondsLeft;
    return m;
}

std::string fillSelfTestText(const char *text, const std::string &kindName, int64_t first, int64_t second)
{
    std::string out;
    for (const char *p = text; *p != '\0'; ++p) {
        // Reading p[1] stays inside the string, because p[0] is a percent sign and at worst the
        // terminator follows it. Any other percent sign is copied like ordinary text.
        if (p[0] == '%' && (p[1] == '1' || p[1] == '2' || p[1] == '3')) {
            out += p[1] == '1' ? kindName : std::to_string(p[1] == '2' ? first : second);
            // Skips the digit, and the loop's own step then moves past it. What was inserted is
            // not scanned again, so a "%2" inside kindName would remain as it is.
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

std::string selfTestEnglish(const SelfTestMessage &message)
{
    // The kind is turned into its own table text first and then fills %1. Started with Extended
    // and 120 gives "extended self-test started, expected to take 120 min".
    return fillSelfTestText(selfTestTextEntry(message.text).english, selfTestTextEntry(kindText(message.kind)).english,
                            message.first, message.second);
}

} // namespace core
