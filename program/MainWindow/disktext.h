// Texts of the disk selector: the label of a registry drive and fitting a text into a label.
#pragma once

#include <QString>

class QLabel;

// format (a translated "物理磁盘%1 %2") filled with the physical drive number and the model of the
// registry's drive at index; empty when there is no such drive.
QString driveText(const QString &format, int index);

// Shows text in label with a 14-pixel font of the given weight. A text wider than the label is
// elided at the right and its full form becomes the tool tip; returns whether it was elided.
bool setFittedText(QLabel *label, const QString &text, int weight);
