// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/sim/lab_file.h"

#include <utility>

namespace ostra::lab {

// Holds the parts of file handling that need no system call: ownership of the open handle and the
// textual test of whether a path lies below a folder. Moves leave kNoFile in the source, so one
// object at a time closes a handle.
RegularFile::~RegularFile()
{
    reset();
}

RegularFile::RegularFile(RegularFile &&other) noexcept
    : file_(std::exchange(other.file_, kNoFile)), size_(other.size_), created_(other.created_)
{
}

RegularFile &RegularFile::operator=(RegularFile &&other) noexcept
{
    // Without this test a self-move would close the file it is meant to keep.
    if (this != &other) {
        reset();
        file_ = std::exchange(other.file_, kNoFile);
        size_ = other.size_;
        created_ = other.created_;
    }
    return *this;
}

bool RegularFile::isOpen() const
{
    return file_ != kNoFile;
}

namespace {

bool isSeparator(char c)
{
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

} // namespace

std::optional<std::vector<std::string>> pathBelow(const std::string &dir, const std::string &path)
{
    if (dir.empty()) {
        return std::nullopt;
    }
    // The folder's name with one separator after it must begin the path.
    const size_t nameLength = isSeparator(dir.back()) ? dir.size() - 1 : dir.size();
    // The separator check keeps "/lab2/x" out of "/lab"; the folder itself, without a trailing
    // separator, is also refused.
    if (path.size() <= nameLength || path.compare(0, nameLength, dir, 0, nameLength) != 0 ||
        !isSeparator(path[nameLength])) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    for (size_t start = nameLength + 1; start <= path.size();) {
        size_t end = start;
        while (end < path.size() && !isSeparator(path[end])) {
            ++end;
        }
        const std::string part = path.substr(start, end - start);
        // Refused even where the path would come back inside, as in "sub/../d0.img".
        if (part == "..") {
            return std::nullopt;
        }
        if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    return parts;
}

} // namespace ostra::lab
