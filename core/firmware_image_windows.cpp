// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a firmware image file: only a regular file, never more than an image can be.
#include <filesystem>
#include <fstream>

#include "firmware_update.h"

namespace core {

namespace {

FirmwareImage refused(FirmwareImageProblem problem, std::string error)
{
    FirmwareImage image;
    image.problem = problem;
    image.error = std::move(error);
    return image;
}

} // namespace

FirmwareImage readFirmwareImage(const std::string &path)
{
    std::error_code error;
    // The error_code overload returns false instead of throwing, so a path that cannot be examined
    // is refused like a folder.
    if (path.empty() || !std::filesystem::is_regular_file(std::filesystem::u8path(path), error)) {
        return refused(FirmwareImageProblem::NotAFile, path + " is not a regular file");
    }
    // Text mode would turn CR LF pairs into LF and so change the image.
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
    if (!file) {
        return refused(FirmwareImageProblem::Unreadable, "cannot read " + path);
    }
    FirmwareImage image;
    char chunk[65536];
    while (image.bytes.size() <= kMaxFirmwareImageBytes && file) {
        file.read(chunk, sizeof chunk);
        // A short last read sets the eof and fail bits, which ends the loop, but gcount still
        // counts what it delivered: 70000 bytes come as 65536, then 4464.
        image.bytes.insert(image.bytes.end(), chunk, chunk + file.gcount());
    }
    // A normal end of file sets the fail bit too, so only bad() tells a real read error from it.
    if (file.bad()) {
        return refused(FirmwareImageProblem::Unreadable, "cannot read " + path);
    }
    if (image.bytes.size() > kMaxFirmwareImageBytes) {
        return refused(FirmwareImageProblem::TooLarge, path + " is larger than a firmware image can be (" +
                                                           std::to_string(kMaxFirmwareImageBytes) + " bytes)");
    }
    if (image.bytes.empty()) {
        return refused(FirmwareImageProblem::Empty, path + " is empty");
    }
    return image;
}

} // namespace core
