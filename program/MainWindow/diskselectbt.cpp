// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskselectbt.h"

#include <QLabel>

#include "disktext.h"
#include "trace.h"

// Draws one drive button from three stacked labels and keeps its selection in m_selected, which
// decides how the mouse events restyle it. A press selects the button and announces its index; the
// owner passes that index to the other buttons' diskIndexChange, which makes them drop their
// selection. Every change of appearance goes through applyLook.
diskSelectBt::diskSelectBt(quint8 index, QWidget *parent) : QWidget(parent), m_index(index)
{
    TW_TRACE("MainWindow/diskselectbt", "diskSelectBt");
    setObjectName(QStringLiteral("diskSelectBt"));
    resize(340, 40);

    m_bgLab = new QLabel(this);
    m_bgLab->setObjectName(QStringLiteral("bgLab"));
    m_bgLab->setGeometry(0, 0, 340, 40);
    m_picLab = new QLabel(this);
    m_picLab->setObjectName(QStringLiteral("picLab"));
    m_picLab->setGeometry(20, 12, 20, 16);
    m_textLab = new QLabel(QStringLiteral("N/A"), this);
    m_textLab->setObjectName(QStringLiteral("textLab"));
    m_textLab->setGeometry(46, 11, 272, 18);
    m_bgLab->raise();
    m_picLab->raise();
    m_textLab->raise();

    applyLook(Look::Normal);
}

// The values set first are the shared defaults, and each case overrides only what differs. The
// picture and text labels get the same background as the label beneath them, so they blend in with
// it.
void diskSelectBt::applyLook(Look look)
{
    QString radius = QStringLiteral("20px");
    QString background = QStringLiteral("#F3F6FC");
    QString picture = QStringLiteral(":/disk_0.png");
    QString textColor = QStringLiteral("rgba(45, 45, 45, 1)");
    switch (look) {
    case Look::Normal:
        radius = QStringLiteral("0px");
        textColor = QStringLiteral("rgba(45, 45, 45, 100)");
        break;
    case Look::Hover:
        background = QStringLiteral("#E1EBFF");
        break;
    case Look::Selected:
        background = QStringLiteral("#FFFFFF");
        picture = QStringLiteral(":/disk_1.png");
        break;
    }
    m_bgLab->setStyleSheet(QStringLiteral("border-radius: %1;background-color: %2;").arg(radius, background));
    m_picLab->setStyleSheet(QStringLiteral("image: url(%1);background-color: %2;").arg(picture, background));
    m_textLab->setStyleSheet(
        QStringLiteral("font-size: 14px;font-weight: bold;line-height: 14px;color: %1;background-color: %2;")
            .arg(textColor, background));
}

void diskSelectBt::setDiskText(const QString &text)
{
    // Weight 75 is bold in Qt 5, matching the bold 14-pixel style sheet, so the width measured for
    // eliding is that of the text drawn.
    setFittedText(m_textLab, text.simplified(), 75);
}

void diskSelectBt::setChecked()
{
    m_selected = true;
    applyLook(Look::Selected);
}

void diskSelectBt::diskIndexChange(uint diskIndex)
{
    // The button's own index changes nothing here: it neither selects the button nor restyles it.
    if (diskIndex != m_index) {
        m_selected = false;
        applyLook(Look::Normal);
    }
}

void diskSelectBt::mousePressEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    if (m_selected) {
        // Pressing the selected button again emits nothing, so the current drive is not set a
        // second time.
        return;
    }
    // The state is set before the signal, so connected slots already see isChecked() return true.
    m_selected = true;
    applyLook(Look::Selected);
    emit sigDiskChecked(m_index);
}

void diskSelectBt::enterEvent(QEvent *event)
{
    if (!m_selected) {
        applyLook(Look::Hover);
    }
    QWidget::enterEvent(event);
}

void diskSelectBt::leaveEvent(QEvent *event)
{
    // A selected button ignores the pointer both ways; otherwise leaving it would paint it as
    // normal while it is still selected.
    if (!m_selected) {
        applyLook(Look::Normal);
    }
    QWidget::leaveEvent(event);
}
