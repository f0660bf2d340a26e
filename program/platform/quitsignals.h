/* SPDX-License-Identifier: GPL-3.0-or-later */
// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP) turned into a call on the event
// loop, where the program can stop its task first instead of dying in the middle of it.
#pragma once

#include <functional>

class QObject;

// From now on each of those signals calls handler on context's thread, from its event loop.
// Called once per process; returns false (and changes nothing) if the signals cannot be routed.
bool routeQuitSignals(QObject *context, std::function<void()> handler);
