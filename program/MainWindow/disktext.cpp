// SPDX-License-Identifier: GPL-3.0-or-later
#include "disktext.h"

#include <QFontMetrics>
#include <QLabel>

#include "globalmap.h"

QString driveText(const QString &format, int index)
{
    const GlobalMap *map = GlobalMap::instance();
    if (map == nullptr || index < 0 || index >= map->disks.size()) {
        return QString();
    }
    const char *mn = map->disks.at(index).basicInfo.identifyInfo.mn;
    // Identify data pads the model with blanks; padding would only push the label into an ellipsis.
    const QString model = QString::fromLatin1(mn, static_cast<int>(qstrnlen(mn, sizeof(IdentifyInfo::mn)))).trimmed();
    return format.arg(QString::number(map->diskInfoAt(index).diskNumber), model);
}

QString fieldText(const char *field, std::size_t size)
{
    return QString::fromUtf8(field, static_cast<int>(qstrnlen(field, static_cast<uint>(size)))).simplified();
}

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
