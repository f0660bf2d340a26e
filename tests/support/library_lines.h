/* SPDX-License-Identifier: GPL-3.0-or-later */
// The lines the library writes (errors, warnings and progress), as its log handler receives them
// while the object lives: a test reads what a call said without capturing the process's streams.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "ostraAPI.h"

namespace ostra::testing {

class LibraryLines {
public:
    LibraryLines() { ostra_set_log_handler(&LibraryLines::receive, this); }
    ~LibraryLines() { ostra_set_log_handler(nullptr, nullptr); }
    LibraryLines(const LibraryLines &) = delete;
    LibraryLines &operator=(const LibraryLines &) = delete;

    // The progress lines received since the last take, one after the other; forgets every line.
    std::string takeProgress() { return take(false); }
    // The error and warning lines, likewise.
    std::string takeErrors() { return take(true); }

private:
    static void receive(const char *line, void *context)
    {
        auto *self = static_cast<LibraryLines *>(context);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->lines_.emplace_back(line);
    }
    std::string take(bool prefixed)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string text;
        for (const std::string &line : lines_) {
            if ((line.rfind("[--", 0) == 0) == prefixed) {
                text += line;
            }
        }
        lines_.clear();
        return text;
    }

    std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace ostra::testing
