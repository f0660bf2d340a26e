// SPDX-License-Identifier: GPL-3.0-or-later
#include "reference.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qemuguest {

namespace {

// Runs external programs and turns their output into values the checks can compare. runTool forks,
// drains the child's standard output with readAll until end of file, and only then reaps the child
// and reads its standard error. parseJson owns the document; jsonAt hands out pointers into it,
// which are valid only while that Json lives. jsonText and jsonNumber build on jsonAt and accept a
// null root, so output that failed to parse becomes "" or the fallback.
std::string readAll(int fd)
{
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return text;
        }
        text.append(chunk, static_cast<size_t>(n));
    }
}

} // namespace

ToolRun runTool(const std::vector<std::string> &argv)
{
    ToolRun run;
    // Standard error goes to a file, so that neither pipe can fill up while the other is read.
    char errPath[] = "/tmp/tool-stderr-XXXXXX";
    const int errFd = mkstemp(errPath);
    int outPipe[2];
    if (errFd < 0 || pipe(outPipe) != 0) {
        return run;
    }
    // The open descriptor keeps the file usable; it disappears once parent and child have closed
    // it.
    unlink(errPath);

    std::vector<char *> args;
    for (const std::string &a : argv) {
        args.push_back(const_cast<char *>(a.c_str()));
    }
    args.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        close(outPipe[0]);
        close(outPipe[1]);
        close(errFd);
        execvp(args[0], args.data());
        _exit(127);
    }
    // While the parent holds a write end, readAll would never see end of file.
    close(outPipe[1]);
    if (pid < 0) {
        close(outPipe[0]);
        close(errFd);
        return run;
    }
    run.out = readAll(outPipe[0]);
    close(outPipe[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program that execvp cannot start gives 127 here, from the child's _exit; -1 means a signal
    // ended it.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Parent and child share one file offset, which the child's writes left at the end.
    lseek(errFd, 0, SEEK_SET);
    run.err = readAll(errFd);
    close(errFd);
    return run;
}

Json parseJson(const std::string &text)
{
    return Json(cJSON_Parse(text.c_str()), cJSON_Delete);
}

const cJSON *jsonAt(const cJSON *root, std::initializer_list<const char *> path)
{
    const cJSON *node = root;
    for (const char *key : path) {
        if (node == nullptr) {
            return nullptr;
        }
        node = cJSON_GetObjectItemCaseSensitive(node, key);
    }
    return node;
}

std::string jsonText(const cJSON *root, std::initializer_list<const char *> path)
{
    const cJSON *node = jsonAt(root, path);
    if (cJSON_IsString(node)) {
        return trim(node->valuestring);
    }
    if (cJSON_IsNumber(node)) {
        char text[32];
        // "%.0f" keeps large counts free of an exponent: 1e12 becomes 1000000000000.
        std::snprintf(text, sizeof(text), "%.0f", node->valuedouble);
        return text;
    }
    return "";
}

unsigned long long jsonNumber(const cJSON *root, std::initializer_list<const char *> path, unsigned long long fallback)
{
    const cJSON *node = jsonAt(root, path);
    if (!cJSON_IsNumber(node) || node->valuedouble < 0) {
        return fallback;
    }
    return static_cast<unsigned long long>(std::llround(node->valuedouble));
}

std::string trim(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return "";
    }
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace qemuguest
