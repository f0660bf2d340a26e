// SPDX-License-Identifier: GPL-3.0-or-later
#include "aboutuswidget.h"

#include <QDebug>
#include <QLabel>

#include "debuglog.h"
#include "tarnwell_version.h"
#include "widgetform.h"

// Builds a fixed-layout card in two stages: setupUi() creates the labels at absolute positions,
// then the constructor fills in the texts and adapts the layout. It must run in that order, as the
// label pointers are null until setupUi() returns. Two things can change the layout: a build
// without a support address, and a notice too tall for the room left.
aboutUsWidget::aboutUsWidget(QWidget *parent) : QWidget(parent)
{
    qCDebug(lcTarnwell) << "aboutUsWidget";
    setupUi();
    m_verLab->setText(tr("当前版本") + QStringLiteral(" ") + version());
    const bool hasSupport = !supportAddress().isEmpty();
    m_label_3->setVisible(hasSupport);
    m_emailLab->setVisible(hasSupport);
    m_label_2->setText(tr("本软件按现状提供，不作任何明示或暗示的保证。因使用本软件造成的数据丢失或其他损失，"
                          "开发者不承担责任。操作前请备份重要数据。"));
    // Without an address the notice moves up to the line's place. A translation longer than the
    // room left makes the panel taller rather than being cut off.
    const int top = hasSupport ? 116 : 78;
    // Measured in the style sheet's font.
    m_label_2->ensurePolished();
    // The notice may get more height than its text needs, so the text is pinned to the top.
    m_label_2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The room left is 172 - 2 - 116 = 54 pixels with an address and 92 without. heightForWidth()
    // depends on the text, the font and the word wrap, so all three have to be set by now.
    const int height = qMax(kHeight - 2 - top, m_label_2->heightForWidth(341));
    m_label_2->setGeometry(10, top, 341, height);
    // A notice 80 pixels tall below an address makes the panel 116 + 80 + 2 = 198 high. The
    // background starts at y 5 and therefore gets 5 less, 193, which keeps its lower edge on the
    // panel's.
    if (top + height + 2 > kHeight) {
        resize(kWidth, top + height + 2);
        m_bgLab->resize(kWidth, top + height - 3);
    }
}

QString aboutUsWidget::version()
{
    return QStringLiteral("V") + QStringLiteral(TARNWELL_VERSION);
}

QString aboutUsWidget::supportAddress()
{
    return QStringLiteral(TARNWELL_SUPPORT_URL);
}

// Called once, from the constructor. The coordinates assume a panel of kWidth by kHeight with an
// address shown.
void aboutUsWidget::setupUi()
{
    qCDebug(lcTarnwell) << "wmessage, setupui";
    setObjectName(QStringLiteral("aboutUsWidget"));
    // Short enough to end above the overview's serial number.
    resize(kWidth, kHeight);

    // Created first because later siblings are stacked above earlier ones; made later, the white
    // background would cover the other labels.
    m_bgLab = makeLabel(QStringLiteral("bgLab"), QRect(0, 5, kWidth, kHeight - 5),
                        QStringLiteral("background-color: rgb(255, 255, 255);"
                                       "border-radius: 10px;"
                                       "border: 1px solid #E4E8F1;"),
                        this);
    // Points up at the title bar's link.
    m_label_5 =
        makeLabel(QStringLiteral("label_5"), QRect(kTriangleX, 0, 14, 8),
                  QStringLiteral("image: url(:/triangle.png);background-color: rgba(243, 246, 252, 70);"), this);
    m_label_4 =
        makeLabel(QStringLiteral("label_4"), QRect(9, 10, 55, 55), QStringLiteral("image: url(:/zelIcon.png);"), this);
    m_verLab = makeLabel(QStringLiteral("verLab"), QRect(65, 28, 144, 14),
                         QStringLiteral("font-size: 14px;color: #2D2D2D;"), this);
    m_label = makeLabel(QStringLiteral("label"), QRect(16, 66, kWidth - 32, 1),
                        QStringLiteral("background-color:  #E4E8F1;"), this);
    m_label_3 = makeLabel(QStringLiteral("label_3"), QRect(10, 72, 341, 20),
                          QStringLiteral("font-size: 14px;color: #2D2D2D;"), this);
    m_label_3->setText(tr("任何建议可以反馈到"));
    m_emailLab = makeLabel(QStringLiteral("emailLab"), QRect(10, 94, 341, 18),
                           QStringLiteral("font-size: 14px;color: #2D2D2D;"), this);
    m_emailLab->setText(supportAddress());
    m_label_2 = makeLabel(QStringLiteral("label_2"), QRect(10, 116, 341, 54),
                          QStringLiteral("font-size: 12px;line-height: 18px;color: rgba(45, 45, 45, 0.6);"), this);
    m_label_2->setWordWrap(true);
}
