/* SPDX-License-Identifier: GPL-3.0-or-later */
// Desktop notifications through the freedesktop notification service on the session bus
// (org.freedesktop.Notifications). The call is sent without waiting for its answer.
#pragma once

#include <QString>

namespace desktopnotifications {

// Sends one notification; false when there is no session bus to send it on.
bool notify(const QString &summary, const QString &body);

} // namespace desktopnotifications
