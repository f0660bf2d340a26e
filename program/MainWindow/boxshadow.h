/* SPDX-License-Identifier: GPL-3.0-or-later */
// Configures a drop-shadow effect from a CSS-like text, the way the designs give shadows:
// "box-shadow: <x>px <y>px <blur>px rgba(<r>, <g>, <b>, <a>);" with components 0-255.
#pragma once

#include <QString>

class QGraphicsDropShadowEffect;

// A text that does not have this form leaves an invisible shadow (no offset, no blur, transparent).
void parseBoxShadow(const QString &css, QGraphicsDropShadowEffect *effect);
