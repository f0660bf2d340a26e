// SPDX-License-Identifier: GPL-3.0-or-later
#include "disktext.h"

#include <QFontMetrics>
#include <QLabel>

#include "globalmap.h"

namespace {

// Turns registry entries and fixed-size record fields into display text and fits text into labels.
// Both drive label functions end in one routine, which takes a position in the registry's list,
// not a drive number, and joins the cached record with the listing entry at that position.
QString driveTextOf(const QString &format, int index, bool withDevice)
{
    const GlobalMap *map = GlobalMap::instance();
    if (map == nullptr || index < 0 || index >= map->disks.size()) {
        return QString();
    }
    const CachedDisk &disk = map->disks.at(index);
    const char *mn = disk.basicInfo.identifyInfo.mn;
    // Identify data pads the model with blanks; padding would only push the label into an ellipsis.
    const QString model = QString::fromLatin1(mn, static_cast<int>(qstrnlen(mn, sizeof(IdentifyInfo::mn)))).trimmed();
    const DiskInfo &listed = map->diskInfoAt(index);
    QString number = QString::number(listed.diskNumber);
    if (withDevice) {
        const QString device = !disk.device.empty() ? QString::fromStdString(disk.device)
                                                    : fieldText(listed.diskPath, sizeof listed.diskPath);
        number += QStringLiteral(" (%1)").arg(device);
    }
    // Both values are filled in one pass, so a percent sign in the model is not read as a
    // placeholder.
    return format.arg(number, model);
}

} // namespace

QString driveText(const QString &format, int index)
{
    return driveTextOf(format, index, false);
}

QString driveTextWithDevice(const QString &format, int index)
{
    return driveTextOf(format, index, true);
}

// Reading stops at the first NUL or after size bytes, so a completely filled field needs no
// terminator.
QString fieldText(const char *field, std::size_t size)
{
    return QString::fromUtf8(field, static_cast<int>(qstrnlen(field, static_cast<uint>(size)))).simplified();
}

// A text exactly as wide as the label counts as fitting.
bool setFittedText(QLabel *label, const QString &text, int weight)
{
    QFont font = label->font();
    font.setPixelSize(14);
    font.setWeight(weight);
    label->setFont(font);
    const QFontMetrics metrics(font);
    const bool tooWide = metrics.horizontalAdvance(text) > label->width();
    // A tool tip left from an earlier, longer text would show the wrong drive.
    label->setToolTip(tooWide ? text : QString());
    label->setText(tooWide ? metrics.elidedText(text, Qt::ElideRight, label->width()) : text);
    return tooWide;
}
