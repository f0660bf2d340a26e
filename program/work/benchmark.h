/* SPDX-License-Identifier: GPL-3.0-or-later */
// The benchmark's texts as the program shows them; the benchmark itself is the core's flow
// (benchmark.h of the core), which the worker runs.
#pragma once

#include <QString>

#include "benchmark_flow.h"

namespace benchmark {

// Why a run or a test measured nothing, translated in the worker's context.
QString failureText(const core::bench::Failure &failure);

} // namespace benchmark
