/* SPDX-License-Identifier: GPL-3.0-or-later */
// When a drive wears out at the rate it has worn so far: a least-squares line through its life
// readings over time, with the dates life reaches 10 % and 0 % and a range for each, and the
// average the host writes a day. Pure: from readings, no clock and no drive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history.h"

namespace core {

// The line needs readings over at least this long, with at least two distinct life values.
constexpr int64_t kForecastMinimumSeconds = 14 * 86400;
// Dates further off than this are no forecast.
constexpr int64_t kForecastHorizonSeconds = 100LL * 365 * 86400;

enum class ForecastStatus {
    NotEnoughHistory, // under 14 days of life readings from one source, or one value over less
    NoWear,           // 14 days or more without the life going down
    FarOff,           // worn, but so slowly that the dates lie past the horizon
    Dated,            // the dates below hold
};

struct Forecast {
    ForecastStatus status = ForecastStatus::NotEnoughHistory;
    int64_t from = 0, to = 0; // the readings the line went through (one life source)
    int points = 0;
    double lifePerDay = 0; // %, negative when wearing
    int lastLife = -1;
    // Seconds since the epoch; early/late from the slope's uncertainty (two standard errors).
    // Late is 0 when the slower end of the range shows no wear.
    int64_t date10 = 0, date10Early = 0, date10Late = 0;
    int64_t date0 = 0, date0Early = 0, date0Late = 0;
    std::optional<double> bytesWrittenPerDay; // when two readings a day or more apart give writes
};

// From a drive's readings, oldest first. Only the readings of the latest life source count: a
// drive whose source changed (a new drive database, a firmware that adds the indicator) starts over.
Forecast forecastWear(const std::vector<Reading> &readings);

// The forecast in English words: "At this rate, about 10 % life is left around March 2031 (between
// January 2031 and June 2031); it is used up around May 2033.", "Not enough history yet." ...
std::string forecastText(const Forecast &forecast);
// "March 2031" (UTC).
std::string monthText(int64_t time);

} // namespace core
