// SPDX-License-Identifier: GPL-3.0-or-later
#include "wroundprogressbar.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace {

// Paints a percentage as an arc over a ring picture, with a caption and the number inside it.
// setValue stores a value and requests a repaint, and paintEvent then draws everything anew from
// m_value, with fonts from gaugeFont sized in pixels to suit its fixed text boxes.
QFont gaugeFont(const QString &family, int weight, int pixelSize)
{
    QFont font(family);
    font.setStyle(QFont::StyleNormal);
    font.setWeight(weight);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

wRoundProgressBar::wRoundProgressBar(QWidget *parent) : QWidget(parent), m_caption(tr("正在迁移..."))
{
    resize(200, 200);
}

void wRoundProgressBar::setValue(float percent)
{
    // Written so that NaN fails too.
    if (!(percent >= 0.0f && percent <= 100.0f)) {
        return;
    }
    m_value = percent;
    update();
}

// The arc starts at twelve o'clock, and its span is the value times 3.6 degrees in sixteenths: 25
// per cent becomes 90 degrees, passed as -1440.
void wRoundProgressBar::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    // High-quality antialiasing and the non-cosmetic default pen are what this Qt does anyway.
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(QPen(m_arcColor, 12));
    painter.setBrush(m_arcColor);

    const int h = height();
    // Only the height counts, which keeps the ring square: 200 px gives a square of 180 px.
    const QRect ring(10, 10, h - 20, h - 20);
    painter.drawPixmap(ring, QPixmap(QStringLiteral(":/Resources/round.png")));
    // Angles in sixteenths of a degree; negative spans run clockwise.
    painter.drawArc(ring.adjusted(5, 5, -5, -5), 90 * 16, -static_cast<int>(m_value * 3.6f * 16.0f));

    painter.setPen(QPen(m_textColor, 1));
    painter.setFont(gaugeFont(QStringLiteral("PingFangSC-Regular"), 50, 14));
    painter.drawText(QRect(66, 110, 68, 18), Qt::AlignLeft | Qt::AlignVCenter, m_caption);
    painter.setFont(gaugeFont(QStringLiteral("PingFangSC-Semibold"), QFont::Normal, 22));
    painter.drawText(QRect(59, 78, 86, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::asprintf("%0.2f%%", static_cast<double>(m_value)));
}
