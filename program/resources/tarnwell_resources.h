/* SPDX-License-Identifier: GPL-3.0-or-later */
// The program's pictures are compiled into the static library tarnwell_resources. A static library's
// resources register only when something calls its initialiser, so the program and the tests call this
// once before they load any ":/..." path. Calling it again does no harm.
#pragma once

void tarnwellInitResources();
