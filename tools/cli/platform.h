/* SPDX-License-Identifier: GPL-3.0-or-later */
// What tarnwell-cli asks of the operating system, one file per platform (platform_posix.cpp,
// platform_windows.cpp), so that the commands themselves have no platform conditionals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace cli::platform {

// 0 when this process can read path, else the errno value that says why not.
int readError(const char *path);

// Sets a variable in this process's environment, where the library reads it.
bool setEnvironment(const char *name, const char *value);

// The data file name from this installation's data folder (beside the executable, or the share
// folder of an installed tree), or from the working directory when there is none.
std::string dataFilePath(const char *name);

// Points standard error at the null device until restoreStandardError(the returned value): for
// libraries that print lines of their own beside the command's one message. -1 when that fails
// (standard error is then left as it was).
int silenceStandardError();
void restoreStandardError(int saved);

// Whether stream is a terminal (a progress bar redraws its line there).
bool isTerminal(FILE *stream);

// Has what was written through fd reach the medium; false with errno set when it did not.
bool syncFile(int fd);
// Puts the file from in the place of to, replacing a file there in one step; false with errno set
// when that fails (to is then as it was).
bool replaceFile(const std::string &from, const std::string &to);

// Whether the process has the rights that raw drive access needs (root, an elevated
// administrator), and how a user gets them.
bool privileged();
const char *privilegedName(); // "root"
const char *howToGetRights(); // "run it as root (sudo tarnwell-cli ...)"

// Whether the error code of a failed open is a refusal of access, and its text. The lab reports
// errno values on every platform.
bool accessRefused(int osError);
std::string osErrorText(int osError);
// The path with its links and dots resolved (realpath); "" when it names nothing. Windows gives the
// path as it is.
std::string canonicalPath(const std::string &path);

// What a failed mainboard query most likely means on this host.
const char *hostTablesHint();

// Flags for opening a file named on the command line: binary, not inherited by child processes,
// and never waiting (a FIFO) or taking a terminal.
int openFlags(bool forWriting);
// What a path that is not a regular file is, from its st_mode: "a directory", "a FIFO", ...
const char *fileKind(unsigned mode);

// Held from before the command starts until it has ended and said so, for a command that changes a
// disk or creates files: stop signals are taken and handled instead of ending the process by their
// default action (stop_on_signal.h). nullptr where the platform needs nothing of the kind.
std::shared_ptr<void> holdStopSignals(const char *command);

// Replaces path by a file holding text so that a reader sees the old file or the whole new one:
// written and synced beside it under a hidden name, then renamed over it (readable by all, as a
// collector running as another user needs). false with why set; nothing is left behind then.
bool replaceFile(const std::string &path, const std::string &text, std::string &why);

} // namespace cli::platform
