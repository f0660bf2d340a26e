// SPDX-License-Identifier: GPL-3.0-or-later
#include "tarnwell_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares a function at namespace scope, so it cannot sit inside a namespace.
void tarnwellInitResources()
{
    Q_INIT_RESOURCE(tarnwell);
}
