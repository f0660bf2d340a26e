// SPDX-License-Identifier: GPL-3.0-or-later
// Messages and the JSON answer: every line a command says on standard error is also kept for the
// answer's "messages", and every JSON answer is one object in the same envelope, errors included.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "tarnwell_version.h"

namespace cli {

namespace {

// Gathers what a command says and answers while it runs and turns it into one JSON object at the
// end. say and note print to standard error at once and keep a copy in messages(); printJson only
// parks the document in pendingAnswer(), and answerIsText sets a flag that suppresses the JSON.
// printJsonAnswer reads all three, so it has to come after the command's last message. The state
// lives in function-local statics shared by the whole process.
struct Message {
    const char *severity;
    std::string text;
};

std::vector<Message> &messages()
{
    static std::vector<Message> kept;
    return kept;
}

bool &textAnswer()
{
    static bool text = false;
    return text;
}

// Returns a reference to the pointer itself so that callers can swap it. The slot owns its
// document until printJson replaces it or printJsonAnswer takes it out.
cJSON *&pendingAnswer()
{
    static cJSON *answer = nullptr;
    return answer;
}

// Formats twice, first without a buffer to learn the length. That pass uses up its va_list, so it
// works on a copy and args is still unread for the second. severity is kept as a bare pointer and
// must outlive the messages; the callers pass literals.
void sayWith(const char *severity, const char *format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) {
        // The measured length leaves out the terminator: for "abc" size() is 3 and 4 bytes are
        // offered, the last being the string's own terminator.
        std::vsnprintf(&text[0], text.size() + 1, format, args);
    }
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    std::fprintf(stderr, "tarnwell-cli: %s\n", text.c_str());
    messages().push_back({severity, text});
}

} // namespace

void say(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    sayWith("error", format, args);
    va_end(args);
}

void note(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    sayWith("note", format, args);
    va_end(args);
}

// Takes ownership of doc. A second call frees the earlier document, so the last one is the answer.
void printJson(cJSON *doc)
{
    cJSON_Delete(pendingAnswer());
    pendingAnswer() = doc;
}

void answerIsText()
{
    textAnswer() = true;
}

void printJsonAnswer(const std::vector<std::string> &argv, int status)
{
    cJSON *answer = pendingAnswer();
    pendingAnswer() = nullptr;
    if (textAnswer()) {
        cJSON_Delete(answer);
        return;
    }
    cJSON *doc = cJSON_CreateObject();
    cJSON *version = cJSON_AddArrayToObject(doc, "json_format_version");
    cJSON_AddItemToArray(version, cJSON_CreateNumber(1));
    cJSON_AddItemToArray(version, cJSON_CreateNumber(0));
    cJSON *own = cJSON_AddObjectToObject(doc, "tarnwell");
    cJSON_AddStringToObject(own, "version", TARNWELL_VERSION);
    cJSON *args = cJSON_AddArrayToObject(own, "argv");
    for (const std::string &a : argv) {
        cJSON_AddItemToArray(args, cJSON_CreateString(a.c_str()));
    }
    cJSON_AddNumberToObject(own, "exit_status", status);
    cJSON *bits = cJSON_AddArrayToObject(own, "exit_status_bits");
    for (const std::string &name : exitBitNames(status)) {
        cJSON_AddItemToArray(bits, cJSON_CreateString(name.c_str()));
    }
    cJSON *list = cJSON_AddArrayToObject(own, "messages");
    for (const Message &m : messages()) {
        cJSON *o = cJSON_CreateObject();
        cJSON_AddStringToObject(o, "severity", m.severity);
        cJSON_AddStringToObject(o, "text", m.text.c_str());
        cJSON_AddItemToArray(list, o);
    }
    // An object is merged into the envelope key by key, any other JSON value goes under "result",
    // and no document at all leads to the "error" fallback.
    if (cJSON_IsObject(answer)) {
        // The command's keys follow the envelope's, in their order.
        while (answer->child != nullptr) {
            // An item can hang in one tree only, so it is detached before it is added to doc.
            // Detaching the first child moves the next one up, which ends the loop when the object
            // is empty.
            cJSON *item = cJSON_DetachItemViaPointer(answer, answer->child);
            // Keys merged earlier are found as well, so of two equal keys in the answer the first
            // stays.
            if (cJSON_GetObjectItemCaseSensitive(doc, item->string) != nullptr) {
                cJSON_Delete(item); // a command's key never replaces the envelope's
                continue;
            }
            cJSON_AddItemToObject(doc, item->string, item);
        }
        cJSON_Delete(answer);
    } else if (answer != nullptr) {
        cJSON_AddItemToObject(doc, "result", answer);
    } else {
        // A command that failed before it had an answer: what it said is the answer.
        for (const Message &m : messages()) {
            // Made a std::string because == on two char pointers would compare addresses. Only the
            // first error is taken; if there were just notes, no "error" key is added.
            if (std::string(m.severity) == "error") {
                cJSON_AddStringToObject(doc, "error", m.text.c_str());
                break;
            }
        }
    }
    char *text = cJSON_Print(doc);
    // A null text means that printing failed, and then nothing is written. Otherwise the buffer
    // comes from cJSON's allocator and goes back through cJSON_free.
    if (text != nullptr) {
        std::fprintf(out(), "%s\n", text);
        cJSON_free(text);
    }
    cJSON_Delete(doc);
}

} // namespace cli
