// SPDX-License-Identifier: GPL-3.0-or-later
#include "wcombobox.h"

#include <QLabel>

#include "debuglog.h"
#include "disktext.h"
#include "trace.h"
#include "widgetform.h"

namespace {

// Callers pass the state they have just set, so the arrow always matches m_expanded after a press
// or after itemsHide().
QString arrowStyle(bool expanded)
{
    return QStringLiteral("image: url(%1);")
        .arg(expanded ? QStringLiteral(":/diskDown.png") : QStringLiteral(":/diskLeft.png"));
}

} // namespace

// The children sit at fixed coordinates inside 382 x 50 with no layout, so resizing the widget
// would not move them.
wComboBox::wComboBox(QWidget *parent) : QWidget(parent)
{
    resize(382, 50);
    m_bgLab = makeLabel(QStringLiteral("bgLab"), QRect(0, 0, 382, 50),
                        QStringLiteral("border-radius: 25px;background-color: #F3F6FC;"), this);
    m_textBgLab = makeLabel(QStringLiteral("textBgLab"), QRect(10, 5, 340, 40),
                            QStringLiteral("border-radius: 20px;background-color: #FFFFFF;"), this);
    m_picLab = makeLabel(QStringLiteral("picLab"), QRect(30, 17, 20, 16),
                         QStringLiteral("image: url(:/disk_1.png);background-color: #FFFFFF;"), this);
    m_textLab =
        makeLabel(QStringLiteral("textLab"), QRect(55, 17, 275, 16),
                  QStringLiteral("font-size: 14px;font-weight: 500;color: #2D2D2D;background-color: #FFFFFF;"), this);
    m_textLab->setText(tr("N/A"));
    m_buttonLab = makeLabel(QStringLiteral("buttonLab"), QRect(356, 17, 16, 16), arrowStyle(false), this);

    // Each raise() puts a label above its siblings, so the last one ends on top. The white text
    // background must come before the icon and the text, which lie inside its rectangle and would
    // otherwise be covered.
    m_bgLab->raise();
    m_buttonLab->raise();
    m_textBgLab->raise();
    m_picLab->raise();
    m_textLab->raise();
}

// Any mouse button toggles the state. The list itself is left to whoever receives the two signals.
void wComboBox::mousePressEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    m_expanded = !m_expanded;
    m_buttonLab->setStyleSheet(arrowStyle(m_expanded));
    if (m_expanded) {
        emit sigItemsShow();
    } else {
        emit sigItemsHide();
    }
}

// Closes without emitting sigItemsHide, unlike a press, and does no harm when already closed.
void wComboBox::itemsHide(uint index)
{
    TW_TRACE("MainWindow/wcombobox", "wComboBox::itemsHide");
    m_expanded = false;
    m_buttonLab->setStyleSheet(arrowStyle(false));
    const QString text = driveTextWithDevice(tr("物理磁盘%1 %2"), static_cast<int>(index));
    // An empty text keeps the drive shown before.
    if (!text.isEmpty()) {
        setCurrentText(text);
    }
}

// Changes the label only; the arrow and m_expanded stay as they are.
void wComboBox::setCurrentText(QString text)
{
    if (setFittedText(m_textLab, text, 75)) {
        qCDebug(lcTarnwell) << "metrics.width(text) > m_textLabb->width()";
    }
    qCDebug(lcTarnwell) << "wComboBox::setCurrentText:" << text;
}
