/* SPDX-License-Identifier: LGPL-2.1-or-later */
// A lab drive's wear and errors as they have grown by the lab's clock (AgeingConfig), laid over
// the S.M.A.R.T. data and health log the drive would send otherwise.
#pragma once

#include <cstdint>

#include "platform/sim/lab_config.h"

namespace ostra::lab {

// Seconds since the epoch: TARNWELL_CLOCK when it holds a number, else the system clock.
int64_t labClock();

// Adds the growth since ageing.since to an NVMe health log (512 bytes).
void ageHealthLog(const AgeingConfig &ageing, uint8_t *log);
// Adds it to the attributes of SATA S.M.A.R.T. data (512 bytes) that the table holds.
void ageSmartData(const AgeingConfig &ageing, uint8_t *data);

} // namespace ostra::lab
