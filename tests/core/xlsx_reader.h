/* SPDX-License-Identifier: GPL-3.0-or-later */
// Reads a workbook back with a real reader (openpyxl under /usr/bin/python3, the program tests'
// read_xlsx.py) for the core's workbook tests.
#pragma once

#include <cjson/cJSON.h>

#include <cstdio>
#include <memory>
#include <string>
#include <sys/wait.h>

namespace coretest {

class Workbook {
public:
    // Reads path; ok() is false, with the reader's output in error(), when the reader fails.
    explicit Workbook(const std::string &path)
    {
        const std::string command =
            "/usr/bin/python3 '" TARNWELL_TEST_SOURCE_DIR "/tests/program/xlsx/read_xlsx.py' '" + path + "'";
        FILE *reader = ::popen(command.c_str(), "r");
        if (reader == nullptr) {
            error_ = "cannot start the reader";
            return;
        }
        std::string text;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, reader)) > 0;) {
            text.append(buffer, n);
        }
        const int status = ::pclose(reader);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            error_ = text;
            return;
        }
        root_.reset(cJSON_Parse(text.c_str()));
        if (!root_) {
            error_ = "not JSON: " + text;
        }
    }

    bool ok() const { return root_ != nullptr; }
    const std::string &error() const { return error_; }

    // A cell's property ("text", "bold", "color", "size", "horizontal", "vertical") as text; empty
    // for a cell or property that is not there.
    std::string cell(const std::string &coordinate, const char *key = "text") const
    {
        return text(cJSON_GetObjectItemCaseSensitive(
            cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(root_.get(), "cells"),
                                             coordinate.c_str()),
            key));
    }
    double height(int row) const { return number("heights", std::to_string(row)); }
    double width(const std::string &column) const { return number("widths", column); }
    bool hasWidth(const std::string &column) const
    {
        return cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(root_.get(), "widths"),
                                                column.c_str()) != nullptr;
    }
    int sheets() const
    {
        const cJSON *item = cJSON_GetObjectItemCaseSensitive(root_.get(), "sheets");
        return cJSON_IsNumber(item) ? item->valueint : -1;
    }
    // The merged ranges, sorted, joined by blanks ("A1:B1 A6:B6").
    std::string merged() const
    {
        std::string all;
        const cJSON *item = nullptr;
        cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(root_.get(), "merged"))
        {
            all += (all.empty() ? "" : " ") + text(item);
        }
        return all;
    }

private:
    struct Free {
        void operator()(cJSON *item) const { cJSON_Delete(item); }
    };

    static std::string text(const cJSON *item)
    {
        if (cJSON_IsString(item)) {
            return item->valuestring;
        }
        if (cJSON_IsBool(item)) {
            return cJSON_IsTrue(item) ? "true" : "false";
        }
        if (cJSON_IsNumber(item)) {
            char number[32];
            std::snprintf(number, sizeof number, "%g", item->valuedouble);
            return number;
        }
        return std::string();
    }
    double number(const char *group, const std::string &key) const
    {
        const cJSON *item =
            cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(root_.get(), group), key.c_str());
        return cJSON_IsNumber(item) ? item->valuedouble : -1;
    }

    std::unique_ptr<cJSON, Free> root_;
    std::string error_;
};

} // namespace coretest
