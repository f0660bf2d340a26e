// SPDX-License-Identifier: GPL-3.0-or-later
#include "forecast.h"

#include <cmath>
#include <ctime>
#include <set>

#include "size_text.h"

namespace core {

namespace {

constexpr double kDay = 86400.0;

// The time the line through (meanT, meanLife) with this slope (% a second) reaches level.
int64_t whenLevel(double meanT, double meanLife, double slope, double level)
{
    return static_cast<int64_t>(std::llround(meanT + (level - meanLife) / slope));
}

} // namespace

Forecast forecastWear(const std::vector<Reading> &readings)
{
    Forecast f;
    // The last run of one life source.
    std::size_t first = readings.size();
    std::string source;
    for (std::size_t i = readings.size(); i-- > 0;) {
        const Reading &r = readings[i];
        if (!r.life) {
            continue;
        }
        if (first != readings.size() && r.lifeSource != source) {
            break;
        }
        source = r.lifeSource;
        first = i;
    }
    std::vector<std::pair<double, double>> points; // seconds from the first, life %
    std::set<int> values;
    int64_t t0 = 0;
    for (std::size_t i = first; i < readings.size(); ++i) {
        const Reading &r = readings[i];
        if (!r.life || r.lifeSource != source) {
            continue;
        }
        if (points.empty()) {
            t0 = r.time;
            f.from = r.time;
        }
        points.emplace_back(static_cast<double>(r.time - t0), static_cast<double>(*r.life));
        values.insert(*r.life);
        f.to = r.time;
        f.lastLife = *r.life;
    }
    f.points = static_cast<int>(points.size());

    // Writes a day from the first and last readings that give them, whatever the life source.
    const Reading *w0 = nullptr;
    const Reading *w1 = nullptr;
    for (const Reading &r : readings) {
        if (r.hostBytesWritten) {
            w0 = w0 == nullptr ? &r : w0;
            w1 = &r;
        }
    }
    if (w0 != nullptr && w1 != nullptr && w1->time - w0->time >= 86400 &&
        *w1->hostBytesWritten >= *w0->hostBytesWritten) {
        f.bytesWrittenPerDay = static_cast<double>(*w1->hostBytesWritten - *w0->hostBytesWritten) /
                               (static_cast<double>(w1->time - w0->time) / kDay);
    }

    if (f.to - f.from < kForecastMinimumSeconds) {
        return f;
    }
    if (values.size() < 2) {
        f.status = ForecastStatus::NoWear;
        return f;
    }
    const double n = static_cast<double>(points.size());
    double meanT = 0, meanL = 0;
    for (const auto &[t, l] : points) {
        meanT += t;
        meanL += l;
    }
    meanT /= n;
    meanL /= n;
    double sxx = 0, sxy = 0;
    for (const auto &[t, l] : points) {
        sxx += (t - meanT) * (t - meanT);
        sxy += (t - meanT) * (l - meanL);
    }
    const double slope = sxy / sxx; // % a second
    f.lifePerDay = slope * kDay;
    if (slope >= 0) {
        f.status = ForecastStatus::NoWear;
        return f;
    }
    double residuals = 0;
    for (const auto &[t, l] : points) {
        const double e = l - (meanL + slope * (t - meanT));
        residuals += e * e;
    }
    const double stderrSlope = points.size() > 2 ? std::sqrt(residuals / (n - 2) / sxx) : 0.0;
    const double base = static_cast<double>(t0);
    const double fast = slope - 2 * stderrSlope;
    const double slow = slope + 2 * stderrSlope;
    const auto dates = [&](double level, int64_t &date, int64_t &early, int64_t &late) {
        date = static_cast<int64_t>(base) + whenLevel(meanT, meanL, slope, level);
        early = static_cast<int64_t>(base) + whenLevel(meanT, meanL, fast, level);
        late = slow < 0 ? static_cast<int64_t>(base) + whenLevel(meanT, meanL, slow, level) : 0;
    };
    dates(10, f.date10, f.date10Early, f.date10Late);
    dates(0, f.date0, f.date0Early, f.date0Late);
    if (f.date0 - f.to > kForecastHorizonSeconds) {
        f.status = ForecastStatus::FarOff;
        return f;
    }
    f.status = ForecastStatus::Dated;
    return f;
}

std::string monthText(int64_t time)
{
    static const char *const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &t);
#else
    gmtime_r(&t, &tm);
#endif
    return std::string(kMonths[tm.tm_mon]) + " " + std::to_string(tm.tm_year + 1900);
}

std::string forecastText(const Forecast &f)
{
    std::string text;
    const auto range = [](int64_t early, int64_t late) -> std::string {
        if (late == 0) {
            return " (not before " + monthText(early) + ")";
        }
        // A range within one month says no more than the month.
        return monthText(early) == monthText(late) ? ""
                                                   : " (between " + monthText(early) + " and " + monthText(late) + ")";
    };
    switch (f.status) {
    case ForecastStatus::NotEnoughHistory:
        text = "Not enough history yet.";
        break;
    case ForecastStatus::NoWear:
        text = "No wear measured over the last " + std::to_string((f.to - f.from) / 86400) + " days.";
        break;
    case ForecastStatus::FarOff:
        text = "At this rate, the life lasts more than a hundred years.";
        break;
    case ForecastStatus::Dated:
        if (f.lastLife > 10) {
            text = "At this rate, about 10 % life is left around " + monthText(f.date10) +
                   range(f.date10Early, f.date10Late) + "; it is used up around " + monthText(f.date0) + ".";
        } else {
            text = "At this rate, the life is used up around " + monthText(f.date0) + range(f.date0Early, f.date0Late) +
                   ".";
        }
        break;
    }
    if (f.bytesWrittenPerDay) {
        text += " The host writes about " + sizeText(static_cast<uint64_t>(*f.bytesWrittenPerDay)) + " a day.";
    }
    return text;
}

} // namespace core
