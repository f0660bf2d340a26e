// SPDX-License-Identifier: GPL-3.0-or-later
#include "boxshadow.h"

#include <QGraphicsDropShadowEffect>
#include <QRegExp>
#include <QtGlobal>

// Reads the shadow's numbers out of the text with one pattern and sets offset, blur and colour on
// the effect, which stays the caller's; a null effect is ignored.
void parseBoxShadow(const QString &css, QGraphicsDropShadowEffect *effect)
{
    if (effect == nullptr) {
        return;
    }
    // The leading .* in the two offsets lets a minus sign through, while the blur takes digits
    // only.
    QRegExp rx(QStringLiteral("box-shadow: (.*\\d+)px (.*\\d+)px (\\d+)px rgba\\((\\d+), (\\d+), (\\d+), (\\d+)\\);"),
               Qt::CaseSensitive);
    if (rx.indexIn(css, 0) < 0) {
        effect->setOffset(0, 0);
        effect->setBlurRadius(0);
        effect->setColor(Qt::transparent);
        return;
    }
    // Limits a component to 0-255, so 300 becomes 255.
    const auto component = [&rx](int capture) { return qBound(0, rx.cap(capture).toInt(), 255); };
    effect->setOffset(rx.cap(1).toDouble(), rx.cap(2).toDouble());
    effect->setBlurRadius(rx.cap(3).toDouble());
    effect->setColor(QColor(component(4), component(5), component(6), component(7)));
}
