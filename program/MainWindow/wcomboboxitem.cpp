// SPDX-License-Identifier: GPL-3.0-or-later
#include "wcomboboxitem.h"

#include <QLabel>

#include "disktext.h"
#include "trace.h"

// Both indexes are fixed here at first, but m_selectedIndex follows every later
// checkedItemChange(), so isSelected() stays a plain comparison of the two.
wComboBoxItem::wComboBoxItem(uint index, uint selectedIndex, QWidget *parent)
    : QWidget(parent), m_index(index), m_selectedIndex(selectedIndex)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(370, 40);

    m_bgLab = new QLabel(this);
    m_bgLab->setObjectName(QStringLiteral("bgLab"));
    m_bgLab->setGeometry(0, 0, 370, 40);
    m_textLab = new QLabel(this);
    m_textLab->setObjectName(QStringLiteral("textLab"));
    m_textLab->setGeometry(10, 12, 312, 16);
    m_textLab->setStyleSheet(QStringLiteral("font-size: 14px;line-height: 14px;color: #2D2D2D;border: 0px"));
    m_checkLab = new QLabel(this);
    m_checkLab->setObjectName(QStringLiteral("checkLab"));
    m_checkLab->setGeometry(342, 10, 20, 20);
    m_checkLab->setStyleSheet(
        QStringLiteral("background-image: url(:/diskIsChecked.png);border: 0px;background-color: #EBF5FF;"));

    // Gives the entry its first look. It has to come after the three labels exist, since
    // applyLook() uses them all.
    checkedItemChange(selectedIndex);
}

bool wComboBoxItem::setText(const QString &text)
{
    return setFittedText(m_textLab, text, 50);
}

// Left differs from NotSelected only in keeping the rounded corners: an entry the pointer has left
// stays rounded, while one that is told of another selection turns square.
void wComboBoxItem::applyLook(Look look)
{
    QString background = QStringLiteral("#FFFFFF");
    QString radius = QStringLiteral("border-radius: 10px;");
    switch (look) {
    case Look::Selected:
        background = QStringLiteral("#EBF5FF");
        break;
    case Look::NotSelected:
        radius.clear();
        break;
    case Look::Hover:
        background = QStringLiteral("#F6F6F8");
        break;
    case Look::Left:
        break;
    }
    // Hover gives "background-color: #F6F6F8;border-radius: 10px;border: 0px;"; for NotSelected
    // the cleared radius simply drops out of the middle.
    m_bgLab->setStyleSheet(QStringLiteral("background-color: %1;%2border: 0px;").arg(background, radius));
    m_textLab->setStyleSheet(QStringLiteral("background-color: %1;border: 0px;font-size: 14px;").arg(background));
    // The mark is visible in the Selected look alone, so applying any other look to the selected
    // entry would hide it.
    m_checkLab->setVisible(look == Look::Selected);
}

// The list relays a choice to every entry, the chosen one included. Each stores the index and
// compares it with its own, so the old entry loses its mark in the same round that the new one
// gains it.
void wComboBoxItem::checkedItemChange(uint idx)
{
    TW_TRACE("MainWindow/wcomboboxitem", "wComboBoxItem::checkedItemChange");
    m_selectedIndex = idx;
    applyLook(isSelected() ? Look::Selected : Look::NotSelected);
}

void wComboBoxItem::mousePressEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    TW_TRACE("MainWindow/wcomboboxitem", "wComboBoxItem::mousePressEvent");
    // Changes nothing here; the new look arrives when the list sends the index back to
    // checkedItemChange().
    emit sigCheckedItemChange(m_index);
}

void wComboBoxItem::enterEvent(QEvent *event)
{
    // The selected entry is left out, as the hover look would take away its check mark and blue
    // background. leaveEvent() makes the same exception.
    if (!isSelected()) {
        applyLook(Look::Hover);
    }
    QWidget::enterEvent(event);
}

void wComboBoxItem::leaveEvent(QEvent *event)
{
    if (!isSelected()) {
        applyLook(Look::Left);
    }
    QWidget::leaveEvent(event);
}
