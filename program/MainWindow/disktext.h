/* SPDX-License-Identifier: GPL-3.0-or-later */
// Texts of drives: the label of a registry drive, a fixed-size text field of a record, and fitting a
// text into a label.
#pragma once

#include <QString>
#include <cstddef>

class QLabel;

// format (a translated "物理磁盘%1 %2") filled with the physical drive number and the model of the
// registry's drive at index; empty when there is no such drive.
QString driveText(const QString &format, int index);
// The same with the drive's device node beside its number ("物理磁盘0 (/dev/sda) Model"), as the
// drive selector and the overview show it; the listing's path until the drive is read.
QString driveTextWithDevice(const QString &format, int index);

// A NUL-padded text field of a library record (at most size bytes, UTF-8) with its runs of blanks
// collapsed and its ends trimmed.
QString fieldText(const char *field, std::size_t size);

// Shows text in label with a 14-pixel font of the given weight. A text wider than the label is
// elided at the right and its full form becomes the tool tip; returns whether it was elided.
bool setFittedText(QLabel *label, const QString &text, int weight);
